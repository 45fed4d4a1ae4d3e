#pragma once
// How library texts are written in the answers to pages: the page form of names and paths, and the
// three duration formats.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlm::library {

// The library stores an apostrophe of a name or path as the middle dot, so that its texts never end a
// quoted script text; pages separate several values with it too.
inline constexpr std::string_view kMiddleDot = "\xC2\xB7";

std::string storedForm(std::string_view text);         // apostrophes → middle dots
std::string withApostrophes(std::string_view stored);  // middle dots → apostrophes, nothing escaped
// The parts of a Windows-form file name, split as Windows splits them (at "\" and at the drive's ":").
std::string_view fileExtension(std::string_view fileName);  // with its dot; "" when there is none
std::string_view fileNameOf(std::string_view fileName);
std::string fileFolder(std::string_view fileName);  // with its trailing separator
// The "\" of a Windows-form path as "/", the way pages are given paths.
std::string forwardSlashes(std::string path);

// Why pages could not name a file or folder of this name again, if they could not: a middle dot (pages
// read it as an apostrophe) or a blank at either end (the library trims names). Such names are passed
// over, with a trace, rather than listed and then not found.
std::optional<std::string> unreachableName(std::string_view name);

// The pieces between middle dots, as they are ("a·b·" gives "a", "b", "").
std::vector<std::string_view> splitAtMiddleDots(std::string_view s);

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
