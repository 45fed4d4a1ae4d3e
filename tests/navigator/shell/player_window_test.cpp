// A page of the program's own drives the CD player and the master volume through window.external in
// the real window, on a disc image and the tests' sound server.

#include <nlohmann/json.hpp>

#include "ShellFixture.h"
#include "navigator/library/TVlmmediabib.h"
#include "platform/audio/SystemMixer.h"
#include "support/CdImage.h"

namespace vlm::shell {
namespace {

using namespace testing;

class PlayerWindow : public MainWindow {
protected:
    void openPlayerPage() {
        drives.add(
            {'D', platform::DriveType::CdRom, {}, test::writeAudioCdImage(dir / "discs", "disc", {4, 3})});
        start();
        showOwnNavigatorPage(
            "player.html",
            "<meta name='VLMINTERFACE' content='IVELMOTV'><script>window.heard = [];"
            "for (const f of ['delphiMsg_CdAPlayerState', 'delphiMsg_CdACurrentPositionChange',"
            "'delphiMsg_CdAError', 'delphiMsg_CtrlVolumeMaster'])"
            "  window[f] = (v) => heard.push(f + ':' + v + '@' + Date.now());</script>");
    }
    // What the page heard, each as "function:argument@milliseconds".
    std::vector<std::string> heard() {
        const std::string text =
            nlohmann::json::parse(form->mainView().evalSync("JSON.stringify(heard)")).get<std::string>();
        return nlohmann::json::parse(text).get<std::vector<std::string>>();
    }
    void call(const std::string& statement) { form->mainView().evalSync(statement + "; 0"); }
};

TEST_F(PlayerWindow, APlayedTrackIsReportedAndItsPositionFollowsOnceASecond) {
    openPlayerPage();
    call("window.external.delphi_CdAPlayTrack(1)");
    ASSERT_TRUE(waitUntil([&] { return heard().size() >= 4; }, 10s));
    const std::vector<std::string> calls = heard();
    EXPECT_EQ(calls[0].substr(0, calls[0].find('@')), "delphiMsg_CdAPlayerState:1");
    std::vector<long long> times;
    for (std::size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(calls[i]);
        EXPECT_EQ(calls[i].rfind("delphiMsg_CdACurrentPositionChange:00:04\xC2\xB7", 0), 0u);
        times.push_back(std::stoll(calls[i].substr(calls[i].find('@') + 1)));
    }
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_NEAR(static_cast<double>(times[i] - times[i - 1]), 1000, 250);
    EXPECT_EQ(count("TnavForm.MediaPlayer1Notify:mpPlaying"), 1);
    // Closing the navigator stops the disc and closes the device.
    form->setFlashCloseTimeout(200ms);
    form->QuitNavigator();
    ASSERT_TRUE(waitUntil([this] { return terminated; }, 10s));
    EXPECT_EQ(form->library().CdPlayer().mode(), platform::CdMode::NotReady);
}

TEST_F(PlayerWindow, TheMasterVolumeSetIsTheVolumeRead) {
    openPlayerPage();
    EXPECT_EQ(count("TnavForm.Sound_CdVolumeMax.end"), 1);
    call("window.external.delphi_CtrlVolumeMaster(30); window.external.delphi_CtrlGetVolumeMaster()");
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_EQ(heard()[0].substr(0, heard()[0].find('@')), "delphiMsg_CtrlVolumeMaster:30");
    call("window.external.delphi_CtrlVolumeMaster(100)");
}

// The start page's answers to the remote's volume keys, and Up from its top row.
TEST_F(PlayerWindow, TheStartPagesVolumeKeysSetTheMasterVolume) {
    auto mixer = platform::makePulseMixer();
    ASSERT_TRUE(mixer->SetDestinationMute(false));
    ASSERT_TRUE(mixer->SetDestinationVolume({32768, 32768}));
    start();
    const auto percent = [&] { return mixer->DestinationVolume()->left * 100 / 65535; };
    remoteCommand(navigatorwindow::MSG_VLM_LM_VOLUMEDOWN);
    EXPECT_TRUE(waitUntil([&] { return percent() == 45; }, 5s)) << percent();
    remoteCommand(navigatorwindow::MSG_VLM_LM_MUTE);
    EXPECT_TRUE(waitUntil([&] { return mixer->DestinationMuted() == true; }, 5s));
    remoteCommand(navigatorwindow::MSG_VLM_LM_VOLUMEUP);
    EXPECT_TRUE(waitUntil([&] { return percent() == 50 && mixer->DestinationMuted() == false; }, 5s));
    // The overlay shows the volume over the screen, large.
    remoteCommand(navigatorwindow::MSG_VLM_LM_VOLUMEUP);
    remoteCommand(navigatorwindow::MSG_VLM_LM_VOLUMEUP);
    EXPECT_TRUE(waitUntil([&] { return percent() == 60; }, 5s)) << percent();
    EXPECT_EQ(form->mainView().evalSync("document.getElementById('volume').hidden"), "false");
    EXPECT_EQ(form->mainView().evalSync("document.getElementById('volumeLabel').textContent"),
              "\"Volume : 60 %\"");
    EXPECT_EQ(form->mainView().evalSync("document.getElementById('volumeLevel').style.width"), "\"60%\"");
    // Up past the top row leaves the start page alone: no tab is brought up, even one left open.
    form->mainView().evalSync("window.open('" + pages().url("plain.html") + "'); 0");
    ASSERT_TRUE(waitUntil([&] { return count("TnavForm.Wb1DocumentComplete.Begin") > 0; }, 5s));
    remoteCommand(navigatorwindow::MSG_VLM_LM_HOME);
    ASSERT_TRUE(waitUntil([&] { return !form->tabs().get_visible(); }, 5s));
    for (int n = 0; n < 3; ++n) remoteCommand(navigatorwindow::MSG_VLM_LM_UP);
    waitUntil([] { return false; }, 500ms);
    EXPECT_EQ(count("TTvlmBrowserToDelphi.delphi_NAGotoOpenInternet.begin"), 0);
    EXPECT_FALSE(form->tabs().get_visible());
    ASSERT_TRUE(mixer->SetDestinationVolume({65535, 65535}));
}

}  // namespace
}  // namespace vlm::shell
