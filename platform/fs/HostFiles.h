#pragma once
// Whole-file reads and atomic replacement on host paths: the one place where the system's files
// (registry hives, tables, play lists) reach the disk.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/fs/UniqueFd.h"

namespace vlm::fs {

class FileError : public std::runtime_error {
public:
    FileError(const std::string& what, int err) : std::runtime_error(what), errnum(err) {}
    int errnum;
};

// Throws FileError (with the path and the system's reason) when the file cannot be read.
std::string readWholeFile(const std::filesystem::path& path);

// A whole file mapped read-only into memory, for large files read once from end to end.
class MappedFile {
public:
    explicit MappedFile(const std::filesystem::path& path);  // throws FileError
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// Replaces `path` with `data` so that readers see either the old or the new content, never a
// mixture, even if the program stops half way: temporary file in the same folder, fsync, rename,
// fsync of the folder. Throws FileError; on failure the old file is untouched and no temporary
// file is left behind.
void writeFileAtomically(const std::filesystem::path& path, std::string_view data, unsigned mode = 0644);
// The first half of that: the data written and flushed to a new temporary file beside path (named
// ".<name>.tmp-XXXXXX"), whose path is returned; putting it in place is the caller's.
std::filesystem::path writeTemporaryBeside(const std::filesystem::path& path, std::string_view data,
                                           unsigned mode = 0644);
// The temporary files writeTemporaryBeside leaves beside path when a process is killed before their rename.
bool isTemporaryOf(const std::filesystem::path& candidate, const std::filesystem::path& path);
// Flushes a folder, so that the renames in it survive a crash.
void syncFolder(const std::filesystem::path& folder);

// "<path>.unreadable-<local time>" (with a counter when that name is taken): where a file that
// cannot be read is moved so that nothing is lost.
std::filesystem::path setAsideName(const std::filesystem::path& path);

}  // namespace vlm::fs

namespace vlm::fs {

// The folder for the program's sockets: "velmotv" in $XDG_RUNTIME_DIR (the user's own by its
// standard), else "/tmp/velmotv-<uid>", the same for every start of the user on the machine.
std::filesystem::path runtimeFolder();
// Opens `folder`, made with mode 0700 when missing, and keeps it only when it is a real folder of this
// user that nobody else can use; std::runtime_error with the reason otherwise (a link, another user's,
// open to others): whoever controls it could stand in for our sockets. The checks are made on the open
// folder, so that what was checked is what is used. `purpose` names what it is for in the reason.
UniqueFd openPrivateFolder(const std::filesystem::path& folder, std::string_view purpose);

}  // namespace vlm::fs
