#pragma once
// The CD-audio device: the table of contents of the disc in a CD-ROM drive of the drive map (a real
// drive or a BIN/CUE image; a plain .iso image reads as a data disc of one track). Positions and
// lengths are in milliseconds, 75 sectors to the second, counted from sector 0 of the disc (MSF
// 00:02:00, after the two seconds before it), where track 1 of an ordinary disc starts. The device
// also plays the disc's audio through the sound server.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/drives/DriveMap.h"

namespace vlm::platform {

// The device's modes, numbered as the platform's media devices number them.
enum class CdMode : int {
    NotReady = 0,
    Stopped = 1,
    Playing = 2,
    Paused = 5,
    Open = 6,
};

class CdAudioDevice {
public:
    virtual ~CdAudioDevice() = default;

    // Opens the disc in the drive with that letter (either case); false with ErrorMessage() set when
    // it cannot. Opening again first closes the disc open before, so a failed Open leaves the device
    // closed.
    virtual bool Open(char driveLetter) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // -1 with ErrorMessage() set when no disc is open or its contents cannot be read.
    virtual int NumberOfTracks() = 0;
    // Track n (from 1, the first on the disc whatever number it bears): start on the disc and length,
    // the last track ending at the lead-out; -1 with ErrorMessage() set for a bad track.
    virtual std::int64_t TrackPosition(int track) = 0;
    virtual std::int64_t TrackLength(int track) = 0;
    // Why the last call failed; empty after one that succeeded.
    virtual std::string ErrorMessage() const = 0;

    // The drive the device was last opened on (upper case), 0 when never.
    virtual char DeviceName() const = 0;

    // Playback. The commands return at once: the audio is read and played by a thread of the
    // device's own, and the mode and position answer from its last state. A command fails (false,
    // with ErrorMessage() set) when no disc is open, there is no sound server, or the place is not
    // in an audio track. Playing runs to the end of the range asked for, or to the end of the run of
    // audio tracks it starts in.
    virtual CdMode Mode() = 0;
    virtual std::int64_t Position() = 0;  // where the audio heard now is on the disc
    virtual bool Play() = 0;              // from the current position
    virtual bool PlayRange(std::int64_t from, std::int64_t to) = 0;
    virtual bool Pause() = 0;
    virtual bool Resume() = 0;  // a paused device plays on, to the end of the range it was playing
    virtual bool Stop() = 0;
    // Moves the current position; a playing device plays on from there, a paused one stays paused.
    virtual bool Seek(std::int64_t position) = 0;
    // To the start of the next track / of this track, or of the one before when within its first
    // second; a playing device plays on from there.
    virtual bool NextTrack() = 0;
    virtual bool PreviousTrack() = 0;

    // When on, the next command reports its completion once, and the switch goes off: a play when it
    // ends (its end reached, stopped, replaced or failed), any other command when it is done. The
    // report is made by calling `handler`, from any thread: hand it over to the thread that needs it.
    virtual void SetNotify(bool on) = 0;
    virtual bool Notify() const = 0;
    virtual void SetNotifyHandler(std::function<void()> handler) = 0;
};

// The device over libcdio. `drives` must outlive it. One device is for one thread at a time; devices
// and labels may be used from several threads at once.
std::unique_ptr<CdAudioDevice> makeCdAudioDevice(const DriveMap& drives);

// The volume label of the disc in a CD-ROM drive: "Audio CD" when every track is audio, the ISO 9660
// volume name (of the first data track) otherwise, the folder's name for a folder standing for the
// disc, empty without a disc or when it cannot be read. Never throws. Given to
// DriveMap::setCdLabelProvider.
std::string cdVolumeLabel(const Drive& drive);

}  // namespace vlm::platform
