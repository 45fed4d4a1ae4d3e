// The system mixer and the CD device's playback, on the tests' own sound server: what is played is
// recorded from its null sink and compared with the disc image's bytes.

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/audio/SystemMixer.h"
#include "platform/cdaudio/CdAudioDevice.h"
#include "support/CdImage.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/audio/Recorder.h"

namespace vlm::platform {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

constexpr std::size_t kSecondBytes = 44100 * 4;

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// What a shell command prints, its first line.
std::string output(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[256];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    if (p) pclose(p);
    return out.substr(0, out.find('\n'));
}

// A stream's volume as the server lists it ("50%"): each stream's block gives it before the name.
std::string volumeOf(const std::string& stream) {
    return output("pactl list sink-inputs | awk '/^[ \\t]*Volume:/ {v=$5} /media.name = \"" + stream +
                  "\"/ {print v; exit}'");
}

// Another program's stream ("other", at 30000 of 65536), which the navigator's lines never include:
// started through a shell that ends at once, so that it is no process of this one's.
class OtherProgramsStream {
public:
    OtherProgramsStream() {
        const std::string pid =
            output("pacat --raw --volume=30000 --stream-name=other /dev/zero >/dev/null 2>&1 & echo $!");
        if (!pid.empty()) pid_ = static_cast<pid_t>(std::stoi(pid));
    }
    ~OtherProgramsStream() {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
    }
    OtherProgramsStream(const OtherProgramsStream&) = delete;
    OtherProgramsStream& operator=(const OtherProgramsStream&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// The output at full volume, unmuted, so that what is recorded is what was played, bit for bit.
void fullOutput() {
    auto mixer = makePulseMixer();
    ASSERT_TRUE(mixer->SetDestinationMute(false));
    ASSERT_TRUE(mixer->SetDestinationVolume({65535, 65535}));
}

// A disc of three 2-second tracks of different noise, in drive D.
struct ThreeTrackDisc {
    TempDir dir;
    std::filesystem::path cue = test::writeCdImage(
        dir.path(), "disc", {test::noiseTrack(2, 1), test::noiseTrack(2, 2), test::noiseTrack(6, 3)});
    DriveMap drives = DriveMap::parse("D=cdrom:" + cue.string());
    std::unique_ptr<CdAudioDevice> device = makeCdAudioDevice(drives);
    std::atomic<int> reports{0};

    ThreeTrackDisc() {
        device->SetNotifyHandler([this] { ++reports; });
        EXPECT_TRUE(device->Open('D')) << device->ErrorMessage();
    }
    static std::string track(unsigned pattern, int seconds) {
        return test::patternAudio(pattern, static_cast<std::size_t>(seconds) * kSecondBytes);
    }
};

TEST(SystemMixer, TheOutputsVolumeAndMuteAreSetAndReadBackAsTheServerHasThem) {
    auto mixer = makePulseMixer();
    ASSERT_TRUE(mixer->SetDestinationVolume({32768, 16384}));
    EXPECT_EQ(mixer->DestinationVolume(), (ChannelVolumes{32768, 16384}));
    ASSERT_TRUE(mixer->SetDestinationMute(true));
    EXPECT_EQ(mixer->DestinationMuted(), true);
    // Another program changing the output is seen at the next reading.
    ASSERT_EQ(std::system("pactl set-sink-volume @DEFAULT_SINK@ 25% && pactl set-sink-mute @DEFAULT_SINK@ 0"),
              0);
    EXPECT_EQ(mixer->DestinationVolume(), (ChannelVolumes{16384, 16384}));
    EXPECT_EQ(mixer->DestinationMuted(), false);
    fullOutput();
}

TEST(SystemMixer, WithoutASoundServerNothingIsReadAndNothingSucceeds) {
    test::ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/native");
    auto mixer = makePulseMixer();
    EXPECT_EQ(mixer->DestinationVolume(), std::nullopt);
    EXPECT_EQ(mixer->DestinationMuted(), std::nullopt);
    EXPECT_FALSE(mixer->SetDestinationVolume({1, 1}));
    EXPECT_FALSE(mixer->SetLineVolume(MixerLine::CompactDisc, {65535, 65535}));
}

TEST(SystemMixer, TheCompactDiscLineIsTheCdPlayersStreamOnly) {
    fullOutput();
    ThreeTrackDisc disc;
    OtherProgramsStream other;
    ASSERT_TRUE(other.started());
    ASSERT_TRUE(disc.device->PlayRange(4000, 10000)) << disc.device->ErrorMessage();
    auto mixer = makePulseMixer();
    ASSERT_TRUE(waitFor([&] { return !volumeOf("other").empty(); }));
    ASSERT_TRUE(mixer->SetLineVolume(MixerLine::CompactDisc, {32768, 32768}));
    EXPECT_EQ(volumeOf("Compact disc"), "50%");
    EXPECT_EQ(volumeOf("other"), "46%");  // 30000 of 65536, as it was started
    ASSERT_TRUE(mixer->SetLineVolume(MixerLine::WaveOut, {65535, 65535}));
    EXPECT_EQ(volumeOf("Compact disc"), "50%");
    EXPECT_EQ(volumeOf("other"), "46%");
}

// At start-up the program plays nothing; the volume it keeps for a line reaches the streams that
// start later, and only its own.
TEST(SystemMixer, ALineKeptAtAVolumeGetsItAsItsStreamsAppear) {
    fullOutput();
    auto mixer = makePulseMixer();
    mixer->KeepNewLinesAt(MixerLine::CompactDisc, {32768, 32768});
    const auto pumpFor = [](std::chrono::milliseconds time) {
        const auto until = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < until) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::this_thread::sleep_for(5ms);
        }
    };
    pumpFor(300ms);  // heard from the server
    OtherProgramsStream other;
    ASSERT_TRUE(other.started());
    for (int round = 0; round < 2; ++round) {
        ThreeTrackDisc disc;
        ASSERT_TRUE(disc.device->PlayRange(4000, 10000)) << disc.device->ErrorMessage();
        ASSERT_TRUE(waitFor([&] {
            pumpFor(20ms);
            return volumeOf("Compact disc") == "50%";
        })) << volumeOf("Compact disc");
        disc.device->Stop();
    }
    ASSERT_TRUE(waitFor([&] { return !volumeOf("other").empty(); }));
    pumpFor(100ms);
    EXPECT_EQ(volumeOf("other"), "46%");
}

TEST(CdPlayback, ATrackPlayedIsHeardExactlyAsTheDiscHoldsIt) {
    fullOutput();
    ThreeTrackDisc disc;
    test::SinkRecorder recorder;
    disc.device->SetNotify(true);
    ASSERT_TRUE(disc.device->PlayRange(disc.device->TrackPosition(2),
                                       disc.device->TrackPosition(2) + disc.device->TrackLength(2) - 1))
        << disc.device->ErrorMessage();
    EXPECT_EQ(disc.device->Mode(), CdMode::Playing);
    EXPECT_FALSE(disc.device->Notify());  // it was for this command only
    ASSERT_TRUE(waitFor([&] { return disc.reports == 1; }));
    EXPECT_EQ(disc.device->Mode(), CdMode::Stopped);
    EXPECT_EQ(disc.device->Position(), 4000);
    std::this_thread::sleep_for(100ms);
    recorder.stop();

    // The recording may miss the very start: the server mixes a new stream into what it has already
    // given its listeners. From the first sound on, it is the track to its last byte.
    const std::string heard = recorder.recorded();
    const std::string track = ThreeTrackDisc::track(2, 2);
    const auto sound = recorder.firstSound();
    ASSERT_TRUE(sound.has_value()) << "nothing was heard";
    const std::size_t skipped = track.find(heard.substr(*sound, 4 * test::kSectorBytes));
    ASSERT_NE(skipped, std::string::npos) << "what was heard first is not on the track";
    EXPECT_LT(skipped, kSecondBytes / 20);
    ASSERT_GE(heard.size(), *sound + track.size() - skipped);
    EXPECT_TRUE(heard.compare(*sound, track.size() - skipped, track, skipped) == 0)
        << "what was heard differs from the disc";
    // Nothing of the tracks around it.
    EXPECT_FALSE(test::findAudio(heard, ThreeTrackDisc::track(1, 2).substr(track.size() - 4704)).has_value());
    EXPECT_FALSE(test::findAudio(heard, ThreeTrackDisc::track(3, 1).substr(0, 4704)).has_value());
}

TEST(CdPlayback, PauseResumeSeekAndStopMoveWhatIsHeard) {
    fullOutput();
    ThreeTrackDisc disc;
    CdAudioDevice& cd = *disc.device;
    const std::int64_t third = cd.TrackPosition(3);
    ASSERT_TRUE(cd.PlayRange(third, third + cd.TrackLength(3) - 1)) << cd.ErrorMessage();
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(cd.Pause());
    EXPECT_EQ(cd.Mode(), CdMode::Paused);
    const std::int64_t paused = cd.Position();
    EXPECT_NEAR(static_cast<double>(paused - third), 300, 200);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(cd.Position(), paused);

    // The seek lands within a second of the place asked for, and the pause holds.
    test::SinkRecorder recorder;
    ASSERT_TRUE(cd.Seek(third + 4000));
    EXPECT_EQ(cd.Mode(), CdMode::Paused);
    ASSERT_TRUE(cd.Resume());
    EXPECT_EQ(cd.Mode(), CdMode::Playing);
    ASSERT_TRUE(waitFor(
        [&] { return recorder.recorded().size() > kSecondBytes / 2 && cd.Position() > third + 4300; }));
    recorder.stop();
    const std::string heard = recorder.recorded();
    const std::string track = ThreeTrackDisc::track(3, 6);
    const auto sound = recorder.firstSound();
    ASSERT_TRUE(sound.has_value());
    const std::size_t at = track.find(heard.substr(*sound, 4704));
    ASSERT_NE(at, std::string::npos) << "what was heard is not on the track";
    EXPECT_NEAR(static_cast<double>(at) / kSecondBytes, 4.0, 1.0);

    ASSERT_TRUE(cd.Stop());
    EXPECT_EQ(cd.Mode(), CdMode::Stopped);
    EXPECT_GT(cd.Position(), third + 4000);
}

TEST(CdPlayback, NextAndPreviousTrackGoToTheStartsOfTracks) {
    fullOutput();
    ThreeTrackDisc disc;
    CdAudioDevice& cd = *disc.device;
    ASSERT_TRUE(cd.Play()) << cd.ErrorMessage();
    ASSERT_TRUE(cd.NextTrack());
    EXPECT_EQ(cd.Mode(), CdMode::Playing);
    EXPECT_LT(cd.Position() - 2000, 300);
    ASSERT_TRUE(cd.NextTrack());
    EXPECT_GE(cd.Position(), 4000);
    EXPECT_FALSE(cd.NextTrack());
    EXPECT_NE(cd.ErrorMessage(), "");
    std::this_thread::sleep_for(1200ms);
    ASSERT_TRUE(cd.PreviousTrack());  // more than a second in: the start of this track
    EXPECT_LT(cd.Position() - 4000, 300);
    ASSERT_TRUE(cd.PreviousTrack());  // at its start: the track before
    EXPECT_LT(cd.Position() - 2000, 300);
    ASSERT_TRUE(cd.Stop());
}

TEST(CdPlayback, FailuresAreReportedAndNothingHangs) {
    fullOutput();
    {
        // A data track is not played; a closed device plays nothing.
        TempDir dir;
        const auto cue =
            test::writeCdImage(dir.path(), "mixed", {test::dataTrack(2, "DATA"), test::noiseTrack(2, 4)});
        DriveMap drives = DriveMap::parse("E=cdrom:" + cue.string());
        auto cd = makeCdAudioDevice(drives);
        EXPECT_FALSE(cd->Play());
        EXPECT_EQ(cd->ErrorMessage(), "no disc is open");
        ASSERT_TRUE(cd->Open('E'));
        EXPECT_FALSE(cd->PlayRange(0, 1000));
        EXPECT_EQ(cd->ErrorMessage(), "track 1 is not an audio track");
        EXPECT_TRUE(cd->PlayRange(2000, 3000)) << cd->ErrorMessage();
        EXPECT_TRUE(cd->Stop());
    }
    {
        // No sound server: the play fails at once and says why.
        test::ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/native");
        ThreeTrackDisc disc;
        disc.device->SetNotify(true);
        EXPECT_FALSE(disc.device->Play());
        EXPECT_NE(disc.device->ErrorMessage().find("sound server"), std::string::npos)
            << disc.device->ErrorMessage();
        EXPECT_EQ(disc.reports, 1);  // a failed command reports too
        EXPECT_EQ(disc.device->Mode(), CdMode::Stopped);
    }
    {
        // The disc goes away while it plays: the play ends where it got to.
        ThreeTrackDisc disc;
        disc.device->SetNotify(true);
        ASSERT_TRUE(disc.device->PlayRange(4000, 9999));
        std::this_thread::sleep_for(200ms);
        std::filesystem::resize_file(disc.dir.path() / "disc.bin", 5 * 75 * test::kSectorBytes);
        ASSERT_TRUE(waitFor([&] { return disc.reports == 1; }, 5s));
        EXPECT_EQ(disc.device->Mode(), CdMode::Stopped);
        EXPECT_NE(disc.device->ErrorMessage().find("cannot be read"), std::string::npos)
            << disc.device->ErrorMessage();
        EXPECT_LE(disc.device->Position(), 5100);
    }
}

}  // namespace
}  // namespace vlm::platform
