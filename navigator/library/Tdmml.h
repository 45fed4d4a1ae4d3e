#pragma once
// The library data module: every library table, the ident counters and the operations that keep the
// tables consistent (lookup-or-insert of artists, genres, albums and folders, links, table sets,
// emptying and clearing). Created once at start-up; the tables live as long as it does.

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "navigator/library/TableDefs.h"
#include "navigator/library/table/Table.h"
#include "platform/Trace.h"
#include "platform/drives/FileSystem.h"

namespace vlm::library {

// The text with its accents composed (Unicode NFC): a name tagged "É" and one tagged "E" and a combining
// acute are one name.
std::string composedForm(std::string_view text);

class Tdmml {
public:
    // programFolder: Windows form; a trailing backslash is added when missing. `files` and its drive
    // map must outlive the module.
    Tdmml(std::string programFolder, const platform::FileSystem& files, platform::TraceFn trace);
    ~Tdmml();
    Tdmml(const Tdmml&) = delete;
    Tdmml& operator=(const Tdmml&) = delete;

    // Binds every table to its file, creates the missing files empty and opens the tables. A file that
    // cannot be read is set aside (renamed, never deleted) and begun again empty on its own; the rows
    // other tables name in it are made again from the names they carry. Throws when a missing file
    // cannot be created or a file cannot be set aside or rebuilt.
    void DataModuleCreate();
    // The files the last start set aside (their own names, e.g. "mediaartist.xml"), for telling the person.
    const std::vector<std::string>& SetAsideAtStart() const { return setAsideAtStart_; }

    // Lookup-or-insert by name (trimmed; compared without regard to case); 0 for an empty name.
    int GetArtistIdent(std::string_view name);
    int GetGenreIdent(std::string_view name);
    int GetAlbumIdent(std::string_view name, int artistIdent);
    // Lookup-or-insert of a folder (Windows form, trailing backslash, stored text form); 0 when empty.
    int GetAudioPathIdent(std::string_view folder);
    int GetPicturePathIdent(std::string_view folder);
    int GetVideoPathIdent(std::string_view folder);
    // Stores the link unless the pair is already there.
    void AddArtistAlbum(int artistIdent, int albumIdent, std::string_view albumName,
                        std::string_view artistName);
    void AddArtistGenre(int artistIdent, int genreIdent, std::string_view genreName,
                        std::string_view artistName);

    // Binds the nine library tables to the removable or the main set's files (saving the current set
    // first); nothing at all when that set is already bound.
    void SelectTableSet(bool removable);
    void EmptyLibrary();
    // Empties every table of the bound set in memory only, for a change saved as one set with more.
    void EmptyTables();
    void RecountIdents();
    void SaveAll();
    // A change of several tables saved as one set; when the save fails, memory goes back to what the
    // files hold (so that no later save writes a change the caller was told had failed), then the
    // error goes on to the caller.
    void SaveAllOrGoBack();
    // Called before each file step of a set save ("write mediabib.xml", "rename ...", "sync ...",
    // "remove .mediabib-save"): where a test stops the process as a kill or a power cut would.
    void setSaveStepHook(std::function<void(std::string_view step)> hook) { saveStep_ = std::move(hook); }
    void ClearMedia(bool audio, bool video, bool picture);
    // Whether the media table lacks the file (always true while the removable set is bound); gives the
    // media table's index and filter back, not its current record.
    bool IsFileNew(std::string_view fileName);
    // Whether the media table holds the file; the found record stays current, in file-name order.
    bool FindFile(std::string_view fileName);

    int AlbumCount();
    int ArtistCount();
    int GenreCount();
    int PicturePathCount();
    int VideoPathCount();
    int ArtistAlbumCount();
    int ArtistGenreCount();
    int PlayListCount();
    int AudioCdCount();  // leaves the media table's filter off
    int AudioFileCount();
    int PictureFileCount();
    int VideoFileCount();

