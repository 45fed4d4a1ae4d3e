/*
 * Keeps the play list table and answers page calls that fill, read and change it. Entries are
 * copied from the media table by copyMediaRecord or built from a page's web values, keyed by ident
 * and ordered by Position, with nextKeys giving the next free pair. Reorderings go through
 * assignInOrder, which reads an order's idents first and then edits each entry through the ident
 * index, while keepCurrent restores the index and current entry around such work. Deletes renumber
 * and save through the after-delete hook unless batchDelete_ is set; save reloads the table from
 * its file when writing fails and passes the error on.
 */
#include "navigator/library/PlayList.h"

#include "navigator/library/PlayListDetail.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <random>

#include "navigator/library/CountedField.h"
#include "navigator/library/M3u.h"
#include "navigator/library/MediaAttributes.h"
#include "navigator/library/PageForm.h"
#include "navigator/library/Paging.h"
#include "navigator/library/TableDefs.h"
#include "navigator/library/TransferDocument.h"
#include "platform/text/Text.h"

namespace vlm::library {

using namespace playlist_detail;

namespace {

// Index names used below as the orders by ident, by the move key PositionDummy and by MediaRandom;
// position order comes from kPositionOrder.
constexpr std::string_view kIdentOrder = "cdmediaPlayListIndex3";
constexpr std::string_view kDummyOrder = "cdmediaPlayListIndex5";
constexpr std::string_view kRandomOrder = "cdmediaPlayListIndex6";

std::string counted(long long n) {
    return countedField(std::to_string(n));
}

// Words separated by the middle dot, upper-cased.
std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    // Each piece is trimmed and upper-cased: " Title ·fileName" gives TITLE and FILENAME.
    for (std::string_view word : splitAtMiddleDots(s)) out.push_back(text::asciiUpper(text::trim(word)));
    return out;
}

// Entries may be web addresses: their folder ends at the last "/" (http://radio.example/), where a file
// name's ends at its last "\".
std::string folderOf(std::string_view name) {
    const std::size_t sep = name.find_last_of("\\/");
    return sep == std::string_view::npos ? std::string() : std::string(name.substr(0, sep + 1));
}

std::string driveOf(std::string_view name) {
    // Only a drive letter and its colon: C:\a.mp3 gives C:, while a web address gives an empty
    // drive.
    return name.size() >= 2 && name[1] == ':' ? std::string(name.substr(0, 2)) : std::string();
}

constexpr PlaceRules kEntryPlaces{&folderOf, &driveOf};

// The play-list document's row: its own order of the media attributes (saved to disk and read by
// pages as it is), the neighbours before the duration, and the entry's place in the list last.
std::vector<std::pair<std::string_view, std::string>> entryRow(Table& e, const std::string& previous,
                                                               const std::string& next) {
    std::vector<std::pair<std::string_view, std::string>> row{{"IDENT", e.asString("ident")}};
    const auto add = [&](std::string_view word) {
        // Durations in the row use the short format, 3:5 rather than 3:05.
        row.emplace_back(word, documentValue(e, *findMediaAttribute(word), kEntryPlaces, &shortDuration));
    };
    for (std::string_view word :
         {"TITLE", "ARTIST", "ALBUM", "MEDIATYPE", "GENRE", "PATH", "DRIVE", "TRACKNUMBER"})
        add(word);
    row.emplace_back("NEXT", next);
    row.emplace_back("PREVIOUS", previous);
    add("DURATION");
    add("FILENAME");
    row.emplace_back("MEDIAINDEX", e.asString("Position"));
    row.emplace_back("MEDIAIDENT", e.asString("MediaIdent"));
    return row;
}

// A page-given ident: empty is 0, anything but a decimal integer is nothing.
std::optional<int> identArg(std::string_view s) {
    s = text::trim(s);
    // A blank text counts as ident 0, meaning no anchor; "12" gives 12, and "x" gives nothing,
    // which each caller answers as if nothing was found.
    if (s.empty()) return 0;
    return text::parseInt32(s);
}

// Runs work on the play list and gives back its index and current entry.
template <class Work>
void keepCurrent(Table& t, Work&& work) {
    const std::string index = t.indexName();
    std::optional<int> ident;
    // A recNo above 0 means there is a current record; with none, the index is restored but no
    // entry is sought.
    if (t.recNo() > 0) ident = t.asInteger("ident");
    work();
    t.setIndexName(kIdentOrder);
    if (ident) t.findKey({Value(std::int32_t{*ident})});
    t.setIndexName(index);
}

// Calls assign on every entry, numbered from 1 in the given order. The order is read first, so that
// entries whose keys change (or tie) are each visited exactly once.
void assignInOrder(Table& t, std::string_view order, const std::function<void(Table&, int)>& assign) {
    std::vector<int> idents;
    t.setIndexName(order);
    // Collected before any edit, because editing the key field under this index would move the
    // record and skip or repeat others.
    for (t.first(); !t.eof(); t.next()) idents.push_back(t.asInteger("ident"));
    t.setIndexName(kIdentOrder);
    for (std::size_t i = 0; i < idents.size(); ++i) {
        // An ident gone meanwhile is skipped, yet its number is still used, leaving a gap.
        if (!t.findKey({Value(std::int32_t{idents[i]})})) continue;
        t.edit();
        assign(t, static_cast<int>(i) + 1);
        t.post();
    }
}

// Positions 1, 2, 3 … in position order, with the move keys 1, 6, 11 … beside them.
void renumber(Table& t) {
    assignInOrder(t, kPositionOrder, [](Table& e, int n) {
        // n = 3 gives PositionDummy 11 and Position 3; the gaps of 5 leave room for a moved
        // entry's key, one above its target's.
        e.setField("PositionDummy", 5 * n - 4);
        e.setField("Position", n);
    });
}

std::string inQuotes(std::string_view s) {
    // Callers put only constants and a single checked letter between the quotes of a filter.
    return "'" + std::string(s) + "'";
}

}  // namespace

