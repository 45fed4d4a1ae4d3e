// The checker's rules with the desktop replaced: what is found installed, what is asked in which
// language, what is run or opened, what is copied, when the computer is to restart. Registry, drives
// and files are real, in a folder of the test's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "prereqcheck/FileVersion.h"
#include "prereqcheck/Messages.h"
#include "prereqcheck/PrereqCheck.h"
#include "support/PeFile.h"
#include "support/TempDir.h"

namespace vlm::prereq {
namespace {

namespace fs = std::filesystem;
using platform::RootKey;

// One box as the desktop was asked to show it.
struct Box {
    std::string text, caption;
    Buttons buttons;
};
// One program run; for DirectX the folder goes in program, the flags as text in parameters, and
// folder stays empty.
struct Started {
    fs::path program;
    std::string parameters;
    fs::path folder;
    bool operator==(const Started&) const = default;
};

// Desktop that records every request and acts on none; boxes are answered by the test's function
// if set, else No to a question and OK to a notice.
class RecordingDesktop : public Desktop {
public:
    Answer box(OwnerWindow owner, const std::string& text, const std::string& caption,
               Buttons buttons) override {
        // Every box must carry the owner window handed to run or finish.
        EXPECT_EQ(owner, 0x2a00007u);
        boxes.push_back({text, caption, buttons});
        if (answer) return answer(boxes.back());
        return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
    std::optional<int> runAndWait(const fs::path& program, const std::string& parameters,
                                  const fs::path& folder) override {
        started.push_back({program, parameters, folder});
        // A program not on disk cannot start and gives nullopt; otherwise the test's chosen exit
        // code.
        return fs::exists(program) ? exitCode : std::nullopt;
    }
    // Every page opens.
    bool openPage(const std::string& address, OwnerWindow) override {
        pages.push_back(address);
        return true;
    }
    std::optional<int> directXSetup(OwnerWindow, const fs::path& folder, std::uint32_t flags) override {
        // Recorded as a Started so DirectX calls compare like runs.
        directX.push_back({folder, std::to_string(flags), {}});
        return directXResult;
    }
    void requestRestart() override { ++restarts; }
    std::optional<OsVersion> osVersion() override { return os; }

    std::function<Answer(const Box&)> answer;
    std::vector<Box> boxes;
    std::vector<Started> started, directX;
    std::vector<std::string> pages;
    // Runs end with 0 by default; the DirectX result is empty unless a test sets it.
    std::optional<int> exitCode = 0, directXResult;
    int restarts = 0;
    // Empty by default: the Windows version is unknown.
    std::optional<OsVersion> os;

    std::vector<std::string> captions() const {
        std::vector<std::string> out;
        for (const Box& b : boxes) out.push_back(b.caption);
        return out;
    }
};

// The owner every box is checked against.
constexpr OwnerWindow kOwner = 0x2a00007;

class Checker : public ::testing::Test {
protected:
    Checker() { fs::create_directories(host); }

    // Built on each call from the fixture's registry, drives, the setup path on the medium and the
    // recording desktop.
    Setting setting() { return {registry, drives, host / "SETUP.EXE", desktop}; }
    void run(int language = 0) {
        // Code 0 leaves the checker's default language, which gives English boxes.
        if (language) checker.setLanguage(language);
        checker.run(setting(), kOwner);
    }
    void finish() { checker.finish(setting(), kOwner); }

    // An AUTORUN.INF on the medium puts the checker in CD mode; without it an install opens a
    // download page instead of running a setup.
    void cdMode() { test::writeFile(host / "AUTORUN.INF", "[autorun]\r\nopen=setup.exe\r\n"); }
    void medium(const std::string& folder, const std::string& program) {
        fs::create_directories(host / folder);
        // An empty program name makes only the folder; a program file holds just "MZ".
        if (!program.empty()) test::writeFile(host / folder / program, "MZ");
    }

