/*
 * Host file helpers built on POSIX descriptors held in UniqueFd, with failures thrown as FileError
 * carrying the host path and errno. A whole file is either read with a read loop or mapped
 * read-only by MappedFile. Atomic replacement runs writeTemporaryBeside, then rename over the
 * target, then syncFolder, so a reader sees either the old content or the new content whole.
 * isTemporaryOf recognises temporaries left by that scheme, and setAsideName finds a free name for
 * moving a file aside. The second namespace block locates a per-user runtime folder and opens it
 * only if its owner alone can use it.
 */
#include "platform/fs/HostFiles.h"
#include "platform/fs/UniqueFd.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <utility>

namespace vlm::fs {

namespace {

[[noreturn]] void fail(const std::string& action, const std::filesystem::path& path, int err) {
    throw FileError(action + " \"" + path.string() + "\": " + std::strerror(err), err);
}

// write may accept only part of the data, so the loop sends the rest and retries after a signal
// (EINTR).
void writeAll(int fd, std::string_view data, const std::filesystem::path& path) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write", path, errno);
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

std::string readWholeFile(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) fail("cannot open", path, errno);
    std::string out;
    struct stat st {};
    // The stat size is only a capacity hint. Reading continues until read returns 0, so files that
    // report a size of 0, as under /proc, are still read whole.
    if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot read", path, errno);
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

MappedFile::MappedFile(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) fail("cannot open", path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fail("cannot read", path, errno);
    // Anything but a regular file is reported with EISDIR, whatever kind of file it is.
    if (!S_ISREG(st.st_mode)) fail("cannot read", path, EISDIR);
    size_ = static_cast<std::size_t>(st.st_size);
    // An empty file leaves data_ null, since mmap refuses a length of 0.
    if (size_ == 0) return;
    // Populated at once: one request to the kernel instead of a page fault per page.
    data_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd.get(), 0);
    if (data_ == MAP_FAILED) {
        data_ = nullptr;
        fail("cannot read", path, errno);
    }
}

MappedFile::~MappedFile() {
    if (data_) ::munmap(data_, size_);
}

std::filesystem::path writeTemporaryBeside(const std::filesystem::path& path, std::string_view data,
                                           unsigned mode) {
    std::filesystem::path folder = path.parent_path();
    // A bare file name has an empty parent; "." keeps the temporary beside the file in the current
    // folder.
    if (folder.empty()) folder = ".";
    std::string name = path.filename().string();
    name.insert(0, 1, '.');
    // The temporary is hidden and lies in the target's folder, so the later rename stays within
    // one file system. For example, "lib.xml" gives ".lib.xml.tmp-" plus the six characters that
    // mkstemp chooses.
    name += ".tmp-XXXXXX";
    std::string tmpl = (folder / name).string();
    int raw = ::mkstemp(tmpl.data());
    if (raw < 0) fail("cannot create a temporary file for", path, errno);
    UniqueFd fd(raw);
    std::filesystem::path tmp = tmpl;
    try {
        // mkstemp creates the file with mode 0600; fchmod gives it the mode the final file is to
        // have.
        if (::fchmod(fd.get(), mode) != 0) fail("cannot set permissions of", tmp, errno);
        writeAll(fd.get(), data, tmp);
        // The content is flushed to disk before any rename can make it visible under the real
        // name.
        if (::fsync(fd.get()) != 0) fail("cannot flush", tmp, errno);
        // release takes the descriptor out of UniqueFd, so the error from close can be checked and
        // the descriptor is not closed a second time.
        if (::close(fd.release()) != 0) fail("cannot close", tmp, errno);
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
    return tmp;
}

bool isTemporaryOf(const std::filesystem::path& candidate, const std::filesystem::path& path) {
    const std::string prefix = "." + path.filename().string() + ".tmp-";
    const std::string name = candidate.filename().string();
    // The 6 is the length of the XXXXXX that mkstemp replaces, and both paths must be in the same
    // folder.
    return candidate.parent_path() == path.parent_path() && name.size() == prefix.size() + 6 &&
           name.compare(0, prefix.size(), prefix) == 0;
}

void syncFolder(const std::filesystem::path& folder) {
    UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Errors are ignored: the file is already in place, and syncing only makes the rename durable.
    if (dir.get() >= 0) ::fsync(dir.get());
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view data, unsigned mode) {
    const std::filesystem::path tmp = writeTemporaryBeside(path, data, mode);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        // errno is saved because the unlink that follows may overwrite it.
        const int err = errno;
        ::unlink(tmp.c_str());
        fail("cannot replace", path, err);
    }
    // The rename itself must survive a crash too.
    syncFolder(path.parent_path());
}

std::filesystem::path setAsideName(const std::filesystem::path& path) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char stamp[32];
    // The local time gives a stamp in the form YYYYMMDD-HHMMSS; if that name is taken, the loop
    // tries -2, -3 and so on.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::filesystem::path candidate = path.string() + ".unreadable-" + stamp;
    std::error_code ec;
    // symlink_status makes a dangling link count as taken, so the returned name matches no entry
    // at all.
    for (int i = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)); ++i)
        candidate = path.string() + ".unreadable-" + stamp + "-" + std::to_string(i);
    return candidate;
}

}  // namespace vlm::fs

namespace vlm::fs {

std::filesystem::path runtimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return std::filesystem::path(runtime) / "velmotv";
    // Without an absolute XDG_RUNTIME_DIR, the name includes the effective uid so that each user
    // gets a separate folder.
    return "/tmp/velmotv-" + std::to_string(::geteuid());
}

UniqueFd openPrivateFolder(const std::filesystem::path& folder, std::string_view purpose) {
    const std::string shown = "the folder " + folder.string() + " for " + std::string(purpose);
    const auto why = [](int err) { return std::string(std::strerror(err)); };
    // EEXIST is accepted, and an existing folder goes through the same checks as a new one. The
    // umask can only narrow the 0700 mode.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make " + shown + ": " + why(errno));
    // The checks below use fstat on this descriptor, so they describe the very folder that is
    // returned, not whatever the name points to later.
    UniqueFd fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        const int err = errno;
        struct stat st {};
        // When the open fails, lstat is used to explain the cause more precisely for a symbolic
        // link or for something that is not a folder.
        if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            throw std::runtime_error("refusing " + shown + ": it is a symbolic link");
        if (err == ENOTDIR) throw std::runtime_error("refusing " + shown + ": it is not a folder");
        throw std::runtime_error("cannot open " + shown + ": " + why(err));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw std::runtime_error("cannot examine " + shown + ": " + why(errno));
    if (!S_ISDIR(st.st_mode)) throw std::runtime_error("refusing " + shown + ": it is not a folder");
    if (st.st_uid != ::geteuid())
        throw std::runtime_error("refusing " + shown + ": it belongs to another user (uid " +
                                 std::to_string(st.st_uid) + ")");
    // Any group or other permission bit makes the folder refused. The message shows the mode as
    // four octal digits, for example 0755.
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        throw std::runtime_error("refusing " + shown + ": other users can use it (mode " + mode +
                                 "); only its owner may (mode 0700)");
    }
    return fd;
}

}  // namespace vlm::fs
