#include "navigator/library/Tdmml.h"

#include <glib.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "navigator/library/PageForm.h"
#include "platform/drives/ProgramFolder.h"
#include "platform/fs/HostFiles.h"
#include "platform/text/Text.h"

namespace vlm::library {

namespace {

// The index, filter and position of a table that an operation borrows and gives back.
struct View {
    std::string index;
    std::string filter;
    bool filtered = false;
    int recNo = 0;
};

View saveView(const Table& t) {
    return {t.indexName(), t.filter(), t.filtered(), t.active() ? t.recNo() : 0};
}

void restoreView(Table& t, const View& v, bool position) {
    t.setIndexName(v.index);
    t.setFiltered(false);
    t.setFilter(v.filter);
    t.setFiltered(v.filtered);
    if (position && v.recNo > 0) t.setRecNo(v.recNo);
}

// Runs `work` on the table and gives the borrowed view back whether or not it succeeds.
template <class Work>
auto withView(Table& t, bool position, Work&& work) {
    const View saved = saveView(t);
    try {
        auto result = work();
        restoreView(t, saved, position);
        return result;
    } catch (...) {
        if (t.state() == Table::State::Edit || t.state() == Table::State::Insert) t.cancel();
        restoreView(t, saved, position);
        throw;
    }
}

std::string quotedTypeFilter(std::string_view separator, std::string_view type) {
    return "MediaType" + std::string(separator) + "'" + std::string(type) + "'";
}

}  // namespace

Tdmml::Tdmml(std::string programFolder, const platform::FileSystem& files, platform::TraceFn trace)
    : programFolder_(platform::applyFolderRule(programFolder)), files_(files), trace_(std::move(trace)) {
    for (LibraryTable t : kLibraryTables) {
        bound_.at(index(t)) = std::make_unique<Table>(libraryTableDef(t));
        removable_.at(index(t)) = std::make_unique<Table>(removableTableDef(t));
    }
    playList_ = std::make_unique<Table>(playListDef());
    fileList_ = std::make_unique<Table>(fileListDef());
    resetCounters();
}

Tdmml::~Tdmml() = default;

void Tdmml::trace(std::string_view line) const {
    if (trace_) trace_(line);
}

std::filesystem::path Tdmml::hostPath(std::string_view fileName) const {
    const std::string win = programFolder_ + std::string(fileName);
    auto host = files_.drives().toHost(win);
    if (!host) throw std::runtime_error("the library file " + win + " is on no drive");
    return *host;
}

std::string Tdmml::windowsName(const Table& t) const {
    return programFolder_ + t.fileName().filename().string();
}

void Tdmml::resetCounters() {
    counters_.fill(1);
}

void Tdmml::bindSet(bool removable) {
    for (LibraryTable t : kLibraryTables) table(t).setFileName(hostPath(libraryFileName(t, removable)));
    removableSelected_ = removable;
}

void Tdmml::DataModuleCreate() {
    trace("Tdmml.DataModuleCreate.Begin");
    resetCounters();

    std::vector<Table*> all;
    for (LibraryTable t : kLibraryTables) {
        all.push_back(&table(t));
        all.push_back(&removableTable(t));
    }
    all.push_back(playList_.get());
    for (Table* t : all) t->close();
    fileList_->close();

    bindSet(false);
    for (LibraryTable t : kLibraryTables) removableTable(t).setFileName(hostPath(libraryFileName(t, true)));
    playList_->setFileName(hostPath(kPlayListFileName));
    finishInterruptedSave();
    removeStaleTemporaries();

    for (Table* t : all) {
        if (files_.fileExists(windowsName(*t))) continue;
        t->createDataSet();
        t->save();
        t->close();
    }

    // The main set, the removable set and the play list refer to nothing in each other, so a damaged file
    // costs only the set it belongs to: that set is set aside and begun again, the others stay as they were.
    std::vector<Table*> mainSet, removableSet;
    for (LibraryTable t : kLibraryTables) {
        mainSet.push_back(&table(t));
        removableSet.push_back(&removableTable(t));
    }
    openOrBeginAgain(mainSet);
    openOrBeginAgain({playList_.get()});
    // The removable set is read now as well: a damaged file of it found only when a disc is browsed would
    // leave the library half bound.
    openOrBeginAgain(removableSet);
    for (LibraryTable t : kLibraryTables)
        if (t != LibraryTable::cdmediabib) removableTable(t).close();

    RepairReferences();
    random_.seed(std::random_device{}());
    trace("Tdmml.DataModuleCreate.end");
}

void Tdmml::openOrBeginAgain(const std::vector<Table*>& set) {
    try {
        for (Table* t : set) t->open();
    } catch (const std::exception& e) {
        trace(std::string("Tdmml.DataModuleCreate.EXCEPTION : ") + e.what());
        for (Table* t : set) {
            t->close();
            setAside(*t);
            t->createDataSet();
            t->save();
            t->open();
        }
    }
}

// Nothing the user had may be lost when the library is rebuilt: the old file is renamed, never deleted.
void Tdmml::setAside(Table& t) {
    const std::filesystem::path& file = t.fileName();
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return;
    const std::filesystem::path aside = fs::setAsideName(file);
    std::filesystem::rename(file, aside, ec);
    const std::string oldName = windowsName(t);
    const std::string newName = programFolder_ + aside.filename().string();
    if (ec) {
        trace("Tdmml.DataModuleCreate: " + oldName + " cannot be set aside: " + ec.message());
        // Rebuilding over it would lose the user's library; better not to start the library at all.
        throw fs::FileError("the library file " + oldName + " cannot be set aside: " + ec.message(),
                            ec.value());
    }
    trace("Tdmml.DataModuleCreate: " + oldName + " set aside as " + newName);
}

// ---- Lookup-or-insert ------------------------------------------------------------------------------

std::string composedForm(std::string_view text) {
    // Every character below U+0300 (whose UTF-8 bytes are all below 0xCC) is composed already: names in
    // the Latin scripts pass untouched, so composing the same name again on its way costs nothing.
    for (unsigned char c : text)
        if (c >= 0xCC) {
            gchar* composed =
                g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_NFC);
            if (!composed) return std::string(text);  // not UTF-8: as it is
            std::string out(composed);
            g_free(composed);
            return out;
        }
    return std::string(text);
}

