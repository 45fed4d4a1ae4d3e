#pragma once
// File operations on Windows-form paths, through the drive map. Errors are vlm::fs::FileError with
// the Windows path in the message, since that is the path the page or the log knows.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives/DriveMap.h"

namespace vlm::platform {

// A file's time to the millisecond: any time a file system can hold (ext4 goes to 2446, beyond what a
// nanosecond clock counts).
using FileTime = std::chrono::sys_time<std::chrono::milliseconds>;

// The Windows attribute bits that the pages look at.
namespace attr {
inline constexpr std::uint32_t ReadOnly = 0x1;
inline constexpr std::uint32_t Hidden = 0x2;
inline constexpr std::uint32_t Directory = 0x10;
inline constexpr std::uint32_t Archive = 0x20;
}  // namespace attr

struct DirEntry {
    std::string name;          // in Windows form (see NameMapping.h)
    bool isDirectory = false;  // a link to a folder counts as a folder
    bool isSymlink = false;
    std::uint64_t size = 0;  // 0 for folders
    FileTime lastWrite{};
    std::uint32_t attributes = 0;
};

class FileSystem {
public:
    explicit FileSystem(const DriveMap& drives) : drives_(drives) {}

    // Every entry but "." and "..", hidden ones included, sorted by name without regard to case as
    // a Windows folder lists. Throws FileError when the folder is missing or cannot be read.
    std::vector<DirEntry> listFolder(std::string_view winFolder) const;

    // False for a path on no drive.
    bool fileExists(std::string_view winPath) const;
    bool folderExists(std::string_view winPath) const;

    // Creates the folder and any missing folder above it.
    void createFolders(std::string_view winFolder) const;
    std::string readFile(std::string_view winPath) const;
    void writeFileAtomically(std::string_view winPath, std::string_view data) const;
    // The last-write time of a file or folder; empty when it cannot be found.
    std::optional<FileTime> lastWriteTime(std::string_view winPath) const;
    // False when the file could not be deleted (missing, a folder, no right, on no drive).
    bool deleteFile(std::string_view winPath) const;

    const DriveMap& drives() const { return drives_; }

private:
    const DriveMap& drives_;
};

}  // namespace vlm::platform
