/*
 * Keeps one hive per root key as a REGEDIT4 file "<ROOT>.reg" in a folder, each with a lock file
 * beside it that holds a change counter. Every read first calls refresh, which reloads a hive's
 * tree only when the file's signature (identity, size, time stamps and counter) differs from the
 * one last loaded. Every change goes through modify, which takes an exclusive flock on the lock
 * file, refreshes, applies the change to a copy of the tree, replaces the file atomically and
 * raises the counter. A file that cannot be read is reported and moved aside, or, when it cannot
 * be moved, changes to its hive are refused; reports wait in a bounded queue until a reporter is
 * set.
 */
#include "platform/registry/RegistryStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/fs/HostFiles.h"
#include "platform/text/Text.h"

namespace vlm::platform {

namespace {

// Also the order of hives_, which hive() relies on when it falls back to index 1.
constexpr std::array<std::pair<RootKey, std::string_view>, 6> kRoots = {{
    {RootKey::ClassesRoot, "HKEY_CLASSES_ROOT"},
    {RootKey::CurrentUser, "HKEY_CURRENT_USER"},
    {RootKey::LocalMachine, "HKEY_LOCAL_MACHINE"},
    {RootKey::Users, "HKEY_USERS"},
    {RootKey::PerformanceData, "HKEY_PERFORMANCE_DATA"},
    {RootKey::DynData, "HKEY_DYN_DATA"},
}};

// The limits of the system whose files we keep: longer names are refused rather than truncated.
constexpr std::size_t kMaxKeyNameChars = 255;
constexpr std::size_t kMaxValueNameChars = 16383;

// The length is counted in characters by text::utf8Length, not in bytes, and only once the text is
// known to be valid UTF-8.
void checkName(std::string_view name, std::size_t maxChars, const char* what) {
    if (!text::isValidUtf8(name))
        throw RegistryError(RegistryError::Kind::InvalidName, std::string(what) + " is not valid UTF-8");
    if (text::utf8Length(name) > maxChars)
        throw RegistryError(RegistryError::Kind::InvalidName, std::string(what) + " is longer than " +
                                                                  std::to_string(maxChars) + " characters");
}

void checkKeyPath(std::string_view path) {
    // splitPath drops empty components, so "A\\B" is checked as the two names A and B; the depth
    // limit is the one parseHive enforces, so a key created here can be read back.
    const std::vector<std::string_view> parts = reg::splitPath(path);
    if (parts.size() > reg::kMaxKeyDepth)
        throw RegistryError(RegistryError::Kind::InvalidName,
                            "key path deeper than " + std::to_string(reg::kMaxKeyDepth) + " levels");
    for (std::string_view part : parts) {
        checkName(part, kMaxKeyNameChars, "key name");
        // Bytes below 0x20 are refused; every byte of a multi-byte UTF-8 character is 0x80 or more
        // and passes.
        for (char c : part)
            if (static_cast<unsigned char>(c) < 0x20)
                throw RegistryError(RegistryError::Kind::InvalidName,
                                    "key name contains a control character");
    }
}

std::string errnoText(int err) {
    return std::strerror(err);
}

// What identifies one version of a hive file. The counter lives in the lock file and is raised by
// every writer: a replaced file can get the inode, size and time stamp of the one it replaced.
struct Signature {
    // False when the file was missing; two such signatures compare equal only when their counters
    // agree.
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    // Nanoseconds since the epoch, so a change within the same second still gives a different
    // value.
    long long mtimeNs = 0;
    long long ctimeNs = 0;
    std::uint64_t counter = 0;
    bool operator==(const Signature&) const = default;
};

Signature signatureOf(const struct stat& st, std::uint64_t counter) {
    return {true,
            st.st_dev,
            st.st_ino,
            st.st_size,
            st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec,
            counter};
}

class ExclusiveLock {
public:
    // flock is retried when a signal interrupts it and any other failure throws, so a constructed
    // ExclusiveLock means the lock is held; the destructor releases it on the same descriptor.
    explicit ExclusiveLock(int fd) : fd_(fd) {
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR)
                throw RegistryError(RegistryError::Kind::Io, "cannot lock the registry: " + errnoText(errno));
        }
    }
    ~ExclusiveLock() { ::flock(fd_, LOCK_UN); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    int fd_;
};

}  // namespace

