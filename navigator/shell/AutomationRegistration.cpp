/*
 * Writes and removes the registry entries under the classes root that describe the page bridge as
 * a local automation server: its ProgID, class, type library and interface. Each entry's key is
 * created before its value is written, and removal deletes the root key of each of the four
 * branches.
 */
#include "navigator/shell/AutomationRegistration.h"

namespace vlm::shell {

namespace {

using platform::RootKey;

// The key is created first so that writeString always has a key to write into.
void set(platform::RegistryStore& r, const std::string& key, const char* name, const std::string& value) {
    r.createKey(RootKey::ClassesRoot, key);
    r.writeString(RootKey::ClassesRoot, key, name, value);
}

}  // namespace

void registerAutomation(platform::RegistryStore& r, const std::string& executable,
                        const std::string& programFolder) {
    // The type library key carries version 1.0, the same version written as the Version value at
    // the end.
    const std::string clsid = std::string("CLSID\\") + kClassId;
    const std::string typelib = std::string("TypeLib\\") + kTypeLibraryId + "\\1.0";
    const std::string iface = std::string("Interface\\") + kInterfaceId;
    set(r, kProgId, "", "TvlmBrowserToDelphi Objet");
    set(r, std::string(kProgId) + "\\CLSID", "", kClassId);
    set(r, clsid, "", "TvlmBrowserToDelphi Objet");
    set(r, clsid + "\\LocalServer32", "", executable);
    set(r, clsid + "\\ProgID", "", kProgId);
    set(r, clsid + "\\TypeLib", "", kTypeLibraryId);
    set(r, typelib, "", "navigatorvlm Library");
    set(r, typelib + "\\0\\win32", "", executable);
    set(r, typelib + "\\FLAGS", "", "0");
    set(r, typelib + "\\HELPDIR", "", programFolder);
    set(r, iface, "", "ITvlmBrowserToDelphi");
    set(r, iface + "\\ProxyStubClsid32", "", "{00020424-0000-0000-C000-000000000046}");
    set(r, iface + "\\TypeLib", "", kTypeLibraryId);
    // This is the only value with a name. Its key was made by the set call just above, so no
    // createKey is needed here.
    r.writeString(RootKey::ClassesRoot, iface + "\\TypeLib", "Version", "1.0");
}

void unregisterAutomation(platform::RegistryStore& r) {
    // The type library is removed at its id, above the 1.0 key that registerAutomation writes
    // under it.
    r.deleteKey(RootKey::ClassesRoot, kProgId);
    r.deleteKey(RootKey::ClassesRoot, std::string("CLSID\\") + kClassId);
    r.deleteKey(RootKey::ClassesRoot, std::string("TypeLib\\") + kTypeLibraryId);
    r.deleteKey(RootKey::ClassesRoot, std::string("Interface\\") + kInterfaceId);
}

}  // namespace vlm::shell
