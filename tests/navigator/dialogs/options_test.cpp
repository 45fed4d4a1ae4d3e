// What the options dialog reads and writes, without a display: folder entries, the registry values in
// their order with the page's notice of each, and the fallbacks for values that cannot be read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigator/dialogs/NavigatorOptions.h"
#include "navigator/library/CountedField.h"
#include "platform/registry/NavigatorKeys.h"
#include "support/TempDir.h"

namespace vlm::dialogs {
namespace {

using platform::RootKey;

// Checks what the options dialog reads and writes without any window. folderEntry turns a chosen
// folder into a list entry, splitFolders and joinFolders convert between the stored ';'-joined
// text and a list, and listed tests whether an entry is already present ignoring case.
// readNavigatorOptions reads the folder lists and four switches, stopping at the first value it
// cannot read and reporting which; writeNavigatorOptions writes them in a fixed order and hands
// each write's notice to a callback. Notices are built from counted fields, each text preceded by
// its length in three digits.
TEST(NavigatorOptions, FolderEntriesFollowTheFolderRuleAndListsNeverHoldTwoSpellings) {
    // A bare letter becomes a drive root, keeping its case; "D:" is left as given; a folder gains
    // a trailing backslash; an empty or blank choice gives an empty entry.
    const std::pair<const char*, const char*> entries[] = {{"C", "C:\\"},
                                                           {"c", "c:\\"},
                                                           {"D:", "D:"},
                                                           {"C:\\Music\\", "C:\\Music\\"},
                                                           {"C:\\Music", "C:\\Music\\"},
                                                           {"", ""},
                                                           {"  ", ""}};
    for (const auto& [chosen, entry] : entries) EXPECT_EQ(folderEntry(chosen), entry) << chosen;
    // "c:\MUSIQUE\" counts as listed because the comparison ignores case.
    EXPECT_TRUE(listed({"C:\\Musique\\"}, "c:\\MUSIQUE\\"));
    // Empty and blank pieces are dropped, and "c:\A\", a second spelling of the first entry, is
    // dropped in its favour.
    EXPECT_EQ(splitFolders("C:\\a\\;;c:\\A\\; ;D:\\b\\;"), (std::vector<std::string>{"C:\\a\\", "D:\\b\\"}));
    EXPECT_EQ(joinFolders({"C:\\a\\", "D:\\b\\"}), "C:\\a\\;D:\\b\\");
    EXPECT_EQ(joinFolders({}), "");
}

// A list of thousands of folders comes back whole, and its notice's length keeps its first three digits.
TEST(NavigatorOptions, AVeryLongFolderListRoundTrips) {
    std::string stored;
    // Each entry is "C:\dossier n\", 12 characters plus the digits of n, so the stored text is 130
    // + 1260 + 13500 + 64000 characters plus 4999 separators, 83889 in all.
    for (int n = 0; n < 5000; ++n)
        stored += (n ? ";" : "") + std::string("C:\\dossier ") + std::to_string(n) + "\\";
    const std::vector<std::string> folders = splitFolders(stored);
    ASSERT_EQ(folders.size(), 5000u);
    EXPECT_EQ(joinFolders(folders), stored);
    // A length of 83889 needs five digits; the notice keeps only its first three, "838", before
    // the text itself.
    const std::string notice = registryNotice(platform::kFolderKey, "MusicPath", "REG_SZ", stored);
    EXPECT_TRUE(notice.ends_with("006REG_SZ" + std::to_string(stored.size()).substr(0, 3) +
                                 library::countedField(stored).substr(3)));
}

class OptionsInTheRegistry : public ::testing::Test {
protected:
    // The registry lives in a file inside the temporary directory.
    OptionsInTheRegistry() : registry(dir / "registry") {}

    void writeSwitches(int cd, int dvd, int focus, int hotKeys) {
        // Only the navig key is created before the writes that follow.
        registry.createKey(RootKey::CurrentUser, platform::kNavigKey);
        registry.writeInteger(RootKey::CurrentUser, platform::kNavigatorKey, "DefaultCDPlayer", cd);
        registry.writeInteger(RootKey::CurrentUser, platform::kNavigatorKey, "DefaultDVDPlayer", dvd);
        registry.writeInteger(RootKey::CurrentUser, platform::kNavigKey, "FocusActive", focus);
        registry.writeInteger(RootKey::CurrentUser, platform::kNavigKey, "HotKeyActive", hotKeys);
    }