RootKey rootKeyFromName(std::string_view name) {
    // Names match case-insensitively; any name that matches none of the other five roots gives
    // CurrentUser, "HKEY_CURRENT_USER" itself included.
    for (const auto& [root, rootName] : kRoots)
        if (root != RootKey::CurrentUser && text::iequals(name, rootName)) return root;
    return RootKey::CurrentUser;
}

std::string_view rootKeyName(RootKey root) {
    for (const auto& [r, rootName] : kRoots)
        if (r == root) return rootName;
    // A root outside kRoots is named as the current-user hive, the same one hive() falls back to.
    return "HKEY_CURRENT_USER";
}

// The state of one hive: its two files, the tree last loaded and the signature it was loaded at,
// which refresh compares with the disk; loaded false forces the next refresh to load.
struct RegistryStore::Hive {
    RootKey root;
    std::filesystem::path file;
    std::filesystem::path lockFile;
    reg::KeyNode tree;
    Signature sig;
    bool loaded = false;
    // Set when the file exists but could neither be read nor moved aside: writing would destroy it.
    std::string blockedReason;
    // The lock file's descriptor, also used for the counter; it is -1 when the file could not be
    // opened, and counter() then reads 0. lockWritable records whether it is read-write, as
    // bumpCounter needs.
    int lockFd = -1;
    bool lockWritable = false;

    ~Hive() {
        if (lockFd >= 0) ::close(lockFd);
    }

    void openLock(bool forWrite) {
        // A descriptor already open is kept for reads, and for writes too once it is read-write; a
        // read-only one is replaced when a write needs it.
        if (lockFd >= 0 && (lockWritable || !forWrite)) return;
        int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        bool writable = fd >= 0;
        // Readers fall back to read-only, so a lock file they cannot write still gives them the
        // counter; when even that fails they go on without it, while writers throw.
        if (fd < 0 && !forWrite) fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (forWrite)
                throw RegistryError(RegistryError::Kind::Io,
                                    "cannot open \"" + lockFile.string() + "\": " + errnoText(errno));
            return;
        }
        if (lockFd >= 0) ::close(lockFd);
        lockFd = fd;
        lockWritable = writable;
    }

    std::uint64_t counter() const {
        std::uint64_t value = 0;
        // The counter is eight bytes at offset 0 in the machine's byte order; a new, still empty
        // lock file gives a short read and counts as 0.
        if (lockFd >= 0 && ::pread(lockFd, &value, sizeof value, 0) != sizeof value) value = 0;
        return value;
    }

    void bumpCounter() {
        // Read and written while modify holds the exclusive lock, so two writers cannot raise it
        // to the same value.
        std::uint64_t value = counter() + 1;
        if (::pwrite(lockFd, &value, sizeof value, 0) != sizeof value)
            throw RegistryError(RegistryError::Kind::Io,
                                "cannot update \"" + lockFile.string() + "\": " + errnoText(errno));
    }
};

RegistryStore::RegistryStore(std::filesystem::path folder, Reporter reporter)
    : folder_(std::move(folder)), reporter_(std::move(reporter)) {
    // Only paths are set up here; nothing is opened or created until a hive is first read or
    // changed.
    for (const auto& [root, name] : kRoots) {
        auto h = std::make_unique<Hive>();
        h->root = root;
        h->file = folder_ / (std::string(name) + ".reg");
        h->lockFile = folder_ / (std::string(name) + ".reg.lock");
        hives_.push_back(std::move(h));
    }
}

RegistryStore::~RegistryStore() = default;