PlayList::PlayList(LibraryContext& ctx, AddFileFn addFile) : ctx_(ctx), addFile_(std::move(addFile)) {
    // Each single delete renumbers and saves here; a run of deletes sets batchDelete_ and does
    // both once at its end.
    list().setAfterDelete([this](Table& t) {
        if (batchDelete_) return;
        keepCurrent(t, [&] { library::renumber(t); });
        save();
    });
}

PlayList::~PlayList() {
    // The hook captures this, so it is removed before the object goes.
    list().setAfterDelete(nullptr);
}

PlayList::AddFileFn PlayList::engineAddFile(TVlmmediabib& engine) {
    // The engine is captured by reference and must outlive the returned function; each call turns
    // on all three kinds, sets clear mode off and empties the progress hooks before adding the
    // file.
    return [&engine](const std::string& fileName) {
        for (auto kind : {TVlmmediabib::Audio, TVlmmediabib::Video, TVlmmediabib::Picture})
            engine.SetKind(kind, true);
        engine.SetClearMode(false);
        engine.ProgressHooks() = {};
        engine.AddFile(fileName);
    };
}

Table& PlayList::list() {
    return ctx_.dm.cdmediaPlayList();
}

// A list that cannot be written is an error for the caller: the page must not believe it was kept,
// and the list goes back to what its file holds, so that no later save writes the refused change.
void PlayList::save() {
    try {
        list().save();
    } catch (const std::exception& e) {
        ctx_.log(std::string("PlayList.save.EXCEPTION : ") + e.what() +
                 "; the list is read again from its file");
        // Closing and opening drops the unsaved change; the error still reaches the caller.
        list().close();
        list().open();
        throw;
    }
}

// Every change of the list is on disk when its answer goes: a kill loses none of them, and a change
// refused for want of room never sits in memory to be written by the next one.
std::string PlayList::saved(std::string answer) {
    // A failed save throws here, so no answer reports a change that did not reach disk.
    save();
    return answer;
}

void PlayList::renumber() {
    keepCurrent(list(), [&] { library::renumber(list()); });
}

