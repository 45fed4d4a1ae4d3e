#pragma once
// The counted field of the answers to pages: the value's length as three digits, then the value made
// safe inside a quoted script text.

#include <string>
#include <string_view>

namespace vlm::library {

// Length in the characters the page receives (UTF-16 units, as its scripts count them), three digits
// with leading zeros (a longer length keeps its first three digits); then the value with every
// backslash doubled and every apostrophe escaped, so that the page receives it exactly. A value
// without backslashes reads as "length + value with \' for each apostrophe".
std::string countedField(std::string_view value);

}  // namespace vlm::library