std::filesystem::path RegistryStore::defaultFolder() {
    // Any non-empty VLM_REGISTRY_DIR comes first; XDG_CONFIG_HOME counts only when absolute; after
    // it come HOME, then the password entry's home folder, then "/".
    if (const char* dir = std::getenv("VLM_REGISTRY_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return std::filesystem::path(xdg) / "velmotv" / "registry";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : "/";
    }
    return std::filesystem::path(home) / ".config" / "velmotv" / "registry";
}

std::filesystem::path RegistryStore::hiveFile(RootKey root) const {
    for (const auto& h : hives_)
        if (h->root == root) return h->file;
    // An empty path for a root outside kRoots.
    return {};
}

// What was said before there was anyone to tell (the first reads come before the trace log exists) is
// told now, first.
void RegistryStore::setReporter(Reporter reporter) {
    reporter_ = std::move(reporter);
    // Swapped out before the replay, so the queue is left empty; with a non-empty reporter set,
    // each replayed report goes straight to it.
    std::vector<std::string> waiting;
    waiting.swap(unreported_);
    for (const std::string& message : waiting) report(message);
}

void RegistryStore::report(const std::string& message) {
    if (!reporter_) {
        // At most 100 messages wait; later ones are dropped until a reporter is set.
        constexpr std::size_t kMostWaiting = 100;
        if (unreported_.size() < kMostWaiting) unreported_.push_back(message);
        return;
    }
    try {
        reporter_(message);
    } catch (...) {
        // A failing reporter (a trace log that cannot be written) must not break the registry.
    }
}

RegistryStore::Hive& RegistryStore::hive(RootKey root) {
    for (auto& h : hives_)
        if (h->root == root) return *h;
    // hives_ holds one hive per entry of kRoots, in that order, so index 1 is the
    // HKEY_CURRENT_USER hive, the same default rootKeyFromName and rootKeyName use.
    return *hives_[1];
}

void RegistryStore::refresh(Hive& h, bool locked) {
    // Read-only access is enough for the counter; without any lock file, the counter reads 0 every
    // time.
    h.openLock(false);
    std::uint64_t counter = h.counter();
    struct stat st {};
    Signature now;
    // Example: another process rewrites the file and it gets the same inode, size and time stamps;
    // its raised counter still makes the signatures differ and forces a reload. A missing file
    // gives a signature holding only the counter.
    if (::stat(h.file.c_str(), &st) == 0) {
        now = signatureOf(st, counter);
    } else {
        now.counter = counter;
    }
    if (h.loaded && now == h.sig) return;
    load(h, locked);
}

void RegistryStore::load(Hive& h, bool locked) {
    // The counter is read before the file: a writer that finishes in between then makes the next
    // refresh read again instead of leaving us with an old tree under a new counter.
    std::uint64_t counter = h.counter();
    // Set before anything can fail, so a hive that could not be read is not retried at every call,
    // only once its signature changes.
    h.loaded = true;
    // Starts from an empty tree, so every failure below leaves the hive empty rather than holding
    // its previous content.
    h.tree = reg::KeyNode(std::string(rootKeyName(h.root)));
    int fd = ::open(h.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        h.sig = Signature{};
        h.sig.counter = counter;
        // A missing file is an empty hive, not an error, and lifts any earlier block.
        if (err == ENOENT) {
            h.blockedReason.clear();
            return;
        }
        std::string reason = "the registry file \"" + h.file.string() + "\" cannot be read (" +
                             errnoText(err) + "); it is left as it is and changes to it are refused";
        // Reported only when the reason differs from the last one, so repeated reads of the same
        // unreadable file report it once.
        if (reason != h.blockedReason) report(reason);
        h.blockedReason = reason;
        return;
    }
    struct stat st {};
    ::fstat(fd, &st);
    // The signature is taken from the opened file before its content is read again by path.
    h.sig = signatureOf(st, counter);
    std::string content;
    try {
        ::close(fd);
        content = fs::readWholeFile(h.file);
        std::vector<reg::FormatError> skipped;
        // With a skipped list, parseHive throws only for a file without a header; damaged lines
        // leave the rest of the hive loaded.
        h.tree = reg::parseHive(content, rootKeyName(h.root), &skipped);
        h.tree.name = std::string(rootKeyName(h.root));
        h.blockedReason.clear();
        if (!skipped.empty()) keepDamagedCopy(h, skipped);
    } catch (const std::exception& e) {
        h.tree = reg::KeyNode(std::string(rootKeyName(h.root)));
        // Not yet under the lock: loaded is cleared and the load repeated with locked set, so the
        // recursion goes one level deep at most, and a file that now reads well stays in place.
        // Without a lock file, setAside runs unlocked.
        if (!locked && h.lockFd >= 0) {
            // Decide under the lock, so that of several processes only one moves the file aside.
            ExclusiveLock lock(h.lockFd);
            h.loaded = false;
            load(h, true);
            return;
        }
        setAside(h, e.what());
    }
}

// Some lines could not be read: the rest of the hive stands (one bad line must not cost every setting),
// the file as it was is copied aside for whoever wants to mend it, and the trace says which lines went.
// The next save writes the hive without them.
void RegistryStore::keepDamagedCopy(Hive& h, const std::vector<reg::FormatError>& skipped) {
    std::string lines;
    // At most five errors are spelled out: with seven, the message lists five and adds "; and 2
    // more".
    for (std::size_t i = 0; i < skipped.size() && i < 5; ++i)
        lines += (i ? "; " : "") + std::string(skipped[i].what());
    if (skipped.size() > 5) lines += "; and " + std::to_string(skipped.size() - 5) + " more";
    const std::filesystem::path copy = fs::setAsideName(h.file);
    std::error_code ec;
    // The copy goes to a fresh set-aside name while the original stays in place; a failed copy is
    // only mentioned in the report.
    std::filesystem::copy_file(h.file, copy, ec);
    report("the registry file \"" + h.file.string() + "\" has " + std::to_string(skipped.size()) +
           (skipped.size() == 1 ? " line" : " lines") + " that could not be read (" + lines +
           "); they are left out and everything else is kept" +
           (ec ? " (no copy could be kept: " + ec.message() + ")"
               : "; the file as it was is at \"" + copy.string() + "\""));
}

void RegistryStore::setAside(Hive& h, const std::string& reason) {
    std::filesystem::path target = fs::setAsideName(h.file);
    // The file is moved rather than copied, so the next save starts from an empty hive without
    // overwriting the content that could not be read.
    if (::rename(h.file.c_str(), target.c_str()) == 0) {
        // The signature now says "no file" at the current counter, which is what refresh will
        // find, so the empty hive is kept without another load.
        h.sig = Signature{};
        h.sig.counter = h.counter();
        h.blockedReason.clear();
        report("the registry file \"" + h.file.string() + "\" could not be read (" + reason +
               "); it was moved to \"" + target.string() + "\" and " + std::string(rootKeyName(h.root)) +
               " starts empty");
        return;
    }
    // With the unreadable file still in place, blockedReason makes modify refuse every change to
    // this hive until a load reads the file or finds it gone.
    std::string blocked = "the registry file \"" + h.file.string() + "\" could not be read (" + reason +
                          ") nor moved aside (" + errnoText(errno) + "); changes to it are refused";
    if (blocked != h.blockedReason) report(blocked);
    h.blockedReason = blocked;
}

void RegistryStore::modify(RootKey root, const std::function<bool(reg::KeyNode&)>& change) {
    Hive& h = hive(root);
    std::error_code ec;
    // The folder is created on the first change only, with owner-only permissions; a failure to
    // set them is not treated as an error.
    if (!std::filesystem::is_directory(folder_, ec)) {
        std::filesystem::create_directories(folder_, ec);
        if (ec)
            throw RegistryError(RegistryError::Kind::Io, "cannot create the registry folder \"" +
                                                             folder_.string() + "\": " + ec.message());
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ec);
    }
    // Opened read-write before the lock is taken on it, because bumpCounter below writes the
    // counter through this same descriptor.
    h.openLock(true);
    ExclusiveLock lock(h.lockFd);
    // Refreshing under the lock makes the change apply to the latest file rather than to a tree
    // another process has since replaced; locked=true keeps load from taking the lock again.
    refresh(h, true);
    if (!h.blockedReason.empty()) throw RegistryError(RegistryError::Kind::HiveUnavailable, h.blockedReason);
    reg::KeyNode next = h.tree;
    // The change works on a copy: when it returns false or throws, neither the file nor h.tree
    // changes.
    if (!change(next)) return;
    try {
        fs::writeFileAtomically(h.file, reg::serializeHive(next, rootKeyName(root)), 0600);
    } catch (const fs::FileError& e) {
        throw RegistryError(RegistryError::Kind::Io, e.what());
    }
    // The tree is replaced only after the file is in place, so a failed write leaves memory and
    // disk agreeing on the old content.
    h.tree = std::move(next);
    // The raised counter makes other processes reload even when the new file matches the old one's
    // inode, size and times; recording the new signature keeps this process from reloading its own
    // write.
    h.bumpCounter();
    struct stat st {};
    if (::stat(h.file.c_str(), &st) == 0) h.sig = signatureOf(st, h.counter());
}

