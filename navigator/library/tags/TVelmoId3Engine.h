#pragma once
// The tag reader: reads a file's ID3v1 and ID3v2 tags and merges them into seven texts. A file that
// cannot be read simply has no tags; nothing is thrown.

#include <filesystem>
#include <string>
#include <string_view>

#include "navigator/library/tags/Id3Readers.h"

namespace vlm::library {

// The genre name of an ID3v1 genre code; empty for 148 and above.
std::string_view id3GenreName(int code);

class TVelmoId3Engine {
public:
    void ReadTags(const std::filesystem::path& file);

    const std::string& FileName() const { return fileName_; }
    const std::string& Title() const { return title_; }
    const std::string& Artist() const { return artist_; }
    const std::string& Album() const { return album_; }
    const std::string& Year() const { return year_; }
    const std::string& Genre() const { return genre_; }
    const std::string& Track() const { return track_; }
    const std::string& Comment() const { return comment_; }

private:
    void clearTexts();

    // Kept between files so that their texts' storage is reused; they hold the last file's tags only.
    TID3v1 v1_;
    TID3v2 v2_;
    std::string fileName_, title_, artist_, album_, year_, genre_, track_, comment_;
};

}  // namespace vlm::library
