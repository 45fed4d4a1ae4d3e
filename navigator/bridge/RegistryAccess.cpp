/*
 * Lets pages read and write registry values through RegistryStore. GetRegisterValue creates a
 * missing key under LocalMachine, or one of the navigator's own keys under CurrentUser, and fills
 * in a default from kDefaults when the value is absent. It then reads the value as text, or else
 * as a number, and returns it as one counted field. SetRegisterValue writes only into a key that
 * already exists. Both log their steps when a trace function is given.
 */
#include "navigator/bridge/RegistryAccess.h"

#include "navigator/library/CountedField.h"
#include "platform/registry/NavigatorKeys.h"
#include "platform/text/Text.h"

namespace vlm::bridge {

namespace {

using platform::RootKey;

// One default a read may create. It matches on root, on key (any key when key is null) and on the
// value name, ignoring case. It is written under the spelling in `written`, as the integer
// numberValue when number is set and as the string text otherwise.
struct Default {
    RootKey root;
    const char* key;  // nullptr: any key
    const char* value;
    const char* written;
    bool number;
    const char* text;
    int numberValue;
};

// A value name missing from this table never gets a default.
constexpr Default kDefaults[] = {
    {RootKey::LocalMachine, nullptr, "VERSIONINSTALL", "VersionInstall", false, "0", 0},
    {RootKey::LocalMachine, nullptr, "NEWVERSIONINSTALL", "NewVersionInstall", false, "0", 0},
    {RootKey::LocalMachine, nullptr, "IDCLIENT", "IDCLIENT", false, "0", 0},
    {RootKey::CurrentUser, platform::kNavigatorKey.data(), "DEFAULTCDPLAYER", "DefaultCdPlayer", true,
     nullptr, 1},
    {RootKey::CurrentUser, platform::kNavigatorKey.data(), "DEFAULTDVDPLAYER", "DefaultDvdPlayer", true,
     nullptr, 1},
    {RootKey::CurrentUser, platform::kNavigKey.data(), "FOCUSACTIVE", "FocusActive", true, nullptr, 0},
};

bool isNavigatorKey(std::string_view path) {
    return text::iequals(path, platform::kNavigatorKey) || text::iequals(path, platform::kNavigKey);
}

// Only the first entry that matches on root, value name and key is written. Example: reading
// "versioninstall" under any LocalMachine key writes the string "0" as "VersionInstall". A write
// that fails leaves the value absent, and the read goes on without it.
void writeDefault(platform::RegistryStore& r, RootKey root, std::string_view key, std::string_view value) {
    for (const Default& d : kDefaults) {
        if (d.root != root || !text::iequals(value, d.value)) continue;
        if (d.key != nullptr && !text::iequals(key, d.key)) continue;
        try {
            if (d.number)
                r.writeInteger(root, key, d.written, d.numberValue);
            else
                r.writeString(root, key, d.written, d.text);
        } catch (const std::exception&) {
            // a default that cannot be written is simply not there
        }
        return;
    }
}

void traceDetails(const platform::TraceFn& trace, std::string_view root, std::string_view key,
                  std::string_view value, std::string_view type, std::string_view data) {
    if (!trace) return;
    trace("  -> RootKey : " + std::string(root));
    trace("  -> Key : " + std::string(key));
    trace("  -> Value : " + std::string(value));
    trace("  -> Type : " + std::string(type));
    trace("  -> Data : " + std::string(data));
}

}  // namespace

std::string GetRegisterValue(platform::RegistryStore& r, const platform::TraceFn& trace,
                             std::string_view rootName, std::string_view keyPath,
                             std::string_view valueName) {
    if (trace) trace("GetRegisterValue.Begin");
    const RootKey root = platform::rootKeyFromName(rootName);
    // Keys under any other root, and other CurrentUser keys, are never created here; reading a
    // missing one only traces KEY NOT FOUND.
    if (root == RootKey::LocalMachine || (root == RootKey::CurrentUser && isNavigatorKey(keyPath))) {
        if (!r.keyExists(root, keyPath)) {
            try {
                r.createKey(root, keyPath);
            } catch (const std::exception&) {
                if (trace) trace("GetRegisterValue -> KEY NOT CREATED " + std::string(keyPath));
                return "";
            }
            writeDefault(r, root, keyPath, valueName);
        }
    }
    std::string type, data;
    // Checked again because the key may have been created just above.
    if (r.keyExists(root, keyPath)) {
        if (!r.valueExists(root, keyPath, valueName)) writeDefault(r, root, keyPath, valueName);
        // The value is tried as a string first. A value that reads as neither string nor integer
        // leaves type and data empty, so the answer is the counted field of an empty text.
        if (auto textValue = r.readString(root, keyPath, valueName)) {
            type = "REG_SZ";
            data = *textValue;
        } else if (auto number = r.readInteger(root, keyPath, valueName)) {
            type = "REG_DWORD";
            data = std::to_string(*number);
        }
    } else if (trace) {
        trace("GetRegisterValue -> KEY NOT FOUND " + std::string(keyPath));
    }
    traceDetails(trace, rootName, keyPath, valueName, type, data);
    return library::countedField(data);
}

// Type names are compared ignoring case. Any other type writes nothing and still answers "0".
// REG_DWORD data that is not a 32-bit integer is written as 0. An exception from the store passes
// out before the End trace.
std::string SetRegisterValue(platform::RegistryStore& r, const platform::TraceFn& trace,
                             std::string_view rootName, std::string_view keyPath, std::string_view valueName,
                             std::string_view typeName, std::string_view data) {
    if (trace) trace("SetRegisterValue.Begin");
    std::string answer = "0";
    const RootKey root = platform::rootKeyFromName(rootName);
    if (r.keyExists(root, keyPath)) {
        if (text::iequals(typeName, "REG_SZ"))
            r.writeString(root, keyPath, valueName, data);
        else if (text::iequals(typeName, "REG_DWORD"))
            r.writeInteger(root, keyPath, valueName, text::parseInt32(data).value_or(0));
        traceDetails(trace, rootName, keyPath, valueName, typeName, data);
    } else {
        if (trace) trace("SetRegisterValue -> KEY NOT FOUND " + std::string(keyPath));
        answer = "-1";
    }
    if (trace) trace("SetRegisterValue.End;");
    return answer;
}

}  // namespace vlm::bridge
