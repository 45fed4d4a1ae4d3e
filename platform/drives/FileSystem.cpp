/*
 * Carries out file operations named by Windows-form paths: each method asks the drive map for the
 * host path, then works on it with POSIX calls or the HostFiles helpers. The methods that only
 * report (fileExists, folderExists, deleteFile, lastWriteTime) turn a path on no drive, or a
 * failing call, into false or nullopt. The others throw FileError, with the Windows path in the
 * message when the mapping itself fails. Folder listings show each host name in its Windows form
 * and derive Windows attribute bits from stat results.
 */
#include "platform/drives/FileSystem.h"

#include "platform/drives/NameMapping.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/fs/HostFiles.h"
#include "platform/text/Text.h"

namespace vlm::platform {

namespace fsys = std::filesystem;

namespace {

// The message is the action, the quoted Windows path, the host path in brackets when known, and
// the system's text for err. err also goes into the FileError so that callers can test the code.
[[noreturn]] void fail(const std::string& action, std::string_view winPath, const fsys::path* host, int err) {
    std::string what = action + " \"" + std::string(winPath) + "\"";
    if (host) what += " (" + host->string() + ")";
    throw fs::FileError(what + ": " + std::strerror(err), err);
}

// toHost gives no reason for failing, so an unmapped path is reported as ENOENT, the same code a
// missing file gives.
fsys::path mapped(const DriveMap& drives, std::string_view winPath, const char* action) {
    auto host = drives.toHost(winPath);
    if (!host) {
        throw fs::FileError(std::string(action) + " \"" + std::string(winPath) +
                                "\": the path is on no drive (or the drive has no disc)",
                            ENOENT);
    }
    return *host;
}

// duration_cast truncates: tv_sec 5 with tv_nsec 999999999 gives 5999 ms.
FileTime toTimePoint(const timespec& ts) {
    return FileTime{std::chrono::seconds(ts.tv_sec)} +
           std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(ts.tv_nsec));
}

// Closes the stream on every exit from listFolder, including the throws from fail. Copying is
// deleted so the stream is closed once only.
class Dir {
public:
    explicit Dir(DIR* d) : dir_(d) {}
    ~Dir() {
        if (dir_) ::closedir(dir_);
    }
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

DirEntry describe(int dirFd, const char* name) {
    DirEntry entry;
    entry.name = name;
    // An entry that went away between readdir and stat is still shown, with what is known of it.
    struct stat st;
    bool known = false;
    // AT_SYMLINK_NOFOLLOW reports the link itself so that isSymlink can be set. The second fstatat
    // then follows the link, so a link to a folder lists as a folder.
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        known = true;
        entry.isSymlink = S_ISLNK(st.st_mode);
        // A dangling link keeps what the link itself says: a file, with no size of its own.
        if (entry.isSymlink) {
            struct stat target;
            if (::fstatat(dirFd, name, &target, 0) == 0)
                st = target;
            else
                st.st_size = 0;
        }
        entry.isDirectory = S_ISDIR(st.st_mode);
        entry.size = entry.isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
        entry.lastWrite = toTimePoint(st.st_mtim);
    }
    // Uses the effective IDs. Only a refusal or a read-only file system sets ReadOnly; any other
    // failure leaves the bit clear.
    if (known && ::faccessat(dirFd, name, W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EROFS))
        entry.attributes |= attr::ReadOnly;
    if (entry.name[0] == '.') entry.attributes |= attr::Hidden;
    // An entry that could not be stat-ed gets Archive, with size 0.
    entry.attributes |= entry.isDirectory ? attr::Directory : attr::Archive;
    return entry;
}

}  // namespace

std::vector<DirEntry> FileSystem::listFolder(std::string_view winFolder) const {
    fsys::path host = mapped(drives_, winFolder, "cannot list the folder");
    Dir dir(::opendir(host.c_str()));
    if (!dir.get()) fail("cannot list the folder", winFolder, &host, errno);
    int fd = ::dirfd(dir.get());
    std::vector<DirEntry> out;
    for (;;) {
        // readdir returns null both at the end and on an error; clearing errno first is the only
        // way to tell the two apart.
        errno = 0;
        dirent* e = ::readdir(dir.get());
        if (!e) {
            if (errno != 0) fail("cannot list the folder", winFolder, &host, errno);
            break;
        }
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        out.push_back(describe(fd, e->d_name));
        // describe needs the host name for fstatat, so the Windows form replaces the name only
        // afterwards.
        out.back().name = windowsNameOf(e->d_name);
    }
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) {
        std::string fa = text::foldCase(a.name), fb = text::foldCase(b.name);
        // Equal folded names fall back to the raw bytes, so "a.txt" and "A.txt" always come out in
        // the same order.
        return fa != fb ? fa < fb : a.name < b.name;
    });
    return out;
}

bool FileSystem::fileExists(std::string_view winPath) const {
    auto host = drives_.toHost(winPath);
    std::error_code ec;
    // The error_code overloads keep this from throwing, and any error reads as false. exists
    // follows links, so a link to a file counts as a file.
    return host && fsys::exists(*host, ec) && !fsys::is_directory(*host, ec);
}

bool FileSystem::folderExists(std::string_view winPath) const {
    auto host = drives_.toHost(winPath);
    std::error_code ec;
    return host && fsys::is_directory(*host, ec);
}

void FileSystem::createFolders(std::string_view winFolder) const {
    fsys::path host = mapped(drives_, winFolder, "cannot create the folder");
    std::error_code ec;
    fsys::create_directories(host, ec);
    // create_directories is content when the last name exists as a file; a folder is wanted.
    if (!ec && !fsys::is_directory(host, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
    if (ec) fail("cannot create the folder", winFolder, &host, ec.value());
}

std::string FileSystem::readFile(std::string_view winPath) const {
    return fs::readWholeFile(mapped(drives_, winPath, "cannot read"));
}

void FileSystem::writeFileAtomically(std::string_view winPath, std::string_view data) const {
    fs::writeFileAtomically(mapped(drives_, winPath, "cannot write"), data);
}

bool FileSystem::deleteFile(std::string_view winPath) const {
    auto host = drives_.toHost(winPath);
    // unlink does not remove folders, and any failure just gives false.
    return host && ::unlink(host->c_str()) == 0;
}

std::optional<FileTime> FileSystem::lastWriteTime(std::string_view winPath) const {
    auto host = drives_.toHost(winPath);
    struct stat st;
    // stat follows links, so a link gives its target's time and a dangling link gives nullopt.
    if (!host || ::stat(host->c_str(), &st) != 0) return std::nullopt;
    return toTimePoint(st.st_mtim);
}

}  // namespace vlm::platform