PlayList::NextKeys PlayList::nextKeys() {
    Table& t = list();
    NextKeys keys{1, 1};
    if (t.isEmpty()) return keys;
    keepCurrent(t, [&] {
        t.setIndexName(kIdentOrder);
        t.last();
        // With idents up to 40 and positions up to 12 the keys are 41 and 13; the two are counted
        // apart, since positions are renumbered after deletes while idents keep their values.
        keys.ident = t.asInteger("ident") + 1;
        t.setIndexName(kPositionOrder);
        t.last();
        keys.position = t.asInteger("Position") + 1;
    });
    return keys;
}

bool PlayList::copyMediaRecord(NextKeys& keys) {
    Table& media = ctx_.dm.cdmediabib();
    Table& t = list();
    t.insert();
    try {
        t.setField("ident", keys.ident);
        t.setField("Position", keys.position);
        static const std::vector<FieldDef> copied = sharedMediaColumns();
        for (const FieldDef& f : copied) t.setField(f.name, media.field(f.name));
        t.setField("MediaIdent", media.asInteger("Ident"));
        t.post();
    } catch (const TableError& e) {
        // Cancel only while the insert is still pending, so the table is back in browse state.
        if (t.state() != Table::State::Browse) t.cancel();
        ctx_.log(std::string("PlayList.Add.EXCEPTION : ") + e.what());
        return false;
    }
    // Keys advance only after a successful post, so a failed copy leaves no gap in idents or
    // positions.
    ++keys.ident;
    ++keys.position;
    return true;
}

std::string PlayList::entryFields(Table& e, const std::vector<std::string>& types) const {
    std::string out;
    for (const std::string& type : types) {
        std::optional<std::string> v;
        if (const MediaAttribute* attribute = findMediaAttribute(type))
            v = fieldAnswerValue(e, *attribute, kEntryPlaces);
        // MEDIAINDEX and MEDIAIDENT come from the entry's own columns and override any attribute
        // of that name.
        if (type == "MEDIAINDEX") v = e.asString("Position");
        if (type == "MEDIAIDENT") v = e.asString("MediaIdent");
        if (v) out += countedField(withApostrophes(*v));  // unknown words add nothing
    }
    return out;
}

bool PlayList::startAt(Table& t, int anchor, int offset) {
    if (t.isEmpty()) return false;
    if (anchor != 0) {
        if (!t.locate("ident", anchor)) return false;
        moveByOffset(t, offset, true);
    } else {
        t.first();
        moveByOffset(t, offset, false);
    }
    // True only with a current record after the move; an anchor not found or a move past the end
    // gives false.
    return !t.eof();
}

// ---- Filling the list ------------------------------------------------------------------------------

std::string PlayList::delphi_MBClearPlayList() {
    list().emptyTable();
    save();
    return {};
}

std::string PlayList::delphi_PLAddMedia(int iMediaId, int bIsWebMedia, std::string_view sMediaUrl,
                                        std::string_view sMediaDuration, std::string_view sMediaType,
                                        std::string_view sMediaName, std::string_view sMediaArtist,
                                        std::string_view sMediaAlbum, std::string_view sMediaGenre) {
    NextKeys keys = nextKeys();
    const int ident = keys.ident;
    if (bIsWebMedia != 0) {
        Table& t = list();
        t.insert();
        try {
            // A web entry is built wholly from the page's values: no media record is read, the
            // ident columns get -1 and the unused texts are emptied.
            const std::pair<std::string_view, Value> fields[] = {
                {"ident", keys.ident},
                {"Position", keys.position},
                {"MediaFileName", std::string(sMediaUrl)},
                {"MediaTitle", std::string(sMediaName)},
                {"MediaDuration", std::string(sMediaDuration)},
                {"MediaType", std::string(sMediaType)},
                {"MediaArtistName", std::string(sMediaArtist)},
                {"MediaMp3AlbumName", std::string(sMediaAlbum)},
                {"MediaMp3GenreName", std::string(sMediaGenre)},
                {"MediaArtistIdent", -1},
                {"MediaMp3GenreIdent", -1},
                {"MediaMp3AlbumIdent", -1},
                {"MediaYear", std::string()},
                {"MediaTrack", std::string()},
                {"MediaComment", std::string()},
                {"MediaPathName", std::string()},
                {"MediaPathIdent", 0},
                {"MediaIdent", -1}};
            for (const auto& [name, value] : fields) t.setField(name, value);
            t.post();
        } catch (const TableError& e) {
            if (t.state() != Table::State::Browse) t.cancel();
            ctx_.log(std::string("PlayList.PLAddMedia.EXCEPTION : ") + e.what());
            return counted(0);
        }
        return saved(counted(ident));
    }
    Table& media = ctx_.dm.cdmediabib();
    MediaView view(media);
    // The filter is switched off so that a filter left on the media table cannot hide the record.
    media.setFiltered(false);
    media.setIndexName("ixmediabibident");
    if (!media.locate("Ident", iMediaId)) return counted(0);
    return saved(counted(copyMediaRecord(keys) ? ident : 0));
}

