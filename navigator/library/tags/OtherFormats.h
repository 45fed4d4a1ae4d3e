#pragma once
// Tags and durations of the audio formats other than MP3 (FLAC, Ogg Vorbis and Opus, MP4/M4A, WMA, WAV),
// read with TagLib into the fields the MP3 reader fills, under the same text rules; and the picture a
// title carries for its album's cover, whatever its format (MP3 included).

#include <filesystem>
#include <optional>
#include <string>

namespace vlm::library {

// What a reader gives of a title, before the library's rules for missing texts.
struct TitleTags {
    std::string title, artist, album, genre, year, comment, track;
    double seconds = 0;  // the audio's length
};

// Nothing when the file is not a regular file TagLib can read.
std::optional<TitleTags> readOtherFormatTags(const std::filesystem::path& file);

// The bytes (JPEG or PNG as stored) of the title's front cover, else of its first picture; nothing when
// it carries none: ID3v2 APIC, FLAC and Vorbis METADATA_BLOCK_PICTURE, MP4 covr, ASF WM/Picture.
std::optional<std::string> embeddedPicture(const std::filesystem::path& file);

}  // namespace vlm::library
