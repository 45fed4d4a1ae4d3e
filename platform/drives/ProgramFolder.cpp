#include "platform/drives/ProgramFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "platform/fs/HostFiles.h"

namespace vlm::platform {

namespace fsys = std::filesystem;

std::string applyFolderRule(std::string_view folder) {
    if (folder.empty()) return {};
    char last = folder.back();
    if (last == ':' || last == '\\') return std::string(folder);
    char c = folder[0];
    if (folder.size() == 1 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
        return std::string(folder) + ":\\";
    return std::string(folder) + "\\";
}

namespace {

// $XDG_DATA_HOME/velmotv, or ~/.local/share/velmotv; a relative XDG_DATA_HOME is to be ignored.
fsys::path userDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    fsys::path base = xdg && *xdg == '/' ? fsys::path(xdg) : HostView::live().home / ".local" / "share";
    fsys::path folder = (base / "velmotv").lexically_normal();
    std::error_code ec;
    fsys::create_directories(folder, ec);
    if (ec) {
        throw fs::FileError("cannot create the data folder \"" + folder.string() + "\": " + ec.message(),
                            ec.value());
    }
    return folder;
}

}  // namespace

ProgramFolders locateProgramFolders(const DriveMap& drives, const fsys::path& executable) {
    fsys::path exeFolder = fsys::absolute(executable).lexically_normal().parent_path();
    ProgramFolders out;
    out.resourceFolder = exeFolder;
    auto winForm = drives.toWindows(exeFolder);
    // An installation the user cannot write to (a system package) keeps its resources where they
    // are, and the user's own files go to the data folder.
    if (winForm && ::access(exeFolder.c_str(), W_OK) == 0) {
        out.hostProgramFolder = exeFolder;
    } else {
        out.hostProgramFolder = userDataFolder();
        winForm = drives.toWindows(out.hostProgramFolder);
        if (!winForm) {
            throw std::runtime_error("neither the program's folder \"" + exeFolder.string() +
                                     "\" nor the data folder \"" + out.hostProgramFolder.string() +
                                     "\" is on a drive");
        }
    }
    out.programFolder = applyFolderRule(*winForm);
    return out;
}

fsys::path currentExecutable() {
    return fsys::read_symlink("/proc/self/exe");
}

}  // namespace vlm::platform
