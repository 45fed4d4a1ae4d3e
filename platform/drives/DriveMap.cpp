/*
 * Maps Windows drive letters to host folders and translates paths in both directions. A map comes
 * either from the VLM_DRIVES text, through parse, or from the host, through discover: home as C:,
 * the file-system root as Z:, then optical drives found in sysfs and removable mounts from the
 * mount table on free letters from D: to Y:. add keeps drives_ sorted by letter, which the binary
 * search in find relies on. A CD-ROM drive given only a device is matched to its mount point on
 * each call by rereading the mount table, so lookups follow discs mounted after the map was built.
 */
#include "platform/drives/DriveMap.h"

#include "platform/drives/NameMapping.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>  // CDSL_CURRENT is INT_MAX
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/fs/HostFiles.h"
#include "platform/text/Text.h"

namespace vlm::platform {

namespace fsys = std::filesystem;

// Unknown and NoRootDir share the fallback word after the switch.
std::string driveTypeWord(DriveType type) {
    switch (type) {
        case DriveType::Removable:
            return "DRIVE_REMOVABLE";
        case DriveType::Fixed:
            return "DRIVE_FIXED";
        case DriveType::Remote:
            return "DRIVE_REMOTE";
        case DriveType::CdRom:
            return "DRIVE_CDROM";
        case DriveType::RamDisk:
            return "DRIVE_RAMDISK";
        case DriveType::Unknown:
        case DriveType::NoRootDir:
            break;
    }
    return "DRIVE_UNKNOW";
}

namespace {

// These are plain ASCII tests, independent of locale.
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The names below the root of an absolute, lexically normal path; a trailing separator adds none.
std::vector<std::string> namesOf(const fsys::path& p) {
    std::vector<std::string> out;
    // "/home/u/Music/" gives "home", "u", "Music"; "/" gives none, so a drive rooted at the root
    // is a prefix of every path.
    for (const auto& part : p.relative_path())
        if (!part.empty()) out.push_back(part.string());
    return out;
}

bool startsWith(const std::vector<std::string>& names, const std::vector<std::string>& prefix) {
    // An empty prefix matches any list.
    return prefix.size() <= names.size() && std::equal(prefix.begin(), prefix.end(), names.begin());
}

fsys::path normalFolder(const fsys::path& p) {
    fsys::path n = p.lexically_normal();
    // Drops the trailing separator that lexically_normal keeps, so "/media/usb/" becomes
    // "/media/usb" and roots compare equal however they were written. "/" has no relative part and
    // stays as it is.
    if (n.has_relative_path() && !n.has_filename()) n = n.parent_path();
    return n;
}

struct Mount {
    std::string device;
    fsys::path mountPoint;
};

// /proc/mounts writes blanks, tabs, new lines and back slashes in names as \ooo.
std::string unescapeMountField(std::string_view field) {
    auto octal = [&](std::size_t k) { return field[k] >= '0' && field[k] <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Only a backslash followed by three octal digits is decoded, so "/mnt/my\040disk" gives
        // "/mnt/my disk" (4*8+0 = 32); a short or non-octal sequence is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

std::vector<Mount> readMounts(const fsys::path& mountsFile) {
    std::string content;
    try {
        content = fs::readWholeFile(mountsFile);
    } catch (const fs::FileError&) {
        // Without the mount table there is simply nothing mounted that we know of.
        return {};
    }
    std::vector<Mount> out;
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t end = content.find('\n', pos);
        if (end == std::string::npos) end = content.size();
        std::string_view line(content.data() + pos, end - pos);
        pos = end + 1;
        // Only the first two blank-separated fields are used, device and mount point. A line with
        // no blank is skipped, and a final line without a break is still read.
        std::size_t a = line.find(' ');
        if (a == std::string_view::npos) continue;
        std::size_t b = line.find(' ', a + 1);
        if (b == std::string_view::npos) b = line.size();
        out.push_back({unescapeMountField(line.substr(0, a)),
                       normalFolder(unescapeMountField(line.substr(a + 1, b - a - 1)))});
    }
    return out;
}

// Device names in the mount table may be links (/dev/disk/by-label/...); compare what they point to.
fsys::path resolvedDevice(const fsys::path& device) {
    std::error_code ec;
    // weakly_canonical follows links through the part that exists. On error the lexical form is
    // compared instead, so an unresolvable device still matches an entry written the same way.
    fsys::path real = fsys::weakly_canonical(device, ec);
    return ec ? device.lexically_normal() : real;
}

bool readFlag(const fsys::path& file) {
    try {
        // Only a file whose trimmed text is exactly "1" counts; a missing or unreadable file means
        // false.
        return text::trim(fs::readWholeFile(file)) == "1";
    } catch (const fs::FileError&) {
        return false;
    }
}

// A partition does not say whether it is removable; the disk it belongs to, one level up in
// /sys/devices, does.
bool isRemovableBlock(const fsys::path& sysRoot, const std::string& name) {
    fsys::path dev = sysRoot / "class" / "block" / name;
    if (readFlag(dev / "removable")) return true;
    std::error_code ec;
    // For a partition such as sdb1, the class entry is resolved into /sys/devices, whose parent
    // folder is the disk sdb with its own flag.
    fsys::path real = fsys::canonical(dev, ec);
    return !ec && readFlag(real.parent_path() / "removable");
}

bool isOpticalName(std::string_view name) {
    // Accepts "sr" followed by one or more digits only: "sr0" and "sr12" pass, "sr" and "sr0p1" do
    // not.
    if (name.size() < 3 || name.substr(0, 2) != "sr") return false;
    return std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool discPresent(const fsys::path& device) {
    // Opened with O_NONBLOCK so the status query can run without a loaded disc. Only CDS_DISC_OK
    // counts, so an open failure or any other status gives false.
    int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int status = ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    ::close(fd);
    return status == CDS_DISC_OK;
}

struct WindowsPath {
    char letter;
    std::vector<std::string_view> names;
};

std::optional<WindowsPath> splitWindowsPath(std::string_view p) {
    // Needs a letter, a colon and then either nothing or a separator; "c:" alone names the drive's
    // root.
    if (p.size() < 2 || !isLetter(p[0]) || p[1] != ':') return std::nullopt;
    // "C:foo" is relative to the drive's current folder, which the system never has.
    if (p.size() > 2 && p[2] != '\\' && p[2] != '/') return std::nullopt;
    // A path string stops at an embedded NUL in system calls, so such a path is refused rather
    // than cut short.
    if (p.find('\0') != std::string_view::npos) return std::nullopt;
    WindowsPath out{upper(p[0]), {}};
    std::size_t pos = 2;
    while (pos < p.size()) {
        std::size_t end = p.find_first_of("\\/", pos);
        if (end == std::string_view::npos) end = p.size();
        std::string_view name = p.substr(pos, end - pos);
        pos = end + 1;
        // Both separators split names, and empty names and "." drop out: "c:/a//./b/../c" gives
        // letter C and names "a", "c". The names view into `p`.
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            // Windows stops at the root too; a page cannot climb out of its drive.
            if (!out.names.empty()) out.names.pop_back();
            continue;
        }
        out.names.push_back(name);
    }
    return out;
}

// The entry of `folder` whose name equals `name` without regard to case. When several do (a host
// folder may hold both "Music" and "MUSIC"), the smallest name wins so that the choice does not
// depend on the order of the folder on disk.
std::optional<std::string> findIgnoringCase(const fsys::path& folder, std::string_view name) {
    std::optional<std::string> best;
    std::error_code ec;
    // A scan that fails to start or stops part way yields the best match seen so far, or nothing.
    for (fsys::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string candidate = it->path().filename().string();
        // Ties are broken in byte order, so "MUSIC" wins over "Music".
        if (text::iequals(candidate, name) && (!best || candidate < *best)) best = std::move(candidate);
    }
    return best;
}

}  // namespace

HostView HostView::live() {
    HostView view;
    // A set, non-empty HOME wins. Otherwise the home comes from the password database for the real
    // user id, with a 16384-byte buffer when sysconf gives no size. If both fail, home keeps
    // HostView's default, and discover adds C: only for an absolute home.
    if (const char* home = std::getenv("HOME"); home && *home) {
        view.home = home;
    } else {
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        std::string buf(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
        passwd pw{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
            view.home = found->pw_dir;
    }
    return view;
}

DriveMap DriveMap::fromEnvironment() {
    const char* spec = std::getenv("VLM_DRIVES");
    // An empty VLM_DRIVES is what "VLM_DRIVES= program" gives; a map without drives would be
    // useless, so that means the default map.
    if (spec && !text::trim(spec).empty()) {
        try {
            return parse(spec);
        } catch (const std::invalid_argument& e) {
            // The variable's name is put in front so the message says where the bad text came
            // from; an error never falls back to discovery.
            throw std::invalid_argument(std::string("VLM_DRIVES: ") + e.what());
        }
    }
    return discover(HostView::live());
}

DriveMap DriveMap::parse(std::string_view text) {
    // Kinds match without regard to case; an entry without a kind is Fixed.
    static const std::pair<std::string_view, DriveType> kinds[] = {
        {"fixed", DriveType::Fixed},   {"removable", DriveType::Removable}, {"cdrom", DriveType::CdRom},
        {"remote", DriveType::Remote}, {"ramdisk", DriveType::RamDisk},
    };
    DriveMap map;
    std::size_t pos = 0;
    // The `<=` lets the text after the last ';' be read; text ending in ';' gives one final empty
    // entry, which is skipped.
    while (pos <= text.size()) {
        std::size_t end = text.find(';', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view entry = text::trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (entry.empty()) continue;  // "C=/a;" or "C=/a;;D=/b" are harmless slips
        auto bad = [&](const std::string& why) {
            throw std::invalid_argument("drive entry \"" + std::string(entry) + "\": " + why);
        };
        std::size_t eq = entry.find('=');
        if (eq == std::string_view::npos) bad("expected <letter>=<host folder>");
        std::string_view letter = text::trim(entry.substr(0, eq));
        if (letter.size() != 1 || !isLetter(letter[0]))
            bad("the drive letter must be one letter from A to Z");
        std::string_view value = text::trim(entry.substr(eq + 1));
        Drive drive{upper(letter[0]), DriveType::Fixed, {}, {}};
        // A value not starting with '/' must carry a kind before a colon: "d = cdrom:/dev/sr0;
        // E=removable:/media/usb" gives D:, a CdRom drive with source /dev/sr0, and E:, a
        // Removable drive rooted at /media/usb.
        if (!value.empty() && value[0] != '/') {
            std::size_t colon = value.find(':');
            if (colon == std::string_view::npos) bad("the host path must be absolute");
            std::string_view kind = value.substr(0, colon);
            auto it = std::find_if(std::begin(kinds), std::end(kinds),
                                   [&](const auto& k) { return text::iequals(k.first, kind); });
            if (it == std::end(kinds))
                bad("unknown kind \"" + std::string(kind) +
                    "\" (fixed, removable, cdrom, remote or ramdisk)");
            drive.type = it->second;
            value = text::trim(value.substr(colon + 1));
        }
        if (value.empty()) bad("no host path");
        if (value[0] != '/') bad("the host path must be absolute");
        (drive.type == DriveType::CdRom ? drive.source : drive.root) = fsys::path(value);
        // Checked here so that the message names the entry; add would refuse the letter too.
        if (map.find(drive.letter)) bad(std::string("drive ") + drive.letter + ": is given twice");
        map.add(std::move(drive));
    }
    return map;
}

DriveMap DriveMap::discover(const HostView& host) {
    DriveMap map;
    // Keeping the table path lets cdMountPoint read the same table later.
    map.mountsFile_ = host.mountsFile;
    if (host.home.is_absolute()) map.add({'C', DriveType::Fixed, host.home, {}});
    map.add({'Z', DriveType::Fixed, "/", {}});

    // nextLetter hands out D to Y in order, skipping taken letters, and returns '\0' once Y is
    // used. Two optical drives and one USB mount get D:, E: and F:.
    char next = 'D';
    auto nextLetter = [&]() -> char {
        while (next <= 'Y' && map.find(next)) ++next;
        return next <= 'Y' ? next++ : '\0';
    };

    std::vector<std::pair<int, std::string>> optical;
    std::error_code ec;
    for (fsys::directory_iterator it(host.sysRoot / "block", ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (isOpticalName(name)) optical.emplace_back(std::atoi(name.c_str() + 2), name);
    }
    // Sorted by the number after "sr", so sr2 comes before sr10 whatever the folder order.
    std::sort(optical.begin(), optical.end());
    for (const auto& [number, name] : optical) {
        char letter = nextLetter();
        // Running out of letters here returns at once, so no removable mounts are added either.
        if (!letter) return map;
        map.add({letter, DriveType::CdRom, {}, host.devRoot / name});
    }

    std::vector<std::vector<std::string>> media;
    for (const auto& folder : host.mediaFolders) media.push_back(namesOf(normalFolder(folder)));
    for (const Mount& mount : readMounts(host.mountsFile)) {
        // Relative mount points and the root are skipped; the root is already Z:.
        if (!mount.mountPoint.is_absolute() || mount.mountPoint == "/") continue;
        // A mount point already used as a drive root, such as a home on its own file system or the
        // same point mounted twice, gets no second letter.
        bool taken = std::any_of(map.drives_.begin(), map.drives_.end(),
                                 [&](const Drive& d) { return d.root == mount.mountPoint; });
        if (taken) continue;
        bool removable = false;
        if (!mount.device.empty() && mount.device[0] == '/') {
            // A link such as /dev/disk/by-label/X resolves to its kernel name, e.g. sdb1, before
            // the sysfs checks.
            std::string name = resolvedDevice(mount.device).filename().string();
            // A mounted disc is already its CD-ROM drive.
            if (isOpticalName(name)) continue;
            removable = !name.empty() && isRemovableBlock(host.sysRoot, name);
        }
        if (!removable) {
            auto names = namesOf(mount.mountPoint);
            // Without a sysfs flag, a mount counts only when it lies strictly below a media
            // folder: with /media as one, /media/u/USB qualifies but /media itself does not.
            removable = std::any_of(media.begin(), media.end(), [&](const auto& m) {
                return names.size() > m.size() && startsWith(names, m);
            });
        }
        if (!removable) continue;
        char letter = nextLetter();
        // Once letters run out the remaining mounts are dropped.
        if (!letter) break;
        map.add({letter, DriveType::Removable, mount.mountPoint, {}});
    }
    return map;
}

void DriveMap::add(Drive drive) {
    if (!isLetter(drive.letter)) throw std::invalid_argument("a drive letter must be a letter from A to Z");
    // Uppercased before the duplicate check, so 'd' and 'D' name the same drive.
    drive.letter = upper(drive.letter);
    if (find(drive.letter))
        throw std::invalid_argument(std::string("drive ") + drive.letter + ": is already in the map");
    auto check = [&](const fsys::path& p) {
        if (!p.empty() && !p.is_absolute())
            throw std::invalid_argument(std::string("drive ") + drive.letter + ": \"" + p.string() +
                                        "\" is not an absolute host path");
    };
    check(drive.root);
    check(drive.source);
    // A CD-ROM drive needs a root or a source; every other kind needs a root.
    if (drive.type == DriveType::CdRom ? drive.root.empty() && drive.source.empty() : drive.root.empty())
        throw std::invalid_argument(std::string("drive ") + drive.letter + ": has no host path");
    if (!drive.root.empty()) drive.root = normalFolder(drive.root);
    if (!drive.source.empty()) drive.source = normalFolder(drive.source);
    // Inserting at the lower bound keeps drives_ sorted, which find and letters depend on.
    auto at = std::lower_bound(drives_.begin(), drives_.end(), drive.letter,
                               [](const Drive& d, char l) { return d.letter < l; });
    drives_.insert(at, std::move(drive));
}

const Drive* DriveMap::find(char letter) const {
    letter = upper(letter);
    auto at = std::lower_bound(drives_.begin(), drives_.end(), letter,
                               [](const Drive& d, char l) { return d.letter < l; });
    // The pointer is into drives_, so a later add can invalidate it.
    return at != drives_.end() && at->letter == letter ? &*at : nullptr;
}

std::optional<fsys::path> DriveMap::cdMountPoint(const Drive& drive) const {
    // A given root wins, then a source that is itself a folder. After that, the first mount entry
    // whose resolved device matches wins, read afresh on each call. An unmounted disc gives
    // nothing.
    if (!drive.root.empty()) return drive.root;
    std::error_code ec;
    auto st = fsys::status(drive.source, ec);
    if (fsys::is_directory(st)) return drive.source;
    fsys::path device = resolvedDevice(drive.source);
    for (const Mount& mount : readMounts(mountsFile_)) {
        if (mount.device.empty() || mount.device[0] != '/') continue;
        if (resolvedDevice(mount.device) == device) return mount.mountPoint;
    }
    return std::nullopt;
}

std::optional<fsys::path> DriveMap::hostRoot(char letter) const {
    const Drive* drive = find(letter);
    if (!drive) return std::nullopt;
    if (drive->type == DriveType::CdRom) return cdMountPoint(*drive);
    return drive->root;
}

std::optional<fsys::path> DriveMap::toHost(std::string_view windowsPath) const {
    auto parsed = splitWindowsPath(windowsPath);
    if (!parsed) return std::nullopt;
    auto root = hostRoot(parsed->letter);
    if (!root) return std::nullopt;
    fsys::path out = *root;
    // Once a name is missing altogether nothing below it can exist, so the folder scans stop there.
    bool probing = true;
    for (std::string_view windowsName : parsed->names) {
        const std::string name = hostNameOf(windowsName);
        fsys::path next = out / name;
        if (probing) {
            struct stat st;
            // lstat does not follow links, so a dangling link still counts as present. Only ENOENT
            // leads to a case-insensitive scan; other errors stop probing without one. With root
            // /home/u, "C:\music\a.mp3" finds "Music" by scanning, then a.mp3 as named.
            if (::lstat(next.c_str(), &st) != 0) {
                std::optional<std::string> match;
                if (errno == ENOENT) match = findIgnoringCase(out, name);
                if (match)
                    next = out / *match;
                else
                    probing = false;
            }
        }
        out = std::move(next);
    }
    return out;
}

std::optional<std::string> DriveMap::toWindows(const fsys::path& host) const {
    if (!host.is_absolute()) return std::nullopt;
    std::vector<std::string> names = namesOf(host.lexically_normal());
    const Drive* best = nullptr;
    std::size_t bestLength = 0;
    for (const Drive& drive : drives_) {
        auto root = hostRoot(drive.letter);
        if (!root) continue;
        std::vector<std::string> rootNames = namesOf(*root);
        if (!startsWith(names, rootNames)) continue;
        // The drive whose root is the longest prefix wins, and ties keep the earlier letter. With
        // C: at /home/u and Z: at /, "/home/u/Music/a" gives "C:\Music\a", "/home/u" gives "C:\"
        // and "/etc" gives "Z:\etc". A CD drive with no mounted disc is passed over, and the host
        // path need not exist.
        if (!best || rootNames.size() > bestLength) best = &drive, bestLength = rootNames.size();
    }
    if (!best) return std::nullopt;
    std::string out{best->letter, ':', '\\'};
    for (std::size_t i = bestLength; i < names.size(); ++i) {
        if (i > bestLength) out += '\\';
        out += windowsNameOf(names[i]);
    }
    return out;
}

DriveType DriveMap::driveType(char letter) const {
    const Drive* drive = find(letter);
    // A letter not in the map gives NoRootDir.
    return drive ? drive->type : DriveType::NoRootDir;
}

std::string DriveMap::volumeLabel(char letter) const {
    const Drive* drive = find(letter);
    if (!drive) return {};
    switch (drive->type) {
        case DriveType::Removable:
            // A removable drive's label is its root's last name, so "/media/u/USB" gives "USB".
            return drive->root.filename().string();
        case DriveType::CdRom:
            // Without a cdLabel_ callback a CD has an empty label.
            return cdLabel_ ? cdLabel_(*drive) : std::string();
        default:
            return {};
    }
}

bool DriveMap::rootExists(char letter) const {
    const Drive* drive = find(letter);
    if (!drive) return false;
    std::error_code ec;
    // Other kinds need their root to be a folder now. A CD counts when its mount point is a
    // folder, else when its source is a regular file, or a block device holding a disc.
    if (drive->type != DriveType::CdRom) return fsys::is_directory(drive->root, ec);
    if (auto mounted = cdMountPoint(*drive)) return fsys::is_directory(*mounted, ec);
    auto st = fsys::status(drive->source, ec);
    if (fsys::is_regular_file(st)) return true;  // a disc image
    return fsys::is_block_file(st) && discPresent(drive->source);
}

std::vector<char> DriveMap::letters() const {
    std::vector<char> out;
    // The letters come out in ascending order, since drives_ is kept sorted.
    for (const Drive& drive : drives_) out.push_back(drive.letter);
    return out;
}

}  // namespace vlm::platform