    // A program file of the system's C: drive, with its version, named by a class's InprocServer32.
    void component(const std::string& clsid, const std::string& file, std::uint16_t a, std::uint16_t b,
                   std::uint16_t c) {
        // Backslashes become slashes for the file under the drive folder, while the registry keeps
        // the Windows form.
        std::string path = file;
        std::replace(path.begin(), path.end(), '\\', '/');
        test::writeFile(dir / "c" / path, test::peWithVersion(a, b, c, 0));
        registry.createKey(RootKey::ClassesRoot, "\\CLSID\\" + clsid + "\\InprocServer32");
        registry.writeString(RootKey::ClassesRoot, "\\CLSID\\" + clsid + "\\InprocServer32", "",
                             "C:\\" + file);
    }
    void internetExplorer(const std::string& version) {
        registry.createKey(RootKey::LocalMachine, "\\SOFTWARE\\Microsoft\\Internet Explorer");
        registry.writeString(RootKey::LocalMachine, "\\SOFTWARE\\Microsoft\\Internet Explorer", "Version",
                             version);
    }
    void directX(std::uint16_t major, std::uint16_t minor) {
        // The version major.minor of d3d8.dll, with fixed third and fourth parts.
        test::writeFile(dir / "c" / "WINDOWS" / "system32" / "d3d8.dll",
                        test::peWithVersion(major, minor, 0, 901));
    }
    // Everything there, in versions that want nothing more.
    void installedAll() {
        internetExplorer("6.0.2800.1106");
        component("{D27CDB6E-AE6D-11cf-96B8-444553540000}", "WINDOWS\\system32\\Macromed\\Flash\\Flash.ocx",
                  6, 0, 79);
        component("{6BF52A52-394A-11d3-B153-00C04F79FAA6}", "WINDOWS\\system32\\wmp.dll", 9, 0, 0);
        directX(4, 9);
        component("{78766964-0000-0010-8000-00AA00389B71}", "WINDOWS\\system32\\divx.dll", 5, 0, 3);
        registry.createKey(RootKey::ClassesRoot, "\\CLSID\\{CFCDAA03-8BE4-11cf-B84B-0020AFBBCCFA}");
    }

