#pragma once
// CD images for the tests: a BIN file of raw sectors and the CUE sheet that lists its tracks, as
// disc-ripping programs write them, and ISO 9660 images of data discs.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace vlm::test {

inline constexpr int kSectorBytes = 2352;
inline constexpr int kSectorsPerSecond = 75;
inline constexpr int kIsoBlockBytes = 2048;

// The bytes of an ISO 9660 file system `sectors` blocks long whose volume is named `volumeId`
// (at most 32 characters): the primary volume descriptor, the terminator, both path tables and an
// empty root folder, then zeros. Enough for a system to mount it and read its name.
inline std::string isoFileSystem(const std::string& volumeId, int sectors = 32) {
    constexpr int kPvd = 16, kTerminator = 17, kPathL = 18, kPathM = 19, kRoot = 20;
    if (sectors < kRoot + 1) sectors = kRoot + 1;
    std::string image(static_cast<std::size_t>(sectors) * kIsoBlockBytes, '\0');
    auto block = [&](int n) { return image.data() + static_cast<std::ptrdiff_t>(n) * kIsoBlockBytes; };
    auto le16 = [](char* p, std::uint32_t v) {
        p[0] = static_cast<char>(v & 0xff);
        p[1] = static_cast<char>(v >> 8 & 0xff);
    };
    auto be16 = [](char* p, std::uint32_t v) {
        p[0] = static_cast<char>(v >> 8 & 0xff);
        p[1] = static_cast<char>(v & 0xff);
    };
    auto le32 = [&](char* p, std::uint32_t v) { le16(p, v & 0xffff), le16(p + 2, v >> 16); };
    auto be32 = [&](char* p, std::uint32_t v) { be16(p, v >> 16), be16(p + 2, v & 0xffff); };
    auto both16 = [&](char* p, std::uint32_t v) { le16(p, v), be16(p + 2, v); };
    auto both32 = [&](char* p, std::uint32_t v) { le32(p, v), be32(p + 4, v); };
    auto text = [](char* p, std::size_t width, const std::string& s) {
        for (std::size_t i = 0; i < width; ++i) p[i] = i < s.size() ? s[i] : ' ';
    };
    auto directoryRecord = [&](char* p, char name) {
        p[0] = 34;
        both32(p + 2, kRoot);
        both32(p + 10, kIsoBlockBytes);
        p[18] = 126, p[19] = 1, p[20] = 1;  // recorded 2026-01-01 00:00:00 GMT
        p[25] = 2;                          // a folder
        both16(p + 28, 1);
        p[32] = 1;
        p[33] = name;
    };
    auto descriptorHeader = [](char* p, char type) {
        p[0] = type;
        std::copy_n("CD001", 5, p + 1);
        p[6] = 1;
    };

    char* pvd = block(kPvd);
    descriptorHeader(pvd, 1);
    text(pvd + 8, 32, "LINUX");
    text(pvd + 40, 32, volumeId);
    both32(pvd + 80, static_cast<std::uint32_t>(sectors));
    both16(pvd + 120, 1);
    both16(pvd + 124, 1);
    both16(pvd + 128, kIsoBlockBytes);
    both32(pvd + 132, 10);  // one path table record, the root's
    le32(pvd + 140, kPathL);
    be32(pvd + 148, kPathM);
    directoryRecord(pvd + 156, '\0');
    text(pvd + 190, 623, "");  // volume set, publisher, preparer, application, file ids
    for (int date : {813, 830, 847, 864})
        text(pvd + date, 16, date == 813 ? "2026010100000000" : "0000000000000000");
    pvd[881] = 1;
    descriptorHeader(block(kTerminator), static_cast<char>(255));

    char* pathL = block(kPathL);
    char* pathM = block(kPathM);
    pathL[0] = pathM[0] = 1;
    le32(pathL + 2, kRoot), be32(pathM + 2, kRoot);
    le16(pathL + 6, 1), be16(pathM + 6, 1);
    directoryRecord(block(kRoot), '\0');
    directoryRecord(block(kRoot) + 34, '\1');
    return image;
}

// Writes an ISO 9660 image (2048-byte blocks) of an otherwise empty data disc.
inline std::filesystem::path writeIsoImage(const std::filesystem::path& file, const std::string& volumeId,
                                           int sectors = 32) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << isoFileSystem(volumeId, sectors);
    return file;
}

