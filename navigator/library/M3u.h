#pragma once
// M3U play-list files as other players read and write them: one file name or address per line, any of
// the usual encodings on the way in, the narrowest one that holds every line on the way out.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives/DriveMap.h"

namespace vlm::library {

// A line longer than this names no file on any system the library reads from; it is skipped rather
// than handed to the scanner.
inline constexpr std::size_t kLongestM3uName = 32767;

// The lines of a file's bytes as UTF-8: UTF-16 when it starts with its byte-order mark, else UTF-8 (with
// or without the mark) when valid, else Windows-1252. NUL bytes become blanks, so that a damaged or
// binary file still yields lines; CR LF, LF and CR all end a line.
std::vector<std::string> readM3u(std::string_view bytes);

// One line per entry, each ended by CR LF: Windows-1252 when every line fits it, otherwise UTF-8 with a
// byte-order mark. Line breaks inside an entry become blanks so that one entry stays one line.
std::string writeM3u(const std::vector<std::string>& lines);

// The file name a line stands for, in Windows form, or empty for a line that names nothing to look up
// (blank, comment, overlong). Addresses ("http://…", "wmpcd://…") and Windows paths stay as they are;
// host paths ("/home/…") go through the drive map; a relative name is taken relative to the folder of
// `playListFile` (Windows form).
std::string m3uEntryName(std::string_view line, std::string_view playListFile,
                         const platform::DriveMap& drives);

}  // namespace vlm::library