    test::TempDir dir;
    fs::path host = dir / "cdrom";
    platform::RegistryStore registry{dir / "registry"};
    // Drive C is dir/c, where component() and directX() write.
    platform::DriveMap drives = platform::DriveMap::parse("C=" + (dir / "c").string());
    RecordingDesktop desktop;
    PrereqChecker checker;
};

// Pairs of reported version numbers and names; combinations not listed give the unknown name, and
// NT 5.2 is named Windows2000.
TEST(WindowsName, FromTheNumbersTheSystemReports) {
    using P = OsVersion::Platform;
    const struct {
        std::optional<OsVersion> version;
        const char* name;
    } cases[] = {
        {std::nullopt, "Windows version unknown"},
        {OsVersion{P::Win32s, 3, 10, 0}, "Windows 32 bits"},
        {OsVersion{P::Windows9x, 4, 0, 950}, "Windows95"},
        {OsVersion{P::Windows9x, 4, 0, 1000}, "Windows version unknown"},
        {OsVersion{P::Windows9x, 4, 0, 1111}, "Windows95b"},
        {OsVersion{P::Windows9x, 4, 0, 1212}, "Windows95c"},
        {OsVersion{P::Windows9x, 4, 10, 0x040A07CE}, "Windows98"},
        {OsVersion{P::Windows9x, 4, 10, 0x040A08AE}, "Windows98SE"},
        {OsVersion{P::Windows9x, 4, 90, 0x045A0BB8}, "WindowsME"},
        {OsVersion{P::Windows9x, 4, 20, 0}, "Windows version unknown"},
        {OsVersion{P::NT, 4, 0, 1381}, "WindowsNT"},
        {OsVersion{P::NT, 5, 0, 2195}, "Windows2000"},
        {OsVersion{P::NT, 5, 1, 2600}, "WindowsXP"},
        {OsVersion{P::NT, 5, 2, 3790}, "Windows2000"},
        {OsVersion{P::NT, 6, 1, 7601}, "Windows version unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(windowsName(c.version), c.name) << c.name;
}

// The version comes from the PE's version resource, with either form peWithVersion makes;
// truncated input and damage at any of the chosen offsets give FileVersion{}.
TEST(FileVersion, IsReadFromTheVersionResourceAndDamageGivesNone) {
    EXPECT_EQ(peVersionOfBytes(test::peWithVersion(6, 0, 2800, 1106)), (FileVersion{6, 0, 2800, 1106}));
    EXPECT_EQ(peVersionOfBytes(test::peWithVersion(9, 0, 0, 4503, true)), (FileVersion{9, 0, 0, 4503}));
    const std::string good = test::peWithVersion(6, 0, 21, 0);
    std::vector<std::string> damaged = {"", "MZ", good.substr(0, 0x150), good.substr(0, good.size() - 20)};
    for (std::size_t at : {std::size_t{0x3C}, std::size_t{0x40}, std::size_t{0x58}, std::size_t{0x200 + 20},
                           std::size_t{0x200 + 72}, std::size_t{0x200 + 88 + 40}}) {
        std::string broken = good;
        // Each damaged copy changes two neighbouring bytes at one offset.
        broken[at] = static_cast<char>(broken[at] ^ 0x5A);
        broken[at + 1] = static_cast<char>(0xFF);
        damaged.push_back(broken);
    }
    for (std::size_t i = 0; i < damaged.size(); ++i)
        EXPECT_EQ(peVersionOfBytes(damaged[i]), FileVersion{}) << i;
    test::TempDir dir;
    test::writeFile(dir / "Flash.ocx", good);
    EXPECT_EQ(peFileVersion(dir / "Flash.ocx").major, 6);
    // A missing file reads as no version, as damage does.
    EXPECT_EQ(peFileVersion(dir / "missing.ocx"), FileVersion{});
}

// Each case runs a fresh checker with nothing installed and compares only a prefix of the first
// box; code 7 gets English.
TEST_F(Checker, EachLanguageAsksInItsOwnWords) {
    const struct {
        int code;
        const char* first;
    } cases[] = {
        {0,
         "Install has detected you don't have Internet Explorer or more recent release. \rPlease note that "
         "Velmo.tv "
         "could  not work correctly without it. \rDo you want to install this Microsoft free software?"},
        {5,
         "Le programme a d\u00e9tect\u00e9 que vous n'avez pas Internet Explorer ou suivant. \rNotez que "
         "sans ce "
         "programme Velmo.tv ne pourra pas fonctionner correctement.\rVoulez vous installer ce logiciel "
         "gratuit "
         "de Microsoft?"},
        {4, "Sie verf\u00fcgen nicht \u00fcber Internet Explorer oder eine Nachfolgefassung."},
        {7, "Install has detected you don't have Internet Explorer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        PrereqChecker fresh;
        desktop.boxes.clear();
        if (c.code) fresh.setLanguage(c.code);
        fresh.run(setting(), kOwner);
        // No answer function: the first question gets No, which brings the warning box.
        ASSERT_GE(desktop.boxes.size(), 2u);
        EXPECT_EQ(desktop.boxes[0].text.rfind(c.first, 0), 0u) << desktop.boxes[0].text;
        EXPECT_EQ(desktop.boxes[0].caption, "Microsoft");
        EXPECT_EQ(desktop.boxes[0].buttons, Buttons::YesNo);
        EXPECT_EQ(desktop.boxes[1].caption, "Internet Explorer");  // the warning after No
    }
    // After the loop the boxes are the last case's, code 7, whose warning is English.
    EXPECT_EQ(
        desktop.boxes[1].text,
        "Be careful! You have chosen to not install Internet Explorer. Velmo.tv Navigator will not work "
        "correctly!");
    // German sets its "!" and "?" apart with a space that never breaks.
    EXPECT_EQ(message(Language::German, Msg::Refused, {"X"}).rfind("Achtung\u00a0! Sie m\u00f6chten X", 0),
              0u);
    EXPECT_NE(message(Language::German, Msg::CopyMedia).find("Festplatte speichern\u00a0?"),
              std::string::npos);
}

// Per case the version text decides between missing (a Microsoft box, in either mode), installed
// but older (an Internet Explorer box, only from the CD) and current (no box).
TEST_F(Checker, InternetExplorersVersionIsComparedAsText) {
    installedAll();
    const struct {
        const char* version;
        bool cd;
        const char* asked;  // the first box's caption, or nothing
    } cases[] = {
        {"5.50.4134.0600", true, "Internet Explorer"},  // installed, and the upgrade offered
        {"5.50.4134.0600", false, nullptr},
        {"10.0", false, "Microsoft"},  // "1" comes before "5": missing
        {"5.01", true, "Internet Explorer"},
        {"6.0.2800.1106", true, nullptr},
        {"", false, "Microsoft"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.cd ? " on the CD" : ""));
        internetExplorer(c.version);
        // Each case starts without CD mode; removing a file that is not there does nothing.
        fs::remove(host / "AUTORUN.INF");
        if (c.cd) cdMode();
        desktop.boxes.clear();
        run();
        if (!c.asked) {
            EXPECT_TRUE(desktop.boxes.empty());
            continue;
        }
        ASSERT_FALSE(desktop.boxes.empty());
        EXPECT_EQ(desktop.boxes[0].caption, c.asked);
    }
    // The boxes left are the last case's, the empty version, read as missing.
    EXPECT_EQ(
        desktop.boxes[0].text,
        "Install has detected you don't have Internet Explorer or more recent release. \rPlease note that "
        "Velmo.tv could  not work correctly without it. \rDo you want to install this Microsoft free "
        "software?");
}

// Nothing installed, no "Autorun.inf": every Yes opens the vendor's page, then waits for OK; DirectX's
// setup library is not on the medium, so its page opens without the wait.
TEST_F(Checker, WithoutTheCdEveryInstallOpensTheDownloadPage) {
    medium("ie6Velmo\\EN", "ie6setup.exe");
    medium("Media", "clip.avi");
    // A component's download page can be set in the registry; Flash's is taken from there, and the
    // other pages are not checked here.
    registry.createKey(RootKey::LocalMachine, kDownloadPagesKey);
    registry.writeString(RootKey::LocalMachine, kDownloadPagesKey, "Flash", "https://flash.example/");
    desktop.answer = [](const Box& b) { return b.buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok; };
    run();
    // Outside CD mode the setup on the medium never runs, though it exists.
    EXPECT_TRUE(desktop.started.empty());
    ASSERT_EQ(desktop.pages.size(), 6u);
    EXPECT_EQ(desktop.pages[1], "https://flash.example/");
    EXPECT_EQ(desktop.captions(),
              (std::vector<std::string>{"Microsoft", "Wait while Internet Explorer setup is running.",
                                        "Macromedia", "Wait while Flash setup is running.", "Microsoft",
                                        "Wait while Media Player setup is running.", "Microsoft",
                                        "DivXNetworks", "Wait while DivXCodec setup is running.", "Real",
                                        "Wait while Real Player setup is running."}));
    EXPECT_EQ(
        desktop.boxes[1].text,
        "Please click OK when Internet Explorer will be setup.\rIf you have to restart your PC, setup will "
        "restart automaticly after reboot");
    EXPECT_EQ(desktop.directX.size(), 1u);  // tried all the same
    // No restart is asked, yet the checker's restart flag is set, and without the CD no sample
    // media are copied.
    EXPECT_EQ(desktop.restarts, 0);
    EXPECT_TRUE(checker.restartFlag());
    EXPECT_FALSE(fs::exists(dir / "c" / "Media"));
}

// From the CD: each component's setup from its folder, in the language's folder, the media player's
// for the Windows it is; Internet Explorer's setup ending with 0 restarts the computer.
TEST_F(Checker, FromTheCdTheSetupsRunFromTheirFoldersAndTheSampleMediaAreCopied) {
    cdMode();
    medium("ie6Velmo/DE", "ie6setup.exe");
    medium("Macromedia", "Install Flash Player 6 AX.exe");
    medium("Microsoft/MediaPlayer/De", "MPSetupXP.exe");
    medium("Microsoft/DirectX/DirectX9", "DSETUP.DLL");
    medium("DivX", "DivX503Bundle.exe");
    medium("Real", "DC8F_fr.exe");
    // On C: a newer file replaces an older one, a read-only file is replaced too, and hidden files
    // are copied.
    test::writeFile(host / "Media" / "Musique" / "01.mp3", "new");
    test::writeFile(host / "Media" / ".cache", "hidden");
    test::writeFile(host / "Media" / "lisezmoi.txt", "read-only");
    fs::permissions(host / "Media" / "lisezmoi.txt", fs::perms::owner_read | fs::perms::group_read);
    test::writeFile(dir / "c" / "Media" / "Musique" / "01.mp3", "old");
    test::writeFile(dir / "c" / "Media" / "lisezmoi.txt", "old");
    fs::permissions(dir / "c" / "Media" / "lisezmoi.txt", fs::perms::owner_read);
    // NT 5.1 selects the XP media player setup; a DirectX result of 1 makes the final step ask for
    // a restart.
    desktop.os = OsVersion{OsVersion::Platform::NT, 5, 1, 2600};
    desktop.directXResult = 1;
    desktop.answer = [](const Box& b) { return b.buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok; };
    // Language 4 selects German and the folders named DE or De.
    run(4);

    EXPECT_EQ(checker.windowsName(), "WindowsXP");
    EXPECT_EQ(desktop.started,
              (std::vector<Started>{
                  {host / "ie6Velmo/DE/ie6setup.exe", "/R:N", host / "ie6Velmo/DE"},
                  {host / "Macromedia/Install Flash Player 6 AX.exe", "", host / "Macromedia"},
                  {host / "Microsoft/MediaPlayer/De/MPSetupXP.exe", "", host / "Microsoft/MediaPlayer/De"},
                  {host / "DivX/DivX503Bundle.exe", "", host / "DivX"},
                  {host / "Real/DC8F_fr.exe", "", host / "Real"},
              }));
    // DirectX's setup is given its folder rather than a program, with the flags value 65560.
    EXPECT_EQ(desktop.directX, (std::vector<Started>{{host / "Microsoft/DirectX/DirectX9", "65560", {}}}));
    EXPECT_TRUE(desktop.pages.empty());
    // One restart during run, from Internet Explorer's setup ending with the default exit code 0.
    EXPECT_EQ(desktop.restarts, 1);
    // The restart entry names the setup program on the medium.
    EXPECT_EQ(registry.readString(RootKey::CurrentUser, kRestartKey, "Velmo.tv"),
              (host / "SETUP.EXE").string());
    // boxes[1] is the restart notice that follows the first Yes, in German.
    EXPECT_EQ(
        desktop.boxes[1].text,
        "Der Computer muss f\u00fcr das Setup neu gestartet werden. Dr\u00fccken Sie OK um Ihren Computer "
        "neu zu starten.");
    EXPECT_EQ(desktop.boxes.back().caption, "Velmo.tv");  // the sample media
    EXPECT_EQ(test::readFile(dir / "c" / "Media" / "Musique" / "01.mp3"), "new");
    EXPECT_EQ(test::readFile(dir / "c" / "Media" / ".cache"), "hidden");
    EXPECT_EQ(test::readFile(dir / "c" / "Media" / "lisezmoi.txt"), "read-only");

    // DirectX's setup asked for a restart: the final step asks, and the entry goes.
    desktop.boxes.clear();
    // finish asks once more because DirectX returned 1; the answer function still gives OK, so a
    // second restart follows and the entry is removed.
    finish();
    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(desktop.boxes[0].caption, "Velmo.tv");
    EXPECT_EQ(desktop.restarts, 2);
    EXPECT_FALSE(registry.valueExists(RootKey::CurrentUser, kRestartKey, "Velmo.tv"));
}

// Media Player 7.1 is old enough to be offered; the setup taken from the English folder depends on
// the Windows found.
TEST_F(Checker, TheMediaPlayersSetupIsTheOneForTheWindowsFound) {
    cdMode();
    installedAll();
    component("{6BF52A52-394A-11d3-B153-00C04F79FAA6}", "WINDOWS\\system32\\wmp.dll", 7, 1, 0);
    for (const char* name : {"mp71.exe", "MPSetup.exe", "MPSetupXP.exe"})
        medium("Microsoft/MediaPlayer/English", name);
    using P = OsVersion::Platform;
    const struct {
        std::optional<OsVersion> os;
        const char* setup;  // nothing: no upgrade offered
    } cases[] = {
        {OsVersion{P::NT, 5, 1, 2600}, "MPSetupXP.exe"},
        {OsVersion{P::NT, 5, 0, 2195}, "MPSetup.exe"},
        {OsVersion{P::NT, 5, 2, 3790}, "MPSetup.exe"},
        {OsVersion{P::Windows9x, 4, 10, 0x040A07CE}, nullptr},  // only 2000 and XP are offered the upgrade
        {std::nullopt, nullptr},
    };
    desktop.answer = [](const Box& b) { return b.buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok; };
    for (const auto& c : cases) {
        SCOPED_TRACE(windowsName(c.os));
        desktop.os = c.os;
        desktop.started.clear();
        // Nothing else is missing, so each run starts at most the media player's setup.
        run();
        if (!c.setup) {
            EXPECT_TRUE(desktop.started.empty());
            continue;
        }
        ASSERT_EQ(desktop.started.size(), 1u);
        EXPECT_EQ(desktop.started[0].program.filename(), c.setup);
    }
}

// French, with DivX and the bare class key removed, so their two questions appear; No to both
// shows nothing more.
TEST_F(Checker, NoToTheOptionalOnesShowsNothingMore) {
    installedAll();
    registry.deleteKey(RootKey::ClassesRoot, "\\CLSID\\{78766964-0000-0010-8000-00AA00389B71}");
    registry.deleteKey(RootKey::ClassesRoot, "\\CLSID\\{CFCDAA03-8BE4-11cf-B84B-0020AFBBCCFA}");
    run(5);
    ASSERT_EQ(desktop.boxes.size(), 2u);
    EXPECT_EQ(desktop.boxes[0].caption, "DivXNetworks");
    EXPECT_EQ(desktop.boxes[0].text,
              "Le codec DivX est utilis\u00e9 pour regarder beaucoup de vid\u00e9o compress\u00e9es venant "
              "d'Internet ou que vous aurez faites vous-m\u00eame. Voulez-vous installer DivX Codec?");
    EXPECT_EQ(desktop.boxes[1].caption, "Real");
}

// A class's file named by a value of another type than text is a read error: said in the
// component's own words, and the component is offered as missing.
TEST_F(Checker, AValueOfTheWrongTypeIsSaidAndCountsAsMissing) {
    installedAll();
    for (const char* clsid :
         {"{D27CDB6E-AE6D-11cf-96B8-444553540000}", "{6BF52A52-394A-11d3-B153-00C04F79FAA6}",
          "{78766964-0000-0010-8000-00AA00389B71}"})
        registry.writeValue(RootKey::ClassesRoot, std::string("\\CLSID\\") + clsid + "\\InprocServer32",
                            platform::RegValue::dword("", 1));
    // No to every question, so each component offered as missing is only asked about.
    desktop.answer = [](const Box& b) { return b.buttons == Buttons::YesNo ? Answer::No : Answer::Ok; };
    run();
    std::vector<std::string> errors;
    int asked = 0;
    for (const Box& b : desktop.boxes) {
        asked += b.buttons == Buttons::YesNo;
        // Read errors are the notices whose text starts with "erreur".
        if (b.buttons == Buttons::Ok && b.text.rfind("erreur", 0) == 0) errors.push_back(b.text);
    }
    EXPECT_EQ(errors, (std::vector<std::string>{"erreur", "erreur CheckMediaPlayer", "erreur CheckDivX"}));
    EXPECT_EQ(asked, 3);  // each offered as missing
}

// DirectX found but older than 9.0c's second number: offered from the CD; its setup says restart.
TEST_F(Checker, AnOldDirectXIsOfferedItsSetupAndTheFinalStepAsksToRestart) {
    installedAll();
    // A d3d8.dll at 4.2 is found but older.
    directX(4, 2);
    cdMode();
    desktop.directXResult = 1;
    desktop.answer = [](const Box& b) { return b.buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok; };
    run();
    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(desktop.boxes[0].caption, "DirectX 9");
    EXPECT_EQ(
        desktop.boxes[0].text,
        "A newer version of DirectX 9 is available. You don't need it to use the Velmo.Tv Navigator but we "
        "advice you to upgrade it. Do you want to upgrade DirectX 9?");
    // The DirectX setup's result is kept for the final step.
    EXPECT_EQ(checker.directXResult(), 1);
    desktop.boxes.clear();
    desktop.answer = nullptr;  // No to the restart
    finish();
    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(desktop.boxes[0].text,
              "The setup requires your computer to be restarted. Press OK to restart computer now");
    // Declining leaves the restart count at 0.
    EXPECT_EQ(desktop.restarts, 0);
}

// Only the "Velmo.tv" value goes; other values under the key stay.
TEST_F(Checker, TheFinalStepWithoutAnyInstallAsksNothingAndRemovesTheRestartEntry) {
    registry.createKey(RootKey::CurrentUser, kRestartKey);
    registry.writeString(RootKey::CurrentUser, kRestartKey, "Velmo.tv", "C:\\setup.exe");
    registry.writeString(RootKey::CurrentUser, kRestartKey, "Other", "kept");
    finish();
    EXPECT_TRUE(desktop.boxes.empty());
    EXPECT_FALSE(registry.valueExists(RootKey::CurrentUser, kRestartKey, "Velmo.tv"));
    EXPECT_TRUE(registry.valueExists(RootKey::CurrentUser, kRestartKey, "Other"));
    finish();  // nothing to remove: nothing said either
    EXPECT_TRUE(desktop.boxes.empty());
}

TEST_F(Checker, FailuresAreSaidAndTheChecksGoOn) {
    // Question boxes that cannot be shown: each component's memory text, and nothing installed.
    desktop.answer = [](const Box& b) { return b.buttons == Buttons::YesNo ? Answer::Failed : Answer::Ok; };
    run();
    std::vector<std::string> said;
    for (const Box& b : desktop.boxes)
        if (b.buttons == Buttons::Ok) said.push_back(b.text);
    EXPECT_EQ(said, (std::vector<std::string>{kMemoryEnglish, kMemoryEnglish, kMemoryFrench, kMemoryFrench,
                                              kMemoryFrench, kMemoryFrench}));
    EXPECT_TRUE(desktop.pages.empty());

    // From the CD, a setup that cannot be started is said, and is no reason to restart; the media
    // player's setup is unknown for an unknown Windows.
    cdMode();
    installedAll();
    // Internet Explorer 4.0 and Media Player 6.4 are old enough to be offered again.
    internetExplorer("4.0");
    component("{6BF52A52-394A-11d3-B153-00C04F79FAA6}", "WINDOWS\\system32\\wmp.dll", 6, 4, 0);
    // The Internet Explorer folder exists with no program in it, so its start fails.
    fs::create_directories(host / "ie6Velmo" / "EN");
    medium("Microsoft/MediaPlayer/English", "MPSetup.exe");
    desktop.boxes.clear();
    desktop.answer = [](const Box& b) { return b.buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok; };
    run();
    std::vector<std::string> texts;
    for (const Box& b : desktop.boxes) texts.push_back(b.text);
    // Two questions, each followed by its start error.
    ASSERT_EQ(texts.size(), 4u);
    // The error names the program that could not start.
    EXPECT_EQ(texts[1], "Error starting Program:" + (host / "ie6Velmo" / "EN" / "ie6setup.exe").string());
    // With no known Windows no media player program is chosen, so the error names no path.
    EXPECT_EQ(texts[3], "Error starting Program:");
    EXPECT_EQ(desktop.restarts, 0);
    // A failed start asks no restart and writes no restart entry.
    EXPECT_FALSE(registry.keyExists(RootKey::CurrentUser, kRestartKey));
}

}  // namespace
}  // namespace vlm::prereq
