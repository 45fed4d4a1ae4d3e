/*
 * Builds the definition (fields, indexes and active index) of every library table, the play list
 * and the file list, and maps each library table to its file names and ident index. The small
 * helpers make field and index values, and the table builders combine them. `build` picks a
 * builder by `LibraryTable` and gives it a name suffix and a spelling for media indexes 17 to 20;
 * the main and removable sets differ only in those two. The media table and the play list both
 * take the columns from `sharedMediaColumns`, so their media columns stay in the same order.
 */
#include "navigator/library/TableDefs.h"

#include <string>
#include <utility>
#include <vector>

namespace vlm::library {

namespace {

// A path is never cut: a cut path names another file or none. Linux's own limit is 4,096 bytes, so no
// path the system can open is longer than this in characters. Stored files written with narrower widths
// load as they are: a width only bounds what is kept.
constexpr int kPathWidth = 4096;
// One name in a folder: 255 bytes on every Linux file system.
constexpr int kNameWidth = 255;

// Integer and date fields carry size 0; only text fields get a width.
FieldDef integer(std::string name) {
    return {std::move(name), FieldType::Integer, 0};
}
FieldDef text(std::string name, int size) {
    return {std::move(name), FieldType::Text, size};
}
FieldDef dateTime(std::string name) {
    return {std::move(name), FieldType::DateTime, 0};
}

// `primary` sets the first two flags, `unique` only the second, and none of the three helpers sets
// the last one; only `folders` sets that flag, from `newestFirst`.
IndexDef plain(std::string name, std::string fields) {
    return {std::move(name), std::move(fields), false, false, false};
}
IndexDef unique(std::string name, std::string fields) {
    return {std::move(name), std::move(fields), false, true, false};
}
IndexDef primary(std::string name, std::string fields) {
    return {std::move(name), std::move(fields), true, true, false};
}

// The columns are `Ident`, then the shared media columns, then three media-only ones. The first
// sixteen index names are fixed, and only 17 to 20 take `upperPrefix`: "cdmediabib" gives
// "cdmediabibIndex17" and "CdMediaBib" gives "CdMediaBibIndex17".
TableDef mediaBib(std::string name, std::string_view upperPrefix) {
    TableDef def;
    def.name = std::move(name);
    def.fields.push_back(integer("Ident"));
    // The range loop runs over a fresh temporary vector, so moving its elements out leaves nothing
    // else empty.
    for (FieldDef& f : sharedMediaColumns()) def.fields.push_back(std::move(f));
    def.fields.push_back(text("MediaDrive", 1));
    def.fields.push_back(integer("MediaTrackInteger"));
    def.fields.push_back(integer("MediaPlayCounter"));
    const std::string hi(upperPrefix);  // how indexes 17 to 20 are spelled in this object
    def.indexes = {
        unique("ixmediabibident", "Ident"),
        plain("ixmediabibArtistident", "MediaArtistIdent"),
        plain("ixmediabibgenreident", "MediaMp3GenreIdent"),
        plain("ixmediabibAlbumIdent", "MediaMp3AlbumIdent"),
        plain("cdmediabibIndex7", "MediaArtistIdent;MediaMp3AlbumIdent"),
        plain("cdmediabibIndex8", "MediaMp3AlbumIdent;MediaArtistIdent"),
        plain("cdmediabibIndex9", "MediaArtistIdent;MediaMp3GenreIdent"),
        plain("cdmediabibIndex10", "MediaTitle"),
        plain("cdmediabibIndex11", "MediaPathName"),
        plain("cdmediabibIndex12", "MediaPathIdent"),
        plain("cdmediabibIndex13", "MediaArtistIdent;MediaTitle"),
        plain("cdmediabibIndex14", "MediaMp3GenreIdent;MediaTitle"),
        plain("cdmediabibIndex15", "MediaMp3AlbumIdent;MediaTitle"),
        plain("cdmediabibIndex16", "MediaMp3AlbumName"),
        plain(hi + "Index17", "MediaFileName"),
        plain(hi + "Index18", "MediaType"),
        plain(hi + "Index19", "MediaPathName;MediaFileName"),
        plain(hi + "Index20", "MediaMp3AlbumName;MediaTrackInteger;MediaTitle"),
    };
    def.activeIndex = "ixmediabibident";
    return def;
}

// `ixArtistName` is unique, so one artist name has one row, and the table opens in name order.
TableDef artist(std::string name) {
    return {std::move(name),
            {integer("ident"), text("ArtistName", 100)},
            {unique("ixArtistName", "ArtistName"), primary("ixArtistIdent", "Ident")},
            "ixArtistName"};
}

TableDef genre(std::string name) {
    return {std::move(name),
            {integer("Ident"), text("GenreName", 100)},
            {primary("ixgenreident", "ident"), unique("ixGenreName", "GenreName")},
            "ixGenreName"};
}

// The unique name index keeps one row per album name whatever its `ArtistIdent` holds.
TableDef album(std::string name) {
    return {std::move(name),
            {integer("ident"), text("albumname", 100), integer("ArtistIdent")},
            {primary("ixalbumident", "ident"), unique("ixalbumname", "albumname")},
            "ixalbumname"};
}

// Index7 is unique on the artist–album pair, so a second link for the same pair is refused when
// posted. `Ident` has only a plain index (Index10), which `identIndexName` names for this table.
TableDef artistAlbum(std::string name) {
    return {
        std::move(name),
        {integer("AlbumIdent"), integer("ArtistIdent"), text("AlbumName", 100), text("ArtistName", 100),
         integer("Ident")},
        {plain("cdArtistAlbumArtistIdent", "ArtistIdent"), plain("cdArtistAlbumAlbumIdent", "AlbumIdent"),
         unique("cdArtistAlbumIndex7", "ArtistIdent;AlbumIdent"), plain("cdArtistAlbumIndex8", "ArtistName"),
         plain("cdArtistAlbumIndex9", "AlbumName"), plain("cdArtistAlbumIndex10", "Ident")},
        "cdArtistAlbumArtistIdent"};
}

// Index3 is unique on the artist–genre pair and is also the active index. The `ident` column has
// the primary Index4.
TableDef artistGenre(std::string name) {
    return {std::move(name),
            {integer("ArtistIdent"), integer("GenreIdent"), text("ArtistName", 100), text("GenreName", 100),
             integer("ident")},
            {plain("cdArtistGenreIndex1", "ArtistIdent"), plain("cdArtistGenreIndex2", "GenreIdent"),
             unique("cdArtistGenreIndex3", "ArtistIdent;GenreIdent"), primary("cdArtistGenreIndex4", "ident"),
             plain("cdArtistGenreIndex5", "GenreName;ArtistName"),
             plain("cdArtistGenreIndex6", "ArtistName;GenreName")},
            "cdArtistGenreIndex3"};
}

// The three folder tables differ only in their names and in the direction of the date index.
TableDef folders(std::string name, const std::string& indexPrefix, bool newestFirst) {
    // The table name takes the set's suffix, but `indexPrefix` does not. `CdPathAmo` therefore
    // still has `CdPathIndex1` to `CdPathIndex4`. The date index sorts oldest first for audio
    // folders and newest first for picture and video folders.
    return {std::move(name),
            {integer("ident"), text("PathName", kPathWidth), dateTime("pathDate"), text("pathDateStr", 20),
             integer("pathLevel"), text("PathAffName", kNameWidth)},
            {primary(indexPrefix + "Index1", "ident"),
             unique(indexPrefix + "Index2", "PathName"),
             {indexPrefix + "Index3", "pathDate", false, false, newestFirst},
             plain(indexPrefix + "Index4", "PathAffName")},
            indexPrefix + "Index1"};
}

// With suffix "Amo", `named("cdmediabib")` gives "cdmediabibAmo". With suffix "", it gives the
// bare name.
TableDef build(LibraryTable which, std::string_view suffix, std::string_view mediaUpperPrefix) {
    auto named = [suffix](std::string_view base) { return std::string(base) + std::string(suffix); };
    switch (which) {
        case LibraryTable::cdmediabib:
            return mediaBib(named("cdmediabib"), mediaUpperPrefix);
        case LibraryTable::CdArtist:
            return artist(named("CdArtist"));
        case LibraryTable::CdMp3Genre:
            return genre(named("CdMp3Genre"));
        case LibraryTable::cdmp3album:
            return album(named("cdmp3album"));
        case LibraryTable::cdArtistAlbum:
            return artistAlbum(named("cdArtistAlbum"));
        case LibraryTable::cdArtistGenre:
            return artistGenre(named("cdArtistGenre"));
        case LibraryTable::CdPath:
            return folders(named("CdPath"), "CdPath", false);
        case LibraryTable::cdpicturepath:
            return folders(named("cdpicturepath"), "cdpicturepath", true);
        case LibraryTable::cdVideoPath:
            return folders(named("cdVideoPath"), "cdVideoPath", true);
    }
    // Reached only for a value outside the enumerators; it yields an empty definition with no
    // name, fields or indexes.
    return {};
}

// Each pair holds the main set's file name and the removable set's. The rows of `kFiles` must stay
// in `LibraryTable` order, because the enum value is used as the array position.
struct FilePair {
    std::string_view main;
    std::string_view removable;
};

// In LibraryTable order.
constexpr std::array<FilePair, kLibraryTableCount> kFiles = {{
    {"mediabib.xml", "mediabibAmo.xml"},
    {"mediaartist.xml", "mediaartistAmo.xml"},
    {"mediamp3genre.xml", "mediamp3genreAmo.xml"},
    {"mediamp3album.xml", "mediamp3albumAmo.xml"},
    {"mediaArtistAlbum.xml", "mediaArtistAlbumAmo.xml"},
    {"mediaartistgenre.xml", "mediaartistgenreAmo.xml"},
    {"mediaPicturepath.xml", "mediaPicturepathAmo.xml"},  // CdPath: audio folders
    {"mediapath.xml", "mediapathAmo.xml"},                // cdpicturepath: picture folders
    {"mediaVideopath.xml", "mediaVideopathAmo.xml"},
}};

// Also kept in `LibraryTable` order. Each name is the index whose last record holds the table's
// largest ident.
constexpr std::array<std::string_view, kLibraryTableCount> kIdentIndexes = {
    "ixmediabibident", "ixArtistIdent",        "ixgenreident",
    "ixalbumident",    "cdArtistAlbumIndex10", "cdArtistGenreIndex4",
    "CdPathIndex1",    "cdpicturepathIndex1",  "cdVideoPathIndex1",
};

}  // namespace

// The media columns that the play list copies from a media record, in the media table's order.
std::vector<FieldDef> sharedMediaColumns() {
    // Both the media table and the play list append this list, so changing the order or a width
    // changes both stored layouts at once.
    return {
        text("MediaFileName", kPathWidth),
        text("MediaTitle", 100),
        integer("MediaArtistIdent"),
        integer("MediaMp3GenreIdent"),
        integer("MediaMp3AlbumIdent"),
        text("MediaYear", 20),
        text("MediaTrack", 10),
        text("MediaComment", 150),
        text("MediaDuration", 20),
        text("MediaType", 20),
        text("MediaArtistName", 100),
        text("MediaMp3GenreName", 100),
        text("MediaMp3AlbumName", 100),
        text("MediaPathName", kPathWidth),
        integer("MediaPathIdent"),
    };
}

// The main set uses no suffix, and its media indexes 17 to 20 are spelled "cdmediabib".
TableDef libraryTableDef(LibraryTable which) {
    return build(which, "", "cdmediabib");
}

// The removable set uses the same fields and indexes; only the suffix "Amo" and the "CdMediaBib"
// spelling differ.
TableDef removableTableDef(LibraryTable which) {
    return build(which, "Amo", "CdMediaBib");
}

// The layout is three play-list columns, the shared media columns, then `MediaIdent` and
// `MediaRandom`. The Position index is active, so the table reads in play order.
TableDef playListDef() {
    TableDef def;
    def.name = "cdmediaPlayList";
    def.fields = {integer("ident"), integer("Position"), integer("PositionDummy")};
    // Appended after the three play-list columns, so these columns start at a different position
    // here than in the media table.
    for (FieldDef& f : sharedMediaColumns()) def.fields.push_back(std::move(f));
    def.fields.push_back(integer("MediaIdent"));
    def.fields.push_back(integer("MediaRandom"));
    def.indexes = {
        primary("cdmediaPlayListIndex3", "Ident"),
        plain("cdmediaPlayListIndex4", "Position"),
        plain("cdmediaPlayListIndex5", "PositionDummy"),
        plain("cdmediaPlayListIndex6", "MediaRandom"),
    };
    def.activeIndex = "cdmediaPlayListIndex4";
    return def;
}

// Three of the path-like columns use the full path width, so a listed name is never cut.
TableDef fileListDef() {
    return {"cdFileList",
            {text("Filetype", 15), text("FileName", kPathWidth), text("Complename", kPathWidth),
             text("ParentDirectory", kPathWidth), dateTime("FileDate"), integer("internFileType"),
             text("DriveName", 10), text("VolumeName", 100)},
            {plain("cdFileListIndex1", "internFiletype;FileName")},
            "cdFileListIndex1"};
}

// `at` throws `std::out_of_range` for a value outside the enum rather than reading past the array.
std::string_view libraryFileName(LibraryTable which, bool removable) {
    const FilePair& f = kFiles.at(static_cast<std::size_t>(which));
    return removable ? f.removable : f.main;
}

// This lookup fails the same way as `libraryFileName`, also through `at`.
std::string_view identIndexName(LibraryTable which) {
    return kIdentIndexes.at(static_cast<std::size_t>(which));
}

}  // namespace vlm::library