std::string PlayList::delphi_PLSendMediaToPlaylistExt(std::string_view sdataid, std::string_view sdatakey) {
    std::string_view field;
    if (sdatakey == "ALBUM")
        field = " AND mediaMp3AlbumIdent= ";
    else if (sdatakey == "ARTIST")
        field = " AND mediaArtistident= ";
    else if (sdatakey == "GENRE")
        field = " AND mediaMp3GenreIdent= ";
    // An ident that is not a number never reaches the filter text.
    const std::optional<int> id = text::parseInt32(sdataid);
    // Unknown data keys and non-numeric idents both answer two zero counts.
    if (field.empty() || !id) return counted(0) + counted(0);

    Table& media = ctx_.dm.cdmediabib();
    MediaView view(media);
    // Only audio media of the chosen album, artist or genre are copied.
    view.filterBy("MediaType=" + inQuotes(AudioFileWMedia) + std::string(field) + std::to_string(*id));
    NextKeys keys = nextKeys();
    const int first = keys.position;
    int added = 0;
    for (media.first(); !media.eof(); media.next())
        if (copyMediaRecord(keys)) ++added;
    // The answer is the position of the first added entry and the number added: with positions up
    // to 12 and three tracks added it is 13 and 3; nothing added gives 0 and 0.
    return saved(counted(added ? first : 0) + counted(added));
}

