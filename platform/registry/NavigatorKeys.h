#pragma once
// The keys under which the navigator keeps its settings, for every part that reads or writes them.

#include <string_view>

namespace vlm::platform {

inline constexpr std::string_view kNavigatorKey = "\\Software\\Velmo.tv\\Navigator";
inline constexpr std::string_view kNavigKey = "\\Software\\Velmo.tv\\Navigator\\Navig";
// The media folders the library scans: "MusicPath", "VideoPath", "PicturePath".
inline constexpr std::string_view kFolderKey = "\\Software\\Velmo.tv\\Navigator\\folder";
// Under kNavigatorKey: the library files a start found unreadable and set aside ("mediaartist.xml;..."),
// kept until a page has told the person and written it empty.
inline constexpr std::string_view kLibrarySetAsideValue = "LibrarySetAside";

}  // namespace vlm::platform
