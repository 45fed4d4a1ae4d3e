#include "navigator/library/Tdmml.h"

#include <glib.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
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

    // Each file is read on its own: one that cannot be read is set aside and begun again empty, and
    // what the others hold is kept. The references the lost file held are then made again from the
    // names the other tables carry.
    std::vector<Table*> mainSet, removableSet;
    for (LibraryTable t : kLibraryTables) {
        mainSet.push_back(&table(t));
        removableSet.push_back(&removableTable(t));
    }
    setAsideAtStart_.clear();
    const std::set<LibraryTable> mainLost = openEachOrBeginAgain(mainSet);
    openEachOrBeginAgain({playList_.get()});
    // The removable set is read now as well: a damaged file of it found only when a disc is browsed would
    // leave the library half bound.
    const std::set<LibraryTable> removableLost = openEachOrBeginAgain(removableSet);
    for (LibraryTable t : kLibraryTables)
        if (t != LibraryTable::cdmediabib) removableTable(t).close();

    RepairReferences(mainLost);
    if (!removableLost.empty()) {
        // Repaired through the bound tables, which then go back to the main set; the removable media
        // object is read again so that it holds what the repair saved.
        SelectTableSet(true);
        RepairReferences(removableLost);
        SelectTableSet(false);
        cdmediabibAmo().close();
        cdmediabibAmo().open();
    }
    // The repair's links took idents; a start leaves every counter where a fresh one does.
    resetCounters();
    random_.seed(std::random_device{}());
    trace("Tdmml.DataModuleCreate.end");
}

std::set<LibraryTable> Tdmml::openEachOrBeginAgain(const std::vector<Table*>& tables) {
    std::set<LibraryTable> lost;
    for (Table* t : tables) {
        try {
            t->open();
            continue;
        } catch (const std::exception& e) {
            trace("Tdmml.DataModuleCreate.EXCEPTION : " + windowsName(*t) + ": " + e.what());
        }
        t->close();
        setAside(*t);
        t->createDataSet();
        t->save();
        t->open();
        setAsideAtStart_.push_back(t->fileName().filename().string());
        for (LibraryTable which : kLibraryTables)
            if (t == &table(which) || t == &removableTable(which)) lost.insert(which);
    }
    return lost;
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

    const int ident = NextIdent(which);
    insertFolder(t, ident, trimmed);
    return ident;
}