int Tdmml::nameIdent(LibraryTable which, std::string_view indexName, std::string_view field,
                     std::string_view name, int albumArtistIdent) {
    const std::string trimmed = composedForm(text::trim(name));
    if (trimmed.empty()) return 0;
    Table& t = table(which);
    t.setIndexName(indexName);
    if (t.locate(field, trimmed, true)) return t.asInteger("ident");
    const int ident = NextIdent(which);
    t.insert();
    try {
        t.setField("ident", ident);
        t.setField(field, trimmed);
        if (which == LibraryTable::cdmp3album) t.setField("ArtistIdent", albumArtistIdent);
        t.post();
    } catch (...) {
        // Left in insert state the table would refuse every later lookup.
        if (t.state() == Table::State::Insert) t.cancel();
        throw;
    }
    return ident;
}

int Tdmml::GetArtistIdent(std::string_view name) {
    return nameIdent(LibraryTable::CdArtist, "ixArtistName", "ArtistName", name, 0);
}

int Tdmml::GetGenreIdent(std::string_view name) {
    return nameIdent(LibraryTable::CdMp3Genre, "ixGenreName", "GenreName", name, 0);
}

int Tdmml::GetAlbumIdent(std::string_view name, int artistIdent) {
    return nameIdent(LibraryTable::cdmp3album, "ixalbumname", "albumname", name, artistIdent);
}

namespace {

// Drive roots are not looked up (a removable drive may have no disc in it): they get the current date.
DateTime folderDate(const platform::FileSystem& files, std::string_view folder) {
    std::string path(folder);
    std::replace(path.begin(), path.end(), '/', '\\');
    path = withApostrophes(path);  // stored text form back to the name on disk
    const std::size_t cut = path.find_last_of("\\:");
    std::string part = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    if (part.empty() || part.back() != '\\') part += '\\';
    const std::size_t length = text::isValidUtf8(part) ? text::utf8Length(part) : part.size();
    if (length < 4) return DateTime::now();
    part.pop_back();
    auto written = files.lastWriteTime(part);
    return written ? DateTime::fromSystem(*written) : DateTime::now();
}

}  // namespace

