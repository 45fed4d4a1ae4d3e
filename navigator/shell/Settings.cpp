/*
 * Fills NavigatorSettings from two registry keys in two passes: one when the main window is
 * created and one when it is first shown. Each pass opens its keys once. A key that cannot be
 * opened leaves every value read from it at its default, and some missing values under kNavigKey
 * are written back with their defaults.
 */
#include "navigator/shell/Settings.h"

#include <optional>

#include "platform/text/Text.h"

namespace vlm::shell {

using platform::RegistryError;
using platform::RegistryStore;
using platform::RegKey;
using platform::RootKey;

namespace {

// Settings keys are opened with creation allowed; a registry that cannot be opened or written leaves
// every value at its default rather than stopping the program.
std::optional<RegKey> openSettingsKey(RegistryStore& registry, RootKey root, std::string_view path) {
    // The key is opened with creation allowed, and any RegistryError becomes an empty key, so
    // callers only need to test whether a key is present.
    try {
        return RegKey::open(registry, root, path, true);
    } catch (const RegistryError&) {
        return std::nullopt;
    }
}

bool readFlag(const std::optional<RegKey>& key, std::string_view name, bool fallback) {
    if (!key) return fallback;
    auto v = key->readInteger(name);
    // Only the integer 1 is true, so 0 or 2 read as false; a value that gives no integer keeps the
    // fallback.
    return v ? *v == 1 : fallback;
}

// Reads a value, writing the default back when the value is missing (not when it has another type:
// that would overwrite what someone put there).
template <typename T, typename Read, typename Write>
T readWithWriteBack(const std::optional<RegKey>& key, std::string_view name, T fallback, Read read,
                    Write write) {
    if (!key) return fallback;
    if (auto v = read(*key)) return *v;
    // The default is written only when no value of that name exists. A failed write is ignored,
    // and the fallback is still returned.
    if (!key->valueExists(name)) {
        try {
            write(*key);
        } catch (const RegistryError&) {
        }
    }
    return fallback;
}

}  // namespace

bool NavigatorSettings::builtInStartPage() const {
    return text::asciiUpper(StartupPage) == "DLL";
}

std::string languageCodeFromLangue(std::string_view langue) {
    if (langue == "1") return "UK";
    if (langue == "4") return "DE";
    return "FR";
}

void readCreateSettings(RegistryStore& registry, NavigatorSettings& s) {
    s.languageCode = "FR";
    auto user = openSettingsKey(registry, RootKey::CurrentUser, kNavigatorKey);
    s.LogOn = readFlag(user, "LogOn", false);
    s.ParseResultInXml = readFlag(user, "ParseResultInXml", true);
    s.sendSpaceToFlash = readFlag(user, "sendSpaceToFlash", true);

    // With no machine key or no value, langue stays "5", which languageCodeFromLangue maps to
    // "FR".
    std::string langue = "5";
    auto machine = openSettingsKey(registry, RootKey::LocalMachine, kNavigatorKey);
    if (machine && machine->valueExists("langue")) langue = machine->readString("Langue").value_or("5");
    s.languageCode = languageCodeFromLangue(langue);
}

void readShowSettings(RegistryStore& registry, NavigatorSettings& s) {
    auto user = openSettingsKey(registry, RootKey::CurrentUser, kNavigatorKey);
    auto navig = openSettingsKey(registry, RootKey::CurrentUser, kNavigKey);
    s.HotKeyActive = readWithWriteBack(
        navig, "HotKeyActive", false,
        [](const RegKey& k) -> std::optional<bool> {
            auto v = k.readInteger("HotKeyActive");
            // Any integer other than 1 reads as false. When the value is missing, 0 is written and
            // false is returned.
            return v ? std::optional<bool>(*v == 1) : std::nullopt;
        },
        [](const RegKey& k) { k.writeInteger("HotKeyActive", 0); });
    s.DebugForm = readFlag(user, "DebugForm", false);
    s.ShowPcMenu = readFlag(user, "ShowPcMenu", false);
    s.FontZoom = readWithWriteBack(
        navig, "FontZoom", std::int32_t{2}, [](const RegKey& k) { return k.readInteger("FontZoom"); },
        [](const RegKey& k) { k.writeInteger("FontZoom", 2); });
    s.StartupPage = readWithWriteBack(
        navig, "StartupPage", std::string("DLL"), [](const RegKey& k) { return k.readString("StartupPage"); },
        [](const RegKey& k) { k.writeString("StartupPage", "DLL"); });
    // A blank or space-only StartupPage is left alone by write-back because the value exists, but
    // here it still falls back to "DLL".
    if (text::trim(s.StartupPage).empty()) s.StartupPage = "DLL";
}

}  // namespace vlm::shell