// One track of a BIN/CUE image: silent audio, or a MODE1 data track holding an ISO 9660 file system
// named volumeId. An audio track with a pattern holds noise made from that number instead of silence,
// which no other track and no stretch of the same track repeats.
struct CdTrack {
    int seconds = 0;
    bool audio = true;
    std::string volumeId;
    unsigned pattern = 0;
};

// The audio bytes of a track with that pattern, `bytes` long (16-bit little-endian stereo).
inline std::string patternAudio(unsigned pattern, std::size_t bytes) {
    std::string out(bytes, '\0');
    std::uint32_t state = 0x9E3779B9u ^ (pattern * 0x85EBCA6Bu);
    for (char& c : out) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        c = static_cast<char>(state >> 24);
    }
    return out;
}

inline CdTrack noiseTrack(int seconds, unsigned pattern) {
    return {seconds, true, {}, pattern};
}

inline CdTrack audioTrack(int seconds) {
    return {seconds, true, {}, 0};
}
inline CdTrack dataTrack(int seconds, std::string volumeId) {
    return {seconds, false, std::move(volumeId), 0};
}

// Writes <folder>/<name>.bin and <folder>/<name>.cue, the tracks one after the other without gaps.
// Returns the CUE file's path.
inline std::filesystem::path writeCdImage(const std::filesystem::path& folder, const std::string& name,
                                          const std::vector<CdTrack>& tracks) {
    std::filesystem::create_directories(folder);
    std::filesystem::path bin = folder / (name + ".bin");
    std::filesystem::path cue = folder / (name + ".cue");
    std::ofstream binOut(bin, std::ios::binary);
    std::string cueText = "FILE \"" + name + ".bin\" BINARY\n";
    long sector = 0;
    const std::string silence(static_cast<std::size_t>(kSectorBytes) * kSectorsPerSecond, '\0');
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const CdTrack& track = tracks[t];
        char line[96];
        std::snprintf(line, sizeof line, "  TRACK %02zu %s\n    INDEX 01 %02ld:%02ld:%02ld\n", t + 1,
                      track.audio ? "AUDIO" : "MODE1/2352", sector / (60 * kSectorsPerSecond),
                      sector / kSectorsPerSecond % 60, sector % kSectorsPerSecond);
        cueText += line;
        const int sectors = track.seconds * kSectorsPerSecond;
        if (track.audio && track.pattern != 0) {
            binOut << patternAudio(track.pattern, static_cast<std::size_t>(sectors) * kSectorBytes);
        } else if (track.audio) {
            for (int s = 0; s < track.seconds; ++s) binOut << silence;
        } else {
            // Raw MODE1 sectors: sync pattern, address, mode, then the 2048 bytes of data. The error
            // codes after them stay zero: libcdio does not check them when it reads an image.
            const std::string data = isoFileSystem(track.volumeId, sectors);
            for (int s = 0; s < sectors; ++s) {
                std::string raw(kSectorBytes, '\0');
                std::fill_n(raw.begin() + 1, 10, '\xff');
                // The address in MSF counts the two seconds before sector 0.
                const long address = sector + s + 2 * kSectorsPerSecond;
                auto bcd = [](long v) { return static_cast<char>(v / 10 << 4 | v % 10); };
                raw[12] = bcd(address / (60 * kSectorsPerSecond));
                raw[13] = bcd(address / kSectorsPerSecond % 60);
                raw[14] = bcd(address % kSectorsPerSecond);
                raw[15] = 1;
                raw.replace(16, kIsoBlockBytes, data, static_cast<std::size_t>(s) * kIsoBlockBytes,
                            kIsoBlockBytes);
                binOut << raw;
            }
        }
        sector += sectors;
    }
    std::ofstream(cue) << cueText;
    return cue;
}

// An audio disc: track n lasts trackSeconds[n-1] seconds of silence.
inline std::filesystem::path writeAudioCdImage(const std::filesystem::path& folder, const std::string& name,
                                               const std::vector<int>& trackSeconds) {
    std::vector<CdTrack> tracks;
    for (int seconds : trackSeconds) tracks.push_back(audioTrack(seconds));
    return writeCdImage(folder, name, tracks);
}

}  // namespace vlm::test