const reg::KeyNode* RegistryStore::findKey(RootKey root, std::string_view path) {
    Hive& h = hive(root);
    refresh(h, false);
    // The pointer points into h.tree, which the next load or change of this hive replaces, so it
    // may dangle after the next call that reloads or changes this root.
    return reg::descend(h.tree, path, false);
}

bool RegistryStore::keyExists(RootKey root, std::string_view path) {
    return findKey(root, path) != nullptr;
}

void RegistryStore::createKey(RootKey root, std::string_view path) {
    checkKeyPath(path);
    modify(root, [&](reg::KeyNode& tree) {
        // Returning false for an existing key means no file is written at all.
        if (reg::descend(tree, path, false)) return false;
        reg::descend(tree, path, true);
        return true;
    });
}

bool RegistryStore::deleteKey(RootKey root, std::string_view path) {
    auto parts = reg::splitPath(path);
    if (parts.empty()) throw RegistryError(RegistryError::Kind::InvalidName, "a root key cannot be deleted");
    // Checked first without the lock, so a missing key costs no lock and no write; the change
    // below walks the tree again because another process may have changed it in between.
    if (!keyExists(root, path)) return false;
    bool removed = false;
    modify(root, [&](reg::KeyNode& tree) {
        reg::KeyNode* parent = &tree;
        // The walk stops with a null parent when an intermediate key is gone, and nothing is
        // removed then.
        for (std::size_t i = 0; parent && i + 1 < parts.size(); ++i)
            parent = reg::descend(*parent, parts[i], false);
        removed = parent && parent->children.erase(text::foldCase(parts.back())) > 0;
        return removed;
    });
    return removed;
}

