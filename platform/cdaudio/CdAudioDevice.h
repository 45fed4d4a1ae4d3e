#pragma once
// The CD-audio device: the table of contents of the disc in a CD-ROM drive of the drive map (a real
// drive or a BIN/CUE image; a plain .iso image reads as a data disc of one track). Positions and
// lengths are in milliseconds, 75 sectors to the second, counted from sector 0 of the disc (MSF
// 00:02:00, after the two seconds before it), where track 1 of an ordinary disc starts. Playback
// comes later on the same device.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/drives/DriveMap.h"

namespace vlm::platform {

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