int Tdmml::folderIdent(LibraryTable which, std::string_view folder) {
    const std::string trimmed(text::trim(folder));
    if (trimmed.empty()) return 0;
    Table& t = table(which);
    t.setIndexName(which == LibraryTable::CdPath          ? "CdPathIndex2"
                   : which == LibraryTable::cdpicturepath ? "cdpicturepathIndex2"
                                                          : "cdVideoPathIndex2");
    if (t.locate("PathName", trimmed, true)) return t.asInteger("ident");

    const std::vector<std::string_view> words = text::splitNonEmpty(trimmed, '\\');
    const DateTime date = folderDate(files_, trimmed);
    std::string dateText;
    try {
        dateText = date.format("%d/%m/%Y");
    } catch (const std::exception&) {
        dateText.clear();
    }
    const int ident = NextIdent(which);
    t.insert();
    try {
        t.setField("ident", ident);
        t.setField("PathName", trimmed);
        t.setField("pathDate", date);
        t.setField("PathAffName", words.size() > 1 ? std::string(words.back()) : trimmed);
        t.setField("pathDateStr", dateText);
        t.setField("pathLevel", static_cast<std::int32_t>(words.size()));
        t.post();
    } catch (...) {
        if (t.state() == Table::State::Insert) t.cancel();
        throw;
    }
    return ident;
}

int Tdmml::GetAudioPathIdent(std::string_view folder) {
    return folderIdent(LibraryTable::CdPath, folder);
}

int Tdmml::GetPicturePathIdent(std::string_view folder) {
    return folderIdent(LibraryTable::cdpicturepath, folder);
}

int Tdmml::GetVideoPathIdent(std::string_view folder) {
    return folderIdent(LibraryTable::cdVideoPath, folder);
}

// ---- Links ---------------------------------------------------------------------------------------------

void Tdmml::addLink(LibraryTable which, std::string_view pairIndex, std::string_view identField,
                    const std::vector<std::pair<std::string_view, Value>>& values) {
    Table& t = table(which);
    t.setIndexName(pairIndex);
    t.insert();
    try {
        for (const auto& [field, value] : values) t.setField(field, value);
        t.setField(identField, counter(which));
        t.post();
    } catch (const TableError& e) {
        if (t.state() == Table::State::Insert) t.cancel();
        // The pair is already linked: nothing to add, and the ident stays free for the next link.
        if (e.kind == TableError::Kind::KeyViolation) return;
        throw;
    } catch (...) {
        if (t.state() == Table::State::Insert) t.cancel();
        throw;
    }
    setCounter(which, counter(which) + 1);
}

void Tdmml::AddArtistAlbum(int artistIdent, int albumIdent, std::string_view albumName,
                           std::string_view artistName) {
    addLink(LibraryTable::cdArtistAlbum, "cdArtistAlbumIndex7", "Ident",
            {{"AlbumIdent", albumIdent},
             {"ArtistIdent", artistIdent},
             {"AlbumName", std::string(albumName)},
             {"ArtistName", std::string(artistName)}});
}

void Tdmml::AddArtistGenre(int artistIdent, int genreIdent, std::string_view genreName,
                           std::string_view artistName) {
    addLink(LibraryTable::cdArtistGenre, "cdArtistGenreIndex3", "ident",
            {{"ArtistIdent", artistIdent},
             {"GenreIdent", genreIdent},
             {"ArtistName", std::string(artistName)},
             {"GenreName", std::string(genreName)}});
}

