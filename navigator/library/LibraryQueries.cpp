/*
 * Answers the media-library pages' queries. delphi_MBConfigure stores the trimmed, upper-cased
 * attribute and media type, picks the table set and returns a row count. The later load calls read
 * those two fields, so a page must configure first. The load calls choose a table, index, optional
 * filter and row writer as a Query; run writes one page of it into a transfer document, which is
 * returned and also saved in the program folder. delphi_MBGetMediaInfo instead returns counted
 * fields read from a single media record.
 */
#include "navigator/library/LibraryQueries.h"

#include "navigator/library/MediaAttributes.h"

#include <cctype>
#include <optional>
#include <utility>
#include <vector>

#include "navigator/library/CountedField.h"
#include "navigator/library/PageForm.h"
#include "navigator/library/Paging.h"
#include "navigator/library/TableDefs.h"
#include "navigator/library/TransferDocument.h"
#include "platform/text/Text.h"

namespace vlm::library {

namespace {

// The attribute words delphi_MBGetMediaInfo answers when a page's sDataType is blank, in this
// order.
constexpr std::string_view kDefaultDataTypes =
    "Title\xC2\xB7"
    "FileName\xC2\xB7"
    "Duration\xC2\xB7"
    "Artist\xC2\xB7"
    "Album\xC2\xB7"
    "Genre\xC2\xB7"
    "mediaType";

using Row = std::vector<std::pair<std::string_view, std::string>>;
using RowFn = std::function<Row(Table&, const std::string& previous, const std::string& next)>;

// Makes the page's words compare without regard to case or surrounding spaces: " album " gives
// "ALBUM".
std::string upperTrimmed(std::string_view s) {
    return text::asciiUpper(text::trim(s));
}

// The text before the first middle dot, and the text after it ("" when there is none).
std::pair<std::string_view, std::string_view> splitAtDot(std::string_view s) {
    // Only the first dot splits, so "ALBUM·ARTIST" gives "ALBUM" and "ARTIST", while "A·B·C" gives
    // "A" and "B·C".
    auto dot = s.find(kMiddleDot);
    if (dot == std::string_view::npos) return {s, {}};
    return {s.substr(0, dot), s.substr(dot + kMiddleDot.size())};
}

// A page sends idents as texts; only an integer may reach a filter, so anything else is refused here
// with the same kind of error the table engine gives for an incomplete filter.
int parentIdent(std::string_view filterField, std::string_view given) {
    // Trimmed before parsing, so " 12 " gives 12; the trimmed text is also what the error message
    // quotes.
    std::string_view ident = text::trim(given);
    if (auto value = text::parseInt32(ident)) return *value;
    throw TableError(
        TableError::Kind::BadFilter,
        "filter \"" + std::string(filterField) + " = \": " +
            (ident.empty() ? std::string("the parent ident is empty")
                           : "the parent ident \"" + std::string(ident) + "\" is not an integer"));
}

// In the pairs a missing ident means none (0); a text that is not an integer is refused all the same.
int pairIdent(std::string_view filterField, std::string_view given) {
    // "" or "  " gives 0 without an error, while "x" throws the same BadFilter error as
    // parentIdent.
    return text::trim(given).empty() ? 0 : parentIdent(filterField, given);
}

// The drive of a file name ("C:", or the share of a network name).
std::string fileDrive(std::string_view fileName) {
    // "C:\Music\a.mp3" gives "C:". For "\\srv\music\a.mp3", server is 5 and share is 11, giving
    // "\\srv\music". "\\srv" alone is returned whole, and a relative name gives "".
    if (fileName.size() >= 2 && fileName[1] == ':') return std::string(fileName.substr(0, 2));
    if (fileName.starts_with("\\\\")) {  // \\server\share
        auto server = fileName.find('\\', 2);
        if (server == std::string_view::npos) return std::string(fileName);
        auto share = fileName.find('\\', server + 1);
        return std::string(fileName.substr(0, share));
    }
    return {};
}

// "C:\Photos\Noël\" gives "Noël".
std::string lastWord(std::string_view path) {
    // Empty pieces are dropped, so a trailing backslash still yields the last folder name; an
    // empty path gives "".
    auto words = text::splitNonEmpty(path, '\\');
    return words.empty() ? std::string() : std::string(words.back());
}

// Switches the filter on for one query, and off again at its end, also when the query fails.
class FilterScope {
public:
    // The filter is switched off while its text changes and on again only once the new text is
    // set.
    FilterScope(Table& table, std::string filterText) : table_(table) {
        table_.setFiltered(false);
        table_.setFilter(std::move(filterText));
        table_.setFiltered(true);
    }
    // A destructor that threw while a query's exception unwinds would end the program, so any
    // failure here is swallowed.
    ~FilterScope() {
        try {
            table_.setFiltered(false);
        } catch (...) {  // nothing to restore on a closed table
        }
    }
    // Not copyable: each copy would switch the same table's filter off when it ends.
    FilterScope(const FilterScope&) = delete;
    FilterScope& operator=(const FilterScope&) = delete;

private:
    Table& table_;
};

// Every media attribute, with the page's neighbours given just before the duration.
Row mediaRow(Table& t, const std::string& previous, const std::string& next) {
    // PREVIOUS and NEXT are written just before the duration, wherever it falls in
    // kMediaAttributes. Folder and drive values come from fileFolder and fileDrive.
    Row row{{"IDENT", t.asString("Ident")}};
    for (const MediaAttribute& attribute : kMediaAttributes) {
        if (attribute.source == MediaSource::Duration) {
            row.emplace_back("PREVIOUS", previous);
            row.emplace_back("NEXT", next);
        }
        row.emplace_back(attribute.word,
                         documentValue(t, attribute, {&fileFolder, &fileDrive}, &mediaDuration));
    }
    return row;
}

// The parent lists of names: IDENT, the name, PREVIOUS, NEXT.
RowFn nameRow(std::string_view attribute, std::string_view field) {
    // The lambda keeps the two string_views, so they must outlive it; every caller passes
    // literals.
    return [attribute, field](Table& t, const std::string& previous, const std::string& next) -> Row {
        return {{"IDENT", t.asString("ident")},
                {attribute, pageForm(t.asString(field))},
                {"PREVIOUS", previous},
                {"NEXT", next}};
    };
}

// Serves both the artist-album and the album-artist views; only the index given with the Query
// differs.
Row artistAlbumRow(Table& t, const std::string& previous, const std::string& next) {
    return {{"IDENT", t.asString("Ident")},
            {"ALBUMIDENT", t.asString("AlbumIdent")},
            {"ALBUMNAME", pageForm(t.asString("AlbumName"))},
            {"ARTISTIDENT", t.asString("ArtistIdent")},
            {"ARTISTNAME", pageForm(t.asString("ArtistName"))},
            {"PREVIOUS", previous},
            {"NEXT", next}};
}

Row genreArtistRow(Table& t, const std::string& previous, const std::string& next) {
    return {{"IDENT", t.asString("ident")},
            {"GENREIDENT", t.asString("GenreIdent")},
            {"GENRENAME", pageForm(t.asString("GenreName"))},
            {"ARTISTIDENT", t.asString("ArtistIdent")},
            {"ARTISTNAME", pageForm(t.asString("ArtistName"))},
            {"PREVIOUS", previous},
            {"NEXT", next}};
}

// DIRECTORY is the last folder name of PathName; PATH is the full path in page form.
Row pictureFolderRow(Table& t, const std::string& previous, const std::string& next) {
    const std::string path = t.asString("PathName");
    return {{"IDENT", t.asString("ident")},
            {"DIRECTORY", pageForm(lastWord(path))},
            {"DATE", pageForm(t.asString("pathDateStr"))},
            {"PATH", pagePath(path)},
            {"NEXT", next},
            {"PREVIOUS", previous}};
}

// The same fields as pictureFolderRow, but DATE is written before DIRECTORY.
Row videoFolderRow(Table& t, const std::string& previous, const std::string& next) {
    const std::string path = t.asString("PathName");
    return {{"IDENT", t.asString("ident")},
            {"DATE", pageForm(t.asString("pathDateStr"))},
            {"DIRECTORY", pageForm(lastWord(path))},
            {"PATH", pagePath(path)},
            {"NEXT", next},
            {"PREVIOUS", previous}};
}

// IDENT holds the artist's ident, not the record's own, which goes to RECORDIDENT.
Row artistOfAlbumRow(Table& t, const std::string& previous, const std::string& next) {
    return {{"ARTIST", pageForm(t.asString("ArtistName"))},
            {"ARTISTIDENT", t.asString("ArtistIdent")},
            {"RECORDIDENT", t.asString("Ident")},
            {"ALBUM", pageForm(t.asString("AlbumName"))},
            {"ALBUMIDENT", t.asString("AlbumIdent")},
            {"IDENT", t.asString("ArtistIdent")},
            {"PREVIOUS", previous},
            {"NEXT", next}};
}

// As in artistOfAlbumRow, IDENT is the artist's ident and the record's own ident is RECORDIDENT.
Row artistOfGenreRow(Table& t, const std::string& previous, const std::string& next) {
    return {{"ARTIST", pageForm(t.asString("ArtistName"))},
            {"IDENT", t.asString("ArtistIdent")},
            {"ARTISTIDENT", t.asString("ArtistIdent")},
            {"RECORDIDENT", t.asString("ident")},
            {"GENREIDENT", t.asString("GenreIdent")},
            {"GENRE", pageForm(t.asString("GenreName"))},
            {"PREVIOUS", previous},
            {"NEXT", next}};
}

}  // namespace

// One document-writing query: where its rows come from and how each is written.
struct LibraryQueries::Query {
    // Only used to build the Begin and End trace lines.
    std::string_view name;  // in the trace lines
    // The type the transfer document is made with, which is not always the same as name.
    std::string_view rowDataType;
    // Held by reference, so a Query must not outlive the Tdmml that owns the table.
    Table& table;
    // A string_view: a computed index name must be kept alive by the caller until run returns.
    std::string_view index;
    std::optional<std::string> filter;  // none: the table as it is
    // Passed to writePage together with the table.
    std::string_view key;
    RowFn row;
};

LibraryQueries::LibraryQueries(LibraryContext& context, PlayListPage playListPage)
    : ctx_(context), playListPage_(std::move(playListPage)) {}

// Library files and files from a CD both count as audio; pictures() and videos() follow the same
// rule.
bool LibraryQueries::audio() const {
    return mediaType_ == "AUDIOFILE" || mediaType_ == "AUDIOFILECD";
}
bool LibraryQueries::pictures() const {
    return mediaType_ == "PICTUREFILE" || mediaType_ == "PICTUREFILECD";
}
bool LibraryQueries::videos() const {
    return mediaType_ == "VIDEOFILE" || mediaType_ == "VIDEOFILECD";
}

// The stored fields decide what the later load calls do. An attribute and type pair that matches
// no branch leaves count at 0 and still answers a counted "0".
std::string LibraryQueries::delphi_MBConfigure(std::string_view sAttribute, std::string_view sMediaType) {
    attribute_ = upperTrimmed(sAttribute);
    mediaType_ = upperTrimmed(sMediaType);
    Tdmml& dm = ctx_.dm;
    // The CD table set is chosen for the three CD file types and for AUDIOCD; every other type
    // gets the library set.
    dm.SelectTableSet(mediaType_ == "AUDIOFILECD" || mediaType_ == "VIDEOFILECD" ||
                      mediaType_ == "PICTUREFILECD" || mediaType_ == "AUDIOCD");
    int count = 0;
    if (audio()) {
        if (attribute_ == "ALBUM")
            count = dm.AlbumCount();
        else if (attribute_ == "ARTIST")
            count = dm.ArtistCount();
        else if (attribute_ == kArtistAlbumView || attribute_ == kAlbumArtistView)
            count = dm.ArtistAlbumCount();
        else if (attribute_ == kGenreArtistView)
            count = dm.ArtistGenreCount();
        else if (attribute_ == "GENRE")
            count = dm.GenreCount();
    } else if (videos()) {
        if (attribute_ == "DIRECTORY") count = dm.VideoPathCount();
    } else if (pictures()) {
        if (attribute_ == "DIRECTORY") count = dm.PicturePathCount();
    } else if (mediaType_ == "AUDIOCD") {
        count = dm.AudioCdCount();
    } else if (mediaType_ == "PLAYLIST") {
        dm.SelectTableSet(false);
        count = dm.PlayListCount();
    }
    return countedField(std::to_string(count));
}

// Each step depends on the one before: index, then filter, then the document built from the
// filtered count.
std::string LibraryQueries::run(const Query& q, int nbitems, std::string_view idataindex, int offset) {
    const std::string prefix = "TVlmmediabib." + std::string(q.name);
    ctx_.log(prefix + ".Begin");
    // The index is set before the filter is switched on, so writePage walks the filtered rows in
    // this index's order.
    q.table.setIndexName(q.index);
    std::optional<FilterScope> filter;
    if (q.filter) filter.emplace(q.table, *q.filter);

    // recordCount is read after the filter is applied, so the document carries the number of
    // matching rows, not the whole table.
    TransferDocument document(std::string(q.rowDataType), q.table.recordCount());
    writePage(q.table, q.key, {nbitems, idataindex, offset},
              [&](Table& t, const std::string& previous, const std::string& next) {
                  document.addRow(q.row(t, previous, next));
              });
    // Switched off before the document is saved. If writePage throws, the FilterScope destructor
    // still switches it off as the exception leaves run.
    filter.reset();
    std::string answer = document.text();
    // The answer text is taken first; the same document is then saved as the transfer file in the
    // program folder.
    document.save(ctx_.files, ctx_.dm.ProgramFolder());
    ctx_.log(prefix + ".End");
    return answer;
}

std::string LibraryQueries::delphi_MBLoadParentFolderData(int nbitems, std::string_view idataindex,
                                                          int offset, std::string_view order) {
    Tdmml& dm = ctx_.dm;
    // Only "DATE", in any case, picks Index3; any other order, including "", picks Index4.
    const bool byDate = upperTrimmed(order) == "DATE";
    auto folderIndex = [byDate](std::string_view table) {
        return std::string(table) + (byDate ? "Index3" : "Index4");
    };

    std::optional<Query> q;
    std::string index;
    if (audio()) {
        if (attribute_ == "ALBUM")
            q.emplace(Query{"DB_LoadParentFolderDataAlbum_XML", "DB_LoadParentFolderDataAlbum_XML",
                            dm.cdmp3album(), "ixalbumname", std::nullopt, "ident",
                            nameRow("ALBUMNAME", "albumname")});
        else if (attribute_ == "ARTIST")
            q.emplace(Query{"DB_LoadParentFolderDataArtist_XML", "DB_LoadParentFolderDataArtist_XML",
                            dm.CdArtist(), "ixArtistName", std::nullopt, "ident",
                            nameRow("ARTISTNAME", "ArtistName")});
        else if (attribute_ == "GENRE")
            q.emplace(Query{"DB_LoadParentFolderDataGenre_XML", "DB_LoadParentFolderDataGenre_XML",
                            dm.CdMp3Genre(), "ixGenreName", std::nullopt, "ident",
                            nameRow("GENRENAME", "GenreName")});
        else if (attribute_ == kArtistAlbumView)
            q.emplace(Query{"DB_LoadParentFolderDataArtistAlbum_XML",
                            "DB_LoadParentFolderDataArtistAlbum_XML", dm.cdArtistAlbum(),
                            "cdArtistAlbumIndex8", std::nullopt, "ident", artistAlbumRow});
        else if (attribute_ == kAlbumArtistView)
            q.emplace(Query{"DB_LoadParentFolderDataAlbumArtist_XML",
                            "DB_LoadParentFolderDataAlbumArtist_XML", dm.cdArtistAlbum(),
                            "cdArtistAlbumIndex9", std::nullopt, "ident", artistAlbumRow});
        else if (attribute_ == kGenreArtistView)
            q.emplace(Query{"DB_LoadParentFolderDataGenreArtist_XML",
                            "DB_LoadParentFolderDataGenreArtist_XML", dm.cdArtistGenre(),
                            "cdArtistGenreIndex5", std::nullopt, "ident", genreArtistRow});
    } else if (pictures() && attribute_ == "DIRECTORY") {
        // Kept in index rather than a temporary, because Query stores only a string_view to it;
        // for a date order it is "cdpicturepathIndex3".
        index = folderIndex("cdpicturepath");
        q.emplace(Query{"DB_LoadParentFolderDataPictureDirectory_XML",
                        "DB_LoadParentFolderDataPictureDirectory_XML", dm.cdpicturepath(), index,
                        std::nullopt, "ident", pictureFolderRow});
    } else if (videos() && attribute_ == "DIRECTORY") {
        index = folderIndex("cdVideoPath");
        q.emplace(Query{"DB_LoadParentFolderDataVideoDirectory_XML",
                        "DB_LoadParentFolderDataVideoDirectory_XML", dm.cdVideoPath(), index, std::nullopt,
                        "ident", videoFolderRow});
    }
    // No matching pair gives "" without a document, without a saved file and without trace lines.
    return q ? run(*q, nbitems, idataindex, offset) : std::string();
}

// Every media query reads cdmediabib, is keyed on "ident" and writes full mediaRow rows; only the
// filter, index and names vary.
std::string LibraryQueries::mediaQuery(std::string_view name, std::string_view rowDataType,
                                       std::string filter, std::string_view index, int nbitems,
                                       std::string_view idataindex, int offset) {
    return run(Query{name, rowDataType, ctx_.dm.cdmediabib(), index, std::move(filter), "ident", mediaRow},
               nbitems, idataindex, offset);
}

std::string LibraryQueries::delphi_MBLoadFolderData(int nbitems, std::string_view idataindex,
                                                    std::string_view sdatakey, std::string_view sParentFolder,
                                                    std::string_view sDataType, std::string_view sSortType,
                                                    int offset) {
    ctx_.log("TVlmmediabib.DB_LoadFolderData.Begin");
    const std::string sortType = upperTrimmed(sSortType);
    // dataKey is upper-cased but not trimmed, unlike the sort type.
    const std::string dataKey = text::asciiUpper(sdatakey);
    std::string dataType = text::asciiUpper(sDataType);
    if (dataType.empty()) dataType = "TITLE";
    // Track order, the default when no sort is given, replaces each audio query's own index with
    // cdmediabibIndex20; any other sort passes "" so each keeps its own.
    const bool trackOrder = sortType.empty() || sortType == "ALBUMTRACKS";

    std::string answer;
    if (audio()) {
        answer = audioFolderQuery(nbitems, idataindex, dataKey, sParentFolder, dataType,
                                  trackOrder ? "cdmediabibIndex20" : "", offset);
    } else if (pictures() || videos()) {
        // Throws for a folder ident that is not an integer, before any filter is built.
        const int folder = parentIdent("mediapathident", sParentFolder);
        const std::string_view type = pictures() ? PictureFileWMedia : VideoFileWMedia;
        // For folder 7 this gives "mediapathident = 7 AND mediaType='" followed by the picture or
        // video type and a closing quote.
        const std::string filter =
            "mediapathident = " + std::to_string(folder) + " AND mediaType='" + std::string(type) + "'";
        answer = pictures() ? mediaQuery("DB_LoadMediaFromPicture_XML", "DB_LoadMediaFromPicture_XML_XML",
                                         filter, "cdmediabibIndex19", nbitems, idataindex, offset)
                            // The video folder's document has always been typed as the genre-artist one.
                            : mediaQuery("DB_LoadMediaFromVideo_XML", "DB_LoadMediafromGenreArtist_XML",
                                         filter, "cdmediabibIndex19", nbitems, idataindex, offset);
    } else if (mediaType_ == "PLAYLIST") {
        // Without a play-list page function the answer is "".
        answer = playListPage_ ? playListPage_(nbitems, idataindex, offset, dataType) : std::string();
    } else if (mediaType_ == "AUDIOCD") {
        std::string filter = "MediaType = '" + std::string(AudioCD) + "'";
        // An empty key or "0" lists the audio-CD media of every drive. "e:", upper-cased at 513,
        // adds " AND MediaDrive = 'E'".
        if (!dataKey.empty() && dataKey != "0") {
            // One drive letter between quotes; anything that is not a letter or digit could end the quote.
            const auto letter = static_cast<unsigned char>(dataKey.front());
            if (!std::isalnum(letter))
                throw TableError(TableError::Kind::BadFilter,
                                 "the drive \"" + dataKey + "\" does not begin with a drive letter");
            filter += " AND MediaDrive = '" + std::string(1, dataKey.front()) + "'";
        }
        answer = mediaQuery("DB_LoadMediaFromAudioCd_XML", "DB_LoadMediaFromAudioCd_XML", std::move(filter),
                            "ixmediabibident", nbitems, idataindex, offset);
    }
    // These trace lines wrap the whole call, also when the media type matched none of the branches
    // and the answer is "".
    ctx_.log("TVlmmediabib.DB_LoadFolderData.End");
    return answer;
}

std::string LibraryQueries::audioFolderQuery(int nbitems, std::string_view idataindex,
                                             std::string_view dataKey, std::string_view sParentFolder,
                                             std::string_view dataType, std::string_view sortIndex,
                                             int offset) {
    // An empty sortIndex keeps the query's own index.
    auto titleIndex = [&](std::string_view ownIndex) { return sortIndex.empty() ? ownIndex : sortIndex; };
    // "ALBUM·TITLE" gives "ALBUM", and a dataType without a dot is returned whole.
    const std::string_view firstWord = splitAtDot(dataType).first;
    Tdmml& dm = ctx_.dm;

    // With sParentFolder "12" and field "mediaArtistident" this gives "mediaArtistident = 12".
    auto single = [&](std::string_view field) {
        return std::string(field) + " = " + std::to_string(parentIdent(field, sParentFolder));
    };
    // "3·9" gives (3, 9), "3" gives (3, 0) and "·9" gives (0, 9); a non-integer part throws.
    auto pair = [&](std::string_view firstField, std::string_view secondField) {
        auto [first, second] = splitAtDot(sParentFolder);
        return std::pair(pairIdent(firstField, first), pairIdent(secondField, second));
    };

    // Under ALBUM and GENRE only a dataType of exactly "ARTIST" lists artists, so "ARTIST·TITLE"
    // still lists media; under ARTIST only the first word is compared.
    if (dataKey == "ALBUM") {
        if (dataType != "ARTIST")
            return mediaQuery("DB_LoadMediafromAlbum_XML", "DB_LoadMediafromAlbum_XML",
                              single("mediaMp3Albumident"), titleIndex("cdmediabibIndex15"), nbitems,
                              idataindex, offset);
        return run(Query{"DB_LoadArtistFromAlbum_XML", "DB_LoadArtistFromAlbum_XML", dm.cdArtistAlbum(),
                         "cdArtistAlbumArtistIdent", single("AlbumIdent"), "ArtistIdent", artistOfAlbumRow},
                   nbitems, idataindex, offset);
    }
    if (dataKey == "ARTIST") {
        if (firstWord != "ALBUM")
            return mediaQuery("DB_LoadMediafromArtist_XML", "DB_LoadMediafromArtist_XML",
                              single("mediaArtistident"), titleIndex("cdmediabibIndex13"), nbitems,
                              idataindex, offset);
        // Captures this so each row can sum its album's duration from the media table, which is
        // not the table being paged here.
        auto albumOfArtist = [this](Table& t, const std::string& previous, const std::string& next) -> Row {
            return {{"ALBUM", pageForm(t.asString("AlbumName"))},
                    {"IDENT", t.asString("AlbumIdent")},
                    {"ALBUMIDENT", t.asString("AlbumIdent")},
                    {"RECORDIDENT", t.asString("Ident")},
                    {"ARTISTIDENT", t.asString("ArtistIdent")},
                    {"ARTISTNAME", pageForm(t.asString("ArtistName"))},
                    {"DURATION", albumDurationOf(t.asInteger("AlbumIdent"))},
                    {"NEXT", next},
                    {"PREVIOUS", previous}};
        };
        // Typed as the artists of an album: the pages have always read it under that name.
        return run(Query{"DB_LoadAlbumFromArtist_XML", "DB_LoadArtistFromAlbum_XML", dm.cdArtistAlbum(),
                         "cdArtistAlbumAlbumIdent", single("ArtistIdent"), "AlbumIdent", albumOfArtist},
                   nbitems, idataindex, offset);
    }
    if (dataKey == "GENRE") {
        if (dataType != "ARTIST")
            return mediaQuery("DB_LoadMediafromGenre_XML", "DB_LoadMediafromGenre_XML",
                              single("mediamp3genreIdent"), titleIndex("cdmediabibIndex14"), nbitems,
                              idataindex, offset);
        return run(Query{"DB_LoadArtistFromGenre_XML", "DB_LoadArtistFromGenre_XML", dm.cdArtistGenre(),
                         "cdArtistGenreIndex1", single("GenreIdent"), "ArtistIdent", artistOfGenreRow},
                   nbitems, idataindex, offset);
    }

    const bool albumArtist = dataKey == kAlbumArtistView;
    const bool artistAlbum = dataKey == kArtistAlbumView;
    const bool genreArtist = dataKey == kGenreArtistView;
    // The three views list media only for a first word of TITLE; anything else answers "" without
    // a document.
    if (!(albumArtist || artistAlbum || genreArtist) || firstWord != "TITLE") return {};
    std::string filter;
    std::string_view name;
    if (genreArtist) {
        auto [genre, artist] = pair("mediaMp3Genreident", "mediaArtistIdent");
        filter = "mediaMp3Genreident = " + std::to_string(genre) +
                 " AND mediaArtistIdent = " + std::to_string(artist);
        name = "DB_LoadMediafromGenreArtist_XML";
    } else {
        // ALBUM·ARTIST names the album first, ARTIST·ALBUM the artist; the filter is the same.
        auto [first, second] = albumArtist ? pair("mediaMp3Albumident", "mediaArtistIdent")
                                           : pair("mediaArtistIdent", "mediaMp3Albumident");
        // ALBUM·ARTIST with "3·9" and ARTIST·ALBUM with "9·3" both end with album 3 and artist 9,
        // so the same filter is built.
        const int album = albumArtist ? first : second, artist = albumArtist ? second : first;
        filter = "mediaMp3Albumident = " + std::to_string(album) +
                 " AND mediaArtistIdent = " + std::to_string(artist);
        name = albumArtist ? "DB_LoadMediafromAlbumArtist_XML" : "DB_LoadMediafromArtistAlbum_XML";
    }
    return mediaQuery(name, name, std::move(filter), titleIndex("cdmediabibIndex10"), nbitems, idataindex,
                      offset);
}

// The sum over the album's media records, looked up by album ident without disturbing the media
// table's own view.
std::string LibraryQueries::albumDurationOf(int albumIdent) {
    // The index and filter state are saved first and restored after the loop, so the caller's view
    // of the media table comes back.
    Table& media = ctx_.dm.cdmediabib();
    const std::string index = media.indexName();
    const bool wasFiltered = media.filtered();
    // Switched off so an album's records outside a page's current filter still count.
    if (wasFiltered) media.setFiltered(false);
    media.setIndexName("ixmediabibAlbumIdent");
    std::int64_t total = 0;
    // findKey places the cursor on the album's first record in ixmediabibAlbumIdent order. The
    // loop stops at the first record of another album or at the end. An album without records sums
    // to 0.
    if (media.findKey({albumIdent})) {
        for (; !media.eof() && media.asInteger("MediaMp3AlbumIdent") == albumIdent; media.next())
            total += durationMilliseconds(media.asString("MediaDuration"));
    }
    media.setIndexName(index);
    if (wasFiltered) media.setFiltered(true);
    // The milliseconds summed from each record's MediaDuration are turned into the answer text by
    // albumDuration.
    return albumDuration(total);
}

std::string LibraryQueries::delphi_MBGetMediaInfo(int iMediaId, int iOffset, std::string_view sDataType) {
    Table& media = ctx_.dm.cdmediabib();
    std::vector<std::string> types;
    // The asked words are split at middle dots and upper-cased, so "title·artist" asks for TITLE
    // then ARTIST.
    for (std::string_view word :
         splitAtMiddleDots(text::trim(sDataType).empty() ? kDefaultDataTypes : sDataType))
        types.push_back(upperTrimmed(word));

    media.setIndexName("ixmediabibident");
    // An ident that matches no record answers "0" before any field is read.
    if (!media.locate("Ident", iMediaId)) return "0";
    // Locating again under cdmediabibIndex19 makes MoveBy step through the picture's neighbours in
    // that index's order, not in ident order.
    if (media.asString("MediaType") == PictureFileWMedia) {
        // Pictures are shown folder by folder: the offset walks the folder in file-name order.
        media.setIndexName("cdmediabibIndex19");
        media.locate("Ident", iMediaId);
    }
    // An offset of -1, for example, moves to the record before the located one.
    Tdmml::MoveBy(media, iOffset);

    std::string answer;
    for (const std::string& type : types) {
        const MediaAttribute* attribute = findMediaAttribute(type);
        // Unknown words are skipped, so a request made only of unknown words answers "0".
        if (attribute == nullptr) continue;
        const std::string value = fieldAnswerValue(media, *attribute, {&fileFolder, &fileDrive});
        // Each value becomes a counted field, and the fields are joined in the order the words
        // were asked.
        answer += countedField(value);
    }
    return answer.empty() ? "0" : answer;
}

}  // namespace vlm::library