std::string PlayList::delphi_PLSendMediaToPlaylist(int nbitems, std::string_view dataId,
                                                   std::string_view sdatakey,
                                                   std::string_view sParentFolderId,
                                                   std::string_view sSortType, int iOffset) {
    const std::string sort = text::asciiUpper(text::trim(sSortType));
    const std::string key = text::asciiUpper(sdatakey);
    const std::string mediaType = mediaType_ ? text::asciiUpper(text::trim(mediaType_())) : std::string();
    const std::string nothing = counted(0) + counted(0);

    // Parent idents become numbers before they reach a filter; an empty one is 0.
    std::vector<int> parents;
    const std::string_view parentText = text::trim(sParentFolderId);
    // "12·7" gives 12 and 7, an empty text gives a single 0, and "12·x" ends the call with two
    // zero counts.
    for (std::string_view rest = parentText;;) {
        const std::size_t dot = rest.find(kMiddleDot);
        const std::optional<int> id = identArg(rest.substr(0, dot));
        if (!id) return nothing;
        parents.push_back(*id);
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + kMiddleDot.size());
    }
    auto part = [&](std::size_t i) { return std::to_string(i < parents.size() ? parents[i] : 0); };

    std::string filter, titleIndex;
    if (key == "ALBUM") {
        filter = "mediaMp3Albumident = " + part(0), titleIndex = "cdmediabibIndex15";
    } else if (key == "ARTIST") {
        filter = "mediaArtistIdent = " + part(0) + " AND MediaType=" + inQuotes(AudioFileWMedia);
        titleIndex = "cdmediabibIndex13";
    } else if (key == "GENRE") {
        filter = "mediaMp3GenreIdent = " + part(0), titleIndex = "cdmediabibIndex14";
    } else if (key == kAlbumArtistView) {
        filter = "mediaMp3Albumident = " + part(0) + " AND mediaArtistIdent = " + part(1);
        titleIndex = "cdmediabibIndex10";
    } else if (key == kArtistAlbumView) {
        filter = "mediaMp3Albumident = " + part(1) + " AND mediaArtistIdent = " + part(0);
        titleIndex = "cdmediabibIndex10";
    } else if (key == kGenreArtistView) {
        filter = "mediaMp3Genreident = " + part(0) + " AND mediaArtistIdent = " + part(1);
        titleIndex = "cdmediabibIndex10";
    }
    // Album-track order unless the page asks for another sort, which takes the title index chosen
    // with the filter.
    std::string index = sort.empty() || sort == "ALBUMTRACKS" ? "cdmediabibIndex20" : titleIndex;
    if (filter.empty()) {
        const bool pictures = mediaType == "PICTUREFILE";
        // Without a key filter, only a directory of pictures or videos, or an audio CD, is sent;
        // anything else answers nothing.
        if ((pictures || mediaType == "VIDEOFILE" || mediaType == "VIDEOFILECD") && key == "DIRECTORY") {
            index = "cdmediabibIndex19";
            filter = "mediaPathIdent = " + part(0) +
                     " AND mediaType = " + inQuotes(pictures ? PictureFileWMedia : VideoFileWMedia);
        } else if (mediaType == "AUDIOCD") {
            index = "ixmediabibident";
            filter = "MediaType = " + inQuotes(AudioCD);
            // An empty key or "0" takes every audio CD entry; key "D" adds MediaDrive = 'D', key
            // "DATA" only its first letter.
            if (!key.empty() && key != "0") {
                // Only a drive letter goes between the quotes.
                if (!std::isalpha(static_cast<unsigned char>(key[0]))) return nothing;
                filter += " AND MediaDrive = " + inQuotes(key.substr(0, 1));
            }
        } else {
            return nothing;
        }
    }
    const std::optional<int> start = identArg(dataId);
    // A start ident that is not a number answers an empty first ident and a count of 0.
    if (!start) return countedField("") + counted(0);
    Table& media = ctx_.dm.cdmediabib();
    MediaView view(media);
    media.setIndexName(index);
    view.filterBy(filter);
    NextKeys keys = nextKeys();
    std::optional<int> firstIdent;
    int added = 0;
    if (startAt(media, *start, iOffset)) {
        // n counts records tried, not copied, so a failed copy still uses up one of the nbitems
        // rows.
        for (int n = 0; n < nbitems && !media.eof(); ++n, media.next()) {
            const int ident = keys.ident;
            if (!copyMediaRecord(keys)) continue;
            if (!firstIdent) firstIdent = ident;
            ++added;
        }
    }
    // Unlike PLSendMediaToPlaylistExt, the answer gives the first new entry's ident, empty when
    // none was added.
    return saved(countedField(firstIdent ? std::to_string(*firstIdent) : std::string()) + counted(added));
}

// ---- Reading the list --------------------------------------------------------------------------------

std::string PlayList::delphi_PLcount() {
    return counted(list().recordCount());
}

std::string PlayList::delphi_PLGetNbItems() {
    return delphi_PLcount();
}

std::string PlayList::delphi_PLGetMediaInfo(int iMediaId, int iOffset, std::string_view sDataType) {
    // With no words given, a fixed list of eight attributes is answered.
    const std::vector<std::string> types = words(
        text::trim(sDataType).empty() ? "Title·FileName·Duration·Artist·Album·Genre·mediaType·mediaIndex"
                                      : sDataType);
    Table& t = list();
    t.setIndexName(kPositionOrder);
    std::string out;
    if (iMediaId != 0) {
        if (t.locate("ident", iMediaId)) {
            Tdmml::MoveBy(t, iOffset);
            out = entryFields(t, types);
            // Remembered so that a later call for an entry removed meanwhile can go on from here.
            lastInfo_ = iMediaId;
        } else if (lastInfo_ && t.locate("ident", *lastInfo_)) {
            // The entry asked for is gone (removed meanwhile): the one after the last shown follows.
            t.next();
            if (t.eof()) return "0";
            out = entryFields(t, types);
        } else {
            return "0";
        }
    } else {
        if (t.isEmpty()) return "0";
        t.first();
        Tdmml::MoveBy(t, iOffset);
        out = entryFields(t, types);
        // Counting from the first entry forgets the last shown one.
        lastInfo_.reset();
    }
    return out.empty() ? "0" : out;
}

