// The navigator as the desktop's handler for inserted discs, in a private XDG folder, confirmed by the
// desktop's own tool (xdg-mime).

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/desktop/DiscHandlers.h"
#include "support/TempDir.h"

namespace vlm::platform {
namespace {

// Checks the text edit of a mimeapps-style file. Only the type's line in [Default Applications]
// may change, and reading the result back must give the same handler list.
TEST(DiscHandlers, TheDefaultListIsEditedInPlaceAndNothingElseMoves) {
    struct Case {
        const char* name;
        std::string before;
        std::vector<std::string> handlers;
        std::string after;
    };
    // A line for the same type under another group, which must survive each edit as it stands.
    const std::string others = "[Added Associations]\nx-content/audio-cdda=a.desktop;\n";
    const Case cases[] = {
        {"an empty file",
         "",
         {"ours.desktop"},
         "[Default Applications]\nx-content/audio-cdda=ours.desktop;\n"},
        {"no defaults group",
         others,
         {"ours.desktop"},
         others + "\n[Default Applications]\nx-content/audio-cdda=ours.desktop;\n"},
        {"an entry replaced where it stands",
         "[Default Applications]\ntext/html=web.desktop\nx-content/audio-cdda = old.desktop\n\n" + others,
         {"ours.desktop", "old.desktop"},
         "[Default Applications]\ntext/html=web.desktop\nx-content/audio-cdda=ours.desktop;old.desktop;\n\n" +
             others},
        {"an entry added at the end of its group",
         "[Default Applications]\ntext/html=web.desktop\n\n" + others,
         {"ours.desktop"},
         "[Default Applications]\ntext/html=web.desktop\nx-content/audio-cdda=ours.desktop;\n\n" + others},
        {"the last handler gone takes its line",
         "[Default Applications]\nx-content/audio-cdda=ours.desktop;\ntext/html=web.desktop",
         {},
         "[Default Applications]\ntext/html=web.desktop\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withDefaultHandlers(c.before, kAudioCdContent, c.handlers), c.after);
        // Reading back the edited text must give exactly the list that was written.
        EXPECT_EQ(defaultHandlers(c.after, kAudioCdContent), c.handlers);
    }
    // The same type in another group is not a default.
    EXPECT_TRUE(defaultHandlers(others, kAudioCdContent).empty());
}

class DiscHandlerOnTheDesktop : public ::testing::Test {
protected:
    // The other player needs its .desktop file in the private data folder, or xdg-mime would not
    // report it as the default.
    DiscHandlerOnTheDesktop() {
        std::filesystem::create_directories(folders.data / "applications");
        test::writeFile(folders.data / "applications" / "other-player.desktop",
                        "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %u\n");
    }

    // What the desktop's tool says the default is, with nothing but the private folders to go by.
    std::string desktopDefault(std::string_view type) {
        // Unsetting the session variables, pointing the config and data homes at the private
        // folders and setting XDG_DATA_DIRS to a missing path keeps the host's own associations
        // out of the answer.
        const std::string command =
            "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u XDG_CONFIG_DIRS XDG_CONFIG_HOME='" +
            folders.config.string() + "' XDG_DATA_HOME='" + folders.data.string() +
            "' XDG_DATA_DIRS=/nonexistent xdg-mime query default " + std::string(type);
        std::string out;
        // If the pipe cannot be opened, the result is "", the same as "no default".
        if (FILE* pipe = popen(command.c_str(), "r")) {
            std::array<char, 256> buffer{};
            while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
            pclose(pipe);
        }
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    test::TempDir dir;
    // `folders` is built from `dir`, so `dir` must stay declared first for its path to exist when
    // `folders` is initialised.
    DesktopFolders folders{dir / "config", dir / "data"};
};

TEST_F(DiscHandlerOnTheDesktop, CheckedTheNavigatorPlaysTheDiscUncheckedThePreviousPlayerAgain) {
    const std::string before =
        "[Default Applications]\nx-content/audio-cdda=other-player.desktop\nimage/png=viewer.desktop;\n";
    test::writeFile(folders.mimeApps(), before);
    ASSERT_EQ(desktopDefault(kAudioCdContent), "other-player.desktop");

    becomeDiscHandler(folders, kAudioCdContent, "/opt/velmo tv/bin/cdlauncher");
    // Registering twice must not list the handler twice.
    becomeDiscHandler(folders, kAudioCdContent, "/opt/velmo tv/bin/cdlauncher");  // twice: listed once
    EXPECT_EQ(desktopDefault(kAudioCdContent), kDiscHandlerDesktopFile);
    EXPECT_TRUE(isDiscHandler(folders, kAudioCdContent));
    EXPECT_FALSE(isDiscHandler(folders, kDvdContent));
    const std::string desktop = test::readFile(folders.desktopFile());
    // The program path contains a space, so the Exec line must quote it before the %u argument.
    EXPECT_NE(desktop.find("Exec=\"/opt/velmo tv/bin/cdlauncher\" %u\n"), std::string::npos) << desktop;

    becomeDiscHandler(folders, kDvdContent, "/opt/velmo tv/bin/cdlauncher");
    // Removing the audio type restores the previous player as that type's default.
    stopBeingDiscHandler(folders, kAudioCdContent);
    EXPECT_EQ(desktopDefault(kAudioCdContent), "other-player.desktop");
    EXPECT_EQ(desktopDefault(kDvdContent), kDiscHandlerDesktopFile);
    // The handler's .desktop file stays while the DVD type still names it.
    EXPECT_TRUE(std::filesystem::exists(folders.desktopFile()));  // the DVDs still use it

    stopBeingDiscHandler(folders, kDvdContent);
    EXPECT_EQ(desktopDefault(kDvdContent), "");
    // Once no type uses it, the .desktop file is deleted.
    EXPECT_FALSE(std::filesystem::exists(folders.desktopFile()));
    // Back to what it was, other programs' lines untouched (the list now ends with its separator).
    EXPECT_EQ(
        test::readFile(folders.mimeApps()),
        "[Default Applications]\nx-content/audio-cdda=other-player.desktop;\nimage/png=viewer.desktop;\n");

    // Unchecked when it never was: the file is not written.
    const auto written = std::filesystem::last_write_time(folders.mimeApps());
    stopBeingDiscHandler(folders, kDvdContent);
    EXPECT_EQ(std::filesystem::last_write_time(folders.mimeApps()), written);
}

}  // namespace
}  // namespace vlm::platform