    // Moves the current record by `distance`; when the table ends first, stops on its first (moving
    // back) or last (moving forward) record and reports false.
    static bool MoveBy(Table& t, int distance);

    // The nine library tables as bound to the selected set.
    Table& table(LibraryTable which) { return *bound_.at(index(which)); }
    Table& cdmediabib() { return table(LibraryTable::cdmediabib); }
    Table& CdArtist() { return table(LibraryTable::CdArtist); }
    Table& CdMp3Genre() { return table(LibraryTable::CdMp3Genre); }
    Table& cdmp3album() { return table(LibraryTable::cdmp3album); }
    Table& cdArtistAlbum() { return table(LibraryTable::cdArtistAlbum); }
    Table& cdArtistGenre() { return table(LibraryTable::cdArtistGenre); }
    Table& CdPath() { return table(LibraryTable::CdPath); }
    Table& cdpicturepath() { return table(LibraryTable::cdpicturepath); }
    Table& cdVideoPath() { return table(LibraryTable::cdVideoPath); }
    Table& cdmediaPlayList() { return *playList_; }
    Table& cdFileList() { return *fileList_; }
    // The removable set's own objects, always bound to the removable files (cdmediabibAmo, CdArtistAmo ...).
    Table& removableTable(LibraryTable which) { return *removable_.at(index(which)); }
    Table& cdmediabibAmo() { return removableTable(LibraryTable::cdmediabib); }

    // The ident counters, one per library table.
    int counter(LibraryTable which) const { return counters_.at(index(which)); }
    void setCounter(LibraryTable which, int value) { counters_.at(index(which)) = value; }
    // The ident of a new artist, genre, album, folder or media record: the counter plus one, which
    // becomes the counter.
    int NextIdent(LibraryTable which) { return ++counters_.at(index(which)); }

    bool RemovableSelected() const { return removableSelected_; }
    const std::string& ProgramFolder() const { return programFolder_; }
    // Seeded by DataModuleCreate; the play-list shuffle draws from it.
    std::mt19937& RandomGenerator() { return random_; }

private:
    static constexpr std::size_t index(LibraryTable t) { return static_cast<std::size_t>(t); }

    std::filesystem::path hostPath(std::string_view fileName) const;
    std::string windowsName(const Table& table) const;
    void bindSet(bool removable);
    void rebuildAll();
    // Opens each table; one that cannot be read is set aside and made anew. Gives the kinds made anew.
    std::set<LibraryTable> openEachOrBeginAgain(const std::vector<Table*>& tables);
    void setAside(Table& table);
    std::filesystem::path journalFile() const;
    void finishInterruptedSave();
    void removeStaleTemporaries();
    // `lost`: the bound set's tables that were begun again, whose rows are made again from the others.
    void RepairReferences(const std::set<LibraryTable>& lost);
    void insertFolder(Table& folders, int ident, const std::string& folder);
    int nameIdent(LibraryTable which, std::string_view indexName, std::string_view field,
                  std::string_view name, int albumArtistIdent);
    int folderIdent(LibraryTable which, std::string_view folder);
    void addLink(LibraryTable which, std::string_view pairIndex, std::string_view identField,
                 const std::vector<std::pair<std::string_view, Value>>& values);
    int countMediaType(std::string_view filterText, bool restore);
    void resetCounters();
    void trace(std::string_view line) const;

    std::string programFolder_;
    const platform::FileSystem& files_;
    platform::TraceFn trace_;
    bool removableSelected_ = false;
    std::array<int, kLibraryTableCount> counters_{};
    std::array<std::unique_ptr<Table>, kLibraryTableCount> bound_;
    std::array<std::unique_ptr<Table>, kLibraryTableCount> removable_;
    std::unique_ptr<Table> playList_;
    std::unique_ptr<Table> fileList_;
    std::mt19937 random_;
    std::vector<std::string> setAsideAtStart_;
    std::function<void(std::string_view)> saveStep_;
};

}  // namespace vlm::library
