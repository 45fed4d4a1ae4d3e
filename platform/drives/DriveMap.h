#pragma once
// The virtual drives. Inside the system every path is in Windows form (C:\Music\Rock\) because the
// service's pages and data files speak that form; the drive map turns such a path into a host path
// only where a file is actually touched, and back when a host path has to be shown to a page.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlm::platform {

enum class DriveType { Unknown, NoRootDir, Removable, Fixed, Remote, CdRom, RamDisk };

// The word the pages expect for a drive type: "DRIVE_FIXED", "DRIVE_CDROM" ... and "DRIVE_UNKNOW"
// (sic, the pages compare against that spelling) for Unknown and NoRootDir.
std::string driveTypeWord(DriveType type);

struct Drive {
    char letter = 0;  // 'A' to 'Z'
    DriveType type = DriveType::Fixed;
    // The host folder the drive shows. For a CD-ROM drive this is a fixed mount point when one is
    // known up front (a folder given as the source); otherwise empty, and the mount point of the
    // device is looked up each time, since discs come and go while the program runs.
    std::filesystem::path root;
    // CD-ROM drives only: the device (/dev/sr0) or the disc image (.cue, .bin, .iso) or a folder
    // holding a copy of the disc.
    std::filesystem::path source;
};

// Where the default map looks on the host. The tests point it at a small tree of their own.
struct HostView {
    std::filesystem::path home;
    std::filesystem::path sysRoot = "/sys";
    std::filesystem::path mountsFile = "/proc/mounts";
    std::filesystem::path devRoot = "/dev";
    // Anything mounted below these is taken for removable media, whatever the kernel says about
    // the device (SD card readers often report themselves as fixed).
    std::vector<std::filesystem::path> mediaFolders = {"/media", "/run/media"};

    // The running system, with home from $HOME or else the password database.
    static HostView live();
};

class DriveMap {
public:
    using CdLabelProvider = std::function<std::string(const Drive&)>;

    DriveMap() = default;

    // VLM_DRIVES when it is set and not blank, the default map otherwise. A malformed VLM_DRIVES
    // throws std::invalid_argument so that the program can tell the user what is wrong with it.
    static DriveMap fromEnvironment();

    // "C=/srv/c;D=cdrom:/srv/disc.cue;E=removable:/media/usb": entries separated by ';', the
    // letter in either case, an optional kind (fixed:, removable:, cdrom:, remote:, ramdisk:;
    // fixed when absent) and an absolute host path. Throws std::invalid_argument naming the entry.
    static DriveMap parse(std::string_view text);

    // C: the home folder, Z: the host root, the optical drives from D: upward and the mounted
    // removable media after them, never beyond Y:.
    static DriveMap discover(const HostView& host);

    // Throws std::invalid_argument for a letter outside A-Z, a letter already in the map or a
    // root that is not absolute.
    void add(Drive drive);

    // nullopt when the path is not an absolute Windows path (X:\...), its drive is unknown, or it
    // is on a CD-ROM drive whose disc is not mounted. Missing components are looked up without
    // regard to case in the folder on disk; when there is no such entry they are kept as given so
    // that new files can be created.
    std::optional<std::filesystem::path> toHost(std::string_view windowsPath) const;

    // X:\a\b for an absolute host path below the root of one of the drives (the one with the
    // longest root wins), nullopt otherwise.
    std::optional<std::string> toWindows(const std::filesystem::path& host) const;

    // NoRootDir for a letter that is not in the map. Letters in either case.
    DriveType driveType(char letter) const;
    std::string volumeLabel(char letter) const;
    bool rootExists(char letter) const;
    std::vector<char> letters() const;
    // nullptr for a letter that is not in the map.
    const Drive* find(char letter) const;
    // The folder that the drive's root currently shows: the root, or for a CD-ROM drive its mount
    // point while the disc is mounted.
    std::optional<std::filesystem::path> hostRoot(char letter) const;

    void setCdLabelProvider(CdLabelProvider provider) { cdLabel_ = std::move(provider); }

private:
    std::optional<std::filesystem::path> cdMountPoint(const Drive& drive) const;

    std::vector<Drive> drives_;  // sorted by letter
    std::filesystem::path mountsFile_ = "/proc/mounts";
    CdLabelProvider cdLabel_;
};

}  // namespace vlm::platform
