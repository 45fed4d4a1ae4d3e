#pragma once
// Texts of ID3 tags as the system keeps them: UTF-8, whatever the tag stored (single bytes, UTF-16 with
// or without byte-order mark, UTF-8), with no control characters and no blanks at either end.

#include <string>
#include <string_view>

namespace vlm::library::id3text {

// The first value of a text frame's data (the encoding byte first). cut: the data went on beyond what
// was read, so a character split at the end is dropped rather than mangled.
std::string frameText(std::string_view data, bool cut);

// The comment of a comment frame's data: after the encoding byte, the language and the short
// description that ends at the encoding's NUL; without that NUL, everything after the language.
std::string commentText(std::string_view data, bool cut);

// A field of an ID3v1 tag: valid UTF-8 stays, other bytes are Windows-1252; blanks at its end removed.
std::string singleByteText(std::string_view bytes);

// Drops control characters (U+0000 to U+001F but the tab, U+FFFE, U+FFFF) and a leading byte-order mark
// (blanks before it or not), then the characters up to the blank at the end, and at the start too when
// bothEnds.
std::string clean(std::string_view utf8, bool bothEnds = true);

}  // namespace vlm::library::id3text
