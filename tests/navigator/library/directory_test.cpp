/*
 * Tests DirectoryBrowser's XML listings of folders, the desktop and the drive list over a
 * temporary C: drive, and how it seeds the registry's Personal value from the user documents
 * folder. The fixture chains a drive map, FileSystem, RegistryStore, Tdmml and LibraryContext, and
 * gives the browser a callback that returns the fixture's extension lists. build() tears that
 * chain down and rebuilds it so a test can map more drives, while the registry object survives
 * rebuilds. Most checks parse the returned document with rowsOf and column, so they compare
 * attribute values rather than raw text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "navigator/library/DirectoryBrowser.h"
#include "platform/cdaudio/CdAudioDevice.h"
#include "support/CdImage.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

using namespace vlm;
using namespace vlm::library;
using vlm::test::readFile;
using vlm::test::ScopedEnv;
using vlm::test::TempDir;
using vlm::test::writeFile;

namespace {

using Row = std::map<std::string, std::string>;

// The ROW elements of a document with their attributes (values as written, no XML entities expected).
std::vector<Row> rowsOf(const std::string& document) {
    // Captures everything between "<ROW " and "/>", so a '>' inside a value would end the match
    // early; the expected documents contain none.
    static const std::regex row("<ROW ([^>]*)/>");
    // Plain name="value" pairs; an escaped apostrophe such as \' stays in the value as written.
    static const std::regex attribute("(\\w+)=\"([^\"]*)\"");
    std::vector<Row> out;
    for (auto r = std::sregex_iterator(document.begin(), document.end(), row); r != std::sregex_iterator();
         ++r) {
        // Copied into a string that lives through the inner loop, because the inner iterator walks
        // its bytes.
        const std::string attributes = (*r)[1];
        Row fields;
        for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), attribute);
             a != std::sregex_iterator(); ++a)
            fields[(*a)[1]] = (*a)[2];
        // One map per ROW, in document order; a repeated attribute name keeps its last value.
        out.push_back(fields);
    }
    return out;
}

std::vector<std::string> column(const std::vector<Row>& rows, const std::string& name) {
    std::vector<std::string> out;
    for (const Row& r : rows) out.push_back(r.count(name) ? r.at(name) : "<none>");
    return out;
}

// Answer for anything that cannot be listed: the ROWDATA root, self-closed, with no rows.
const std::string kEmptyDocument = "<ROWDATA ROWDATATYPE=\"SY_GetDirectoryFile_XML\"/>";
// Key under CurrentUser that holds the "Personal" value, read by personal() and written by several
// tests.
const std::string kShellFolders = std::string(DirectoryBrowser::kShellFolders);

// C: is a temporary folder holding the library and the user's home; further drives as each test maps them.
// The home folder is the test's own, so the documents default never comes from the real account.
class DirectoryTest : public ::testing::Test {
protected:
    // Members start in declaration order, so dir exists before home is built from it, and HOME is
    // set before build() runs; XDG_CONFIG_HOME is cleared so user-dirs.dirs is read from
    // home/.config.
    DirectoryTest()
        : home(dir / "c" / "home" / "me"),
          homeEnv("HOME", home.c_str()),
          configEnv("XDG_CONFIG_HOME", nullptr) {
        std::filesystem::create_directories(dir / "c" / "lib");
        std::filesystem::create_directories(home);
        // Only C: is mapped at first; home lies under it, so it appears as C:/home/me.
        build("");
    }

    // moreDrives is appended directly after the C= entry, so each extra mapping must start with
    // ';', e.g. ";S=ramdisk:<path>".
    void build(const std::string& moreDrives) {
        // Torn down in reverse order of construction, because the browser refers to the context
        // and the context refers to dm, files and the registry.
        browser.reset();
        context.reset();
        dm.reset();
        files.reset();
        drives = platform::DriveMap::parse("C=" + (dir / "c").string() + moreDrives);
        // CD drive labels come from the mapped disc images.
        drives.setCdLabelProvider(platform::cdVolumeLabel);
        files = std::make_unique<platform::FileSystem>(drives);
        // The registry is made once and kept across rebuilds, so values written before a rebuild
        // are still there after it.
        if (!registry) registry = std::make_unique<platform::RegistryStore>(dir / "registry");
        dm = std::make_unique<Tdmml>("C:\\lib\\", *files,
                                     [this](std::string_view l) { traces.emplace_back(l); });
        dm->DataModuleCreate();
        context = std::make_unique<LibraryContext>(LibraryContext{
            *dm, *files, *registry, [this](std::string_view l) { traces.emplace_back(l); }, nullptr});
        // The callback returns a reference to the member, so later edits to lists are seen by
        // every later call.
        browser =
            std::make_unique<DirectoryBrowser>(*context, [this]() -> const ExtensionLists& { return lists; });
    }

    // Paths are relative to the C: root; each file holds one byte.
    void file(const std::string& rel) { writeFile(dir / "c" / rel, "x"); }
    void folder(const std::string& rel) { std::filesystem::create_directories(dir / "c" / rel); }

    // An empty optional means the value is absent, which differs from an empty string.
    std::optional<std::string> personal() {
        return registry->readString(platform::RootKey::CurrentUser, kShellFolders, "Personal");
    }

    TempDir dir;
    std::filesystem::path home;
    ScopedEnv homeEnv, configEnv;
    platform::DriveMap drives;
    std::unique_ptr<platform::FileSystem> files;
    std::unique_ptr<platform::RegistryStore> registry;
    std::unique_ptr<Tdmml> dm;
    std::unique_ptr<LibraryContext> context;
    // Upper-case extensions while the test files use mixed case; the cases below show matching
    // ignores case (Film.AVI and clip.mpg are video, Pic.jpg is a picture).
    ExtensionLists lists{
        std::vector<std::string>{".MP3"}, {".AVI", ".MPEG", ".MPG", ".MPE"}, {".JPEG", ".JPG", ".BMP"}};
    std::unique_ptr<DirectoryBrowser> browser;
    std::vector<std::string> traces;
};

// Folders come before files, the MUSIC filter drops Film.avi, and the same document is stored in
// the library folder.
TEST_F(DirectoryTest, MusicFilterGivesFoldersFirstThenTheMusicFilesAsDocumentAndFile) {
    file("Music/Song.mp3");
    file("Music/Film.avi");
    folder("Music/Live");
    // Cleared so that only the call's own trace lines are compared.
    traces.clear();
    const std::string expected =
        "<ROWDATA ROWDATATYPE=\"SY_GetDirectoryFile_XML\"><ROW FILENAME=\"Live\" "
        "PARENTDIRECTORY=\"C:/Music/\" "
        "COMPLETENAME=\"C:/Music/Live\" FILETYPE=\"DIRECTORY\"/><ROW FILENAME=\"Song.mp3\" "
        "PARENTDIRECTORY=\"C:/Music/\" COMPLETENAME=\"C:/Music/Song.mp3\" "
        "FILETYPE=\"FILE_MUSIC\"/></ROWDATA>";
    // A folder given without a trailing slash still gets one in PARENTDIRECTORY.
    EXPECT_EQ(browser->SY_GetDirectoryFile("C:/Music", "MUSIC"), expected);
    EXPECT_EQ(readFile(dir / "c" / "lib" / "CurrentXmltransfert.xml"), expected);
    EXPECT_EQ(traces, (std::vector<std::string>{"TVlmmediabib.SY_GetDirectoryFile.Begin",
                                                "TVlmmediabib.SY_GetDirectoryFile.End"}));
    // After the request, Tdmml's cdFileList is no longer active.
    EXPECT_FALSE(dm->cdFileList().active()) << "the list lives for one request only";
}

TEST_F(DirectoryTest, TypeFiltersAndTypeWords) {
    for (const char* name : {"Song.mp3", "Film.AVI", "Pic.jpg", "list.M3U", "notes.txt", "noext", "clip.mpg"})
        file(std::string("Box/") + name);
    folder("Box/Zeta");
    folder("Box/Live");
    struct Case {
        std::string filter;
        std::vector<std::string> names, types;
    };
    // With no filter every file appears: folders first, then files ordered by name regardless of
    // case; unknown or missing extensions give FILE_U, and .M3U gives FILE_PLAYLIST even though it
    // is in none of the lists. Filter words are trimmed and matched without regard to case.
    std::vector<Case> cases = {
        {"",
         {"Live", "Zeta", "clip.mpg", "Film.AVI", "list.M3U", "noext", "notes.txt", "Pic.jpg", "Song.mp3"},
         {"DIRECTORY", "DIRECTORY", "FILE_VIDEO", "FILE_VIDEO", "FILE_PLAYLIST", "FILE_U", "FILE_U",
          "FILE_PICTURE", "FILE_MUSIC"}},
        {" music ", {"Live", "Zeta", "Song.mp3"}, {"DIRECTORY", "DIRECTORY", "FILE_MUSIC"}},
        {"VIDEO",
         {"Live", "Zeta", "clip.mpg", "Film.AVI"},
         {"DIRECTORY", "DIRECTORY", "FILE_VIDEO", "FILE_VIDEO"}},
        {"Picture", {"Live", "Zeta", "Pic.jpg"}, {"DIRECTORY", "DIRECTORY", "FILE_PICTURE"}},
        {"PLAYLIST_FILE", {"Live", "Zeta", "list.M3U"}, {"DIRECTORY", "DIRECTORY", "FILE_PLAYLIST"}},
    };
    // An unknown filter word acts like the empty filter, so that case reuses the first
    // expectation.
    Case unknown = cases.front();
    unknown.filter = "ANYTHING";
    cases.push_back(unknown);
    for (const Case& c : cases) {
        // Backslashes and a trailing separator are accepted as the folder argument.
        const auto rows = rowsOf(browser->SY_GetDirectoryFile("C:\\Box\\", c.filter));
        EXPECT_EQ(column(rows, "FILENAME"), c.names) << c.filter;
        EXPECT_EQ(column(rows, "FILETYPE"), c.types) << c.filter;
    }
}

TEST_F(DirectoryTest, FolderArgumentsAndWhereTheListingLooks) {
    file("Music/Song.mp3");
    struct Case {
        std::string argument;
        std::string name;  // of the row looked at
        std::string parent, complete;
    };
    // The drive letter's case is kept as given. A bare letter "C" is read as the root "C:/", while
    // "C:" reads the root but keeps the drive-relative text in COMPLETENAME.
    const std::vector<Case> cases = {
        {"C:/Music", "Song.mp3", "C:/Music/", "C:/Music/Song.mp3"},
        {"C:\\Music\\", "Song.mp3", "C:/Music/", "C:/Music/Song.mp3"},
        {"c:/MUSIC", "Song.mp3", "c:/MUSIC/", "c:/MUSIC/Song.mp3"},
        // No backslash after a colon: the texts keep the drive-relative form, read from the drive's root.
        {"C:", "Music", "C:/", "C:Music"},
        {"C", "Music", "C:/", "C:/Music"},
        {"C:Music", "Song.mp3", "C:Music/", "C:Music/Song.mp3"},
    };
    for (const Case& c : cases) {
        const auto rows = rowsOf(browser->SY_GetDirectoryFile(c.argument, ""));
        const Row* found = nullptr;
        for (const Row& r : rows)
            if (r.at("FILENAME") == c.name) found = &r;
        ASSERT_NE(found, nullptr) << c.argument;
        EXPECT_EQ(found->at("PARENTDIRECTORY"), c.parent) << c.argument;
        EXPECT_EQ(found->at("COMPLETENAME"), c.complete) << c.argument;
    }
}

TEST_F(DirectoryTest, MissingUnreadableOrDriveLessFoldersGiveDocumentsWithoutRows) {
    file("Music/Song.mp3");
    // Proves the folder can be listed before the failing forms are tried: missing folder, unmapped
    // drive, bare unmapped letter, no drive, a UNC share and a file in place of a folder.
    EXPECT_EQ(rowsOf(browser->SY_GetDirectoryFile("C:/Music", "")).size(), 1u);
    for (const char* argument :
         {"C:/Nowhere", "Q:/Music", "Q", "Music", "\\\\server\\share", "C:/Music/Song.mp3"})
        EXPECT_EQ(browser->SY_GetDirectoryFile(argument, ""), kEmptyDocument) << argument;
    // The stored document is overwritten by each call, empty answers included.
    EXPECT_EQ(readFile(dir / "c" / "lib" / "CurrentXmltransfert.xml"), kEmptyDocument);
    // A 100000-character folder name gives the empty document and nothing else.
    EXPECT_EQ(browser->SY_GetDirectoryFile("C:/" + std::string(100000, 'a'), "MUSIC"), kEmptyDocument);

    folder("Locked/Inside");
    // Removing every permission makes the folder unreadable to an ordinary user.
    std::filesystem::permissions(dir / "c" / "Locked", std::filesystem::perms::none);
    if (::geteuid() != 0) {  // the super-user reads any folder
        EXPECT_EQ(browser->SY_GetDirectoryFile("C:/Locked", ""), kEmptyDocument);
    }
}

// Apostrophes in folder and file names come back as \' in every attribute.
TEST_F(DirectoryTest, NamesWithApostrophesAndOtherBytesArriveInPageForm) {
    file("Music/Rock'n/L'été.mp3");
    file("Music/Rock'n/caf\xE9.mp3");  // a Latin-1 name written by an old system
    // Both files pass the MUSIC filter; the name that is not UTF-8 sorts first.
    const auto rows = rowsOf(browser->SY_GetDirectoryFile("C:/Music/Rock'n", "MUSIC"));
    ASSERT_EQ(rows.size(), 2u);
    // The byte that is not UTF-8 in its private-use form (U+F1E9), which leads back to the same file.
    EXPECT_EQ(rows[0], (Row{{"FILENAME", "caf\xEF\x87\xA9.mp3"},
                            {"PARENTDIRECTORY", "C:/Music/Rock\\'n/"},
                            {"COMPLETENAME", "C:/Music/Rock\\'n/caf\xEF\x87\xA9.mp3"},
                            {"FILETYPE", "FILE_MUSIC"}}));
    EXPECT_EQ(rows[1], (Row{{"FILENAME", "L\\'été.mp3"},
                            {"PARENTDIRECTORY", "C:/Music/Rock\\'n/"},
                            {"COMPLETENAME", "C:/Music/Rock\\'n/L\\'été.mp3"},
                            {"FILETYPE", "FILE_MUSIC"}}));
}

// Two 200-character folder levels and a 254-character file name must come back untruncated.
TEST_F(DirectoryTest, LongFolderAndFileNamesArriveWhole) {
    const std::string folder = "Music/" + std::string(200, 'f') + "/" + std::string(200, 'g');
    const std::string name = std::string(250, 'n') + ".mp3";
    file(folder + "/" + name);
    const auto rows = rowsOf(browser->SY_GetDirectoryFile("C:/" + folder, "MUSIC"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Row{{"FILENAME", name},
                            {"PARENTDIRECTORY", "C:/" + folder + "/"},
                            {"COMPLETENAME", "C:/" + folder + "/" + name},
                            {"FILETYPE", "FILE_MUSIC"}}));
}

// The desktop lists the documents row first, then the computer row, and both have an empty
// PARENTDIRECTORY.
TEST_F(DirectoryTest, DesktopIsMyDocumentsThenTheComputer) {
    // With no user-dirs file the documents folder is home/Documents; under C: that becomes
    // "C:/home/me/Documents", written with forward slashes.
    const Row documents = {{"FILENAME", "mes Documents"},
                           {"PARENTDIRECTORY", ""},
                           {"COMPLETENAME", "C:/home/me/Documents"},
                           {"FILETYPE", "MYDOCUMENT"}};
    const Row computer = {{"FILENAME", "Poste de travail"},
                          {"PARENTDIRECTORY", ""},
                          {"COMPLETENAME", "WORKPLACE"},
                          {"FILETYPE", "WORKPLACE"}};
    struct Case {
        std::string argument;
        std::vector<Row> rows;
    };
    // "" and " desktop " (trimmed, any case) give the desktop; "MYDOCUMENT" gives only the
    // documents row; with a trailing slash it is read as a folder path.
    const std::vector<Case> cases = {
        {"", {documents, computer}},
        {" desktop ", {documents, computer}},
        {"MYDOCUMENT", {documents}},
        {"mydocument/", {}},  // a folder of that name, which does not exist
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowsOf(browser->SY_GetDirectoryFile(c.argument, "")), c.rows) << c.argument;

    // Without the value (or when it is empty) only the computer is left.
    registry->writeString(platform::RootKey::CurrentUser, kShellFolders, "Personal", "");
    // An empty Personal value drops the documents row.
    EXPECT_EQ(rowsOf(browser->SY_GetDirectoryFile("", "")), std::vector<Row>{computer});
    // A stored value is shown with forward slashes and its apostrophe escaped.
    registry->writeString(platform::RootKey::CurrentUser, kShellFolders, "Personal", "C:\\Bob's files");
    EXPECT_EQ(rowsOf(browser->SY_GetDirectoryFile("MYDOCUMENT", ""))[0].at("COMPLETENAME"),
              "C:/Bob\\'s files");
}

TEST_F(DirectoryTest, PersonalFolderIsWrittenOnceWhenMissingAndNeverOverwritten) {
    // No key exists before the browser is used.
    EXPECT_FALSE(registry->keyExists(platform::RootKey::CurrentUser, kShellFolders));
    writeFile(home / ".config" / "user-dirs.dirs",
              "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Mes docs\"\n");
    // Building the browser writes nothing; the first listing call does, even one for an ordinary
    // folder such as "C:/".
    EXPECT_FALSE(personal()) << "nothing is written before the first use";
    browser->SY_GetDirectoryFile("C:/", "");
    // $HOME is expanded and the host path is mapped back to its drive with backslashes.
    EXPECT_EQ(personal(), "C:\\home\\me\\Mes docs");

    // Later changes of the user's folders do not replace it, in this run or the next.
    writeFile(home / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Other\"\n");
    // Neither a later call in the same run nor a rebuild rereads the changed user-dirs file into
    // the registry.
    browser->SY_GetDirectoryFile("", "");
    build("");
    browser->SY_GetDirectoryFile("", "");
    EXPECT_EQ(personal(), "C:\\home\\me\\Mes docs");

    // Nor does it replace a value the user set, even an empty one.
    registry->writeString(platform::RootKey::CurrentUser, kShellFolders, "Personal", "");
    // A value the user set to empty counts as present, so it is not filled in.
    build("");
    browser->SY_GetDirectoryFile("", "");
    EXPECT_EQ(personal(), "");
}

// A documents folder outside every mapped drive has no drive form, so nothing is written.
TEST_F(DirectoryTest, PersonalFolderOffEveryDriveIsNotWritten) {
    writeFile(home / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/elsewhere\"\n");
    const auto rows = rowsOf(browser->SY_GetDirectoryFile("", ""));
    // With no Personal value, the desktop that follows holds only the computer row.
    EXPECT_FALSE(personal());
    EXPECT_EQ(column(rows, "FILETYPE"), std::vector<std::string>{"WORKPLACE"});
}

TEST_F(DirectoryTest, UserDocumentsFolderFollowsTheUserDirsFile) {
    struct Case {
        std::string content;  // of user-dirs.dirs; "-" for no file
        std::filesystem::path expected;
    };
    // Covers no file (default), $HOME and ${HOME}, escaped quotes, a trailing slash (dropped),
    // absolute paths, a relative path (ignored), commented lines and other keys (ignored), and a
    // repeated key (the last one wins).
    const std::vector<Case> cases = {
        {"-", home / "Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", home / "Docs"},
        {"XDG_DOCUMENTS_DIR=\"${HOME}/Doc \\\"s\\\"\"\n", home / "Doc \"s\""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home},
        {"XDG_DOCUMENTS_DIR=\"/data/docs/\"\n", "/data/docs"},
        {"XDG_DOCUMENTS_DIR=\"Docs\"\n", home / "Documents"},  // relative: not valid there
        {"#XDG_DOCUMENTS_DIR=\"/x\"\nXDG_MUSIC_DIR=\"/m\"\n", home / "Documents"},
        {"XDG_DOCUMENTS_DIR=\"/a\"\nXDG_DOCUMENTS_DIR=\"/b\"\n", "/b"},
    };
    for (const Case& c : cases) {
        // Removed first so a "-" case never sees the file left by the case before it.
        std::filesystem::remove(home / ".config" / "user-dirs.dirs");
        if (c.content != "-") writeFile(home / ".config" / "user-dirs.dirs", c.content);
        EXPECT_EQ(DirectoryBrowser::UserDocumentsFolder(), c.expected) << c.content;
    }
    writeFile(dir / "xdg" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/FromXdg\"\n");
    // XDG_CONFIG_HOME wins over home/.config, which still holds the last case's file.
    ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "xdg").c_str());
    EXPECT_EQ(DirectoryBrowser::UserDocumentsFolder(), home / "FromXdg");
}

TEST_F(DirectoryTest, WorkplaceListsTheDrivesWhoseRootExistsInLetterOrder) {
    // Disc images back the CD drives: one audio image and one ISO with the label DATA_DISC.
    const auto audio = vlm::test::writeAudioCdImage(dir / "discs", "audio", {2});
    const auto data = vlm::test::writeIsoImage(dir / "discs" / "data.iso", "DATA_DISC");
    std::filesystem::create_directories(dir / "Bob's key");
    std::filesystem::create_directories(dir / "net");
    std::filesystem::create_directories(dir / "ram");
    build(";S=ramdisk:" + (dir / "ram").string() + ";F=cdrom:" + data.string() +
          ";E=cdrom:" + audio.string() + ";G=removable:" + (dir / "Bob's key").string() +
          ";H=remote:" + (dir / "gone").string() + ";I=cdrom:" + (dir / "discs" / "none.cue").string() +
          ";R=remote:" + (dir / "net").string());
    auto drive = [](std::string letter, std::string label, std::string type) {
        return Row{{"DRIVENAME", letter},
                   {"VOLUMENAME", label},
                   {"PARENTDIRECTORY", ""},
                   {"COMPLETENAME", letter + ":/"},
                   {"FILETYPE", type}};
    };
    // Only drives whose root exists appear, with the letter in lower case and sorted; CD labels
    // come from the images, a removable drive is labelled with its folder name (apostrophe
    // escaped), and fixed, remote and RAM drives have empty labels.
    EXPECT_EQ(rowsOf(browser->SY_GetDirectoryFile("workplace", "")),
              (std::vector<Row>{drive("c", "", "DRIVE_FIXED"), drive("e", "Audio CD", "DRIVE_CDROM"),
                                drive("f", "DATA_DISC", "DRIVE_CDROM"),
                                drive("g", "Bob\\'s key", "DRIVE_REMOVABLE"), drive("r", "", "DRIVE_REMOTE"),
                                drive("s", "", "DRIVE_RAMDISK")}));
}

TEST_F(DirectoryTest, CdRomDrivesFromDToZWithTheirLabels) {
    // "0" when no CD drive is mapped.
    EXPECT_EQ(browser->delphi_SYGetCDLetter(), "0");
    EXPECT_EQ(browser->delphi_SYGetCDVolume(), "0");

    const auto audio = vlm::test::writeAudioCdImage(dir / "discs", "audio", {2});
    const auto data = vlm::test::writeIsoImage(dir / "discs" / "data.iso", "DATA_DISC");
    // B is a CD drive but lies outside D..Z, and D is removable, so neither is reported.
    build(";F=cdrom:" + data.string() + ";E=cdrom:" + audio.string() + ";B=cdrom:" + audio.string() +
          ";D=removable:" + (dir / "usb").string());
    // Each letter is a three-digit length followed by the text, e.g. 002 then "E:", in letter
    // order; labels follow the same form (008 then "Audio CD").
    EXPECT_EQ(browser->delphi_SYGetCDLetter(), "002E:002F:");
    EXPECT_EQ(browser->delphi_SYGetCDVolume(), "008Audio CD009DATA_DISC");

    // A drive without a disc still counts, with an empty label.
    build(";E=cdrom:" + audio.string() + ";Z=cdrom:" + (dir / "discs" / "none.cue").string());
    EXPECT_EQ(browser->delphi_SYGetCDLetter(), "002E:002Z:");
    EXPECT_EQ(browser->delphi_SYGetCDVolume(), "008Audio CD000");
}

}  // namespace
