#pragma once
// The registry store: the navigator's settings and the values its pages keep, in one REGEDIT4 file per
// root hive ("HKEY_CURRENT_USER.reg", ...) in the registry folder. Every change is on disk when the call
// returns; several processes may share the folder without losing each other's writes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegFormat.h"

namespace vlm::platform {

enum class RootKey { ClassesRoot, CurrentUser, LocalMachine, Users, PerformanceData, DynData };

// Root names as pages give them, compared without regard to case; any unknown name (the empty one
// included) means the current user.
RootKey rootKeyFromName(std::string_view name);
std::string_view rootKeyName(RootKey root);

class RegistryError : public std::runtime_error {
public:
    enum class Kind { KeyNotFound, InvalidName, Io, HiveUnavailable };
    RegistryError(Kind k, const std::string& what) : std::runtime_error(what), kind(k) {}
    Kind kind;
};

class RegistryStore {
public:
    // Receives the description of events worth a trace line (a hive file set aside).
    using Reporter = std::function<void(const std::string&)>;

    explicit RegistryStore(std::filesystem::path folder, Reporter reporter = {});
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    // VLM_REGISTRY_DIR, else $XDG_CONFIG_HOME/velmotv/registry, else ~/.config/velmotv/registry.
    static std::filesystem::path defaultFolder();

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path hiveFile(RootKey root) const;
    void setReporter(Reporter reporter);

    // Key paths are relative to the root, "\"-separated; a leading "\" is allowed.
    bool keyExists(RootKey root, std::string_view path);
    void createKey(RootKey root, std::string_view path);
    bool deleteKey(RootKey root, std::string_view path);  // with everything below it; false if missing
    std::vector<std::string> subKeyNames(RootKey root, std::string_view path);
    std::vector<std::string> valueNames(RootKey root, std::string_view path);

    std::optional<RegValue> readValue(RootKey root, std::string_view path, std::string_view name);
    bool valueExists(RootKey root, std::string_view path, std::string_view name);
    // Empty when the key or value is missing or the value is stored with another type.
    std::optional<std::string> readString(RootKey root, std::string_view path, std::string_view name);
    std::optional<std::int32_t> readInteger(RootKey root, std::string_view path, std::string_view name);

    // The key must exist (RegistryError::KeyNotFound otherwise). A value written under another
    // spelling of an existing name keeps the existing spelling.
    void writeValue(RootKey root, std::string_view path, RegValue value);
    void writeString(RootKey root, std::string_view path, std::string_view name, std::string_view text);
    void writeInteger(RootKey root, std::string_view path, std::string_view name, std::int32_t value);
    bool deleteValue(RootKey root, std::string_view path, std::string_view name);

private:
    struct Hive;
    Hive& hive(RootKey root);
    const reg::KeyNode* findKey(RootKey root, std::string_view path);
    // Runs `change` on the freshest tree under the hive's lock and saves when it reports a change.
    void modify(RootKey root, const std::function<bool(reg::KeyNode&)>& change);
    void refresh(Hive& h, bool locked);
    void load(Hive& h, bool locked);
    void setAside(Hive& h, const std::string& reason);
    void keepDamagedCopy(Hive& h, const std::vector<reg::FormatError>& skipped);
    void report(const std::string& message);

    std::filesystem::path folder_;
    Reporter reporter_;
    std::vector<std::string> unreported_;  // said while no reporter was attached
    std::vector<std::unique_ptr<Hive>> hives_;
};

// A key opened in the store: the form in which settings code reads and writes several values of one key.
class RegKey {
public:
    RegKey(RegistryStore& store, RootKey root, std::string path)
        : store_(&store), root_(root), path_(std::move(path)) {}

    // Empty when the key is missing and `create` is off; RegistryError when it cannot be created.
    static std::optional<RegKey> open(RegistryStore& store, RootKey root, std::string_view path, bool create);

    bool valueExists(std::string_view name) const { return store_->valueExists(root_, path_, name); }
    std::optional<RegValue> readValue(std::string_view name) const {
        return store_->readValue(root_, path_, name);
    }
    std::optional<std::string> readString(std::string_view name) const {
        return store_->readString(root_, path_, name);
    }
    std::optional<std::int32_t> readInteger(std::string_view name) const {
        return store_->readInteger(root_, path_, name);
    }
    void writeString(std::string_view name, std::string_view text) const {
        store_->writeString(root_, path_, name, text);
    }
    void writeInteger(std::string_view name, std::int32_t v) const {
        store_->writeInteger(root_, path_, name, v);
    }
    void writeValue(RegValue v) const { store_->writeValue(root_, path_, std::move(v)); }
    bool deleteValue(std::string_view name) const { return store_->deleteValue(root_, path_, name); }

    RootKey root() const { return root_; }
    const std::string& path() const { return path_; }

private:
    RegistryStore* store_;
    RootKey root_;
    std::string path_;
};

}  // namespace vlm::platform
