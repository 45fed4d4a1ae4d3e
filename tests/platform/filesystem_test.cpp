/*
 * Tests FileSystem, which carries out file work named by Windows paths through a DriveMap: listing
 * folders, existence tests, making folders, reading, atomic writes and deleting. Failures arrive
 * as fs::FileError with the errno and the Windows path in the message. The ProgramFolder helpers
 * are tested after it: applyFolderRule, locateProgramFolders with its build and install layouts,
 * providePageFiles and currentExecutable.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/drives/DriveMap.h"
#include "platform/drives/FileSystem.h"
#include "platform/drives/ProgramFolder.h"
#include "platform/fs/HostFiles.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace vlm::platform {
namespace {

namespace fsys = std::filesystem;
using test::readFile;
using test::ScopedEnv;
using test::TempDir;
using test::writeFile;

// C: over a small tree: a folder, a hidden file, a plain file, a link to the folder, a dangling
// link and a file nobody but root may write.
class FileSystemTest : public ::testing::Test {
protected:
    // Fields are built in declaration order t_, map_, fs_; map_ reads t_ and fs_ is built from
    // map_, so reordering the fields would use them before they exist.
    FileSystemTest() : map_(DriveMap::parse("C=" + (t_ / "c").string())), fs_(map_) {
        writeFile(c() / "Folder/inner.txt", "inner");
        writeFile(c() / ".hidden", "xy");
        writeFile(c() / "file.txt", "hello");
        writeFile(c() / "locked.txt", "no");
        // Write permission is removed from every class, so only root can still write the file.
        fsys::permissions(c() / "locked.txt", fsys::perms::owner_read | fsys::perms::group_read);
        // Link targets are relative, so they resolve inside c.
        fsys::create_symlink("Folder", c() / "link");
        fsys::create_symlink("nowhere", c() / "dangling");
    }
    fsys::path c() const { return t_ / "c"; }

    TempDir t_;
    DriveMap map_;
    FileSystem fs_;
};

TEST_F(FileSystemTest, ListFolderDescribesEveryEntry) {
    // 2001-09-09 01:46:40.5 UTC
    const timespec times[2] = {{1000000000, 500000000}, {1000000000, 500000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (c() / "file.txt").c_str(), times, 0), 0);

    std::map<std::string, DirEntry> byName;
    // The root in lower case lists all six entries made by the fixture; "." and ".." are not among
    // them.
    for (DirEntry& e : fs_.listFolder("c:\\")) byName[e.name] = e;
    ASSERT_EQ(byName.size(), 6u);

    struct Case {
        const char* name;
        bool isDirectory;
        bool isSymlink;
        std::uint64_t size;
        std::uint32_t attributes;
    };
    // A folder gets Directory alone and size 0, a file Archive, and a dot-name adds Hidden. A link
    // is described by its target, with isSymlink set, and a dangling link as an empty file.
    const Case cases[] = {
        {"Folder", true, false, 0, attr::Directory},
        {".hidden", false, false, 2, attr::Hidden | attr::Archive},
        {"file.txt", false, false, 5, attr::Archive},
        {"link", true, true, 0, attr::Directory},
        {"dangling", false, true, 0, attr::Archive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(byName.count(c.name));
        const DirEntry& e = byName[c.name];
        EXPECT_EQ(e.isDirectory, c.isDirectory);
        EXPECT_EQ(e.isSymlink, c.isSymlink);
        EXPECT_EQ(e.size, c.size);
        EXPECT_EQ(e.attributes, c.attributes);
    }
    EXPECT_EQ(byName["file.txt"].lastWrite,
              std::chrono::system_clock::from_time_t(1000000000) + std::chrono::milliseconds(500));
    // Root writes anything, so the read-only bit only shows for other users.
    EXPECT_EQ(byName["locked.txt"].attributes, attr::Archive | (::geteuid() == 0 ? 0 : attr::ReadOnly));
}

// C:\FOLDER finds Folder, and names are sorted ignoring case: Alpha, beta, GAMMA, inner.txt.
TEST_F(FileSystemTest, ListFolderOrderAndCase) {
    writeFile(c() / "Folder/beta", "");
    writeFile(c() / "Folder/Alpha", "");
    writeFile(c() / "Folder/GAMMA", "");
    std::vector<std::string> names;
    for (const DirEntry& e : fs_.listFolder("C:\\FOLDER")) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "GAMMA", "inner.txt"}));
}

TEST_F(FileSystemTest, ListFolderErrorsNameTheWindowsPath) {
    struct Case {
        const char* folder;
        int err;
    };
    // The errno is passed through: a dangling link and an unmapped drive both give ENOENT, and a
    // file given as folder gives ENOTDIR.
    const Case cases[] = {
        {"C:\\Missing", ENOENT},
        {"C:\\file.txt", ENOTDIR},
        {"C:\\dangling", ENOENT},
        {"Q:\\", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        try {
            fs_.listFolder(c.folder);
            ADD_FAILURE() << "listed";
        } catch (const fs::FileError& e) {
            EXPECT_EQ(e.errnum, c.err);
            EXPECT_NE(std::string(e.what()).find(c.folder), std::string::npos) << e.what();
        }
    }
}

// Both tests follow links and ignore case. A dangling link, a relative path or an unmapped drive
// give false rather than an error.
TEST_F(FileSystemTest, ExistenceFollowsLinksAndIgnoresCase) {
    struct Case {
        const char* path;
        bool file;
        bool folder;
    };
    const Case cases[] = {
        {"C:\\file.txt", true, false}, {"c:/FILE.TXT", true, false},   {"C:\\Folder", false, true},
        {"C:\\folder\\", false, true}, {"C:\\link", false, true},      {"C:\\dangling", false, false},
        {"C:\\none", false, false},    {"Q:\\file.txt", false, false}, {"file.txt", false, false},
        {"C:\\", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fs_.fileExists(c.path), c.file);
        EXPECT_EQ(fs_.folderExists(c.path), c.folder);
    }
}

TEST_F(FileSystemTest, CreateReadWriteDelete) {
    // "folder" reuses the existing Folder and only New and Deeper are made; a trailing backslash
    // is fine and a second call is no error.
    fs_.createFolders("C:\\folder\\New\\Deeper\\");
    EXPECT_TRUE(fsys::is_directory(c() / "Folder/New/Deeper"));
    fs_.createFolders("C:\\Folder\\New");  // already there

    // A name in another case lands in the existing file, not next to it.
    fs_.writeFileAtomically("C:\\FOLDER\\INNER.TXT", "replaced");
    EXPECT_EQ(readFile(c() / "Folder/inner.txt"), "replaced");
    // Names not yet on disk keep the spelling given, and the read finds them again in another
    // case.
    fs_.writeFileAtomically("C:\\Folder\\new\\deeper\\notes.txt", "é");
    EXPECT_EQ(fs_.readFile("c:/folder/new/deeper/NOTES.txt"), "é");

    // A file in the way, a path through a file and an unmapped drive all throw.
    for (const char* bad : {"C:\\file.txt", "C:\\file.txt\\sub", "Q:\\x"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(fs_.createFolders(bad), fs::FileError);
    }
    EXPECT_THROW(fs_.readFile("C:\\nothing.txt"), fs::FileError);
    EXPECT_THROW(fs_.readFile("Q:\\file.txt"), fs::FileError);
    EXPECT_THROW(fs_.writeFileAtomically("Q:\\file.txt", "x"), fs::FileError);
    // writeFileAtomically makes no parent folders.
    EXPECT_THROW(fs_.writeFileAtomically("C:\\missing\\file.txt", "x"), fs::FileError);

    // deleteFile answers with a bool instead of throwing: false for a missing file, for a folder,
    // which is left in place, and for an unmapped drive.
    EXPECT_TRUE(fs_.deleteFile("C:\\FILE.txt"));
    EXPECT_FALSE(fsys::exists(c() / "file.txt"));
    EXPECT_FALSE(fs_.deleteFile("C:\\file.txt"));
    EXPECT_FALSE(fs_.deleteFile("C:\\Folder\\New"));
    EXPECT_TRUE(fsys::is_directory(c() / "Folder/New"));
    EXPECT_FALSE(fs_.deleteFile("Q:\\x"));
}

// Empty text and a bare "C:" stay as they are, a single letter becomes that drive's root in its
// own case, and anything else gets a trailing backslash if it has none; "1" is no letter, so it
// becomes "1\\".
TEST(ProgramFolder, FolderRule) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"C:", "C:"},
        {"abc\\", "abc\\"},
        {"d", "d:\\"},
        {"D", "D:\\"},
        {"ab", "ab\\"},
        {"C:\\x", "C:\\x\\"},
        {"1", "1\\"},
        {"C:\\Music\\", "C:\\Music\\"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(applyFolderRule(in), out) << '"' << in << '"';
}

// HOME is home, which C: maps, so the data folder can be named as a Windows path. XDG_DATA_HOME
// counts only when it is absolute. The resource file next to build/bin marks a build tree, where
// resources and modules stay in bin; usr/bin gets usr/share/velmotv and usr/lib/velmotv instead.
TEST(ProgramFolder, TheUsersFilesGoToTheDataFolderWhereverTheProgramIs) {
    TempDir t;
    DriveMap map = DriveMap::parse("C=" + (t / "home").string() + ";Z=/");
    ScopedEnv home("HOME", (t / "home").c_str());
    writeFile(t / "build/bin/ResInterface.gresource", "resources");  // a build tree, writable
    fsys::create_directories(t / "usr/bin");                         // an installation
    struct Case {
        std::optional<std::string> xdg;
        const char* expected;
        fsys::path host;
    };
    const Case cases[] = {
        {t.path().string() + "/home/data", "C:\\data\\velmotv\\", t / "home/data/velmotv"},
        {std::nullopt, "C:\\.local\\share\\velmotv\\", t / "home/.local/share/velmotv"},
        {"relative/data", "C:\\.local\\share\\velmotv\\", t / "home/.local/share/velmotv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg ? c.xdg->c_str() : nullptr);
        const ProgramFolders built = locateProgramFolders(map, t / "build/bin/navigatorvlm");
        EXPECT_EQ(built.programFolder, c.expected);
        EXPECT_EQ(built.hostProgramFolder, c.host);
        // The data folder is made when it is missing.
        EXPECT_TRUE(fsys::is_directory(c.host));
        EXPECT_EQ(built.resourceFolder, t / "build/bin");
        EXPECT_EQ(built.moduleFolder, t / "build/bin");
        const ProgramFolders installed = locateProgramFolders(map, t / "usr/bin/navigatorvlm");
        EXPECT_EQ(installed.hostProgramFolder, c.host);
        EXPECT_EQ(installed.resourceFolder, t / "usr/share/velmotv");
        EXPECT_EQ(installed.moduleFolder, t / "usr/lib/velmotv");
    }

    // The data folder on no drive: the program cannot name its own files.
    DriveMap narrow = DriveMap::parse("C=" + (t / "elsewhere").string());
    // Here C: covers neither home nor the data folder, so there is no Windows name for it.
    EXPECT_THROW(locateProgramFolders(narrow, t / "build/bin/navigatorvlm"), std::runtime_error);
}

// Each call to providePageFiles copies VlmCss.bin from the resource folder into the host program
// folder, overwriting the last copy.
TEST(ProgramFolder, PagesFindTheirFilesInTheProgramFolderAfterEveryRebuild) {
    TempDir t;
    const ProgramFolders folders{"C:\\data\\", t / "data", t / "bin", t / "bin"};
    writeFile(t / "bin/VlmCss.bin", "a { outline: 4px solid }");
    fsys::create_directories(t / "data");
    providePageFiles(folders);
    EXPECT_EQ(readFile(t / "data/VlmCss.bin"), "a { outline: 4px solid }");
    writeFile(t / "bin/VlmCss.bin", "a { outline: 5px solid }");  // rebuilt
    providePageFiles(folders);
    EXPECT_EQ(readFile(t / "data/VlmCss.bin"), "a { outline: 5px solid }");
    fsys::remove(t / "bin/VlmCss.bin");  // a resource missing: the copy stays, nothing fails
    EXPECT_NO_THROW(providePageFiles(folders));
    EXPECT_EQ(readFile(t / "data/VlmCss.bin"), "a { outline: 5px solid }");
}

// currentExecutable must give an absolute path to an existing regular file.
TEST(ProgramFolder, CurrentExecutableIsThisTest) {
    fsys::path exe = currentExecutable();
    EXPECT_TRUE(exe.is_absolute());
    EXPECT_TRUE(fsys::is_regular_file(exe));
}

}  // namespace
}  // namespace vlm::platform
