/*
 * Counts the value's UTF-16 units from its UTF-8 lead bytes, then writes that count ahead of a
 * copy of the value in which each backslash and apostrophe is escaped.
 */
#include "navigator/library/CountedField.h"

#include <cstdio>

namespace vlm::library {

std::string countedField(std::string_view value) {
    std::size_t units = 0;
    // Example: "é" is the bytes C3 A9, and only C3 starts a character, so one unit; a character
    // whose lead byte is F0 or above counts two.
    for (char c : value) {
        auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80) ++units;  // a character starts here
        if (b >= 0xF0) ++units;           // outside the basic plane: two UTF-16 units
    }
    std::string length = std::to_string(units);
    if (length.size() < 3) length.insert(0, 3 - length.size(), '0');
    std::string out = length.substr(0, 3);
    out.reserve(out.size() + value.size() + 4);
    for (char c : value) {
        if (c == '\\' || c == '\'') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace vlm::library
