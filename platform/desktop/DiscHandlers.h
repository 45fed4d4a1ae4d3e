#pragma once
// The desktop's handler for inserted discs. Desktops pick the program for an audio CD or a DVD from
// the user's mimeapps.list ("x-content/audio-cdda", "x-content/video-dvd" under
// [Default Applications]); the navigator takes that place through a desktop file of its own that runs
// cdlauncher. An entry's value is a preference list, so ours goes in front of whatever was there and
// leaving takes only ours out: the program that had the place before has it again, and no other
// program's entry is ever rewritten.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vlm::platform {

inline constexpr std::string_view kAudioCdContent = "x-content/audio-cdda";
inline constexpr std::string_view kDvdContent = "x-content/video-dvd";
inline constexpr std::string_view kDiscHandlerDesktopFile = "velmotv-cdlauncher.desktop";

struct DesktopFolders {
    std::filesystem::path config;  // holds mimeapps.list
    std::filesystem::path data;    // holds applications/

    // $XDG_CONFIG_HOME and $XDG_DATA_HOME, else ~/.config and ~/.local/share.
    static DesktopFolders live();
    std::filesystem::path mimeApps() const { return config / "mimeapps.list"; }
    std::filesystem::path desktopFile() const { return data / "applications" / kDiscHandlerDesktopFile; }
};

// The programs a mimeapps.list text names as defaults for a content type, in preference order.
std::vector<std::string> defaultHandlers(std::string_view mimeApps, std::string_view contentType);
// The text with the content type's default list replaced (the entry removed when the list is empty);
// every other line stays as it was, each line ending with a line break.
std::string withDefaultHandlers(std::string_view mimeApps, std::string_view contentType,
                                const std::vector<std::string>& handlers);

// Makes the navigator (through `launcher`, the cdlauncher program) the first choice for the content
// type, writing its desktop file. Throws fs::FileError when a file cannot be written.
void becomeDiscHandler(const DesktopFolders& folders, std::string_view contentType,
                       const std::filesystem::path& launcher);
// Takes the navigator out of the content type's list; the desktop file goes once no type names it.
void stopBeingDiscHandler(const DesktopFolders& folders, std::string_view contentType);
bool isDiscHandler(const DesktopFolders& folders, std::string_view contentType);

}  // namespace vlm::platform
