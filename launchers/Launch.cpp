/*
 * Finds and starts the navigator that sits next to the running launcher, and turns the address a
 * desktop gives for a disc into a drive letter. navigatorBeside maps the executable's folder to
 * its Windows form through the environment's drive map, applies the folder rule, appends the
 * program name and maps the result back to a host path. startNavigator spawns that program with
 * the given words and does not wait for it. discDriveArgument compares a cdda device or a file
 * path with each CD-ROM drive's source and host root.
 */
#include "launchers/Launch.h"

#include <spawn.h>

#include <cctype>
#include <cstring>
#include <exception>
#include <iostream>
#include <stdexcept>

#include "platform/drives/DriveMap.h"
#include "platform/drives/ProgramFolder.h"

// Handed to posix_spawn so that the navigator inherits the launcher's environment, drive map
// included.
extern char** environ;

namespace vlm::launchers {

namespace fs = std::filesystem;

fs::path navigatorBeside(const fs::path& executable) {
    const platform::DriveMap drives = platform::DriveMap::fromEnvironment();
    const fs::path folder = executable.parent_path();
    const auto windowsFolder = drives.toWindows(folder);
    if (!windowsFolder) throw std::runtime_error(folder.string() + " is on no drive");
    // The folder rule keeps a drive's root "D:\" as it is, so the name follows a single separator.
    const std::string program = platform::applyFolderRule(*windowsFolder) + "navigatorvlm";
    const auto host = drives.toHost(program);
    if (!host) throw std::runtime_error(program + " is on no drive");
    return *host;
}

// Empty or all-space text gives no words; a word ending the text sets pos to npos, which also ends
// the loop. Example: "  a  b " gives "a" (found at 2, ending at 3), then "b" (5 to 6).
std::vector<std::string> blankSeparatedWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    while ((pos = text.find_first_not_of(' ', pos)) != std::string_view::npos) {
        const std::size_t end = text.find(' ', pos);
        words.emplace_back(text.substr(pos, end == std::string_view::npos ? text.npos : end - pos));
        pos = end;
    }
    return words;
}

namespace {

// Only a '%' followed by two hex digits is decoded ("%20" becomes a space); any other '%' is
// copied as it is.
std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// An empty side never matches, so an unset device or place matches no drive; the error_code
// overload makes a missing path compare unequal instead of throwing.
bool samePlace(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return !a.empty() && !b.empty() && (a == b || fs::equivalent(a, b, error));
}

}  // namespace

std::string discDriveArgument(std::string_view given, const platform::DriveMap& drives) {
    fs::path device, place;
    if (given.starts_with("cdda://")) {
        std::string_view name = given.substr(7);
        name = name.substr(0, name.find('/'));
        device = fs::path("/dev") / percentDecoded(name);
    } else if (given.starts_with("file://")) {
        place = percentDecoded(given.substr(7));
    } else if (given.starts_with('/')) {
        place = given;
    } else {
        return std::string(given);
    }
    for (char letter : drives.letters()) {
        const platform::Drive* drive = drives.find(letter);
        if (drive == nullptr || drive->type != platform::DriveType::CdRom) continue;
        const auto root = drives.hostRoot(letter);
        if (samePlace(drive->source, device) || samePlace(drive->source, place) ||
            (root && samePlace(*root, place)))
            return std::string(1, letter) + ":";
    }
    return std::string(given);
}

// The char pointers point into argv's strings, so argv must stay alive and unchanged until
// posix_spawn returns; argv[0] is the program's own path.
void startNavigator(const std::vector<std::string>& arguments, const std::optional<fs::path>& workingFolder) {
    try {
        const fs::path program = navigatorBeside(platform::currentExecutable());
        std::vector<std::string> argv = {program.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (workingFolder) posix_spawn_file_actions_addchdir_np(&actions, workingFolder->c_str());
        // Not waited for: the navigator outlives the launcher, which ends at once and leaves it to init.
        pid_t child = 0;
        const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns its error number rather than setting errno, so that number is what
        // strerror describes.
        if (error != 0)
            std::cerr << "cannot start " << program.string() << ": " << std::strerror(error) << '\n';
    } catch (const std::exception& e) {
        std::cerr << "cannot start the navigator: " << e.what() << '\n';
    }
}

}  // namespace vlm::launchers
