#pragma once
// The CD player's state and running position as the main page hears of them, and the master volume
// the pages set and read.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "navigator/library/CdAudio.h"
#include "platform/Trace.h"
#include "platform/audio/SystemMixer.h"

namespace vlm::shell {

class CdAudioReports {
public:
    struct Host {
        platform::TraceFn trace;
        // Runs a page function with one text argument in the main page.
        std::function<void(const std::string& function, const std::string& argument)> callMainPage;
        std::function<void(bool enabled)> setTimer;  // TimerCdAudio, every 1000 ms
    };

    CdAudioReports(library::CdAudio& cd, Host host) : cd_(cd), host_(std::move(host)) {}

    // The player's notification handler: tells the page of a new state once.
    void MediaPlayer1Notify();
    // A tick of TimerCdAudio.
    void TimerCdAudio();
    bool timerEnabled() const { return timer_; }

private:
    void setTimer(bool on);
    void trace(std::string_view line) const {
        if (host_.trace) host_.trace(line);
    }

    library::CdAudio& cd_;
    Host host_;
    bool timer_ = false;
};

class MasterVolume {
public:
    MasterVolume(platform::SystemMixer& mixer, platform::TraceFn trace)
        : mixer_(mixer), trace_(std::move(trace)) {}

    bool SetMasterVolume(int percent);
    std::optional<int> GetMasterVolume();  // nothing without a mixer to ask
    bool SetMasterMute(bool on);
    // Start-up: the program's own source lines at full volume.
    void Sound_WaveVolumeMax();
    void Sound_CdVolumeMax();

    // The output's volume when it was muted, to give back when unmuting finds it dropped to 0.
    std::uint32_t VolumeBeforeMute = 0;

private:
    void raiseLines(platform::MixerLine line, std::string_view begin, std::string_view end);

    platform::SystemMixer& mixer_;
    platform::TraceFn trace_;
};

}  // namespace vlm::shell