// Media records name their artist, genre and album by ident and by name. Files written before sets were
// saved as one, or edited by hand, may name rows that are not there: those are made again from the
// names the media records carry, or, when that name has another row already, the records are pointed
// at it. Nothing is lost either way, and later idents never collide with the missing ones.
void Tdmml::RepairReferences() {
    struct Link {
        LibraryTable table;
        const char* mediaIdent;
        const char* mediaName;
        const char* nameField;
        const char* nameIndex;
    };
    static const Link kLinks[] = {
        {LibraryTable::CdArtist, "MediaArtistIdent", "MediaArtistName", "ArtistName", "ixArtistName"},
        {LibraryTable::CdMp3Genre, "MediaMp3GenreIdent", "MediaMp3GenreName", "GenreName", "ixGenreName"},
        {LibraryTable::cdmp3album, "MediaMp3AlbumIdent", "MediaMp3AlbumName", "albumname", ""},
    };
    // The idents each table holds, then one walk over the media: start-up reads each table once.
    std::unordered_set<int> idents[std::size(kLinks)];
    for (std::size_t l = 0; l < std::size(kLinks); ++l) {
        Table& rows = table(kLinks[l].table);
        withView(rows, true, [&] {
            rows.setFiltered(false);
            for (rows.first(); !rows.eof(); rows.next()) idents[l].insert(rows.asInteger("ident"));
            return 0;
        });
    }
    Table& media = cdmediabib();
    // The missing row made again from the record's name, or the record pointed at the row holding that name.
    auto restore = [&](const Link& link, std::unordered_set<int>& known) {
        Table& rows = table(link.table);
        const int ident = media.asInteger(link.mediaIdent);
        const std::string name = media.asString(link.mediaName);
        std::optional<int> existing;
        if (*link.nameIndex != '\0')
            existing = withView(rows, true, [&]() -> std::optional<int> {
                rows.setIndexName(link.nameIndex);
                if (!rows.locate(link.nameField, name, false)) return std::nullopt;
                return rows.asInteger("ident");
            });
        if (existing) {
            media.edit();
            media.setField(link.mediaIdent, *existing);
            media.post();
        } else {
            rows.insert();
            rows.setField("ident", ident);
            rows.setField(link.nameField, name);
            if (link.table == LibraryTable::cdmp3album)
                rows.setField("ArtistIdent", media.asInteger("MediaArtistIdent"));
            rows.post();
            known.insert(ident);
        }
        trace("Tdmml.DataModuleCreate: " + rows.name() + " " + std::to_string(ident) + " (" + name +
              ") was missing; " +
              (existing ? "its media records now name " + std::to_string(*existing)
                        : std::string("made again")));
    };
    bool repaired = false;
    withView(media, true, [&] {
        media.setFiltered(false);
        media.setIndexName("ixmediabibident");
        for (media.first(); !media.eof(); media.next()) {
            for (std::size_t l = 0; l < std::size(kLinks); ++l) {
                const int ident = media.asInteger(kLinks[l].mediaIdent);
                if (ident <= 0 || idents[l].contains(ident)) continue;
                restore(kLinks[l], idents[l]);
                repaired = true;
            }
        }
        return 0;
    });
    if (repaired) SaveAll();
}

// ---- Sets, emptying, saving ------------------------------------------------------------------------

void Tdmml::SelectTableSet(bool removable) {
    if (removable == removableSelected_) return;
    SaveAll();
    for (LibraryTable t : kLibraryTables) table(t).close();
    bindSet(removable);
    try {
        for (LibraryTable t : kLibraryTables) table(t).open();
    } catch (const std::exception& e) {
        // Half a set bound is no library at all: the main set comes back, and the caller hears why.
        trace(std::string("Tdmml.SelectTableSet.EXCEPTION : ") + e.what());
        for (LibraryTable t : kLibraryTables) table(t).close();
        bindSet(false);
        for (LibraryTable t : kLibraryTables) table(t).open();
        throw;
    }
}

void Tdmml::EmptyLibrary() {
    for (LibraryTable t : kLibraryTables) table(t).emptyTable();
    resetCounters();
    saveOrGoBack();
}

// A change of several tables is saved as one set; when that fails (a full disk, a folder made
// read-only), memory goes back to what the files hold, so that a later save cannot write a change the
// caller was told had failed.
void Tdmml::saveOrGoBack() {
    try {
        SaveAll();
    } catch (const std::exception& e) {
        trace(std::string("Tdmml.SaveAll.EXCEPTION : ") + e.what() +
              "; the tables are read again from their files");
        for (LibraryTable t : kLibraryTables) {
            table(t).close();
            table(t).open();
        }
        playList_->close();
        playList_->open();
        RecountIdents();
        throw;
    }
}

