#pragma once
// How library texts are written in the answers to pages: the page form of names and paths, and the
// three duration formats.

#include <cstdint>
#include <string>
#include <string_view>

namespace vlm::library {

// The stored text form back to what pages show (middle dot → apostrophe), made safe inside a quoted
// script text: backslashes doubled, apostrophes escaped. A path or file name has its "\" turned into "/"
// first. Without backslashes this is exactly "every apostrophe preceded by a backslash".
std::string pageForm(std::string_view stored);
std::string pagePath(std::string_view stored);

// Milliseconds as stored in MediaDuration; a text that is not a number counts as 0.
std::int64_t durationMilliseconds(std::string_view stored);
// "3:05", "45", "00": minutes when there are any, seconds always as two digits.
std::string mediaDuration(std::int64_t ms);
// "3:5", "3", "45", "": minutes and seconds, each only when not 0.
std::string shortDuration(std::int64_t ms);
// As short, then the milliseconds when not 0.
std::string albumDuration(std::int64_t ms);

}  // namespace vlm::library
