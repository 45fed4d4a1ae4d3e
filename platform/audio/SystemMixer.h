#pragma once
// The system mixer: its playback destination (the default output of the sound server) with its
// volume and mute, and the source lines that feed it. The source lines are this program's own
// playback streams only: the compact-disc line is the CD player's stream, the wave-output line every
// other stream of the program and of the processes it started (the web views' media); other
// programs' streams are never touched.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace vlm::platform {

// Volumes of the two sides on the mixer scale, 0 (silent) to 65535 (full).
struct ChannelVolumes {
    std::uint16_t left = 0;
    std::uint16_t right = 0;
    bool operator==(const ChannelVolumes&) const = default;
};

enum class MixerLine : int {
    CompactDisc = 0x1005,
    WaveOut = 0x1008,
};

// The name the CD player's playback stream carries, by which the mixer finds the compact-disc line.
inline constexpr std::string_view kCdAudioStreamName = "Compact disc";

class SystemMixer {
public:
    virtual ~SystemMixer() = default;
    // Nothing when there is no sound server to ask (or it does not answer in a moment).
    virtual std::optional<ChannelVolumes> DestinationVolume() = 0;
    virtual std::optional<bool> DestinationMuted() = 0;
    virtual bool SetDestinationVolume(ChannelVolumes volumes) = 0;
    virtual bool SetDestinationMute(bool on) = 0;
    // Sets every source line of that type; true when there is a server, whether or not such a line
    // is playing now.
    virtual bool SetLineVolume(MixerLine line, ChannelVolumes volumes) = 0;
    // From now on every source line of that type is set to these volumes as it appears: the program's
    // streams come and go with what it plays, so a setting made once would find none of them. Heard
    // through the GLib main loop of the thread that asks.
    virtual void KeepNewLinesAt(MixerLine line, ChannelVolumes volumes) = 0;
};

// The mixer of the PulseAudio server the program's environment names (or the user's own). It never
// starts a server. Not for two threads at once.
std::unique_ptr<SystemMixer> makePulseMixer();

}  // namespace vlm::platform
