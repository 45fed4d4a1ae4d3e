#pragma once
// The two tag readers whose results the tag engine merges: ID3v1 (the last 128 bytes of a file) and ID3v2
// (the frames of a version 2.2, 2.3 or 2.4 tag at its start). Texts are UTF-8, whatever the tag stored.

#include <cstdint>
#include <string>
#include <string_view>

namespace vlm::library {

class TagFile;

struct TID3v1 {
    bool present = false;
    std::string title, artist, album, year, comment;
    int track = 0;    // the ID3v1.1 track byte; 0 for an ID3v1.0 tag
    int genre = 255;  // the genre code as stored

    void reset();
    void read(const TagFile& file);
};

struct TID3v2 {
    bool present = false;
    int majorVersion = 0;
    std::uint64_t size = 0;  // header included; 0 when the size field claims more than the file holds
    std::string title, artist, album, year, genre, comment;
    int track = 0;

    void reset();
    void read(const TagFile& file);

private:
    void apply(int kind, std::string_view data, bool cut);
};

}  // namespace vlm::library
