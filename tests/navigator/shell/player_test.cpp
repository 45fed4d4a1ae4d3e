// The CD commands pages give and the reports the shell sends back, on a real disc image played through
// the tests' sound server; the master volume on its mixer.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "navigator/library/CdAudio.h"
#include "navigator/shell/PlayerReports.h"
#include "platform/audio/SystemMixer.h"
#include "support/CdImage.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace vlm::shell {
namespace {

using namespace std::chrono_literals;
using platform::CdMode;

// The player as the window has it, with the interface thread's work run by the test.
struct Player {
    test::TempDir dir;
    platform::DriveMap drives;
    std::unique_ptr<platform::CdAudioDevice> device;
    std::vector<std::string> page;  // the page calls, in order
    std::vector<std::string> traces;
    bool timer = false;
    std::mutex handedOverMutex;
    std::deque<std::function<void()>> handedOver;
    library::CdAudio cd;
    CdAudioReports reports;

    explicit Player(const std::vector<int>& trackSeconds)
        : drives(platform::DriveMap::parse(
              trackSeconds.empty()
                  ? std::string("C=/tmp")
                  : "D=cdrom:" + test::writeAudioCdImage(dir.path(), "disc", trackSeconds).string())),
          device(platform::makeCdAudioDevice(drives)),
          cd({*device, [this](std::string_view l) { traces.emplace_back(l); },
              [this](const std::string& script) { page.push_back(script); },
              [this] {
                  std::vector<char> optical;
                  for (char letter : drives.letters())
                      if (drives.driveType(letter) == platform::DriveType::CdRom) optical.push_back(letter);
                  return optical;
              }}),
          reports(cd, {[this](std::string_view l) { traces.emplace_back(l); },
                       [this](const std::string& f, const std::string& a) {
                           page.push_back(f + "('" + a + "')");
                       },
                       [this](bool on) { timer = on; }}) {
        cd.setShellNotify([this] { reports.MediaPlayer1Notify(); },
                          [this](std::function<void()> work) {
                              std::lock_guard lock(handedOverMutex);
                              handedOver.push_back(std::move(work));
                          });
    }

    // Runs what the device handed over, as the interface thread would, for a while.
    void settle(std::chrono::milliseconds time = 150ms) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            std::function<void()> work;
            {
                std::lock_guard lock(handedOverMutex);
                if (!handedOver.empty()) work = std::move(handedOver.front()), handedOver.pop_front();
            }
            if (work)
                work();
            else
                std::this_thread::sleep_for(5ms);
        }
    }
    std::vector<std::string> takePage() { return std::exchange(page, {}); }
};

using Calls = std::vector<std::string>;

TEST(CdTimeText, AsThePageShowsIt) {
    const struct {
        std::int64_t ms;
        const char* text;
    } cases[] = {{0, "00:00"},      {999, "00:00"},        {5000, "00:05"},        {59000, "00:59"},
                 {240000, "04:00"}, {3723000, "01:02:03"}, {360000000, "10:00:00"}};
    for (const auto& c : cases) EXPECT_EQ(library::cdTimeText(c.ms), c.text) << c.ms;
}

TEST(CdPlayer, PlayingIsReportedOnceAndThePositionNamesTheTrack) {
    Player p({2, 3, 2});
    p.cd.delphi_CdAPlayTrack(2);
    EXPECT_EQ(p.takePage(), Calls{"delphiMsg_CdAPlayerState('1')"});
    EXPECT_TRUE(p.timer);
    p.reports.MediaPlayer1Notify();  // further reports while it plays say nothing new
    p.settle(1100ms);
    EXPECT_EQ(p.takePage(), Calls{});
    p.reports.TimerCdAudio();
    const Calls position = p.takePage();
    ASSERT_EQ(position.size(), 1u);
    EXPECT_TRUE(std::regex_match(position[0], std::regex("delphiMsg_CdACurrentPositionChange\\('00:03\xC2\xB7"
                                                         "00:01\xC2\xB7"
                                                         "3000\xC2\xB7"
                                                         "1[0-9]{3}'\\)")))
        << position[0];
    EXPECT_EQ(p.cd.CurrentTrack(), 2);
    // The track ends: the device reports it, the page hears it stopped, the timer stops.
    p.settle(2500ms);
    EXPECT_EQ(p.takePage(), Calls{"delphiMsg_CdAPlayerState('2')"});
    EXPECT_FALSE(p.timer);
    EXPECT_EQ(p.cd.CurrentTrack(), -1);
    EXPECT_EQ(p.cd.PositionText(), "");
}