// The tables refer to each other (media to artists, albums, genres; links to both), so they are put on
// disk as one set: every file is written aside first, then a journal names the renames still due,
// then the renames are made and the journal goes. A kill at any moment leaves the old set, or a
// journal that the next start finishes: never files of two different saves.
void Tdmml::SaveAll() {
    std::vector<Table*> set;
    for (LibraryTable t : kLibraryTables) set.push_back(&table(t));
    set.push_back(playList_.get());
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> renames;
    try {
        for (Table* t : set) renames.emplace_back(t->stage(), t->fileName());
        std::string journal;
        for (const auto& [from, to] : renames)
            journal += from.filename().string() + "\t" + to.filename().string() + "\n";
        fs::writeFileAtomically(journalFile(), journal);
    } catch (...) {
        std::error_code ec;
        for (const auto& rename : renames) std::filesystem::remove(rename.first, ec);
        throw;
    }
    for (const auto& [from, to] : renames) std::filesystem::rename(from, to);
    fs::syncFolder(journalFile().parent_path());
    std::filesystem::remove(journalFile());
}

std::filesystem::path Tdmml::journalFile() const {
    return hostPath(".mediabib-save");
}

void Tdmml::finishInterruptedSave() {
    const std::filesystem::path journal = journalFile();
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(journal, ec);
    if (!std::filesystem::exists(status)) return;
    // The journal is written whole before any rename (atomically), so one that is not whole, or names
    // anything but renames of our own files, was not written by a save: it is set aside unapplied and
    // the files are read as they are, each set still whole.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> renames;
    std::string why;
    constexpr std::uintmax_t kLargestJournal = 64 << 10;  // 19 lines of short names
    if (!std::filesystem::is_regular_file(status)) {
        why = "it is not a file";
    } else if (std::filesystem::file_size(journal, ec) > kLargestJournal || ec) {
        why = "it is larger than any save writes";
    } else {
        try {
            const std::string content = fs::readWholeFile(journal);
            if (content.empty() || content.back() != '\n') why = "it is cut short";
            std::istringstream lines(content);
            std::string line;
            while (why.empty() && std::getline(lines, line)) {
                const std::size_t tab = line.find('\t');
                const std::string fromName = tab == std::string::npos ? "" : line.substr(0, tab);
                const std::string toName = tab == std::string::npos ? "" : line.substr(tab + 1);
                const std::filesystem::path from = journal.parent_path() / fromName;
                const std::filesystem::path to = journal.parent_path() / toName;
                // Only our own files, by their own names: a journal names nothing else.
                if (tab == std::string::npos || from.filename() != fromName || to.filename() != toName ||
                    !fs::isTemporaryOf(from, to))
                    why = "a line of it names no rename of a save";
                else
                    renames.emplace_back(from, to);
            }
        } catch (const std::exception& e) {
            why = e.what();
        }
    }
    if (!why.empty()) {
        const std::filesystem::path aside = fs::setAsideName(journal);
        std::filesystem::rename(journal, aside, ec);
        trace("Tdmml.DataModuleCreate: the journal of a save is damaged (" + why + "); " +
              (ec ? "it could not be set aside (" + ec.message() + ") and"
                  : "it was set aside as " + aside.filename().string() + ";") +
              " the library files are read as they are");
        if (ec)
            throw fs::FileError("the damaged journal " + journal.string() + " cannot be set aside",
                                ec.value());
        return;
    }
    for (const auto& [from, to] : renames)
        if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, to, ec);
    fs::syncFolder(journal.parent_path());
    std::filesystem::remove(journal, ec);
    trace("Tdmml.DataModuleCreate: an interrupted save of the library was finished");
}

void Tdmml::removeStaleTemporaries() {
    std::vector<std::filesystem::path> finals;
    for (LibraryTable t : kLibraryTables)
        for (bool removable : {false, true}) finals.push_back(hostPath(libraryFileName(t, removable)));
    finals.push_back(hostPath(kPlayListFileName));
    finals.push_back(journalFile());
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(finals.front().parent_path(), ec)) {
        for (const auto& final : finals) {
            if (!fs::isTemporaryOf(entry.path(), final)) continue;
            std::filesystem::remove(entry.path(), ec);
            trace("Tdmml.DataModuleCreate: " + entry.path().filename().string() +
                  ", left by an interrupted save, removed");
        }
    }
}

void Tdmml::RecountIdents() {
    for (LibraryTable which : kLibraryTables) {
        Table& t = table(which);
        const bool wasFiltered = t.filtered();
        t.setFiltered(false);
        t.setIndexName(identIndexName(which));
        int next = 1;
        if (!t.isEmpty()) {
            t.last();
            next = t.asInteger("ident") + 1;
        }
        setCounter(which, next);
        t.setFiltered(wasFiltered);
    }
}