std::string PlayList::loadFolderDataPage(int nbitems, std::string_view idataindex, int offset,
                                         std::string_view sDataType) {
    Table& t = list();
    t.setIndexName(kPositionOrder);
    // Two answer forms: counted fields per entry, or a transfer document whose rows link to their
    // neighbours.
    if (!ctx_.parseResultInXml) {
        const std::vector<std::string> types = words(text::trim(sDataType).empty() ? "TITLE" : sDataType);
        // An anchor that is not a number is an anchor that is not found.
        const std::optional<int> anchor = identArg(idataindex);
        std::string fields;
        int given = 0;
        if (anchor && startAt(t, *anchor, offset)) {
            for (; given < nbitems && !t.eof(); ++given, t.next()) fields += entryFields(t, types);
        }
        return counted(given) + fields;
    }
    ctx_.log("TVlmmediabib.DB_LoadMediafromPlayList_XML.Begin");
    TransferDocument doc("DB_LoadMediafromPlayList_XML", t.recordCount(), true);
    // lastPageWithoutAnchor makes a gone anchor show the last page instead of nothing.
    writePage(t, "ident", {nbitems, idataindex, offset, true},
              [&](Table& e, const std::string& previous, const std::string& next) {
                  doc.addRow(entryRow(e, previous, next));
              });
    std::string answer = doc.text();
    doc.save(ctx_.files, ctx_.dm.ProgramFolder());
    ctx_.log("TVlmmediabib.DB_LoadMediafromPlayList_XML.End");
    return answer;
}

// ---- Changing the list -------------------------------------------------------------------------------

std::string PlayList::delphi_PLRemoveMedia(int Aid, int nb) {
    Table& t = list();
    // Aid 0 with nb 0 clears the whole list and answers how many entries it held.
    if (Aid == 0 && nb == 0) {
        const int n = t.recordCount();
        t.emptyTable();
        save();
        return counted(n);
    }
    t.setIndexName(kPositionOrder);
    if (!t.locate("ident", Aid)) return counted(0);
    // The run is cut at the list's end: with 10 entries, Aid at position 8 and nb 5, three go; a
    // negative nb removes none.
    const int todo = std::clamp(nb, 0, t.recordCount() - t.recNo() + 1);
    // One renumbering and one save for the whole run instead of one per entry.
    batchDelete_ = true;
    int removed = 0;
    try {
        for (; removed < todo; ++removed) t.deleteRecord();
    } catch (...) {
        // Entries already removed are still renumbered and saved before the error goes on, so the
        // list on disk has no holes.
        batchDelete_ = false;
        renumber();
        save();
        throw;
    }
    batchDelete_ = false;
    if (removed) {
        renumber();
        save();
    }
    return counted(removed);
}

bool PlayList::DeleteAtPosition(int position) {
    Table& t = list();
    t.setIndexName(kPositionOrder);
    if (!t.locate("Position", position)) return false;
    // The after-delete hook renumbers and saves, unless a batch is running.
    t.deleteRecord();
    return true;
}

std::string PlayList::delphi_RandomPlaylist() {
    Table& t = list();
    const std::string index = t.indexName(), filter = t.filter();
    const bool filtered = t.filtered();
    // Unfiltered so that every entry gets a new place, not only the visible ones; the caller's
    // index and filter are restored after.
    t.setFiltered(false);
    std::uniform_int_distribution<int> draw(0, 31999);
    std::mt19937& random = ctx_.dm.RandomGenerator();
    // Draws a number from 0 to 31999 for each entry in ident order, then numbers positions in the
    // order of those draws.
    assignInOrder(t, kIdentOrder, [&](Table& e, int) { e.setField("MediaRandom", draw(random)); });
    assignInOrder(t, kRandomOrder, [](Table& e, int n) { e.setField("Position", n); });
    t.setIndexName(index);
    t.setFilter(filter);
    t.setFiltered(filtered);
    return saved(std::to_string(t.recordCount()));
}

