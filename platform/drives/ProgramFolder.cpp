/*
 * Decides where the program's files live on the host and how the data folder is named in Windows
 * form. locateProgramFolders picks the resource and module folders from where the executable lies.
 * It also creates the per-user data folder and maps it through the drive map, so a map covering
 * that folder must already exist. providePageFiles then refreshes the listed page files in the
 * data folder from the resource folder.
 */
#include "platform/drives/ProgramFolder.h"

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
    // "C:" and "C:\Music\" stay as they are, "D" gives "D:\", and "C:\Music" gives "C:\Music\".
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
    // HostView::live() is consulted only when XDG_DATA_HOME is unset or not absolute.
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

// A file every resource folder holds.
constexpr const char* kResourceMark = "ResInterface.gresource";

}  // namespace

ProgramFolders locateProgramFolders(const DriveMap& drives, const fsys::path& executable) {
    // The path is made absolute and normalised first so that parent_path yields a real folder. For
    // example, /usr/bin/velmotv gives /usr/bin, and then /usr/share/velmotv and /usr/lib/velmotv.
    const fsys::path exeFolder = fsys::absolute(executable).lexically_normal().parent_path();
    ProgramFolders out;
    std::error_code ec;
    if (fsys::exists(exeFolder / kResourceMark, ec)) {
        out.resourceFolder = exeFolder;
        out.moduleFolder = exeFolder;
    } else {
        out.resourceFolder = exeFolder.parent_path() / "share" / "velmotv";
        out.moduleFolder = exeFolder.parent_path() / "lib" / "velmotv";
    }
    out.hostProgramFolder = userDataFolder();
    const auto winForm = drives.toWindows(out.hostProgramFolder);
    if (!winForm) {
        throw std::runtime_error("the data folder \"" + out.hostProgramFolder.string() +
                                 "\" is on no drive: map a drive that holds it (VLM_DRIVES)");
    }
    out.programFolder = applyFolderRule(*winForm);
    return out;
}

void providePageFiles(const ProgramFolders& folders) {
    // When resources and data share one folder the files are already in place, and reading and
    // rewriting them would gain nothing.
    if (folders.resourceFolder == folders.hostProgramFolder) return;
    for (const char* name : kProgramFolderPageFiles) {
        try {
            const std::string wanted = fs::readWholeFile(folders.resourceFolder / name);
            std::string present;
            try {
                // A missing or unreadable copy counts as empty text, so it is rewritten unless the
                // resource is empty too.
                present = fs::readWholeFile(folders.hostProgramFolder / name);
            } catch (const fs::FileError&) {
            }
            // Writing only on a difference leaves an up-to-date copy and its time untouched. A
            // resource that cannot be read skips that file.
            if (present != wanted) fs::writeFileAtomically(folders.hostProgramFolder / name, wanted);
        } catch (const fs::FileError&) {
        }
    }
}

fsys::path currentExecutable() {
    // std::filesystem::read_symlink throws filesystem_error when the link cannot be read.
    return fsys::read_symlink("/proc/self/exe");
}

}  // namespace vlm::platform
