/*
 * Tests DriveMap, which turns Windows drive paths into host paths and back. A map comes from parse
 * on "letter=[kind:]path;..." text, from the VLM_DRIVES variable through fromEnvironment, or from
 * discover over a HostView of sysfs, a mounts file and a dev folder. toHost cleans the path, stops
 * ".." at the drive root and matches each name against the disk ignoring case. toWindows picks the
 * deepest root by whole path components and escapes names that Windows could not hold. Drive
 * types, their words, labels and root existence are checked against the same maps.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/drives/DriveMap.h"
#include "platform/text/Text.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace vlm::platform {
namespace {

namespace fsys = std::filesystem;
using test::ScopedEnv;
using test::TempDir;
using test::writeFile;

// C: sits on the folder c and a removable E: on usb; each case runs toHost, then toWindows on the
// result, so both directions are checked at once.
TEST(DriveMapPaths, WindowsFormToHostAndBack) {
    TempDir t;
    writeFile(t / "c/Music/Rock/song.mp3", "x");
    fsys::create_directories(t / "c/Docs");
    fsys::create_directories(t / "usb");
    // The letter "e" is lower case here yet lists as E:, which the "E:" case below relies on.
    DriveMap map = DriveMap::parse("C=" + (t / "c").string() + ";e=removable:" + (t / "usb").string());

    struct Case {
        const char* windows;
        std::optional<std::string> host;  // relative to the temp folder; nullopt: no host path
        std::optional<std::string> back;  // toWindows of the host path
    };
    // Slashes of either kind, doubled separators and "." all fold away, and ".." never climbs
    // above the drive root. Paths with no drive letter, UNC shares, drive-relative "C:Music", a
    // digit as letter, an unmapped Q: and a bare letter all give no host path.
    const Case cases[] = {
        {"c:", "c", "C:\\"},
        {"C:\\", "c", "C:\\"},
        {"c:/", "c", "C:\\"},
        {"E:", "usb", "E:\\"},
        {"C:\\Music/Rock\\song.mp3", "c/Music/Rock/song.mp3", "C:\\Music\\Rock\\song.mp3"},
        {"C:/Music\\\\.\\Rock//", "c/Music/Rock", "C:\\Music\\Rock"},
        {"C:\\Music\\..\\Docs", "c/Docs", "C:\\Docs"},
        {"C:\\..\\..\\Music\\..\\..\\Docs", "c/Docs", "C:\\Docs"},
        {"C:\\..", "c", "C:\\"},
        // The pages pass names in any case; the names on disk are used.
        {"c:\\MUSIC\\rock\\SONG.MP3", "c/Music/Rock/song.mp3", "C:\\Music\\Rock\\song.mp3"},
        {"C:\\docs\\", "c/Docs", "C:\\Docs"},
        // Missing names stay as given, so that new files and folders can be made.
        {"C:\\music\\New Folder\\A.txt", "c/Music/New Folder/A.txt", "C:\\Music\\New Folder\\A.txt"},
        {"Q:\\Music", std::nullopt, std::nullopt},
        {"\\\\server\\share\\x", std::nullopt, std::nullopt},
        {"\\Music", std::nullopt, std::nullopt},
        {"Music\\Rock", std::nullopt, std::nullopt},
        {"C:Music", std::nullopt, std::nullopt},
        {"1:\\", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"C", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        auto host = map.toHost(c.windows);
        // ASSERT rather than EXPECT, so that *c.host is only read when both sides agree a host
        // path exists.
        ASSERT_EQ(host.has_value(), c.host.has_value());
        if (!host) continue;
        EXPECT_EQ(*host, (t / *c.host).lexically_normal());
        // The way back always gives an upper-case letter, backslashes and the spelling on disk;
        // the root keeps its backslash ("C:\\") and any other path loses a trailing one.
        EXPECT_EQ(map.toWindows(*host), c.back);
    }

    // toWindows cleans the host path too: "Music/../Docs/" becomes Docs with no trailing
    // separator.
    EXPECT_EQ(map.toWindows(t / "c/Music/../Docs/"), "C:\\Docs");
    EXPECT_EQ(map.toWindows("c/Music"), std::nullopt);  // not absolute
    // A path under the temp folder but outside both roots belongs to no drive; "/" below has none
    // either, as this map has no Z:.
    EXPECT_EQ(map.toWindows(t / "other"), std::nullopt);
    EXPECT_EQ(map.toWindows("/"), std::nullopt);
}

// Every host name, whatever its bytes, must get a Windows form that is valid UTF-8 and leads
// toHost back to the same name.
TEST(DriveMapPaths, AnyHostNameHasAWindowsFormThatLeadsBackToIt) {
    TempDir t;
    DriveMap map = DriveMap::parse("C=" + t.path().string());
    struct Case {
        std::string host;     // one name, as on disk
        std::string windows;  // its Windows form
    };
    // Characters Windows forbids in names, control characters and bytes that are not UTF-8 are
    // moved into a private range; a character already in that range is escaped byte by byte, so
    // the inverse can never mistake it for an escaped ":".
    const std::vector<Case> cases = {
        {"plain é 東京.mp3", "plain é 東京.mp3"},
        {"Caf\xE9", "Caf\xEF\x87\xA9"},  // not UTF-8: U+F100 + the byte
        {"AC\\DC - live.mp3",
         "AC\xEF\x81\x9C"
         "DC - live.mp3"},  // U+F000 + the character
        {"a:b*c?d\"e<f>g|h",
         "a\xEF\x80\xBA"
         "b\xEF\x80\xAA"
         "c\xEF\x80\xBF"
         "d\xEF\x80\xA2"
         "e\xEF\x80\xBC"
         "f\xEF\x80\xBE"
         "g\xEF\x81\xBC"
         "h"},
        {"bell\x07\x1F", "bell\xEF\x80\x87\xEF\x80\x9F"},
        {"\xC3", "\xEF\x87\x83"},  // a sequence cut short
        // A character of the range that stands for others: its bytes as bytes, never ":" on the way back.
        {"a\xEF\x80\xBA.mp3", "a\xEF\x87\xAF\xEF\x86\x80\xEF\x86\xBA.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        // Writing x inside the name makes the name a folder on disk, so that the case lookup in
        // toHost has something to match.
        writeFile(t / c.host / "x", "");
        const auto windows = map.toWindows(t / c.host);
        ASSERT_TRUE(windows.has_value());
        EXPECT_EQ(*windows, "C:\\" + c.windows);
        EXPECT_TRUE(vlm::text::isValidUtf8(*windows));
        EXPECT_EQ(map.toHost(*windows), t / c.host);
        // "X" only finds "x" through the case fallback, which runs after the escaped name has been
        // turned back into host bytes.
        EXPECT_EQ(map.toHost(*windows + "\\X"), t / c.host / "x");  // the case fallback works on host bytes
    }
}

// Roots are compared one whole component at a time. Z=/ makes every absolute path mappable, and
// the trailing "/" of M's root is dropped.
TEST(DriveMapPaths, LongestRootWinsComponentWise) {
    TempDir t;
    // "cd" starts with the text "c" but is not below it.
    DriveMap map = DriveMap::parse("C=" + (t / "c").string() + ";D=" + (t / "cd").string() +
                                   ";M=" + (t / "c/Music").string() + "/;Z=/");
    // "cd" starts with the text "c" but is not the component "c", so D: wins.
    EXPECT_EQ(map.toWindows(t / "cd/file"), "D:\\file");
    // Both C: and M: hold this path; M:'s root is two components deeper, so it wins.
    EXPECT_EQ(map.toWindows(t / "c/Music/Rock"), "M:\\Rock");
    // "Musical" is not the component "Music", so M: does not apply.
    EXPECT_EQ(map.toWindows(t / "c/Musical"), "C:\\Musical");
    EXPECT_EQ(map.toWindows(t / "c"), "C:\\");
    EXPECT_EQ(map.toWindows("/etc/hosts"), "Z:\\etc\\hosts");
    EXPECT_EQ(map.toWindows("/"), "Z:\\");
    // The lower-case letter still finds Z:.
    EXPECT_EQ(map.toHost("z:\\etc"), fsys::path("/etc"));
}

// Three folders differ only in case, so a name in a fourth spelling matches all of them.
TEST(DriveMapPaths, CaseFallbackPrefersTheExactNameAndIsStable) {
    TempDir t;
    fsys::create_directories(t / "c/Music");
    fsys::create_directories(t / "c/MUSIC");
    fsys::create_directories(t / "c/music");
    DriveMap map = DriveMap::parse("C=" + (t / "c").string());
    // An exact match is taken before any case-blind one.
    EXPECT_EQ(map.toHost("C:\\MUSIC"), t / "c/MUSIC");
    EXPECT_EQ(map.toHost("C:\\music"), t / "c/music");
    // Byte-wise, "MUSIC" sorts before "Music" and "music" because 'U' (0x55) is smaller than 'u'
    // (0x75), so the pick never depends on directory order.
    EXPECT_EQ(map.toHost("C:\\mUsIc"), t / "c/MUSIC");  // the smallest of the matches, byte-wise
}

// parse trims spaces around letter and path, drops a root's trailing slash, accepts a final ";"
// and takes kind words in any case. In "fixed:/srv/h:x" only the first colon ends the kind, so the
// root keeps ":x".
TEST(DriveMapParse, KindsLettersAndWords) {
    DriveMap map = DriveMap::parse(
        " c = /srv/c/ ;D=CDROM:/srv/disc.cue;e=removable:/media/u/KEY;F=remote:/net/f;G=ramdisk:/dev/shm;"
        "H=fixed:/srv/h:x;");
    // letters() comes back sorted and upper case.
    EXPECT_EQ(map.letters(), (std::vector<char>{'C', 'D', 'E', 'F', 'G', 'H'}));
    struct Case {
        char letter;
        DriveType type;
        const char* word;
    };
    // driveType takes either case. A letter with no drive gives NoRootDir, which shares the word
    // "DRIVE_UNKNOW" with Unknown.
    const Case cases[] = {
        {'c', DriveType::Fixed, "DRIVE_FIXED"},         {'D', DriveType::CdRom, "DRIVE_CDROM"},
        {'E', DriveType::Removable, "DRIVE_REMOVABLE"}, {'F', DriveType::Remote, "DRIVE_REMOTE"},
        {'G', DriveType::RamDisk, "DRIVE_RAMDISK"},     {'H', DriveType::Fixed, "DRIVE_FIXED"},
        {'K', DriveType::NoRootDir, "DRIVE_UNKNOW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(map.driveType(c.letter), c.type);
        EXPECT_EQ(driveTypeWord(map.driveType(c.letter)), c.word);
    }
    EXPECT_EQ(driveTypeWord(DriveType::Unknown), "DRIVE_UNKNOW");
    EXPECT_EQ(map.find('c')->root, fsys::path("/srv/c"));
    EXPECT_EQ(map.find('D')->source, fsys::path("/srv/disc.cue"));
    // A cdrom drive given an image file keeps it as source and has no root until something mounts
    // it.
    EXPECT_TRUE(map.find('D')->root.empty());
    EXPECT_EQ(map.find('H')->root, fsys::path("/srv/h:x"));
    EXPECT_EQ(map.find('K'), nullptr);
}

// Each bad entry follows a valid "Z=/", so the error must come from an entry past the first and
// quote that entry.
TEST(DriveMapParse, MalformedEntriesAreNamed) {
    const char* bad[] = {
        "C",                  // no '='
        "C=",                 // no path
        "=/srv",              // no letter
        "CD=/srv",            // two letters
        "1=/srv",             // not a letter
        "C=srv/c",            // relative
        "C=floppy:/srv",      // unknown kind
        "C=cdrom:",           // kind without path
        "C=removable:srv",    // relative after the kind
        "C=/srv/a;c=/srv/b",  // twice
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        try {
            DriveMap::parse(std::string("Z=/;") + text);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            // For the duplicate only the part after the last ';' is expected in the message. For
            // the other entries rfind gives npos, npos + 1 wraps to 0, and the whole text is
            // expected.
            std::string entry = std::string(text).substr(std::string(text).rfind(';') + 1);
            EXPECT_NE(std::string(e.what()).find("\"" + entry + "\""), std::string::npos) << e.what();
        }
    }
}

// VLM_DRIVES replaces the default drives altogether: only its letters exist, and the lower-case x
// lists as X.
TEST(DriveMapParse, EnvironmentOverrideListsTheOnlyDrives) {
    TempDir t;
    {
        ScopedEnv env("VLM_DRIVES", ("C=" + t.path().string() + ";x=removable:/srv/x").c_str());
        DriveMap map = DriveMap::fromEnvironment();
        EXPECT_EQ(map.letters(), (std::vector<char>{'C', 'X'}));
        EXPECT_EQ(map.toHost("C:\\"), t.path());
    }
    {
        // An unknown kind fails, and the message names both the variable and the bad entry.
        ScopedEnv env("VLM_DRIVES", "C=/srv;D=tape:/dev/st0");
        try {
            DriveMap::fromEnvironment();
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("VLM_DRIVES"), std::string::npos) << what;
            EXPECT_NE(what.find("D=tape:/dev/st0"), std::string::npos) << what;
        }
    }
    {
        // With the variable unset the discovered default is used, which maps Z: to "/" as a fixed
        // drive.
        ScopedEnv env("VLM_DRIVES", nullptr);
        DriveMap map = DriveMap::fromEnvironment();
        EXPECT_EQ(map.driveType('Z'), DriveType::Fixed);
        EXPECT_EQ(map.toHost("Z:\\"), fsys::path("/"));
    }
}

// A folder root exists if the folder does, a cdrom image if its file does, and a folder copy of a
// disc counts as a root. A removable drive is labelled by its root folder's name; other drives get
// an empty label.
TEST(DriveMapRoots, ExistenceLabelsAndDiscs) {
    TempDir t;
    fsys::create_directories(t / "c");
    fsys::create_directories(t / "media/MY KEY");
    writeFile(t / "discs/album.cue", "FILE \"album.bin\" BINARY\n");
    writeFile(t / "copy/TRACK01.TXT", "x");
    DriveMap map =
        DriveMap::parse("C=" + (t / "c").string() + ";D=cdrom:" + (t / "discs/album.cue").string() +
                        ";E=cdrom:" + (t / "discs/gone.iso").string() + ";F=cdrom:" + (t / "copy").string() +
                        ";G=" + (t / "missing").string() + ";H=removable:" + (t / "media/MY KEY").string());

    struct Case {
        char letter;
        bool exists;
        const char* label;
    };
    const Case cases[] = {
        {'C', true, ""},  {'D', true, ""},       {'E', false, ""}, {'F', true, ""},
        {'G', false, ""}, {'H', true, "MY KEY"}, {'Y', false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(map.rootExists(c.letter), c.exists);
        EXPECT_EQ(map.volumeLabel(c.letter), c.label);
    }

    // An image that nothing has mounted has no files to show yet; a folder copy of a disc has.
    EXPECT_EQ(map.toHost("D:\\Track01.cda"), std::nullopt);
    // The folder copy is reached through the case fallback, and the way back keeps the spelling on
    // disk.
    EXPECT_EQ(map.toHost("F:\\track01.txt"), t / "copy/TRACK01.TXT");
    EXPECT_EQ(map.toWindows(t / "copy/TRACK01.TXT"), "F:\\TRACK01.TXT");

    // The provider is consulted for cdrom drives only: D: gets its label through it while C: stays
    // empty.
    map.setCdLabelProvider([](const Drive& d) { return "DISC " + d.source.filename().string(); });
    EXPECT_EQ(map.volumeLabel('d'), "DISC album.cue");
    EXPECT_EQ(map.volumeLabel('C'), "");
}

// discover runs on a fake host: C: is the home folder and Z: is "/". Letters from D: go first to
// optical drives in number order, then to removable mounts; sda and loop0 under block are not
// optical.
TEST(DriveMapDefault, OpticalThenRemovableFromD) {
    TempDir t;
    const fsys::path sys = t / "sys", dev = t / "dev", media = t / "media";
    for (const char* name : {"sr1", "sr0", "sda", "loop0"}) fsys::create_directories(sys / "block" / name);
    // A partition says nothing about removability; its disk does.
    writeFile(sys / "devices/usb/block/sdb/removable", "1\n");
    fsys::create_directories(sys / "devices/usb/block/sdb/sdb1");
    writeFile(sys / "devices/ata/block/sda/removable", "0\n");
    fsys::create_directories(sys / "devices/ata/block/sda/sda2");
    fsys::create_directories(sys / "class/block");
    fsys::create_symlink("../../devices/usb/block/sdb/sdb1", sys / "class/block/sdb1");
    fsys::create_symlink("../../devices/ata/block/sda/sda2", sys / "class/block/sda2");
    // The whole disk sdc carries its own removable file directly under class/block.
    writeFile(sys / "class/block/sdc/removable", "1\n");
    writeFile(sys / "class/block/sr0/removable", "1\n");
    writeFile(dev / "sdb1", "");
    fsys::create_directories(dev / "disk/by-label");
    // The by-label link resolves to sdb1, so the two mount lines below name one device and must
    // give one drive.
    fsys::create_symlink("../../sdb1", dev / "disk/by-label/KEY");

    const std::string d = dev.string(), m = media.string();
    // Spaces in mount points come as the escape "\040". The root, the fixed sda2 and tmpfs get no
    // letter, and the SD card has no sysfs entry but is mounted below the view's media folder.
    const std::string lines[] = {
        "/dev/vda / ext4 rw 0 0",
        d + "/sr0 " + m + "/cdrom iso9660 ro 0 0",
        d + "/disk/by-label/KEY /mnt/My\\040Key vfat rw 0 0",
        d + "/sdb1 /mnt/My\\040Key vfat rw 0 0",  // the same stick once more
        d + "/sda2 /home ext4 rw 0 0",
        "tmpfs /run tmpfs rw 0 0",
        d + "/sdc /srv/whole vfat rw 0 0",
        d + "/mmcblk0p1 " + m + "/user/SD\\040CARD exfat rw 0 0",
    };
    std::string mounts;
    for (const std::string& line : lines) mounts += line + "\n";
    writeFile(t / "mounts", mounts);

    // The fields are given by position: home folder, sysfs folder, mounts file, dev folder and the
    // list of media folders.
    HostView view{"/home/viewer", sys, t / "mounts", dev, {media}};
    DriveMap map = DriveMap::discover(view);
    // D and E are sr0 and sr1, F the key, G sdc and H the SD card; the key's second mount line
    // adds no letter.
    EXPECT_EQ(map.letters(), (std::vector<char>{'C', 'D', 'E', 'F', 'G', 'H', 'Z'}));
    EXPECT_EQ(map.find('C')->root, fsys::path("/home/viewer"));
    EXPECT_EQ(map.find('Z')->root, fsys::path("/"));
    EXPECT_EQ(map.find('D')->source, dev / "sr0");
    EXPECT_EQ(map.find('E')->source, dev / "sr1");
    EXPECT_EQ(map.driveType('E'), DriveType::CdRom);
    EXPECT_EQ(map.find('F')->root, fsys::path("/mnt/My Key"));
    // The label comes from the mount folder's name once "\040" is decoded.
    EXPECT_EQ(map.volumeLabel('F'), "My Key");
    EXPECT_EQ(map.find('G')->root, fsys::path("/srv/whole"));
    EXPECT_EQ(map.find('H')->root, media / "user/SD CARD");
    for (char letter : {'F', 'G', 'H'}) EXPECT_EQ(map.driveType(letter), DriveType::Removable) << letter;

    // The disc in sr0 is mounted, the drive sr1 is empty.
    EXPECT_EQ(map.toHost("D:\\Video_TS"), media / "cdrom/Video_TS");
    EXPECT_EQ(map.toWindows(media / "cdrom/a.txt"), "D:\\a.txt");
    // sr1 has no mount, so E: has no host root; D: works because sr0 is mounted.
    EXPECT_EQ(map.toHost("E:\\"), std::nullopt);
    EXPECT_FALSE(map.rootExists('E'));
}

// Thirty optical drives ask for more letters than exist. C and Z are fixed, so only D to Y (22
// letters) are handed out, and sr22 to sr29 get none.
TEST(DriveMapDefault, NeverBeyondY) {
    TempDir t;
    for (int i = 0; i < 30; ++i) fsys::create_directories(t / "sys/block" / ("sr" + std::to_string(i)));
    writeFile(t / "mounts", "");
    DriveMap map = DriveMap::discover(HostView{t / "home", t / "sys", t / "mounts", "/dev", {}});
    std::vector<char> letters = map.letters();
    // 1 (C) + 22 (D to Y) + 1 (Z) = 24.
    ASSERT_EQ(letters.size(), 24u);  // C, D to Y, Z
    EXPECT_EQ(map.find('Z')->root, fsys::path("/"));
    // Numbered, not sorted as text: sr10 comes after sr9.
    EXPECT_EQ(map.find('M')->source, fsys::path("/dev/sr9"));
    EXPECT_EQ(map.find('N')->source, fsys::path("/dev/sr10"));
    EXPECT_EQ(map.find('Y')->source, fsys::path("/dev/sr21"));
}

}  // namespace
}  // namespace vlm::platform
