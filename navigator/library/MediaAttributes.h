#pragma once
// The words pages use for a media record's attributes, and the column each one comes from: one table
// for every answer that describes media (library rows, media information, play-list fields and
// documents). How an answer writes each kind of value is its own.

#include <cstdint>
#include <string>
#include <string_view>

namespace vlm::library {

enum class MediaSource {
    Text,      // the column as stored
    Folder,    // the folder of the file name in the column
    Drive,     // the drive of the file name in the column
    FileName,  // the file name in the column
    Duration,  // the stored duration in the column
};

struct MediaAttribute {
    std::string_view word;
    std::string_view column;  // of the media table, and of the play list, which copies it
    MediaSource source;
};

inline constexpr MediaAttribute kMediaAttributes[] = {
    {"TITLE", "MediaTitle", MediaSource::Text},
    {"ARTIST", "MediaArtistName", MediaSource::Text},
    {"ALBUM", "MediaMp3AlbumName", MediaSource::Text},
    {"GENRE", "MediaMp3GenreName", MediaSource::Text},
    {"PATH", "MediaFileName", MediaSource::Folder},
    {"MEDIATYPE", "MediaType", MediaSource::Text},
    {"DRIVE", "MediaFileName", MediaSource::Drive},
    {"TRACKNUMBER", "MediaTrack", MediaSource::Text},
    {"DURATION", "MediaDuration", MediaSource::Duration},
    {"FILENAME", "MediaFileName", MediaSource::FileName},
};

// The two-attribute views pages name, their words joined by the middle dot.
inline constexpr std::string_view kArtistAlbumView =
    "ARTIST\xC2\xB7"
    "ALBUM";
inline constexpr std::string_view kAlbumArtistView =
    "ALBUM\xC2\xB7"
    "ARTIST";
inline constexpr std::string_view kGenreArtistView =
    "GENRE\xC2\xB7"
    "ARTIST";

// nullptr for a word that names no media attribute.
constexpr const MediaAttribute* findMediaAttribute(std::string_view word) {
    for (const MediaAttribute& a : kMediaAttributes)
        if (a.word == word) return &a;
    return nullptr;
}

class Table;

// How an answer finds a file name's folder and drive (a play-list entry may be a web address).
struct PlaceRules {
    std::string (*folder)(std::string_view fileName);
    std::string (*drive)(std::string_view fileName);
};

// An attribute of the table's current record as the counted-field answers give it: texts as stored,
// paths with forward slashes, short durations, and a title followed by the record's ident in five digits.
std::string fieldAnswerValue(Table& t, const MediaAttribute& attribute, const PlaceRules& places);

// An attribute of the table's current record as the transfer documents give it: texts and paths in
// their page form, the duration in the document's own format.
using DurationForm = std::string (*)(std::int64_t ms);
std::string documentValue(Table& t, const MediaAttribute& attribute, const PlaceRules& places,
                          DurationForm duration);

}  // namespace vlm::library
