#pragma once
// Text helpers shared by every layer. Texts inside the system are UTF-8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlm::text {

std::string asciiUpper(std::string_view s);
std::string asciiLower(std::string_view s);

// Case folding for names that the system compares without regard to case (registry names, drive
// letters, file names on the virtual drives): ASCII and the Latin-1 letters, which is what the
// service's French, German and English texts use.
std::string foldCase(std::string_view utf8);
bool iequals(std::string_view a, std::string_view b);

// The non-empty pieces of a text between separators: "\\Software\\Velmo.tv\\" split at '\\' gives two.
std::vector<std::string_view> splitNonEmpty(std::string_view s, char separator);

// Appends a text as XML character data or attribute value, always well-formed XML 1.0: &, <, >, " and
// tabs and line breaks as references (they survive any whitespace handling on the way); other control
// characters in the private-use form file names have (U+F000 + the code); U+FFFE and U+FFFF as U+FFFD;
// bytes that are not UTF-8 as Windows-1252; nothing after a NUL.
void appendXmlEscaped(std::string& out, std::string_view s);

// A decimal integer (optional sign, surrounding blanks allowed) that fits in 32 bits.
std::optional<std::int32_t> parseInt32(std::string_view s);

// Removes leading and trailing characters up to and including the blank (control characters too).
std::string_view trim(std::string_view s);

bool isValidUtf8(std::string_view s);
// The length of the valid UTF-8 sequence starting at byte i, or 0 when none starts there.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i);
// Characters that names and XML cannot carry take the private-use form U+F000 + their code.
inline constexpr char32_t kPrivateUseCharacters = 0xF000;
std::size_t utf8Length(std::string_view s);
// The first `count` characters (not bytes) of a valid UTF-8 text.
std::string_view utf8Prefix(std::string_view s, std::size_t count);

void appendUtf8(std::string& out, char32_t cp);
// Legacy single-byte files are Windows-1252.
std::string cp1252ToUtf8(std::string_view bytes);
// Valid UTF-8 to Windows-1252; nothing when the text is not valid UTF-8 or a character has no place
// in that code page.
std::optional<std::string> utf8ToCp1252(std::string_view utf8);
// Valid UTF-8 kept as it is; every byte that is not part of a valid sequence taken as Windows-1252.
std::string toValidUtf8(std::string_view bytes);
// Little-endian UTF-16 without a byte-order mark; unpaired surrogates become U+FFFD.
std::string utf16leToUtf8(std::string_view bytes);
// Valid UTF-8 to little-endian UTF-16 bytes, without a byte-order mark.
std::string utf8ToUtf16le(std::string_view utf8);

}  // namespace vlm::text