TEST(CdPlayer, PauseTwiceResumesAndANewTrackIsReportedPlayingAgain) {
    Player p({3, 3, 3, 3, 3, 3, 3});
    p.cd.delphi_CdAPlayTrack(7);
    p.settle();
    EXPECT_EQ(p.takePage(), Calls{"delphiMsg_CdAPlayerState('1')"});
    p.cd.delphi_cdAPause();
    p.settle();
    EXPECT_EQ(p.takePage(), Calls{"delphiMsg_CdAPlayerState('3')"});
    EXPECT_TRUE(p.timer);      // pausing leaves the timer running
    p.reports.TimerCdAudio();  // it finds the player not playing: nothing new, and it stops
    EXPECT_EQ(p.takePage(), Calls{});
    EXPECT_FALSE(p.timer);
    p.cd.delphi_cdAPause();
    p.settle();
    EXPECT_EQ(p.takePage(), Calls{"delphiMsg_CdAPlayerState('1')"});

    // Track 3 while 7 plays: the stop is not reported, playing is, once.
    p.cd.delphi_CdAPlayTrack(3);
    p.settle();
    EXPECT_EQ(p.takePage(), Calls{"delphiMsg_CdAPlayerState('1')"});
    EXPECT_EQ(p.cd.CurrentTrack(), 3);

    // A jump within the track lands where asked.
    p.cd.delphi_CdASetCurrentPosition(2000);
    p.settle(100ms);
    EXPECT_NEAR(static_cast<double>(p.cd.ElapsedMs(3)), 2000, 300);
    EXPECT_EQ(p.cd.CurrentTrack(), 3);
    p.cd.delphi_CdAStop();
    p.settle();
    EXPECT_EQ(p.takePage(), Calls{"delphiMsg_CdAPlayerState('2')"});
    // Nothing plays: a jump does nothing.
    p.cd.delphi_CdASetCurrentPosition(1000);
    EXPECT_EQ(p.device->Mode(), CdMode::Stopped);
    EXPECT_EQ(p.takePage(), Calls{});
}

TEST(CdPlayer, FailuresReachThePageAsTheirCodes) {
    {
        Player p({});  // no CD-ROM drive at all
        p.cd.delphi_CdAPlay();
        p.settle();
        EXPECT_EQ(p.takePage(), (Calls{"delphiMsg_CdAError('1')", "delphiMsg_CdAError('5')"}));
        p.cd.delphi_CdAPlayTrack(1);  // as a drive that cannot be opened: that failure alone
        EXPECT_EQ(p.takePage(), Calls{"delphiMsg_CdAError('1')"});
        p.cd.delphi_CdANextTrack();
        p.cd.delphi_CdAPreviousTrack();
        p.cd.delphi_cdAPause();
        EXPECT_EQ(p.takePage(),
                  (Calls{"delphiMsg_CdAError('2')", "delphiMsg_CdAError('7')", "delphiMsg_CdAError('4')"}));
    }
    {
        Player p({2, 2});
        p.cd.delphi_CdAPlayTrack(9);  // no such track
        EXPECT_EQ(p.takePage(), Calls{"delphiMsg_CdAError('5')"});
        test::ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/native");
        p.cd.delphi_CdAPlay();  // no sound server
        p.settle();
        EXPECT_EQ(p.takePage(), (Calls{"delphiMsg_CdAError('5')", "delphiMsg_CdAPlayerState('2')"}));
    }
}

TEST(MasterVolume, PercentsMuteAndTheVolumeGivenBack) {
    auto mixer = platform::makePulseMixer();
    std::vector<std::string> traces;
    MasterVolume volume(*mixer, [&](std::string_view l) { traces.emplace_back(l); });
    ASSERT_TRUE(volume.SetMasterMute(false));
    const struct {
        int percent;
        std::uint16_t raw;
        int readBack;
    } cases[] = {{150, 65535, 100}, {100, 65535, 100}, {50, 32768, 50},
                 {30, 19661, 30},   {0, 0, 0},         {-5, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        ASSERT_TRUE(volume.SetMasterVolume(c.percent));
        // The server keeps volumes in steps of its own: one may come back one off.
        const auto set = mixer->DestinationVolume();
        ASSERT_TRUE(set.has_value());
        EXPECT_NEAR(set->left, c.raw, 1);
        EXPECT_EQ(set->left, set->right);
        EXPECT_EQ(volume.GetMasterVolume(), c.readBack);
    }

    // The system drops the volume to 0 while muted: unmuting gives the earlier volume back.
    ASSERT_TRUE(volume.SetMasterVolume(40));
    ASSERT_TRUE(volume.SetMasterMute(true));
    EXPECT_EQ(mixer->DestinationMuted(), true);
    EXPECT_EQ(volume.VolumeBeforeMute, 26214u);
    ASSERT_TRUE(mixer->SetDestinationVolume({0, 0}));
    ASSERT_TRUE(volume.SetMasterMute(false));
    EXPECT_EQ(mixer->DestinationMuted(), false);
    EXPECT_EQ(volume.GetMasterVolume(), 40);
    // Muting twice keeps the first volume; 0 before muting stays 0.
    ASSERT_TRUE(volume.SetMasterVolume(0));
    ASSERT_TRUE(volume.SetMasterMute(true));
    ASSERT_TRUE(volume.SetMasterMute(true));
    EXPECT_EQ(volume.VolumeBeforeMute, 0u);
    ASSERT_TRUE(volume.SetMasterMute(false));
    EXPECT_EQ(volume.GetMasterVolume(), 0);

    volume.Sound_WaveVolumeMax();
    volume.Sound_CdVolumeMax();
    EXPECT_EQ(traces, (std::vector<std::string>{
                          "TnavForm.Sound_WaveVolumeMax.Begin", "TnavForm.Sound_WaveVolumeMax.End",
                          "TnavForm.Sound_CdVolumeMax.Begin", "TnavForm.Sound_CdVolumeMax.end"}));
    ASSERT_TRUE(volume.SetMasterVolume(100));
}

TEST(MasterVolume, WithoutASoundServerThereIsNoVolumeToRead) {
    test::ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/native");
    auto mixer = platform::makePulseMixer();
    MasterVolume volume(*mixer, nullptr);
    EXPECT_EQ(volume.GetMasterVolume(), std::nullopt);
    EXPECT_FALSE(volume.SetMasterVolume(50));
    EXPECT_FALSE(volume.SetMasterMute(true));
}

}  // namespace
}  // namespace vlm::shell
