// The MPEG audio reader. The first frame is looked for in a block of 3458 bytes right after the ID3v2 tag,
// and, when that block holds none, in a second block halfway through the file. A header counts only when a
// second valid header follows at the frame length it gives, which keeps stray sync bytes in tags and
// pictures from being taken for audio. The playing time comes from a Xing (or Info) or VBRI frame count when
// the first frame carries one, else from the file size and the first frame's bit rate.

#include "navigator/library/tags/TMPEGaudio.h"

#include <cstdint>
#include <cstring>

#include "navigator/library/tags/TagFile.h"

namespace vlm::library {

namespace {

constexpr std::size_t kBlockSize = 3458;
constexpr std::size_t kLastCandidate = 1729;

enum Version { Mpeg25 = 0, Reserved = 1, Mpeg2 = 2, Mpeg1 = 3 };

// Bit rates in kbit/s by bit-rate index 1 to 14: MPEG 1 Layers I, II, III, then MPEG 2 and 2.5 Layer I
// and Layers II and III.
constexpr int kBitRates[5][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};

constexpr int kSampleRates[4][3] = {
    {11025, 12000, 8000},   // MPEG 2.5
    {0, 0, 0},              // reserved version, refused before use
    {22050, 24000, 16000},  // MPEG 2
    {44100, 48000, 32000},  // MPEG 1
};

struct FrameHeader {
    int version = Reserved;
    int layer = 0;       // 1, 2 or 3
    int bitRate = 0;     // kbit/s
    int sampleRate = 0;  // Hz
    int samples = 0;     // per frame
    bool mono = false;
    std::size_t length = 0;  // bytes, header included
};

// Decodes the four bytes at p; false when they are not a valid MPEG audio frame header.
bool parseHeader(const unsigned char* p, FrameHeader& h) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    const int version = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int bitRateIndex = p[2] >> 4;
    const int sampleRateIndex = (p[2] >> 2) & 3;
    if (version == Reserved || layerBits == 0 || bitRateIndex == 0 || bitRateIndex == 15 ||
        sampleRateIndex == 3 || (p[3] & 3) == 2)
        return false;
    h.version = version;
    h.layer = 4 - layerBits;
    const int table = version == Mpeg1 ? h.layer - 1 : (h.layer == 1 ? 3 : 4);
    h.bitRate = kBitRates[table][bitRateIndex - 1];
    h.sampleRate = kSampleRates[version][sampleRateIndex];
    // Layer I frames hold 384 samples and Layer II frames 1152 in every version; only Layer III frames
    // of MPEG 2 and 2.5 hold half as many.
    if (h.layer == 1)
        h.samples = 384;
    else
        h.samples = version == Mpeg1 || h.layer == 2 ? 1152 : 576;
    h.mono = (p[3] >> 6) == 3;
    const bool padding = (p[2] >> 1) & 1;
    // Layer I counts in slots of four bytes, each whole; the other layers in bytes.
    if (h.layer == 1)
        h.length = static_cast<std::size_t>(12 * h.bitRate * 1000 / h.sampleRate + (padding ? 1 : 0)) * 4;
    else
        h.length =
            static_cast<std::size_t>(h.samples / 8 * h.bitRate * 1000 / h.sampleRate) + (padding ? 1 : 0);
    return true;
}

// The first position from 0 to 1729 holding a valid header followed by another at its frame length; both
// headers must lie within the len bytes read.
bool findFrame(const unsigned char* block, std::size_t len, std::size_t& at, FrameHeader& h) {
    for (std::size_t p = 0; p <= kLastCandidate && p + 4 <= len; ++p) {
        if (!parseHeader(block + p, h)) continue;
        FrameHeader next;
        if (p + h.length + 4 <= len && parseHeader(block + p + h.length, next)) {
            at = p;
            return true;
        }
    }
    return false;
}

std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The frame count of a Xing header right after the first frame's side information, or of a VBRI header
// 32 bytes after its header; 0 when there is neither or it gives none.
std::uint32_t frameCount(const unsigned char* block, std::size_t len, std::size_t at, const FrameHeader& h) {
    std::size_t sideInfo;
    if (h.version == Mpeg1)
        sideInfo = h.mono ? 17 : 32;
    else
        sideInfo = h.mono ? 9 : 17;
    const std::size_t xing = at + 4 + sideInfo;
    // Encoders write "Info" in place of "Xing" for a constant bit rate; it counts the same.
    if (xing + 12 <= len &&
        (std::memcmp(block + xing, "Xing", 4) == 0 || std::memcmp(block + xing, "Info", 4) == 0)) {
        // Flag bit 0 says the frame count is present.
        if (bigEndian32(block + xing + 4) & 1) return bigEndian32(block + xing + 8);
        return 0;
    }
    const std::size_t vbri = at + 4 + 32;
    if (vbri + 18 <= len && std::memcmp(block + vbri, "VBRI", 4) == 0) return bigEndian32(block + vbri + 14);
    return 0;
}

// The bytes of an APE tag at the end of the file, before an ID3v1 tag if there is one: taggers (foobar2000,
// mp3gain) put one there, with pictures at times, and it is no audio.
std::uint64_t apeTagSize(const TagFile& f, std::uint64_t audioStart) {
    std::uint64_t end = f.size();
    char v1[3];
    if (end >= 128 && f.readAt(end - 128, v1, 3) == 3 && std::memcmp(v1, "TAG", 3) == 0) end -= 128;
    unsigned char footer[32];
    if (end < audioStart + 32 || f.readAt(end - 32, footer, 32) != 32 ||
        std::memcmp(footer, "APETAGEX", 8) != 0)
        return 0;
    const auto little = [&](std::size_t at) {
        return static_cast<std::uint32_t>(footer[at]) | static_cast<std::uint32_t>(footer[at + 1]) << 8 |
               static_cast<std::uint32_t>(footer[at + 2]) << 16 |
               static_cast<std::uint32_t>(footer[at + 3]) << 24;
    };
    // The size counts the items and the footer; a header, when flagged, comes on top.
    const std::uint64_t size = std::uint64_t{little(12)} + ((little(20) & 0x80000000u) ? 32 : 0);
    return size <= end - audioStart ? size : 0;
}

}  // namespace

bool TMPEGaudio::ReadFromFile(const std::filesystem::path& file) {
    duration_ = 0;
    const TagFile f(file);
    if (!f.isOpen()) return false;
    const std::uint64_t tagSize = id3v2TagSize(f);  // never above the file's size

    unsigned char block[kBlockSize];
    std::size_t len = f.readAt(tagSize, block, kBlockSize);
    std::size_t at = 0;
    FrameHeader h;
    bool found = findFrame(block, len, at, h);
    if (!found && len == kBlockSize) {
        len = f.readAt((f.size() - tagSize) / 2, block, kBlockSize);
        found = findFrame(block, len, at, h);
    }
    if (!found) return false;

    if (const std::uint32_t frames = frameCount(block, len, at, h); frames > 0) {
        duration_ = static_cast<double>(frames) * h.samples / h.sampleRate;
    } else {
        // A second block is only read when the first one was full, so the audio part spans more than
        // the block and this difference stays positive.
        const std::uint64_t audio = f.size() - tagSize - apeTagSize(f, tagSize);
        duration_ = audio > at ? static_cast<double>(audio - at) * 8 / (h.bitRate * 1000.0) : 0;
    }
    return true;
}

}  // namespace vlm::library