    test::TempDir dir;
    platform::RegistryStore registry;
};

TEST_F(OptionsInTheRegistry, ASwitchIsOnOnlyWhenItReadsOne) {
    registry.createKey(RootKey::CurrentUser, platform::kFolderKey);
    registry.writeString(RootKey::CurrentUser, platform::kFolderKey, "MusicPath", "C:\\Musique\\;D:\\Rock\\");
    // Only a value of exactly 1 counts as on: 2 and -1 read as off.
    writeSwitches(1, 2, -1, 1);
    const OptionsRead read = readNavigatorOptions(registry);
    EXPECT_FALSE(read.error);
    // The stored text is split into one entry per folder.
    EXPECT_EQ(read.options.folders[MusicFolders], (std::vector<std::string>{"C:\\Musique\\", "D:\\Rock\\"}));
    // No PicturePath value is stored, so the pictures list is empty.
    EXPECT_TRUE(read.options.folders[PictureFolders].empty());
    EXPECT_TRUE(read.options.cdPlayer);
    EXPECT_FALSE(read.options.dvdPlayer);
    EXPECT_FALSE(read.options.focusActive);
    EXPECT_TRUE(read.options.hotKeyActive);
}

TEST_F(OptionsInTheRegistry, AValueThatCannotBeReadStopsTheReadingAndSaysWhich) {
    // Nothing there at all: nothing to say.
    EXPECT_FALSE(readNavigatorOptions(registry).error);
    // The navigator's key without its player values (a first start), then with a text for a number.
    registry.createKey(RootKey::CurrentUser, platform::kNavigKey);
    // The key exists but the player values do not, which fails at DefaultCDPlayer, the first
    // switch read.
    registry.writeInteger(RootKey::CurrentUser, platform::kNavigKey, "HotKeyActive", 1);
    OptionsRead read = readNavigatorOptions(registry);
    ASSERT_TRUE(read.error);
    EXPECT_NE(read.error->find("DefaultCDPlayer"), std::string::npos) << *read.error;
    // HotKeyActive is stored as 1 but reads false, since reading stopped before it.
    EXPECT_FALSE(read.options.hotKeyActive);  // not read
    writeSwitches(1, 1, 0, 1);
    // FocusActive rewritten as text where a number is expected.
    registry.writeString(RootKey::CurrentUser, platform::kNavigKey, "FocusActive", "1");
    read = readNavigatorOptions(registry);
    ASSERT_TRUE(read.error);
    EXPECT_NE(read.error->find("FocusActive"), std::string::npos) << *read.error;
    // DefaultCDPlayer is read before FocusActive, so it keeps its value; HotKeyActive, read after,
    // does not.
    EXPECT_TRUE(read.options.cdPlayer);
    EXPECT_FALSE(read.options.hotKeyActive);
}

TEST_F(OptionsInTheRegistry, OkWritesEachValueInOrderWithItsNotice) {
    writeSwitches(1, 1, 1, 1);
    registry.createKey(RootKey::ClassesRoot, "\\AudioCd\\Shell");
    // The audio CD verb is set beforehand so the test can watch the write empty it.
    registry.writeString(RootKey::ClassesRoot, "\\AudioCd\\Shell", "", "PlayWithVelmotv");
    // Left at their defaults, the CD player, focus and the picture folders are written as off or
    // empty.
    NavigatorOptions options;
    options.folders[MusicFolders] = {"C:\\Musique\\", "D:\\L'été\\"};
    options.folders[VideoFolders] = {"E:\\"};
    options.dvdPlayer = true;
    options.hotKeyActive = true;
    std::vector<std::string> notices;
    writeNavigatorOptions(registry, options, [&](const std::string& n) { notices.push_back(n); });
    const std::string navigator = library::countedField(platform::kNavigatorKey);
    // The navig key is spelt out in full rather than built from a constant.
    const std::string navig = library::countedField("\\Software\\Velmo.tv\\Navigator\\navig");
    const std::string folder = library::countedField(platform::kFolderKey);
    const std::string user = "017HKEY_CURRENT_USER";
    // Folders first (music, video, pictures), then the four switches; "E:\" is three characters,
    // hence "003", and the empty picture path gives "000".
    EXPECT_EQ(notices, (std::vector<std::string>{
                           user + folder + "009MusicPath006REG_SZ" +
                               library::countedField("C:\\Musique\\;D:\\L'été\\"),
                           user + folder + "009VideoPath006REG_SZ003E:\\\\",
                           user + folder + "011PicturePath006REG_SZ000",
                           user + navigator + "015DefaultCDPlayer009REG_DWORD0010",
                           user + navigator + "016DefaultDVDPlayer009REG_DWORD0011",
                           user + navig + "011FocusActive009REG_DWORD0010",
                           user + navig + "012HotKeyActive009REG_DWORD0011",
                       }));
    EXPECT_EQ(registry.readString(RootKey::CurrentUser, platform::kFolderKey, "PicturePath"), "");
    // The default focus switch overwrote the seeded 1 with 0.
    EXPECT_EQ(registry.readInteger(RootKey::CurrentUser, platform::kNavigKey, "FocusActive"), 0);
    // The verb for audio CDs emptied; the DVD's key is not there and is not made.
    EXPECT_EQ(registry.readString(RootKey::ClassesRoot, "\\AudioCd\\Shell", ""), "");
    // The DVD verb key is not created when it is missing.
    EXPECT_FALSE(registry.keyExists(RootKey::ClassesRoot, "\\dvd\\Shell"));
}

}  // namespace
}  // namespace vlm::dialogs