std::vector<std::string> RegistryStore::subKeyNames(RootKey root, std::string_view path) {
    std::vector<std::string> names;
    if (const reg::KeyNode* key = findKey(root, path))
        for (const auto& [folded, child] : key->children) names.push_back(child->name);
    return names;
}

std::vector<std::string> RegistryStore::valueNames(RootKey root, std::string_view path) {
    std::vector<std::string> names;
    if (const reg::KeyNode* key = findKey(root, path))
        for (const auto& [folded, value] : key->values) names.push_back(value.name);
    return names;
}

std::optional<RegValue> RegistryStore::readValue(RootKey root, std::string_view path, std::string_view name) {
    const reg::KeyNode* key = findKey(root, path);
    if (!key) return std::nullopt;
    // The name is matched case-insensitively; the value is returned as a copy, so it stays valid
    // after later calls.
    auto it = key->values.find(text::foldCase(name));
    if (it == key->values.end()) return std::nullopt;
    return it->second;
}

bool RegistryStore::valueExists(RootKey root, std::string_view path, std::string_view name) {
    return readValue(root, path, name).has_value();
}

std::optional<std::string> RegistryStore::readString(RootKey root, std::string_view path,
                                                     std::string_view name) {
    auto v = readValue(root, path, name);
    // REG_SZ and REG_EXPAND_SZ alike are returned as their stored data, with no conversion.
    if (!v || (v->type != RegType::Sz && v->type != RegType::ExpandSz)) return std::nullopt;
    return v->data;
}

