#pragma once
// Remotes on Linux: USB and Bluetooth remotes, air mice, kernel IR receivers and media keyboards all
// reach X as keys with the XF86 names (XF86Back, XF86AudioPlay, ...). Each such key gives one of the
// remote-command codes the plug-in sends, and takes the plug-in's route (the on-screen keyboard when it
// is open, a dialog in front, else the window). The keys are dedicated, so they never collide with
// typing; Escape and BackSpace are Back only where no text is being typed.
//
// The table is the default below, changed per key by the DWORD values of
// HKEY_CURRENT_USER\Software\Velmo.tv\Navigator\RemoteKeys: a value named after the key as X names it
// ("XF86Favorites", "Escape"), holding the command code (1 to 31), or 0 to leave the key alone.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Trace.h"
#include "platform/registry/RegistryStore.h"

namespace vlm::shell {

inline constexpr std::string_view kRemoteKeysKey = "\\Software\\Velmo.tv\\Navigator\\RemoteKeys";

class MediaKeyTable {
public:
    // The default table.
    MediaKeyTable();
    // The default table with the person's changes; a value that is no command is traced and skipped.
    static MediaKeyTable read(platform::RegistryStore& registry, const platform::TraceFn& trace);

    // The command of a key by its X name; `typing`: a text field has the highlight, or a box that
    // takes text is in front, so that the keys that edit text are left to it.
    std::optional<int> command(std::string_view keyName, bool typing) const;

private:
    std::map<std::string, int, std::less<>> commands_;  // by the folded name
};

}  // namespace vlm::shell