void Tdmml::insertFolder(Table& t, int ident, const std::string& folder) {
    const std::vector<std::string_view> words = text::splitNonEmpty(folder, '\\');
    const DateTime date = folderDate(files_, folder);
    std::string dateText;
    try {
        dateText = date.format("%d/%m/%Y");
    } catch (const std::exception&) {
        dateText.clear();
    }
    t.insert();
    try {
        t.setField("ident", ident);
        t.setField("PathName", folder);
        t.setField("pathDate", date);
        t.setField("PathAffName", words.size() > 1 ? std::string(words.back()) : folder);
        t.setField("pathDateStr", dateText);
        t.setField("pathLevel", static_cast<std::int32_t>(words.size()));
        t.post();
    } catch (...) {
        if (t.state() == Table::State::Insert) t.cancel();
        throw;
    }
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

// Media records and links name their artist, genre, album and folder by ident and by name. A table set
// aside at the start, or files written before sets were saved as one, or edited by hand, may leave
// them naming rows that are not there: those rows are made again from the names the referrers carry,
// or, when that name has another row already, the referrers are pointed at it. Nothing is lost either
// way, and later idents never collide with the missing ones. A link table that was lost is made
// again from the media records, as the scan made it.
void Tdmml::RepairReferences(const std::set<LibraryTable>& lost) {
    bool repaired = false;
    Table& media = cdmediabib();
    const auto eachRow = [this](LibraryTable which, const std::function<bool(Table&)>& visit) {
        Table& rows = table(which);
        withView(rows, false, [&] {
            rows.setFiltered(false);
            rows.setIndexName(identIndexName(which));
            // `visit` answers false when it deleted the row, which made the next one current.
            for (rows.first(); !rows.eof();)
                if (visit(rows)) rows.next();
            return 0;
        });
    };

    for (const auto& linkTable : {std::pair{LibraryTable::cdArtistAlbum, &Tdmml::AddArtistAlbum},
                                  std::pair{LibraryTable::cdArtistGenre, &Tdmml::AddArtistGenre}}) {
        const LibraryTable links = linkTable.first;
        const auto rebuild = linkTable.second;
        if (!lost.contains(links)) continue;
        const bool albums = links == LibraryTable::cdArtistAlbum;
        eachRow(LibraryTable::cdmediabib, [&](Table& m) {
            if (m.asString("MediaType") != AudioFileWMedia) return true;
            (this->*rebuild)(m.asInteger("MediaArtistIdent"),
                             m.asInteger(albums ? "MediaMp3AlbumIdent" : "MediaMp3GenreIdent"),
                             m.asString(albums ? "MediaMp3AlbumName" : "MediaMp3GenreName"),
                             m.asString("MediaArtistName"));
            return true;
        });
        trace("Tdmml.DataModuleCreate: " + table(links).name() + " made again from the media records");
        repaired = true;
    }

    struct Referrer {
        LibraryTable from;
        const char* identField;
        const char* nameField;  // nullptr: the referrer carries no name
        const char* mediaType;  // for media records: only those of this type name the table
    };
    struct Target {
        LibraryTable table;
        const char* nameField;
        const char* nameIndex;  // "": names may repeat, a missing row is always made again
        std::vector<Referrer> referrers;
    };
    const Target kTargets[] = {
        {LibraryTable::CdArtist,
         "ArtistName",
         "ixArtistName",
         {{LibraryTable::cdmediabib, "MediaArtistIdent", "MediaArtistName", nullptr},
          {LibraryTable::cdArtistAlbum, "ArtistIdent", "ArtistName", nullptr},
          {LibraryTable::cdArtistGenre, "ArtistIdent", "ArtistName", nullptr},
          {LibraryTable::cdmp3album, "ArtistIdent", nullptr, nullptr}}},
        {LibraryTable::CdMp3Genre,
         "GenreName",
         "ixGenreName",
         {{LibraryTable::cdmediabib, "MediaMp3GenreIdent", "MediaMp3GenreName", nullptr},
          {LibraryTable::cdArtistGenre, "GenreIdent", "GenreName", nullptr}}},
        {LibraryTable::cdmp3album,
         "albumname",
         "",
         {{LibraryTable::cdmediabib, "MediaMp3AlbumIdent", "MediaMp3AlbumName", nullptr},
          {LibraryTable::cdArtistAlbum, "AlbumIdent", "AlbumName", nullptr}}},
        {LibraryTable::CdPath,
         "PathName",
         "CdPathIndex2",
         {{LibraryTable::cdmediabib, "MediaPathIdent", "MediaPathName", AudioFileWMedia.data()},
          {LibraryTable::cdmediabib, "MediaPathIdent", "MediaPathName", AudioCD.data()}}},
        {LibraryTable::cdpicturepath,
         "PathName",
         "cdpicturepathIndex2",
         {{LibraryTable::cdmediabib, "MediaPathIdent", "MediaPathName", PictureFileWMedia.data()}}},
        {LibraryTable::cdVideoPath,
         "PathName",
         "cdVideoPathIndex2",
         {{LibraryTable::cdmediabib, "MediaPathIdent", "MediaPathName", VideoFileWMedia.data()}}},
    };

    for (const Target& target : kTargets) {
        Table& rows = table(target.table);
        std::unordered_set<int> known;
        eachRow(target.table, [&](Table& r) {
            known.insert(r.asInteger("ident"));
            return true;
        });
        // The ident the referrer should name: its own, made again, or the row that has its name.
        const auto restore = [&](Table& from, const Referrer& referrer, int ident) -> int {
            const std::string name = referrer.nameField ? from.asString(referrer.nameField) : std::string();
            if (!referrer.nameField) {
                trace("Tdmml.DataModuleCreate: " + rows.name() + " " + std::to_string(ident) + ", named by " +
                      from.name() + ", was missing and no name of it is left; it names none now");
                return 0;
            }
            std::optional<int> existing;
            if (*target.nameIndex != '\0')
                existing = withView(rows, true, [&]() -> std::optional<int> {
                    rows.setIndexName(target.nameIndex);
                    if (!rows.locate(target.nameField, name, false)) return std::nullopt;
                    return rows.asInteger("ident");
                });
            if (!existing) {
                if (target.table == LibraryTable::CdPath || target.table == LibraryTable::cdpicturepath ||
                    target.table == LibraryTable::cdVideoPath) {
                    insertFolder(rows, ident, name);
                } else {
                    rows.insert();
                    rows.setField("ident", ident);
                    rows.setField(target.nameField, name);
                    // As the scan makes albums: its titles name the artist, the album names none.
                    if (target.table == LibraryTable::cdmp3album) rows.setField("ArtistIdent", 0);
                    rows.post();
                }
                known.insert(ident);
            }
            trace("Tdmml.DataModuleCreate: " + rows.name() + " " + std::to_string(ident) + " (" + name +
                  ") was missing; " +
                  (existing ? "its " + (&from == &media ? std::string("media") : from.name()) +
                                  " records now name " + std::to_string(*existing)
                            : std::string("made again")));
            return existing.value_or(ident);
        };
        // Unnamed referrers last, so that a row a named one brings back is there for them.
        for (const Referrer& referrer : target.referrers)
            eachRow(referrer.from, [&](Table& from) {
                const int ident = from.asInteger(referrer.identField);
                if (ident <= 0 || known.contains(ident)) return true;
                if (referrer.mediaType && from.asString("MediaType") != referrer.mediaType) return true;
                const int now = restore(from, referrer, ident);
                repaired = true;
                if (now == ident) return true;
                from.edit();
                from.setField(referrer.identField, now);
                try {
                    from.post();
                } catch (const TableError& e) {
                    if (from.state() == Table::State::Edit) from.cancel();
                    if (e.kind != TableError::Kind::KeyViolation) throw;
                    // A link now naming a pair that is linked already is that link: it goes.
                    from.deleteRecord();
                    return false;
                }
                return true;
            });
    }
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

void Tdmml::EmptyTables() {
    for (LibraryTable t : kLibraryTables) table(t).emptyTable();
    resetCounters();
}

void Tdmml::EmptyLibrary() {
    EmptyTables();
    SaveAllOrGoBack();
}

// A change of several tables is saved as one set; when that fails (a full disk, a folder made
// read-only), memory goes back to what the files hold, so that a later save cannot write a change the
// caller was told had failed.
void Tdmml::SaveAllOrGoBack() {
    try {
        SaveAll();
    } catch (const std::exception& e) {
        trace(std::string("Tdmml.SaveAll.EXCEPTION : ") + e.what() +
              "; the tables are read again from their files");
        // The play list is not part of the refused change: what it holds is kept for the next save.
        for (LibraryTable t : kLibraryTables) {
            table(t).close();
            table(t).open();
        }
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
    const auto step = [this](std::string_view what, const std::filesystem::path& file) {
        if (saveStep_) saveStep_(std::string(what) + " " + file.filename().string());
    };
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> renames;
    try {
        for (Table* t : set) {
            step("write", t->fileName());
            renames.emplace_back(t->stage(), t->fileName());
        }
        std::string journal;
        for (const auto& [from, to] : renames)
            journal += from.filename().string() + "\t" + to.filename().string() + "\n";
        step("write", journalFile());
        fs::writeFileAtomically(journalFile(), journal);
    } catch (...) {
        std::error_code ec;
        for (const auto& rename : renames) std::filesystem::remove(rename.first, ec);
        throw;
    }
    for (const auto& [from, to] : renames) {
        step("rename", to);
        std::filesystem::rename(from, to);
    }
    step("sync", journalFile().parent_path());
    fs::syncFolder(journalFile().parent_path());
    step("remove", journalFile());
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
        EmptyTables();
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
    SaveAllOrGoBack();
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
