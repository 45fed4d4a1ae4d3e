#pragma once
// Where the program keeps its files: the user's own ones (library, play list, the start page while it
// loads) in the per-user data folder, whatever the executable's folder is (a build tree that a clean
// deletes, or a system folder nobody may write to); the read-only resources beside the executable or
// in an installation's shared-data folder.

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
    std::filesystem::path resourceFolder;  // where the read-only resources come from
    std::filesystem::path moduleFolder;    // where the program's loadable modules are
};

// The executable's folder when it holds the resources (a build tree, a copied folder); otherwise the
// usual installed layout: <prefix>/share/velmotv and <prefix>/lib/velmotv beside <prefix>/bin.
// Throws std::runtime_error when the data folder is on no drive, and vlm::fs::FileError when it
// cannot be created.
ProgramFolders locateProgramFolders(const DriveMap& drives, const std::filesystem::path& executable);

// The resource files pages find in the program folder by name, put there (again) when they are
// missing or differ from the program's own; a file that cannot be written is left to the page to miss.
inline constexpr const char* kProgramFolderPageFiles[] = {"VlmCss.bin"};
void providePageFiles(const ProgramFolders& folders);

// The running program, from /proc/self/exe.
std::filesystem::path currentExecutable();

}  // namespace vlm::platform
