#pragma once
// What the options dialog edits, without the toolkit: the three media folder lists, the default-player
// and navigation switches, read from and written to the registry in the dialog's order, with the
// notice an open navigator page gets for each value written.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives/DriveMap.h"
#include "platform/registry/RegistryStore.h"

namespace vlm::dialogs {

enum FolderKind { MusicFolders, VideoFolders, PictureFolders };

struct NavigatorOptions {
    std::array<std::vector<std::string>, 3> folders;  // Windows form, each ending in '\'
    // The file types scanned and listed, as stored ("mp3;flac;..."); nothing: left as they are.
    std::array<std::optional<std::string>, 3> extensions;
    bool cdPlayer = false;
    bool dvdPlayer = false;
    bool focusActive = false;
    bool hotKeyActive = false;
};

// The stored form of a list: entries joined by ';'. Reading drops empty items and later spellings of
// an entry already listed (lists never hold two entries equal without regard to case).
std::string joinFolders(const std::vector<std::string>& folders);
std::vector<std::string> splitFolders(std::string_view stored);

// A folder list entry for a chosen folder: the folder rule applied, blank for nothing to add.
std::string folderEntry(std::string_view chosen);
bool listed(const std::vector<std::string>& folders, std::string_view entry);
// A drive's root counts as there when the drive is; any other folder when it is on disk.
bool folderExists(const platform::DriveMap& drives, const std::string& entry);

// What a showing reads, in its order: the folders, the player boxes, the navigation boxes. A key
// that is missing is skipped; a switch value missing (or not a number) under a key that is there
// stops the reading, `error` then says which, and what was not read keeps its default.
struct OptionsRead {
    NavigatorOptions options;
    std::optional<std::string> error;
};
OptionsRead readNavigatorOptions(platform::RegistryStore& registry);

// Called after each value written under the current user with the page's notice of it (five counted
// fields: root, key, value, type, data).
using RegistryNotice = std::function<void(const std::string& counted)>;
std::string registryNotice(std::string_view key, std::string_view value, std::string_view type,
                           std::string_view data);

// OK: the folders (key made when missing), the file types that changed, the player values (only when the
// navigator's key is there) and the system's verbs for inserted discs (only where those keys are there), the
// navigation values (key made when missing); each value of the current user followed by its notice.
void writeNavigatorOptions(platform::RegistryStore& registry, const NavigatorOptions& options,
                           const RegistryNotice& notice);

}  // namespace vlm::dialogs
