/*
 * fillLibrary builds the benchmark library in the order the tables depend on: artists first, then
 * each album row with its one artist link, then the media rows that name both, and one SaveAll at
 * the end. Every row follows the same insert, setField, post sequence. fillLibraryIn wraps this
 * for callers that need the library on disk: it builds a Tdmml over the drive map, runs
 * DataModuleCreate, fills it and lets the data module go once the files are saved.
 */
#pragma once
// A library the size of a large collection, for the benchmarks: 100,000 media records, 1,000 artists,
// 8,000 albums; artist 1 has a thousand titles over eight albums (1, 1001, ... 7001).

#include <string>
#include <utility>

#include "navigator/library/TableDefs.h"
#include "navigator/library/Tdmml.h"
#include "platform/drives/FileSystem.h"

namespace vlm::bench {

using namespace vlm::library;

constexpr int kRecords = 100000, kArtists = 1000, kAlbums = 8000, kBigArtistTitles = 1000;

// Wraps album numbers onto the 1,000 artists: album 1 and album 1001 both give (0 or 1000) % 1000
// + 1 = 1, and album 1000 gives 999 % 1000 + 1 = 1000.
inline int artistOfAlbum(int album) {
    return (album - 1) % kArtists + 1;
}

// Record i (from 0): the first thousand belong to artist 1's albums, the rest spread over all albums.
inline int albumOfRecord(int i) {
    // For i below 1000, albums cycle over eight values: i = 0 gives 1 and i = 9 gives 1 + 1000 × 1
    // = 1001. Later records also reach artist 1's albums: i = 1000 gives 1000 % 8000 + 1 = 1001.
    return i < kBigArtistTitles ? 1 + kArtists * (i % 8) : i % kAlbums + 1;
}

inline void fillLibrary(Tdmml& dm) {
    Table& artists = dm.CdArtist();
    for (int a = 1; a <= kArtists; ++a) {
        artists.insert();
        artists.setField("ident", a);
        artists.setField("ArtistName", "Artiste " + std::to_string(a));
        artists.post();
    }
    Table& albums = dm.cdmp3album();
    Table& links = dm.cdArtistAlbum();
    for (int b = 1; b <= kAlbums; ++b) {
        albums.insert();
        albums.setField("ident", b);
        albums.setField("albumname", "Album " + std::to_string(b));
        // Album rows carry 0 as their artist. The album-to-artist relation is held only by the
        // cdArtistAlbum row posted right after.
        albums.setField("ArtistIdent", 0);
        albums.post();
        links.insert();
        // One link row per album, with Ident equal to the album number, so the link idents run 1
        // to 8000 with no gaps.
        for (auto [field, value] : {std::pair<const char*, Value>{"AlbumIdent", b},
                                    {"ArtistIdent", artistOfAlbum(b)},
                                    {"AlbumName", "Album " + std::to_string(b)},
                                    {"ArtistName", "Artiste " + std::to_string(artistOfAlbum(b))},
                                    {"Ident", b}})
            links.setField(field, value);
        links.post();
    }
    Table& media = dm.cdmediabib();
    for (int i = 0; i < kRecords; ++i) {
        const int album = albumOfRecord(i), artist = artistOfAlbum(album);
        media.insert();
        // Idents run from 1 to 100,000. The viewer benchmark continues from kRecords, so its extra
        // rows do not collide with these.
        media.setField("Ident", i + 1);
        // File name and path name share the folder. For i = 9 (album 1001, artist 1) the file is
        // C:\Musique\A1\B1001\9.mp3 and the path is C:\Musique\A1\B1001\.
        media.setField("MediaFileName", "C:\\Musique\\A" + std::to_string(artist) + "\\B" +
                                            std::to_string(album) + "\\" + std::to_string(i) + ".mp3");
        media.setField("MediaTitle", "Titre " + std::to_string(i));
        media.setField("MediaArtistIdent", artist);
        media.setField("MediaMp3GenreIdent", 1);
        media.setField("MediaMp3AlbumIdent", album);
        // Track number stored both as text and as integer, cycling 1 to 12: i = 13 gives 2 in both
        // fields.
        media.setField("MediaTrack", std::to_string(i % 12 + 1));
        media.setField("MediaTrackInteger", i % 12 + 1);
        media.setField("MediaDuration", "185000");
        media.setField("MediaType", std::string(AudioFileWMedia));
        media.setField("MediaArtistName", "Artiste " + std::to_string(artist));
        media.setField("MediaMp3GenreName", std::string("Pop"));
        media.setField("MediaMp3AlbumName", "Album " + std::to_string(album));
        media.setField("MediaPathName",
                       "C:\\Musique\\A" + std::to_string(artist) + "\\B" + std::to_string(album) + "\\");
        media.setField("MediaDrive", std::string("C"));
        media.post();
    }
    // Written once after all three tables are filled, not after each row.
    dm.SaveAll();
}

// The same library written as the table files of a program folder, where a main window then opens it.
inline void fillLibraryIn(const platform::DriveMap& drives, const std::string& programFolder) {
    platform::FileSystem files(drives);
    Tdmml dm(programFolder, files, nullptr);
    // Runs before fillLibrary, which takes its tables from this data module.
    dm.DataModuleCreate();
    fillLibrary(dm);
}

}  // namespace vlm::bench
