#pragma once
// The library's tables: their fields, sizes and indexes, and the file each one lives in. Existing
// library files are read with these definitions, so names, sizes and index options stay as they are.

#include <array>
#include <cstddef>
#include <string_view>

#include "navigator/library/table/Table.h"

namespace vlm::library {

// Media type names as the media table stores them. VideoFileDVD is never stored: it is only reported
// for a drive whose disc holds DVD video files.
inline constexpr std::string_view AudioFileWMedia = "AudioFileWMedia";
inline constexpr std::string_view VideoFileWMedia = "VideoFileWMedia";
inline constexpr std::string_view PictureFileWMedia = "PictureFileWMedia";
inline constexpr std::string_view AudioCD = "AudioCD";
inline constexpr std::string_view VideoFileDVD = "VideoFileDVD";

// The nine tables that exist once per set (main and removable). The play list is shared by both sets
// and the directory listing has no file, so neither is among them.
enum class LibraryTable : std::size_t {
    cdmediabib,
    CdArtist,
    CdMp3Genre,
    cdmp3album,
    cdArtistAlbum,
    cdArtistGenre,
    CdPath,         // audio folders
    cdpicturepath,  // picture folders
    cdVideoPath,    // video folders
};
inline constexpr std::size_t kLibraryTableCount = 9;
inline constexpr std::array<LibraryTable, kLibraryTableCount> kLibraryTables = {
    LibraryTable::cdmediabib, LibraryTable::CdArtist,      LibraryTable::CdMp3Genre,
    LibraryTable::cdmp3album, LibraryTable::cdArtistAlbum, LibraryTable::cdArtistGenre,
    LibraryTable::CdPath,     LibraryTable::cdpicturepath, LibraryTable::cdVideoPath,
};

// The definition of a library table as the main set's object holds it (named after the table).
TableDef libraryTableDef(LibraryTable which);
// The removable set's own object of the same table: same fields and indexes, its own name, and the
// media table's indexes 17 to 20 spelled CdMediaBibIndex17 to CdMediaBibIndex20.
TableDef removableTableDef(LibraryTable which);
TableDef playListDef();  // cdmediaPlayList
// The media columns that the play list copies from a media record, in the media table's order.
std::vector<FieldDef> sharedMediaColumns();
TableDef fileListDef();  // cdFileList, in memory only

// The file of a library table in the program folder. The audio folders live in "mediaPicturepath.xml"
// and the picture folders in "mediapath.xml": existing libraries were written that way round.
std::string_view libraryFileName(LibraryTable which, bool removable);
inline constexpr std::string_view kPlayListFileName = "mediaplaylist.xml";

// The index that holds a library table's idents in ascending order; its last record has the largest.
std::string_view identIndexName(LibraryTable which);

}  // namespace vlm::library