std::optional<std::int32_t> RegistryStore::readInteger(RootKey root, std::string_view path,
                                                       std::string_view name) {
    auto v = readValue(root, path, name);
    if (!v || v->type != RegType::Dword || v->data.size() != 4) return std::nullopt;
    // The four bytes are read as unsigned and then reinterpreted as signed: stored bytes ff ff ff
    // ff give -1.
    return static_cast<std::int32_t>(v->dwordValue());
}

void RegistryStore::writeValue(RootKey root, std::string_view path, RegValue value) {
    // These checks run before modify, so an invalid path, name or size throws without taking the
    // lock.
    checkKeyPath(path);
    checkName(value.name, kMaxValueNameChars, "value name");
    // What the file could not give back is not written to it either.
    if (value.data.size() > reg::kLargestValueBytes)
        throw RegistryError(RegistryError::Kind::InvalidName,
                            "the value " + value.name + " is larger than 1 MB");
    modify(root, [&](reg::KeyNode& tree) {
        reg::KeyNode* key = reg::descend(tree, path, false);
        // Throwing inside the change leaves both tree and file untouched, since modify writes only
        // after the change returns true.
        if (!key)
            throw RegistryError(
                RegistryError::Kind::KeyNotFound,
                "registry key not found: " + std::string(rootKeyName(root)) + "\\" + std::string(path));
        std::string folded = text::foldCase(value.name);
        auto it = key->values.find(folded);
        if (it != key->values.end()) {
            // An existing value keeps the spelling it has, so writing "volume" over "Volume"
            // stores it as "Volume"; taking the stored name first also lets the comparison spot an
            // identical value and skip the write.
            value.name = it->second.name;
            if (it->second == value) return false;
            it->second = std::move(value);
        } else {
            key->values.emplace(std::move(folded), std::move(value));
        }
        return true;
    });
}

// Without a NUL, find gives npos and the whole text is kept; "ab\0c" is stored as "ab".
void RegistryStore::writeString(RootKey root, std::string_view path, std::string_view name,
                                std::string_view value) {
    // A registry text ends at its first NUL character.
    writeValue(root, path, RegValue::text(std::string(name), value.substr(0, value.find('\0'))));
}

void RegistryStore::writeInteger(RootKey root, std::string_view path, std::string_view name,
                                 std::int32_t value) {
    // The bits are kept as they are: -1 is stored as the bytes ff ff ff ff, and readInteger gives
    // -1 back.
    writeValue(root, path, RegValue::dword(std::string(name), static_cast<std::uint32_t>(value)));
}

bool RegistryStore::deleteValue(RootKey root, std::string_view path, std::string_view name) {
    // As in deleteKey, a value already missing costs no lock or write, and removed reports what
    // the locked change actually found.
    if (!valueExists(root, path, name)) return false;
    bool removed = false;
    modify(root, [&](reg::KeyNode& tree) {
        reg::KeyNode* key = reg::descend(tree, path, false);
        removed = key && key->values.erase(text::foldCase(name)) > 0;
        return removed;
    });
    return removed;
}

std::optional<RegKey> RegKey::open(RegistryStore& store, RootKey root, std::string_view path, bool create) {
    // With create set, an existing key is left unchanged and no file is written; without it, a
    // missing key gives no RegKey.
    if (create) {
        store.createKey(root, path);
    } else if (!store.keyExists(root, path)) {
        return std::nullopt;
    }
    return RegKey(store, root, std::string(path));
}

}  // namespace vlm::platform
