#pragma once
// The CD-audio device: the table of contents of the disc in a CD-ROM drive of the drive map (a real
// drive or a BIN/CUE image). Positions and lengths are in milliseconds. Playback comes later on the
// same device.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/drives/DriveMap.h"

namespace vlm::platform {

class CdAudioDevice {
public:
    virtual ~CdAudioDevice() = default;

    // Opens the disc in the drive with that letter; false with ErrorMessage() set when it cannot.
    virtual bool Open(char driveLetter) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // -1 with ErrorMessage() set when no disc is open or its contents cannot be read.
    virtual int NumberOfTracks() = 0;
    // Track n (from 1): start on the disc and length; -1 with ErrorMessage() set for a bad track.
    virtual std::int64_t TrackPosition(int track) = 0;
    virtual std::int64_t TrackLength(int track) = 0;
    virtual std::string ErrorMessage() const = 0;
};

// The device over libcdio. `drives` must outlive it.
std::unique_ptr<CdAudioDevice> makeCdAudioDevice(const DriveMap& drives);

// The volume label of the disc in a CD-ROM drive: "Audio CD" when every track is audio, the ISO 9660
// volume name of a data disc, empty without a disc. Given to DriveMap::setCdLabelProvider.
std::string cdVolumeLabel(const Drive& drive);

}  // namespace vlm::platform