void Tdmml::ClearMedia(bool audio, bool video, bool picture) {
    if (audio && video && picture) {
        EmptyLibrary();
    } else {
        std::string filter;
        auto add = [&filter](bool chosen, std::string_view type) {
            if (!chosen) return;
            if (!filter.empty()) filter += " OR ";
            filter += quotedTypeFilter(" = ", type);
        };
        add(audio, AudioFileWMedia);
        add(video, VideoFileWMedia);
        add(picture, PictureFileWMedia);
        Table& media = cdmediabib();
        if (!media.active()) media.open();
        if (!filter.empty()) {
            media.setFiltered(false);
            media.setFilter(filter);
            media.setFiltered(true);
            // Each delete makes the next passing record current, so this many deletes from the first
            // take every one of them.
            const int doomed = media.recordCount();
            media.first();
            for (int i = 0; i < doomed; ++i) media.deleteRecord();
        }
        media.setFiltered(false);
        media.setFilter("");
    }

    // Nothing is saved until every table of the change is done: the change is one set on disk.
    auto clear = [this](LibraryTable t) {
        table(t).emptyTable();
        setCounter(t, 1);
    };
    if (audio) {
        for (LibraryTable t :
             {LibraryTable::CdArtist, LibraryTable::CdMp3Genre, LibraryTable::cdmp3album,
              LibraryTable::cdArtistAlbum, LibraryTable::cdArtistGenre, LibraryTable::CdPath})
            clear(t);
        setCounter(LibraryTable::cdmediabib, 1);
    }
    if (video) clear(LibraryTable::cdVideoPath);
    if (picture) clear(LibraryTable::cdpicturepath);
    saveOrGoBack();
}

// ---- Files ---------------------------------------------------------------------------------------------

bool Tdmml::FindFile(std::string_view fileName) {
    Table& media = cdmediabib();
    media.setIndexName("cdmediabibIndex17");
    media.setFiltered(false);
    return media.locate("mediaFileName", std::string(text::trim(fileName)), false);
}

bool Tdmml::IsFileNew(std::string_view fileName) {
    if (removableSelected_) return true;
    Table& media = cdmediabib();
    return withView(media, false, [&] { return !FindFile(fileName); });
}

// ---- Counts --------------------------------------------------------------------------------------------

int Tdmml::AlbumCount() {
    return cdmp3album().recordCount();
}
int Tdmml::ArtistCount() {
    return CdArtist().recordCount();
}
int Tdmml::GenreCount() {
    return CdMp3Genre().recordCount();
}
int Tdmml::PicturePathCount() {
    return cdpicturepath().recordCount();
}
int Tdmml::VideoPathCount() {
    return cdVideoPath().recordCount();
}
int Tdmml::ArtistAlbumCount() {
    return cdArtistAlbum().recordCount();
}
int Tdmml::ArtistGenreCount() {
    return cdArtistGenre().recordCount();
}
int Tdmml::PlayListCount() {
    return playList_->recordCount();
}

int Tdmml::countMediaType(std::string_view filterText, bool restore) {
    Table& media = cdmediabib();
    auto count = [&] {
        media.setFiltered(false);
        media.setFilter(std::string(filterText));
        media.setFiltered(true);
        return media.recordCount();
    };
    if (restore) return withView(media, true, count);
    const int n = count();
    media.setFiltered(false);
    return n;
}

int Tdmml::AudioCdCount() {
    return countMediaType(quotedTypeFilter(" = ", AudioCD), false);
}
int Tdmml::AudioFileCount() {
    return countMediaType(quotedTypeFilter("=", AudioFileWMedia), true);
}
int Tdmml::PictureFileCount() {
    return countMediaType(quotedTypeFilter("=", PictureFileWMedia), true);
}
int Tdmml::VideoFileCount() {
    return countMediaType(quotedTypeFilter("=", VideoFileWMedia), true);
}

bool Tdmml::MoveBy(Table& t, int distance) {
    if (distance == 0) return true;
    if (t.moveBy(distance) == distance) return true;
    if (distance < 0)
        t.first();
    else
        t.last();
    return false;
}

}  // namespace vlm::library
