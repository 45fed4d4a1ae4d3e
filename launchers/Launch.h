#pragma once
// Starting the navigator that sits beside the running launcher.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives/DriveMap.h"

namespace vlm::launchers {

// The navigator in the launcher's own folder, found the way the system finds its files: through
// the Windows form of the folder, so that it goes by the same drive map as the navigator itself.
// Throws std::runtime_error (or std::invalid_argument for a malformed VLM_DRIVES) when the folder
// is on no drive.
std::filesystem::path navigatorBeside(const std::filesystem::path& executable);

// The words of a command-line text: the pieces between runs of spaces.
std::vector<std::string> blankSeparatedWords(std::string_view text);

// The disc a desktop names when it runs the launcher for an inserted disc ("cdda://sr0/" for an audio
// CD, the mount point's file: address or path for a DVD) as the letter of its CD-ROM drive ("E:");
// any other text (a drive letter given by hand) as it is.
std::string discDriveArgument(std::string_view given, const platform::DriveMap& drives);

// Starts the navigator with these arguments, in `workingFolder` or else the current one, and does
// not wait for it. Whatever goes wrong is said in one line on the standard error.
void startNavigator(const std::vector<std::string>& arguments,
                    const std::optional<std::filesystem::path>& workingFolder);

}  // namespace vlm::launchers
