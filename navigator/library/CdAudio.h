#pragma once
// The audio-CD commands pages give through the bridge, and the track arithmetic the shell's reports
// use: on the CD device the library engine shares with the disc import.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Trace.h"
#include "platform/cdaudio/CdAudioDevice.h"

namespace vlm::library {

class CdAudio {
public:
    struct Services {
        platform::CdAudioDevice& cd;
        platform::TraceFn trace;
        std::function<void(const std::string& script)> callMainPage;
        // The CD-ROM drives of the drive map, in drive order: the device to play when none was set.
        std::function<std::vector<char>()> cdDrives;
    };

    explicit CdAudio(Services services) : s_(std::move(services)) {}

    // The shell's notification handler, run on the interface thread, and how a report of the device
    // (made on any thread) is handed over to that thread.
    void setShellNotify(std::function<void()> handler, std::function<void(std::function<void()>)> post) {
        handler_ = std::move(handler);
        post_ = std::move(post);
    }

    void delphi_CdAPlay();
    void delphi_cdAPause();
    void delphi_CdANextTrack();
    void delphi_CdAPreviousTrack();
    void delphi_CdAStop();
    void delphi_CdAPlayTrack(unsigned aTrackNumber);
    void delphi_CdASetCurrentPosition(std::int64_t Apos);

    // For the shell's reports.
    bool playing();
    int CurrentTrack();  // -1 unless a track plays
    std::int64_t TrackLengthMs(int track);
    std::int64_t ElapsedMs(int track);
    std::string PositionText();  // "04:00·01:05·240000·65000", empty when no track plays
    platform::CdMode mode() { return s_.cd.Mode(); }
    // The shell's handler switches the report on again for the next command.
    void notifyAgain() { s_.cd.SetNotify(true); }
    // The close sequence: a playing disc stops and the device closes.
    void stopAndClose();

    // The state last sent to the page: 1 playing, 2 stopped, 3 paused, 0 none yet.
    int lastReportedState = 0;

private:
    void tieNotify();
    void runShellHandler();
    bool openDevice();
    void error(const char* code);

    Services s_;
    std::function<void()> handler_;
    std::function<void(std::function<void()>)> post_;
};

// A length or elapsed time as the page shows it: "hh:mm:ss", "mm:ss", "00:ss" or "00:00".
std::string cdTimeText(std::int64_t ms);

}  // namespace vlm::library
