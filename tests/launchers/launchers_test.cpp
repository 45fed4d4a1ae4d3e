// The launchers installed in a folder of their own beside a stand-in navigator that writes down how
// it was started: its arguments one a line, then its working folder.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Spawn.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vlm::test::readFile;
using vlm::test::TempDir;
using vlm::test::writeFile;

struct Installation {
    TempDir dir;
    fs::path driveRoot = dir / "drive";
    fs::path elsewhere = dir / "elsewhere";  // where the launcher is started from
    fs::path record = dir / "started";
    fs::path folder;  // where the launcher and the navigator are

    // `subfolder` below the drive's root; empty for the root itself.
    Installation(const char* launcher, const std::string& subfolder, bool withNavigator = true)
        : folder(subfolder.empty() ? driveRoot : driveRoot / subfolder) {
        fs::create_directories(folder);
        fs::create_directories(elsewhere);
        fs::copy_file(launcher, folder / fs::path(launcher).filename());
        if (withNavigator) {
            writeFile(folder / "navigatorvlm",
                      "#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; pwd -P; } > '" +
                          record.string() + ".part' && mv '" + record.string() + ".part' '" +
                          record.string() + "'\n");
            fs::permissions(folder / "navigatorvlm", fs::perms::owner_all);
        }
    }

    // The launcher's exit status.
    int run(const char* launcher, const std::vector<std::string>& args, const std::string& drives) const {
        std::vector<std::string> argv = {(folder / fs::path(launcher).filename()).string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env = {"VLM_DRIVES=" + drives};
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string(*e).rfind("VLM_DRIVES=", 0) != 0) env.emplace_back(*e);
        const pid_t pid = vlm::test::spawnProcess(argv, env, elsewhere);
        if (pid < 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // What the navigator wrote down, once it has (the launcher does not wait for it).
    std::vector<std::string> started() const {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        std::vector<std::string> lines;
        std::istringstream in(readFile(record));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST(Launchers, StartTheNavigatorBesideThemWithTheirSwitch) {
    struct Case {
        const char* launcher;
        std::string subfolder;
        char letter;
        std::vector<std::string> args;
        std::vector<std::string> navigatorArgs;
        bool inOwnFolder;  // else in the folder the launcher was started from
    };
    const Case cases[] = {
        {CDLAUNCHER, "Velmo TV", 'E', {"E:"}, {"/cd", "E:"}, false},
        {CDLAUNCHER, "Velmo TV", 'E', {"C:\\My  Music"}, {"/cd", "C:\\My", "Music"}, false},
        {CDLAUNCHER, "Velmo TV", 'E', {}, {"/cd"}, false},
        {CDLAUNCHER, "Velmo TV", 'E', {" "}, {"/cd"}, false},
        {IELAUNCHER, "Velmo TV", 'E', {}, {"/ie"}, true},
        {IELAUNCHER, "", 'D', {"ignored"}, {"/ie"}, true},
        {CDLAUNCHER, "", 'D', {"D:"}, {"/cd", "D:"}, false},
    };
    for (const Case& c : cases) {
        Installation install(c.launcher, c.subfolder);
        SCOPED_TRACE(install.folder.string());
        ASSERT_EQ(
            install.run(c.launcher, c.args, std::string(1, c.letter) + "=" + install.driveRoot.string()), 0);
        std::vector<std::string> expected = c.navigatorArgs;
        expected.push_back(fs::canonical(c.inOwnFolder ? install.folder : install.elsewhere).string());
        EXPECT_EQ(install.started(), expected);
    }
}

TEST(Launchers, EndWithoutComplaintWhenTheNavigatorCannotBeStarted) {
    struct Case {
        const char* launcher;
        bool withNavigator;
        std::string drives;  // "<root>" stands for the drive's root folder
    };
    const Case cases[] = {
        {IELAUNCHER, false, "C=<root>"},
        {CDLAUNCHER, false, "C=<root>"},
        {CDLAUNCHER, true, "C=relative/path"},  // malformed map
        {IELAUNCHER, true, "C=/nowhere"},       // launcher on no drive
    };
    for (const Case& c : cases) {
        Installation install(c.launcher, "Velmo TV", c.withNavigator);
        std::string drives = c.drives;
        if (auto at = drives.find("<root>"); at != std::string::npos)
            drives.replace(at, 6, install.driveRoot.string());
        SCOPED_TRACE(drives);
        EXPECT_EQ(install.run(c.launcher, {"E:"}, drives), 0);
    }
}

// The desktop runs cdlauncher for an inserted disc with the disc's address, not a letter.
TEST(Launchers, TheDesktopsAddressOfADiscBecomesItsDrivesLetter) {
    Installation install(CDLAUNCHER, "Velmo TV");
    const fs::path disc = install.dir / "the disc";
    fs::create_directories(disc);
    const std::string drives =
        "E=" + install.driveRoot.string() + ";F=cdrom:" + disc.string() + ";G=cdrom:/dev/sr7";
    std::string encoded = "file://" + disc.string();
    encoded.replace(encoded.find(' '), 1, "%20");
    const std::pair<std::string, std::string> cases[] = {
        {encoded, "F:"}, {disc.string(), "F:"}, {"cdda://sr7/", "G:"}, {"cdda://sr9/", "cdda://sr9/"}};
    for (const auto& [given, letter] : cases) {
        SCOPED_TRACE(given);
        fs::remove(install.record);
        ASSERT_EQ(install.run(CDLAUNCHER, {given}, drives), 0);
        EXPECT_EQ(install.started(),
                  (std::vector<std::string>{"/cd", letter, fs::canonical(install.elsewhere).string()}));
    }
}

}  // namespace
