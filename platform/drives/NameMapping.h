#pragma once
// One name of a path (a file or folder name, no separators) between its host form and its Windows form,
// the way Wine does it. Linux names may hold any byte but "/" and NUL; a Windows name is UTF-8 without
// the characters Windows names cannot carry. Those characters (\ : * ? " < > | and the control
// characters) become U+F000 plus their code, and bytes that are not UTF-8 become U+F100 plus the byte,
// both in the private-use area: valid Windows names and XML text, and back to the same bytes on the way
// to the host. A host name holding one of those private-use characters itself has its bytes mapped as
// bytes, so that every host name has its own Windows form.

#include <string>
#include <string_view>

namespace vlm::platform {

std::string windowsNameOf(std::string_view hostName);
std::string hostNameOf(std::string_view windowsName);

}  // namespace vlm::platform
