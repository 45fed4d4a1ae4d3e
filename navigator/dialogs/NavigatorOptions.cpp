/*
 * Moves the options dialog's settings between the registry and a NavigatorOptions value.
 * readNavigatorOptions fills the value in a fixed order (file types, folder lists, player
 * switches, navigation switches) and stops at the first exception, recording its message.
 * writeNavigatorOptions writes each current-user value through small lambdas that send a counted
 * notice right after the write. Folder lists are stored as one ';'-joined string and split back
 * with case-insensitive de-duplication.
 */
#include "navigator/dialogs/NavigatorOptions.h"

#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "navigator/library/CountedField.h"
#include "navigator/library/TVlmmediabib.h"
#include "platform/drives/ProgramFolder.h"
#include "platform/registry/NavigatorKeys.h"
#include "platform/text/Text.h"

namespace vlm::dialogs {

using library::TVlmmediabib;
using platform::RegKey;
using platform::RootKey;

namespace {

// Indexed by FolderKind (music, video, picture). The same index is also cast to TVlmmediabib::Kind
// below, so both orders must agree.
constexpr std::array<std::string_view, 3> kFolderValues = {"MusicPath", "VideoPath", "PicturePath"};
constexpr std::string_view kPlayVerb = "PlayWithVelmotv";

// A switch of the dialog: checked exactly when the value reads 1. Throws when the value cannot be read.
bool readSwitch(const RegKey& key, std::string_view name) {
    // readInteger gives nothing both for a missing value and for one that is not a number;
    // valueExists tells the two apart for the message. Any number other than 1, such as 0 or 2,
    // reads as unchecked.
    const std::optional<std::int32_t> value = key.readInteger(name);
    if (!value)
        throw std::runtime_error("La valeur « " + std::string(name) + " » de la clé " + key.path() +
                                 (key.valueExists(name) ? " n'est pas un nombre" : " est absente"));
    return *value == 1;
}

// The file types a kind is scanned for: those stored, or the program's own when none are.
std::string extensionsInUse(platform::RegistryStore& registry, std::size_t kind) {
    const auto k = static_cast<TVlmmediabib::Kind>(kind);
    auto value =
        registry.readString(RootKey::CurrentUser, platform::kFolderKey, TVlmmediabib::ExtensionValueName(k));
    // A stored value that is empty or only blanks counts as none. For example, "  " gives the
    // program's default extensions.
    if (!value || text::trim(*value).empty()) return std::string(TVlmmediabib::DefaultExtensions(k));
    return *value;
}

}  // namespace

// For example, {"C:\a\", "D:\"} gives "C:\a\;D:\", and an empty list gives "". Nothing is escaped,
// so only entries without ';' come back unchanged from splitFolders.
std::string joinFolders(const std::vector<std::string>& folders) {
    std::string out;
    for (const std::string& folder : folders) {
        if (!out.empty()) out += ';';
        out += folder;
    }
    return out;
}

std::vector<std::string> splitFolders(std::string_view stored) {
    std::vector<std::string> folders;
    // The case-folded set makes each duplicate check a single lookup instead of a rescan of the
    // list so far.
    std::unordered_set<std::string> seen;  // lists of thousands of entries are read in one pass
    for (std::string_view item : text::splitNonEmpty(stored, ';'))
        if (!text::trim(item).empty() && seen.insert(text::foldCase(item)).second) folders.emplace_back(item);
    return folders;
}

std::string folderEntry(std::string_view chosen) {
    // An empty result means there is nothing to add.
    return text::trim(chosen).empty() ? std::string() : platform::applyFolderRule(chosen);
}

bool listed(const std::vector<std::string>& folders, std::string_view entry) {
    for (const std::string& folder : folders)
        if (text::iequals(folder, entry)) return true;
    return false;
}

bool folderExists(const platform::DriveMap& drives, const std::string& entry) {
    // A bare three-character root such as "E:\" is asked of the drive map, so a drive with no disc
    // in it still counts. Any other entry must map to a host path that is a directory. The
    // error_code overload turns file-system failures into false instead of an exception.
    if (entry.size() == 3 && entry[1] == ':' && entry[2] == '\\') return drives.rootExists(entry[0]);
    const auto host = drives.toHost(entry);
    std::error_code error;
    return host && std::filesystem::is_directory(*host, error);
}

OptionsRead readNavigatorOptions(platform::RegistryStore& registry) {
    OptionsRead read;
    NavigatorOptions& o = read.options;
    try {
        // File types are always filled, even when no key is open. So reading and then writing back
        // unchanged values writes no file type.
        for (std::size_t kind = 0; kind < kFolderValues.size(); ++kind)
            o.extensions[kind] = extensionsInUse(registry, kind);
        // A missing key leaves that group at its defaults: empty lists or unchecked switches.
        if (auto key = RegKey::open(registry, RootKey::CurrentUser, platform::kFolderKey, false))
            for (std::size_t kind = 0; kind < kFolderValues.size(); ++kind)
                o.folders[kind] = splitFolders(key->readString(kFolderValues[kind]).value_or(""));
        if (auto key = RegKey::open(registry, RootKey::CurrentUser, platform::kNavigatorKey, false)) {
            o.cdPlayer = readSwitch(*key, "DefaultCDPlayer");
            o.dvdPlayer = readSwitch(*key, "DefaultDVDPlayer");
        }
        if (auto key = RegKey::open(registry, RootKey::CurrentUser, platform::kNavigKey, false)) {
            o.focusActive = readSwitch(*key, "FocusActive");
            o.hotKeyActive = readSwitch(*key, "HotKeyActive");
        }
    } catch (const std::exception& e) {
        // A throw from opening a key or from readSwitch lands here. Whatever came after it keeps
        // its default.
        read.error = e.what();
    }
    return read;
}

std::string registryNotice(std::string_view key, std::string_view value, std::string_view type,
                           std::string_view data) {
    // The root is always the current user, the only root whose writes send a notice.
    return library::countedField("HKEY_CURRENT_USER") + library::countedField(key) +
           library::countedField(value) + library::countedField(type) + library::countedField(data);
}

void writeNavigatorOptions(platform::RegistryStore& registry, const NavigatorOptions& options,
                           const RegistryNotice& notice) {
    auto writeText = [&](const RegKey& key, std::string_view name, const std::string& text) {
        // The value is written before its notice, so a write that throws sends no notice.
        key.writeString(name, text);
        notice(registryNotice(key.path(), name, "REG_SZ", text));
    };
    auto writeSwitch = [&](const RegKey& key, std::string_view name, bool on) {
        key.writeInteger(name, on ? 1 : 0);
        notice(registryNotice(key.path(), name, "REG_DWORD", on ? "1" : "0"));
    };
    // A key the user may not change (the system's verbs often are) is left as it is.
    auto openKey = [&](RootKey root, std::string_view path, bool create) -> std::optional<RegKey> {
        try {
            return RegKey::open(registry, root, path, create);
        } catch (const platform::RegistryError&) {
            return std::nullopt;
        }
    };
    if (auto key = openKey(RootKey::CurrentUser, platform::kFolderKey, true)) {
        for (std::size_t kind = 0; kind < kFolderValues.size(); ++kind)
            writeText(*key, kFolderValues[kind], joinFolders(options.folders[kind]));
        // Only a list the person changed is written: one left alone keeps following the program's own, and
        // a caller that names none leaves them all.
        for (std::size_t kind = 0; kind < kFolderValues.size(); ++kind) {
            const std::optional<std::string>& typed = options.extensions[kind];
            // Both sides are trimmed before the comparison. For example, a typed " mp3;flac "
            // against an in-use "mp3;flac" writes nothing. A typed list equal to the defaults,
            // when none is stored, is not written either.
            if (typed && text::trim(*typed) != text::trim(extensionsInUse(registry, kind)))
                writeText(*key, TVlmmediabib::ExtensionValueName(static_cast<TVlmmediabib::Kind>(kind)),
                          std::string(text::trim(*typed)));
        }
    }
    // Opened without create, so the player switches are written only when the key already exists.
    if (auto key = openKey(RootKey::CurrentUser, platform::kNavigatorKey, false)) {
        writeSwitch(*key, "DefaultCDPlayer", options.cdPlayer);
        writeSwitch(*key, "DefaultDVDPlayer", options.dvdPlayer);
    }
    for (const auto& [path, on] :
         {std::pair{"\\AudioCd\\Shell", options.cdPlayer}, {"\\dvd\\Shell", options.dvdPlayer}})
        if (auto key = openKey(RootKey::ClassesRoot, path, false)) {
            try {
                // When switched on, the verb becomes the Shell key's default value; when off, that
                // default is emptied. These keys are not under the current user, so no notice is
                // sent.
                key->writeString("", on ? kPlayVerb : "");
            } catch (const platform::RegistryError&) {
                // not the user's to change
            }
        }
    // Created when missing, unlike the navigator's key.
    if (auto key = openKey(RootKey::CurrentUser, "\\Software\\Velmo.tv\\Navigator\\navig", true)) {
        writeSwitch(*key, "FocusActive", options.focusActive);
        writeSwitch(*key, "HotKeyActive", options.hotKeyActive);
    }
}

}  // namespace vlm::dialogs
