#include "navigator/shell/PlayerReports.h"

#include <algorithm>
#include <cmath>

namespace vlm::shell {

using platform::CdMode;

void CdAudioReports::setTimer(bool on) {
    timer_ = on;
    if (host_.setTimer) host_.setTimer(on);
}

void CdAudioReports::MediaPlayer1Notify() {
    trace("TnavForm.MediaPlayer1Notify.begin");
    try {
        cd_.notifyAgain();
        int code = 0;
        const char* text = "";
        switch (cd_.mode()) {
            case CdMode::Stopped:
                text = "mpStopped", code = 2;
                setTimer(false);
                break;
            case CdMode::Playing:
                text = "mpPlaying", code = 1;
                setTimer(true);
                break;
            case CdMode::Paused:
                text = "mpPaused", code = 3;
                break;
            default:
                break;
        }
        if (code != 0 && code != cd_.lastReportedState) {
            cd_.lastReportedState = code;
            trace(std::string("TnavForm.MediaPlayer1Notify:") + text);
            if (host_.callMainPage) host_.callMainPage("delphiMsg_CdAPlayerState", std::to_string(code));
        }
    } catch (...) {
        // A report that cannot be made is not made; the next one will tell the state.
    }
    trace("TnavForm.MediaPlayer1Notify.end");
}

void CdAudioReports::TimerCdAudio() {
    if (cd_.playing()) {
        try {
            if (host_.callMainPage)
                host_.callMainPage("delphiMsg_CdACurrentPositionChange", cd_.PositionText());
        } catch (...) {
            // The next tick sends the position again.
        }
        return;
    }
    MediaPlayer1Notify();
    setTimer(false);
}

namespace {

constexpr double kFull = 65535.0;

// Rounded as the mixer scale is everywhere: to the nearest, halves to even.
int nearest(double v) {
    return static_cast<int>(std::nearbyint(v));
}

}  // namespace

bool MasterVolume::SetMasterVolume(int percent) {
    // Above 100 is 100; below 0, which no mixer can be set to, is silence.
    const int raw = std::clamp(nearest(std::min(percent, 100) * kFull / 100.0), 0, 65535);
    const auto v = static_cast<std::uint16_t>(raw);
    return mixer_.SetDestinationVolume({v, v});
}

std::optional<int> MasterVolume::GetMasterVolume() {
    const std::optional<platform::ChannelVolumes> volume = mixer_.DestinationVolume();
    if (!volume) return std::nullopt;
    return nearest(volume->left * 100.0 / kFull);
}

bool MasterVolume::SetMasterMute(bool on) {
    if (on && mixer_.DestinationMuted() == false) {
        const std::optional<platform::ChannelVolumes> volume = mixer_.DestinationVolume();
        VolumeBeforeMute = !volume ? 0 : volume->left != 0 ? volume->left : volume->right;
    }
    bool ok = mixer_.SetDestinationMute(on);
    const std::optional<platform::ChannelVolumes> now = mixer_.DestinationVolume();
    if (!on && VolumeBeforeMute != 0 && now && now->left == 0) {
        const auto v = static_cast<std::uint16_t>(VolumeBeforeMute);
        ok = mixer_.SetDestinationVolume({v, v});
    }
    return ok;
}

void MasterVolume::raiseLines(platform::MixerLine line, std::string_view begin, std::string_view end) {
    if (trace_) trace_(begin);
    // At start-up the program plays nothing yet: its streams are raised as they appear.
    mixer_.SetLineVolume(line, {65535, 65535});
    mixer_.KeepNewLinesAt(line, {65535, 65535});
    if (trace_) trace_(end);
}

// The first raises the compact-disc lines and the second the wave-output lines, whatever their names
// say: together they raise both.
void MasterVolume::Sound_WaveVolumeMax() {
    raiseLines(platform::MixerLine::CompactDisc, "TnavForm.Sound_WaveVolumeMax.Begin",
               "TnavForm.Sound_WaveVolumeMax.End");
}

void MasterVolume::Sound_CdVolumeMax() {
    raiseLines(platform::MixerLine::WaveOut, "TnavForm.Sound_CdVolumeMax.Begin",
               "TnavForm.Sound_CdVolumeMax.end");
}

}  // namespace vlm::shell
