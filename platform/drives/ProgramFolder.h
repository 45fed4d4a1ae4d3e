#pragma once
// Where the program keeps its files: the folder of the executable when the user may write there
// (an installation in the user's own folder), the per-user data folder otherwise.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/drives/DriveMap.h"

namespace vlm::platform {

// The one rule for turning a folder text into one that names can be appended to: "" stays "",
// a text ending in ':' or '\' stays as it is, a single letter becomes "X:\", anything else gets '\'.
std::string applyFolderRule(std::string_view folder);

struct ProgramFolders {
    std::string programFolder;  // Windows form, ending in '\'
    std::filesystem::path hostProgramFolder;
    std::filesystem::path resourceFolder;  // where the read-only resources come from: the executable's folder
};

// Throws std::runtime_error when neither the executable's folder nor the per-user data folder is
// on a drive, and vlm::fs::FileError when the data folder cannot be created.
ProgramFolders locateProgramFolders(const DriveMap& drives, const std::filesystem::path& executable);

// The running program, from /proc/self/exe.
std::filesystem::path currentExecutable();

}  // namespace vlm::platform
