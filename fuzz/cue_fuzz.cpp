// libFuzzer target: a CUE sheet as the CD device opens it for a drive whose source is a disc image: our own
// reading of its FILE line and the alias folder for a sheet that names another BIN, then libcdio's parser,
// then the table of contents as the player takes it, and the disc's volume label. A sheet is either opened,
// with tracks that follow one another and end at the lead-out, or refused with a reason.
//
// The sheet lies in a scratch folder beside "image.bin" (its companion) and "album.bin" (another name a
// sheet may give). Sheets holding a "/" are passed over: a FILE line naming a path outside the folder would
// have the reader open whatever that is (a terminal, a pipe), which is no finding.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "platform/cdaudio/CdAudioDevice.h"

namespace {

using namespace vlm;

struct Disc {
    fuzz::ScratchFolder folder;
    std::filesystem::path sheet = folder.path() / "image.cue";
    platform::DriveMap drives = platform::DriveMap::parse("D=cdrom:" + sheet.string());
    std::unique_ptr<platform::CdAudioDevice> device = platform::makeCdAudioDevice(drives);

    Disc() {
        // Four seconds of raw sectors: silence, then a data track's sector 16 holding an ISO 9660 volume
        // descriptor (its label read by the volume label).
        std::string bin(4 * 75 * 2352, '\0');
        const std::size_t pvd = (150 + 16) * 2352 + 16;
        bin[pvd] = 1;
        bin.replace(pvd + 1, 5, "CD001");
        bin[pvd + 6] = 1;
        bin.replace(pvd + 40, 10, "FUZZ DISC ");
        folder.write("image.bin", bin);
        folder.write("album.bin", bin);
        // The alias folders a sheet naming another BIN gets go here too.
        ::setenv("TMPDIR", folder.path().c_str(), 1);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Disc disc;
    const std::string_view sheet = fuzz::bytesOf(data, size);
    if (sheet.find('/') != std::string_view::npos) return 0;
    disc.folder.write("image.cue", sheet);

    platform::CdAudioDevice& device = *disc.device;
    if (device.Open('D')) {
        FUZZ_CHECK(device.ErrorMessage().empty());
        const int tracks = device.NumberOfTracks();
        FUZZ_CHECK(tracks >= 1 && tracks <= 99);
        std::int64_t end = 0;
        for (int t = 1; t <= tracks; ++t) {
            const std::int64_t start = device.TrackPosition(t), length = device.TrackLength(t);
            FUZZ_CHECK(start >= end && length > 0);
            end = start + length;
        }
        FUZZ_CHECK(device.TrackPosition(tracks + 1) == -1 && !device.ErrorMessage().empty());
        device.Close();
    } else {
        FUZZ_CHECK(!device.ErrorMessage().empty());
        FUZZ_CHECK(!device.IsOpen());
    }
    platform::cdVolumeLabel(*disc.drives.find('D'));
    return 0;
}
