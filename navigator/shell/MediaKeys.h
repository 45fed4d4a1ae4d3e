#pragma once
// Remotes on Linux. Every input that is not the plug-in turns its events into the plug-in's command
// codes through a table of its own, and the command then takes the plug-in's route (the on-screen
// keyboard when it is open, a dialog in front, else the window); nothing after the table knows where
// a command came from. A new input (HDMI-CEC's user-control codes through libcec, say) is a reader
// and one more table.
//
// - X keys: USB and Bluetooth remotes, air mice, kernel IR receivers and media keyboards all reach X
//   as keys with the XF86 names (XF86Back, XF86AudioPlay, ...). The keys are dedicated, so they never
//   collide with typing; Escape and BackSpace are Back only where no text is being typed.
// - lircd's buttons, by the kernel's names lircd gives them (KEY_OK, KEY_UP, KEY_PLAYPAUSE, ...).
//
// Each table is its default below, changed per name by the DWORD values of a registry key of its own
// (HKEY_CURRENT_USER\Software\Velmo.tv\Navigator\RemoteKeys and ...\LircButtons): a value named after
// the key or button ("XF86Favorites", "KEY_RED"), holding the command code (1 to 31), or 0 to leave
// it alone.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/Trace.h"
#include "platform/registry/RegistryStore.h"

namespace vlm::shell {

inline constexpr std::string_view kRemoteKeysKey = "\\Software\\Velmo.tv\\Navigator\\RemoteKeys";
inline constexpr std::string_view kLircButtonsKey = "\\Software\\Velmo.tv\\Navigator\\LircButtons";

class CommandTable {
public:
    struct Entry {
        std::string_view name;
        int command;
    };
    explicit CommandTable(std::span<const Entry> defaults);
    // The person's changes under `key`; a value that is no command is traced (as `traceName`) and
    // skipped.
    void read(platform::RegistryStore& registry, std::string_view key, std::string_view traceName,
              const platform::TraceFn& trace);
    // Names compare without regard to case.
    std::optional<int> command(std::string_view name) const;

private:
    std::map<std::string, int, std::less<>> commands_;  // by the folded name
};

class MediaKeyTable {
public:
    // The default table.
    MediaKeyTable();
    // The default table with the person's changes.
    static MediaKeyTable read(platform::RegistryStore& registry, const platform::TraceFn& trace);

    // The command of a key by its X name; `typing`: a text field has the highlight, or a box that
    // takes text is in front, so that the keys that edit text are left to it.
    std::optional<int> command(std::string_view keyName, bool typing) const;

private:
    CommandTable table_;
};

// lircd's buttons: the default table with the person's changes.
CommandTable lircButtonTable(platform::RegistryStore& registry, const platform::TraceFn& trace);

}  // namespace vlm::shell