std::string PlayList::delphi_PLMoveMedia(int iID, int iOffsetFrom, int iIDTo, int iOffsetTo) {
    Table& t = list();
    if (t.isEmpty()) return "-1";
    // Move keys 1, 6, 11 … follow the current positions, so a key one above any entry's sorts
    // between it and the next.
    assignInOrder(t, kPositionOrder, [](Table& e, int n) { e.setField("PositionDummy", 5 * n - 4); });
    t.setIndexName(kPositionOrder);
    auto find = [&t](int ident) {
        if (ident != 0) return t.locate("ident", ident);
        t.first();
        return true;
    };
    // A target that is not there moves nothing, rather than putting the entry after whichever entry
    // happens to be current.
    if (find(iIDTo)) {
        int key;
        // A target off either end puts the entry first (key 0) or last (INT_MAX). Example: keys 1,
        // 6, 11, 16 and the target at 11 give key 12, so the moved entry lands between the third
        // and fourth.
        if (Tdmml::MoveBy(t, iOffsetTo))
            key = t.asInteger("PositionDummy") + 1;
        else
            key = iOffsetTo < 0 ? 0 : INT_MAX;
        // An offset of 0 moves the entry found by iID itself; a failed move from it changes
        // nothing.
        if (find(iID) && (iOffsetFrom == 0 || Tdmml::MoveBy(t, iOffsetFrom))) {
            t.edit();
            t.setField("PositionDummy", key);
            t.post();
        }
    }
    // Positions follow the new key order, so the list is numbered 1, 2, 3 … again.
    assignInOrder(t, kDummyOrder, [](Table& e, int n) { e.setField("Position", n); });
    t.setIndexName(kPositionOrder);
    save();
    return "-1";
}

std::string PlayList::delphi_PLDuplicateMedia(int iID, int /*iOffset*/) {
    Table& t = list();
    t.setIndexName(kPositionOrder);
    if (iID == 0 || !t.locate("ident", iID)) return "-1";
    // Every column of the found entry is copied before the later entries move.
    const std::size_t fieldCount = t.def().fields.size();
    std::vector<Value> copy(fieldCount);
    for (std::size_t i = 0; i < fieldCount; ++i) copy[i] = t.field(static_cast<int>(i));
    const int p = t.asInteger("Position");
    const NextKeys keys = nextKeys();

    std::vector<int> later;
    // Walks back from the last entry while positions exceed p, stopping at the first record;
    // idents are gathered first because raising Position under the position index would reorder
    // the scan.
    for (t.last(); t.recNo() > 0 && t.asInteger("Position") > p; t.prior()) {
        later.push_back(t.asInteger("ident"));
        if (t.bof()) break;
    }
    t.setIndexName(kIdentOrder);
    for (int ident : later) {
        if (!t.findKey({Value(std::int32_t{ident})})) continue;
        t.edit();
        // Each later entry moves down one, making place p + 1 free for the copy.
        t.setField("Position", t.asInteger("Position") + 1);
        t.post();
    }
    t.insert();
    try {
        for (std::size_t i = 0; i < fieldCount; ++i) t.setField(static_cast<int>(i), copy[i]);
        t.setField("ident", keys.ident);
        t.setField("Position", p + 1);
        // The copy gets its own ident and place; its random number and move key are cleared rather
        // than shared with the original.
        t.clearField("MediaRandom");
        t.clearField("PositionDummy");
        t.post();
    } catch (const TableError& e) {
        if (t.state() != Table::State::Browse) t.cancel();
        ctx_.log(std::string("PlayList.PLDuplicateMedia.EXCEPTION : ") + e.what());
        renumber();  // closes the place made for the copy
        save();
        return "-1";
    }
    t.setIndexName(kPositionOrder);
    save();
    return std::to_string(keys.ident);
}

}  // namespace vlm::library
