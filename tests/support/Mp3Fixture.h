#pragma once
// MP3 files made byte by byte for the tests: ID3v2 tags, ID3v1 tags and MPEG audio frames (with Xing and
// VBRI headers for variable bit rates).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/Text.h"

namespace vlm::test {

struct Id3Frame {
    std::string id;                            // four characters, e.g. "TIT2"; three in an ID3v2.2 tag
    std::string data;                          // the frame's data as stored
    std::string flags = std::string(2, '\0');  // ID3v2.3 and 2.4 only
};

// Text frame data as most taggers write it: encoding byte 0 (single-byte), then the text.
inline std::string textFrame(std::string_view text) {
    return std::string(1, '\0') + std::string(text);
}

// Text frame data in UTF-16 with a byte-order mark (encoding 1), as lame, eyeD3 and ffmpeg write
// non-ASCII texts; big-endian when asked.
inline std::string utf16TextFrame(std::string_view utf8, bool bigEndian = false) {
    std::string units = text::utf8ToUtf16le(utf8);
    if (bigEndian)
        for (std::size_t i = 0; i + 1 < units.size(); i += 2) std::swap(units[i], units[i + 1]);
    return std::string(1, '\x01') + (bigEndian ? "\xFE\xFF" : "\xFF\xFE") + units;
}

// Text frame data in UTF-8 (encoding 3), the ID3v2.4 default of eyeD3, mutagen and ffmpeg.
inline std::string utf8TextFrame(std::string_view utf8) {
    return std::string(1, '\x03') + std::string(utf8);
}

// Each 0xFF followed by a NUL byte: the unsynchronisation scheme, applied everywhere it may be.
inline std::string unsynchronised(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        out.push_back(c);
        if (static_cast<unsigned char>(c) == 0xFF) out.push_back('\0');
    }
    return out;
}

// Comment frame data: encoding byte, language, short description ended by NUL, then the comment.
inline std::string commentFrame(std::string_view comment, std::string_view description = "") {
    return std::string(1, '\0') + "eng" + std::string(description) + std::string(1, '\0') +
           std::string(comment);
}

inline void putSyncSafe(std::string& out, std::uint32_t v) {
    for (int shift = 21; shift >= 0; shift -= 7) out.push_back(static_cast<char>((v >> shift) & 0x7F));
}

inline void putBigEndian(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// "ID3", version, revision 0, the flags, the syncsafe size, then the frames (and `padding` NUL bytes).
// Frame headers as the version has them: ID3v2.2 three-letter IDs and three-byte sizes, ID3v2.3 plain
// sizes, ID3v2.4 sync-safe ones. With flag 0x80 the whole body is unsynchronised here.
inline std::string id3v2Tag(const std::vector<Id3Frame>& frames, int majorVersion = 3,
                            std::size_t padding = 0, unsigned char flags = 0) {
    std::string body;
    for (const Id3Frame& f : frames) {
        body += f.id;
        const auto size = static_cast<std::uint32_t>(f.data.size());
        if (majorVersion == 2) {
            for (int shift = 16; shift >= 0; shift -= 8)
                body.push_back(static_cast<char>((size >> shift) & 0xFF));
        } else {
            if (majorVersion == 4)
                putSyncSafe(body, size);
            else
                putBigEndian(body, size);
            body += f.flags;
        }
        body += f.data;
    }
    body += std::string(padding, '\0');
    if (flags & 0x80) body = unsynchronised(body);
    std::string out = "ID3";
    out.push_back(static_cast<char>(majorVersion));
    out.push_back('\0');
    out.push_back(static_cast<char>(flags));
    putSyncSafe(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

// A 128-byte ID3v1 tag; track < 0 writes an ID3v1.0 tag (30-byte comment).
inline std::string id3v1Tag(std::string_view title, std::string_view artist, std::string_view album,
                            std::string_view year, std::string_view comment, int track, int genre) {
    auto field = [](std::string_view s, std::size_t n) {
        std::string out(s.substr(0, n));
        out.resize(n, '\0');
        return out;
    };
    std::string out = "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4);
    if (track < 0) {
        out += field(comment, 30);
    } else {
        out += field(comment, 28);
        out.push_back('\0');
        out.push_back(static_cast<char>(track));
    }
    out.push_back(static_cast<char>(genre));
    return out;
}

// One MPEG audio frame: the four header bytes given, then NUL bytes up to `length` (worked out by hand
// from the header, so that the reader's own arithmetic is not what a test checks it against).
inline std::string mpegFrame(std::string_view header, std::size_t length) {
    std::string frame(length, '\0');
    frame.replace(0, header.size(), header);
    return frame;
}

// `count` copies of that frame.
inline std::string mpegFrames(std::string_view header, std::size_t length, int count) {
    const std::string frame = mpegFrame(header, length);
    std::string out;
    out.reserve(length * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) out += frame;
    return out;
}

// The header of the frames below: MPEG-1, Layer III, no CRC; 128 kbit/s, 44.1 kHz, no padding; joint stereo.
inline constexpr std::string_view kMpeg1Layer3Header = "\xFF\xFB\x90\x64";

// `count` MPEG-1 Layer III frames at 44.1 kHz, 128 kbit/s, no padding (417 bytes each).
inline std::string mpegFrames(int count) {
    return mpegFrames(kMpeg1Layer3Header, 1152 / 8 * 128000 / 44100, count);  // 417
}

// A first frame carrying a Xing header after `sideInfo` bytes of side information (32 for MPEG-1 stereo,
// 17 for MPEG-1 mono and MPEG-2 stereo, 9 for MPEG-2 mono); flag bit 0 set and the frame count written
// only when `withCount`.
inline std::string xingFrame(std::string_view header, std::size_t length, std::size_t sideInfo,
                             std::uint32_t frames, bool withCount = true) {
    std::string xing = "Xing";
    putBigEndian(xing, withCount ? 1u : 0u);
    if (withCount) putBigEndian(xing, frames);
    std::string frame = mpegFrame(header, length);
    frame.replace(4 + sideInfo, xing.size(), xing);
    return frame;
}

// A first frame carrying a VBRI header 32 bytes after its header: version 1, delay, quality, byte count,
// then the frame count.
inline std::string vbriFrame(std::string_view header, std::size_t length, std::uint32_t frames) {
    std::string vbri = "VBRI";
    vbri += std::string("\x00\x01\x00\x00\x00\x4B", 6);
    putBigEndian(vbri, 0);
    putBigEndian(vbri, frames);
    std::string frame = mpegFrame(header, length);
    frame.replace(4 + 32, vbri.size(), vbri);
    return frame;
}

}  // namespace vlm::test
