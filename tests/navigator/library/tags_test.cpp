// The tag reader and the MPEG audio reader on files built byte by byte.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "navigator/library/tags/Id3Text.h"
#include "navigator/library/tags/TMPEGaudio.h"
#include "navigator/library/tags/TVelmoId3Engine.h"
#include "support/Mp3Fixture.h"
#include "support/TempDir.h"

using namespace vlm::library;
using namespace vlm::test;

namespace {

// Holds the seven texts the engine reports. The defaulted == compares them as one value, so a
// failing EXPECT_EQ shows every field at once and not only the first that differs.
struct Texts {
    std::string title, artist, album, year, genre, track, comment;
    bool operator==(const Texts&) const = default;
};

// Lets gtest print a Texts in failure messages. Each field is quoted so leading and trailing
// blanks show, and bytes below 32 are written as hex escapes, so a kept NUL, tab or line break is
// visible.
std::ostream& operator<<(std::ostream& os, const Texts& t) {
    auto q = [&os](const std::string& s) {
        os << '"';
        for (char c : s) {
            // The cast to unsigned char keeps bytes 128 to 255 from reading as negative, so UTF-8
            // multibyte text is printed as it is and is not escaped.
            if (static_cast<unsigned char>(c) < 32)
                os << "\\x" << std::hex << int{c} << std::dec;
            else
                os << c;
        }
        os << '"';
    };
    os << "{title ";
    q(t.title);
    os << ", artist ";
    q(t.artist);
    os << ", album ";
    q(t.album);
    os << ", year ";
    q(t.year);
    os << ", genre ";
    q(t.genre);
    os << ", track ";
    q(t.track);
    os << ", comment ";
    q(t.comment);
    return os << '}';
}

// The braces fill Texts in field order (title, artist, album, year, genre, track, comment), so
// this order must follow the struct's field order.
Texts textsOf(const TVelmoId3Engine& e) {
    return {e.Title(), e.Artist(), e.Album(), e.Year(), e.Genre(), e.Track(), e.Comment()};
}

// Uses a fresh engine for each read, so nothing from an earlier file can leak into the result.
Texts readTexts(const std::filesystem::path& file) {
    TVelmoId3Engine engine;
    engine.ReadTags(file);
    return textsOf(engine);
}

// Every field is empty, track included. The cases below expect this only for files with no tag at
// all. A file with a tag but no track number gives track "0" instead, which onlyTrack("0") builds.
const Texts kNoTags{};

// Texts with every field empty but the track, as a tag without any of the fields gives them.
Texts onlyTrack(std::string track) {
    // Everything but the track stays default-constructed, so it is empty.
    Texts t;
    t.track = std::move(track);
    return t;
}

// Most cases use ID3v2.3. This wraps the fixture's builder with major version 3.
std::string v23(const std::vector<Id3Frame>& frames) {
    return id3v2Tag(frames, 3);
}

// A frame header whose size field says `declaredSize`, whatever data follows it.
std::string rawFrame(std::string_view id, std::uint32_t declaredSize, std::string_view data) {
    // Uses the ID3v2.3 layout: the 4-byte ID as given, unchecked; the size as plain big-endian,
    // not sync-safe; two zero flag bytes. The mismatch between declaredSize and data.size() is
    // what the size tests rely on.
    std::string out(id);
    putBigEndian(out, declaredSize);
    out += std::string(2, '\0');
    return out + std::string(data);
}

// An ID3v2.3 header whose size field says `declaredSize` (10-byte header not included).
std::string v23Header(std::uint32_t declaredSize) {
    // "ID3" and major version 3, then a zero revision byte and a zero flags byte, then the 4-byte
    // sync-safe size that real headers carry.
    std::string out = "ID3\x03";
    out += std::string(2, '\0');
    putSyncSafe(out, declaredSize);
    return out;
}

// Four MPEG frames placed after every ID3v2 tag and before every ID3v1 tag, so each file is laid
// out as tag, audio, tag. The tag tests never look at its duration.
const std::string kAudio = mpegFrames(4);

// The name goes into SCOPED_TRACE, so a failing entry of a table is named in the output.
struct TagCase {
    const char* name;
    std::string content;
    Texts expected;
};

class TagReader : public ::testing::Test {
protected:
    // Each call writes song.mp3 over the previous content in the same folder, then reads it with a
    // new engine. Cases in one loop therefore share a file name but no state.
    Texts read(std::string_view content) {
        const auto file = dir / "song.mp3";
        writeFile(file, content);
        return readTexts(file);
    }
    // Each TEST_F gets its own fixture, so each test has its own temporary folder.
    TempDir dir;
};

std::string zlib(const std::string& data) {
    // compressBound gives zlib's worst-case output size for this input, so the buffer is large
    // enough before compress runs.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    // compress writes the real compressed length back through &size, and the string is cut to it.
    out.resize(size);
    return out;
}
// Returns the 4-byte big-endian form as a string, so it can be concatenated in front of frame
// data. It is used for the decompressed size that an ID3v2.3 compressed frame carries before its
// zlib data.
std::string bigEndian(std::uint32_t v) {
    std::string out;
    vlm::test::putBigEndian(out, v);
    return out;
}
// The sync-safe counterpart, used for the ID3v2.4 data length that precedes compressed or
// unsynchronised frame data.
std::string syncSafe(std::uint32_t v) {
    std::string out;
    vlm::test::putSyncSafe(out, v);
    return out;
}

// Each entry is a whole file and the seven texts expected from it. Together they pin which source
// wins when ID3v2 and ID3v1 disagree, how genre references and track numbers are parsed, and how
// texts are trimmed.
TEST_F(TagReader, EdgeCases) {
    const std::string v11Space = [] {
        // Comment byte 125 a space and byte 126 a letter: read as an ID3v1.1 track byte.
        std::string t = id3v1Tag("Spaced", "", "", "", "", -1, 12);
        // Offset 97 is 3 bytes of "TAG" plus three 30-byte fields and the 4-byte year, so this
        // overwrites the whole comment field. Byte 125 becomes a space and byte 126 becomes 'x',
        // so the track read is 'x' = 120. The comment left is all spaces and trims to empty.
        t.replace(97, 30, std::string(28, ' ') + " x");
        return t;
    }();
    // Whenever any tag is found, the track falls back to "0". Only the "no tags at all" case keeps
    // the track empty.
    const std::vector<TagCase> cases = {
        {"TCON number alone with ID3v1 genre 17 gives the ID3v1 name",
         v23({{"TIT2", textFrame("Song")}, {"TCON", textFrame("(17)")}}) + kAudio +
             id3v1Tag("Song", "", "", "", "", -1, 17),
         {"Song", "", "", "", "Rock", "0", ""}},
        {"TCON reference alone gives its name",
         v23({{"TCON", textFrame("(17)")}}) + kAudio,
         {"", "", "", "", "Rock", "0", ""}},
        {"TCON bare code, as ID3v2.4 writes it, gives its name",
         id3v2Tag({{"TCON", utf8TextFrame("17")}}, 4) + kAudio,
         {"", "", "", "", "Rock", "0", ""}},
        {"TCON reference of Winamp's list gives its name",
         v23({{"TCON", textFrame("(189)")}}) + kAudio,
         {"", "", "", "", "Dubstep", "0", ""}},
        {"TCON remix reference",
         v23({{"TCON", textFrame("(RX)")}}) + kAudio,
         {"", "", "", "", "Remix", "0", ""}},
        {"TCON reference outside every list gives no genre", v23({{"TCON", textFrame("(200)")}}) + kAudio,
         onlyTrack("0")},
        {"TCON name holding parentheses is kept",
         v23({{"TCON", textFrame("Rock (Live)")}}) + kAudio,
         {"", "", "", "", "Rock (Live)", "0", ""}},
        {"TCON name beginning with a parenthesis, written ((",
         v23({{"TCON", textFrame("((Live) Set")}}) + kAudio,
         {"", "", "", "", "(Live) Set", "0", ""}},
        {"TCON number then name gives the name",
         v23({{"TCON", textFrame("(13)Pop")}}) + kAudio,
         {"", "", "", "", "Pop", "0", ""}},
        {"TCON blank after the parenthesis is kept",
         v23({{"TCON", textFrame("(13) Pop")}}) + kAudio,
         {"", "", "", "", " Pop", "0", ""}},
        {"TCON references before a name: the name, parentheses and all",
         v23({{"TCON", textFrame("(13)(17)Rock (live)x")}}) + kAudio,
         {"", "", "", "", "Rock (live)x", "0", ""}},
        {"ID3v2 genre wins over the ID3v1 genre",
         v23({{"TCON", textFrame("Chanson")}}) + kAudio + id3v1Tag("", "", "", "", "", -1, 17),
         {"", "", "", "", "Chanson", "0", ""}},
        {"all seven texts from ID3v2.3 alone",
         v23({{"TIT2", textFrame("Le Titre")},
              {"TPE1", textFrame("L'Artiste")},
              {"TALB", textFrame("L'Album")},
              {"TYER", textFrame("1999")},
              {"TRCK", textFrame("7")},
              {"TCON", textFrame("Jazz")},
              {"COMM", commentFrame("Nice one", "short")}}) +
             kAudio,
         {"Le Titre", "L'Artiste", "L'Album", "1999", "Jazz", "7", "Nice one"}},
        {"ID3v2 texts trimmed of blanks and control characters at both ends",
         v23({{"TIT2", std::string("\0 \t Song \r\n\0\0", 13)}, {"TYER", textFrame(" 2001 ")}}) + kAudio,
         {"Song", "", "", "2001", "", "0", ""}},
        {"two-byte texts are decoded, single-byte ones are Windows-1252 unless they are UTF-8",
         v23({{"TIT2", std::string("\x01\xFF\xFEH\0i\0\0\0", 9)},
              {"TALB", textFrame("Caf\xE9")},
              {"TPE1", textFrame("Caf\xC3\xA9")}}) +
             kAudio,
         {"Hi", "Café", "Café", "", "", "0", ""}},
        {"empty ID3v2 title gives the ID3v1 title",
         v23({{"TIT2", textFrame("")}, {"TPE1", textFrame("Band")}}) + kAudio +
             id3v1Tag("Old Title", "Old Band", "", "", "", -1, 255),
         {"Old Title", "Band", "", "", "", "0", ""}},
        {"blank ID3v2 values give the ID3v1 values",
         v23({{"TIT2", textFrame(" \t ")}, {"TALB", textFrame(std::string("\0\0", 2))}}) + kAudio +
             id3v1Tag("Old Title", "", "Old Album", "1980", "", -1, 255),
         {"Old Title", "", "Old Album", "1980", "", "0", ""}},
        {"ID3v2 title wins when it differs only in letter case",
         v23({{"TIT2", textFrame("hello world")}}) + kAudio +
             id3v1Tag("Hello World", "", "", "", "", -1, 255),
         {"hello world", "", "", "", "", "0", ""}},
        {"merged values are cut at their first NUL",
         v23({{"TIT2", std::string("\0Ab\0cd", 6)}}) + kAudio +
             id3v1Tag(std::string("Old\0junk", 8), std::string("Art\0ist", 7), "", "", "", -1, 255),
         {"Ab", "Art", "", "", "", "0", ""}},
        {"ID3v2.4 frame sizes written plain, as some writers do, when no byte shows it",
         [] {
             // TIT2 of 300 bytes with a plain size (0x12C: read sync-safe it would be 172), then TPE1.
             const std::string title = "\x03" + std::string(299, 't');
             // Frame sizes are written plain here, which the fixture's builder is not used for.
             // 300 is 00 00 01 2C, and every one of these bytes has its top bit clear, so the
             // bytes alone cannot show the size is not sync-safe. Artist "Band" shows the walk
             // still lands on TPE1 at 300 bytes past the TIT2 header. The title keeps 249 of its
             // 't's: the 250-byte window less the encoding byte.
             std::string body = "TIT2";
             putBigEndian(body, 300);
             body += std::string(2, '\0') + title;
             body += "TPE1";
             putBigEndian(body, 5);
             body += std::string(2, '\0') + "\x03" + "Band";
             // "ID3", major version 4, then a zero revision byte and a zero flags byte.
             std::string tag = "ID3\x04";
             tag += std::string(2, '\0');
             // The tag header's own size stays sync-safe even though the frame sizes inside are
             // plain.
             putSyncSafe(tag, static_cast<std::uint32_t>(body.size()));
             return tag + body;
         }() +
             kAudio,
         {std::string(249, 't'), "Band", "", "", "", "0", ""}},
        {"the first value that is not empty, in UTF-16 too",
         v23({{"TIT2", std::string("\x01\xFF\xFE\0\0\xFF\xFEH\0i\0\0\0", 13)},
              {"TPE1", std::string("\x01\xFF\xFE \0\0\0\xFF\xFE"
                                   "B\0\0\0",
                                   13)}}) +
             kAudio,
         {"Hi", "B", "", "", "", "0", ""}},
        {"a lone ID3v2 tag gives its first value",
         v23({{"TIT2", std::string("\0Ab\0cd", 6)}}) + kAudio,
         {"Ab", "", "", "", "", "0", ""}},
        {"ID3v1.1 track fills an ID3v2.3 tag without TRCK",
         v23({{"TIT2", textFrame("Song")}}) + kAudio + id3v1Tag("Song", "", "", "", "", 5, 13),
         {"Song", "", "", "", "Pop", "5", ""}},
        {"ID3v1.1 alone gives its track",
         kAudio + id3v1Tag("Song", "Band", "Album", "1975", "Short comment", 5, 13),
         {"Song", "Band", "Album", "1975", "Pop", "5", "Short comment"}},
        {"ID3v1.1 track with TRCK gives the TRCK number",
         v23({{"TRCK", textFrame("9")}}) + kAudio + id3v1Tag("", "", "", "", "", 5, 255),
         {"", "", "", "", "", "9", ""}},
        {"ID3v1.0 alone gives track 0 and a 30-character comment",
         kAudio + id3v1Tag("Title   ", "Band", "", "", "A comment of exactly thirty c.", -1, 0),
         {"Title", "Band", "", "", "Blues", "0", "A comment of exactly thirty c."}},
        {"ID3v1 comment ending in a space and a letter reads as ID3v1.1",
         kAudio + v11Space,
         {"Spaced", "", "", "", "Other", "120", ""}},
        {"ID3v1 fields padded with spaces are trimmed at the end only",
         kAudio + id3v1Tag("  Lead  ", "Band\t ", "", "99  ", "", -1, 147),
         {"  Lead", "Band", "", "99", "Synthpop", "0", ""}},
        {"ID3v1 genre 255 gives no genre",
         kAudio + id3v1Tag("Song", "", "", "", "", 1, 255),
         {"Song", "", "", "", "", "1", ""}},
        {"ID3v1 genre 148, of Winamp's list, gives its name",
         kAudio + id3v1Tag("Song", "", "", "", "", 1, 148),
         {"Song", "", "", "", "Abstract", "1", ""}},
        {"ID3v1 genre 192 gives no genre",
         kAudio + id3v1Tag("Song", "", "", "", "", 1, 192),
         {"Song", "", "", "", "", "1", ""}},
        {"TRCK 3/12 gives 3", v23({{"TRCK", textFrame("3/12")}}) + kAudio, onlyTrack("3")},
        {"TRCK beginning with a letter gives 0", v23({{"TRCK", textFrame("A3")}}) + kAudio, onlyTrack("0")},
        {"TRCK with a letter after the number gives 0", v23({{"TRCK", textFrame("3a")}}) + kAudio,
         onlyTrack("0")},
        {"TRCK surrounded by blanks", v23({{"TRCK", textFrame(" 12 ")}}) + kAudio, onlyTrack("12")},
        {"TRCK out of range gives 0", v23({{"TRCK", textFrame("99999999999")}}) + kAudio, onlyTrack("0")},
        {"TRCK slash first gives 0", v23({{"TRCK", textFrame("/12")}}) + kAudio, onlyTrack("0")},
        {"no tags at all", kAudio, kNoTags},
        {"tag size field larger than the file: present without frames",
         v23Header(100000) + rawFrame("TIT2", 5, textFrame("Song")) + kAudio, onlyTrack("0")},
        {"tag size field larger than the file, with ID3v1",
         v23Header(100000) + rawFrame("TIT2", 5, textFrame("Song")) + kAudio +
             id3v1Tag("Old", "", "", "", "", 4, 255),
         {"Old", "", "", "", "", "4", ""}},
        {"ID3 header without any frame", v23({}) + kAudio, onlyTrack("0")},
    };
    // EXPECT rather than ASSERT, so one wrong case does not hide the results of the rest.
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.content), c.expected);
    }
}

// Tags as today's tools write them (lame, eyeD3, mutagen, ffmpeg, iTunes), built byte by byte.
TEST_F(TagReader, ModernTags) {
    // Builds long texts, such as a run of multibyte characters, for the window and UTF-8 cases.
    auto repeat = [](std::string_view piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += piece;
        return out;
    };
    // Produces bare UTF-16LE bytes with no byte-order mark, so a mark can be placed by hand where
    // a case needs one.
    auto utf16le = [](std::string_view utf8) { return vlm::text::utf8ToUtf16le(utf8); };
    // An extended header between the tag header and the frames; the tag's size grows with it.
    auto withExtendedHeader = [](std::string tag, int version) {
        // In ID3v2.3 the extended-header size is plain, counts the 6 bytes after it, and is
        // followed by 6 zero bytes, 10 in all. In ID3v2.4 it is sync-safe and counts itself, so
        // the 4 size bytes plus a flag-count byte and one flag byte make 6.
        std::string extended;
        if (version == 3)
            putBigEndian(extended, 6);
        else
            putSyncSafe(extended, 6);
        extended += std::string(version == 3 ? 6 : 2, '\0');
        if (version == 4) extended[4] = '\x01';  // one byte of flags follows
        // Reads the tag's sync-safe size from header bytes 6 to 9, 7 bits each. For example, 00 00
        // 01 2C gives 1×128 + 44 = 172.
        std::uint32_t size = 0;
        for (int i = 6; i < 10; ++i)
            size = (size << 7) | (static_cast<unsigned char>(tag[static_cast<std::size_t>(i)]) & 0x7F);
        // Keeps "ID3", the version and the revision, and replaces the flags byte with 0x40, the
        // extended-header flag. Any other flag the tag had is dropped.
        std::string header = tag.substr(0, 5) + "\x40";
        // The frames are unchanged, so the new size is the old one plus the 10 or 6 inserted
        // bytes.
        putSyncSafe(header, size + static_cast<std::uint32_t>(extended.size()));
        return header + extended + tag.substr(10);
    };
    // An ID3v2.4 data length is the size of the frame data before unsynchronisation.
    // Unsynchronisation may insert bytes, so the length is taken from the plain frame and placed
    // in front of the altered data. The format flags "\0\x03" on that frame set unsynchronisation
    // and data length indicator.
    std::string dataLength;
    putSyncSafe(dataLength, static_cast<std::uint32_t>(utf16TextFrame("\xC3\xBF"
                                                                      "es")
                                                           .size()));
    // Encoding 1, then the language "eng". The description "d" carries its own byte-order mark and
    // a 2-byte NUL terminator, and the text "Très bien" then starts with a second byte-order mark.
    const std::string utf16Comment = std::string(
                                         "\x01"
                                         "eng\xFF\xFE",
                                         6) +
                                     utf16le("d") + std::string(2, '\0') + "\xFF\xFE" + utf16le("Très bien");
    const std::vector<TagCase> cases = {
        {"ID3v2.3 UTF-16 with byte-order mark wins over ID3v1",
         v23({{"TIT2", utf16TextFrame("L'été indien")},
              {"TPE1", utf16TextFrame("Joe Dassin")},
              {"TALB", utf16TextFrame("Œuvres")},
              {"COMM", utf16Comment}}) +
             kAudio + id3v1Tag("Wrong", "Wrong", "Wrong", "1975", "", 3, 13),
         {"L'été indien", "Joe Dassin", "Œuvres", "1975", "Pop", "3", "Très bien"}},
        {"UTF-16 big-endian by its byte-order mark, and without one (encoding 2)",
         v23({{"TIT2", utf16TextFrame("Ça ira", true)},
              {"TPE1", "\x02" + std::string("\0B\0\xE9\0b\0\xE9", 8)}}) +
             kAudio,
         {"Ça ira", "Bébé", "", "", "", "0", ""}},
        {"ID3v2.4 UTF-8, sync-safe sizes, recording time, several values",
         id3v2Tag({{"TIT2", utf8TextFrame(repeat("é", 100))},
                   {"TPE1", utf8TextFrame(std::string("Björk\0Thom Yorke", 16))},
                   {"TDRC", utf8TextFrame("2004-05-01T12:00")},
                   {"TCON", utf8TextFrame(std::string("Electronic\0Pop", 14))},
                   {"TRCK", utf8TextFrame("3/12")},
                   {"COMM", std::string("\x03"
                                        "eng\0nice",
                                        9)}},
                  4, 300) +
             kAudio,
         {repeat("é", 100), "Björk", "", "2004", "Electronic", "3", "nice"}},
        {"ID3v2.2 three-letter frames",
         id3v2Tag({{"TT2", textFrame("Old school")},
                   {"TP1", utf16TextFrame("Ünïcode")},
                   {"TRK", textFrame("2")},
                   {"TYE", textFrame("1999")},
                   {"TCO", textFrame("(13)Pop")},
                   {"COM", commentFrame("c")}},
                  2) +
             kAudio,
         {"Old school", "Ünïcode", "", "1999", "Pop", "2", "c"}},
        {"ID3v2.3 unsynchronised as a whole",
         id3v2Tag({{"TIT2", utf16TextFrame("\xC3\xBF"
                                           "es")},
                   {"TPE1", textFrame("Band")}},
                  3, 10, 0x80) +
             kAudio,
         {"\xC3\xBF"
          "es",
          "Band", "", "", "", "0", ""}},
        {"ID3v2.4 frame unsynchronised, with its data length",
         id3v2Tag({{"TIT2",
                    dataLength + unsynchronised(utf16TextFrame("\xC3\xBF"
                                                               "es")),
                    std::string("\0\x03", 2)},
                   {"TALB", utf8TextFrame("After")}},
                  4) +
             kAudio,
         {"\xC3\xBF"
          "es",
          "", "After", "", "", "0", ""}},
        {"ID3v2.3 frame compressed with zlib, its size before the data",
         v23({{"TIT2",
               bigEndian(static_cast<std::uint32_t>(textFrame("Zipped").size())) + zlib(textFrame("Zipped")),
               std::string("\0\x80", 2)},
              {"TALB", textFrame("After")}}) +
             kAudio,
         {"Zipped", "", "After", "", "", "0", ""}},
        {"ID3v2.4 frame compressed with zlib, with its data length",
         id3v2Tag({{"TPE1",
                    syncSafe(static_cast<std::uint32_t>(utf8TextFrame("Émile").size())) +
                        zlib(utf8TextFrame("Émile")),
                    std::string("\0\x09", 2)}},
                  4) +
             kAudio,
         {"", "Émile", "", "", "", "0", ""}},
        {"a compressed frame that does not inflate is passed over",
         v23({{"TIT2", bigEndian(20) + "not zlib data", std::string("\0\x80", 2)},
              {"TALB", textFrame("Kept")}}) +
             kAudio,
         {"", "", "Kept", "", "", "0", ""}},
        {"compressed and encrypted frames are passed over",
         id3v2Tag({{"TIT2", textFrame("zlib"), std::string("\0\x08", 2)}, {"TALB", textFrame("Kept")}}, 4) +
             kAudio,
         {"", "", "Kept", "", "", "0", ""}},
        {"extended header of ID3v2.3",
         withExtendedHeader(v23({{"TIT2", textFrame("Song")}}), 3) + kAudio,
         {"Song", "", "", "", "", "0", ""}},
        {"extended header of ID3v2.4",
         withExtendedHeader(id3v2Tag({{"TIT2", utf8TextFrame("Song")}}, 4), 4) + kAudio,
         {"Song", "", "", "", "", "0", ""}},
        {"a UTF-8 text beyond the window is cut between characters",
         id3v2Tag({{"TIT2", utf8TextFrame(repeat("é", 150))}}, 4) + kAudio,
         {repeat("é", 124), "", "", "", "", "0", ""}},
        {"a UTF-16 text beyond the window is cut between characters, pairs kept whole",
         v23({{"TIT2", utf16TextFrame(repeat("😀", 100))}, {"TPE1", utf16TextFrame(repeat("é", 200))}}) +
             kAudio,
         {repeat("😀", 61), repeat("é", 123), "", "", "", "0", ""}},
        {"control characters are dropped, the tab kept",
         v23({{"TIT2", textFrame("A\x01"
                                 "B\tC\x1F")},
              {"TPE1", utf16TextFrame("X\xEF\xBF\xBEY\xEF\xBF\xBF")}}) +
             kAudio + id3v1Tag("Z\x02z", "", "", "", "", -1, 255),
         {"AB\tC", "XY", "", "", "", "0", ""}},
        {"ID3v1 texts are UTF-8 too",
         kAudio + id3v1Tag("Caf\xE9",
                           "Stra\xDF"
                           "e",
                           "", "", "", -1, 255),
         {"Café", "Straße", "", "", "", "0", ""}},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.content), c.expected);
    }
}

// Only the first 250 bytes of each frame's data are kept. Because the walk skips by the declared
// size and not by what was kept, TPE1 after three long frames is still read.
TEST_F(TagReader, FramesBeyondTheWindowAreCutAndTheWalkGoesOn) {
    const std::string longTitle(300, 'a');
    const std::string longComment(300, 'c');
    const Texts t = read(v23({{"TIT2", textFrame(longTitle)},
                              {"COMM", commentFrame(longComment, "desc")},
                              {"TCON", textFrame("(1)" + std::string(400, 'g'))},
                              {"TPE1", textFrame("Band")}}) +
                         kAudio);
    // 300 bytes of title are stored, but 250 − 1 leaves 249.
    EXPECT_EQ(t.title, std::string(249, 'a'));    // 250 bytes less the encoding byte
    // 250 − 1 (encoding) − 3 ("eng") − 4 ("desc") − 1 (NUL) = 241.
    EXPECT_EQ(t.comment, std::string(241, 'c'));  // less encoding, language, "desc" and its NUL
    // The "(1)" reference before the name takes 3 bytes, and the encoding byte 1, so 250 − 4 =
    // 246.
    EXPECT_EQ(t.genre, std::string(246, 'g'));
    EXPECT_EQ(t.artist, "Band");

    // A comment frame whose first 250 bytes hold no NUL after the language keeps them all.
    const Texts noNul = read(v23({{"COMM", std::string("\0eng", 4) + std::string(300, 'd')}}) + kAudio);
    // Encoding 0 and "eng" take 4 bytes. With no NUL to end a description, the remaining 246 bytes
    // of the window are all read as the comment text.
    EXPECT_EQ(noNul.comment, std::string(246, 'd'));
}

// Frames are not merged: each later frame of the same ID replaces the earlier value.
TEST_F(TagReader, RepeatedFramesLaterWins) {
    const Texts t = read(v23({{"TIT2", textFrame("First")},
                              {"TRCK", textFrame("1")},
                              {"TPE1", textFrame("Band")},
                              {"TIT2", textFrame("Second")},
                              {"TRCK", textFrame("2")},
                              {"TPE1", textFrame("")}}) +
                         kAudio);
    EXPECT_EQ(t.title, "Second");
    EXPECT_EQ(t.track, "2");
    // A later empty value replaces "Band" too, so no fallback to an earlier frame takes place.
    EXPECT_EQ(t.artist, "");  // an empty later frame wins as well
}

// Each bad ID starts with a byte outside A to Z: lowercase, a digit, NUL, 0xFF or '@'. The title
// before it is read, but the walk stops there, so TPE1 after it gives no artist.
TEST_F(TagReader, DamagedFrameIdEndsTheWalk) {
    // Each bad ID gets its own file and trace, so a failure names the ID that was not rejected.
    for (const std::string& bad :
         std::vector<std::string>{"tALB", "1ABC", std::string(4, '\0'), "\xFFXYZ", "@BCD"}) {
        SCOPED_TRACE(bad);
        const Texts t =
            read(v23({{"TIT2", textFrame("Song")}, {bad, textFrame("junk")}, {"TPE1", textFrame("Band")}}) +
                 kAudio);
        EXPECT_EQ(t.title, "Song");
        EXPECT_EQ(t.artist, "");
    }
    // Only the first character is looked at.
    const Texts t = read(v23({{"T\x01\x02\x03", textFrame("x")}, {"TPE1", textFrame("Band")}}) + kAudio);
    // Control bytes after a valid first letter do not stop the walk, so the frame is skipped by
    // its size and TPE1 is reached.
    EXPECT_EQ(t.artist, "Band");
}

TEST_F(TagReader, SizeFieldsLargerThanTheFile) {
    // The tag's size is right but the frame claims far more than the file holds: its data is what there
    // is, and the walk ends.
    std::string body =
        rawFrame("TIT2", 5, textFrame("Song")) + rawFrame("TPE1", 0x7FFFFFF0u, textFrame("Band"));
    // TPE1 claims about 2 GiB, but its "Band" data is still taken from the bytes that are there.
    EXPECT_EQ(read(v23Header(static_cast<std::uint32_t>(body.size())) + body),
              (Texts{"Song", "Band", "", "", "", "0", ""}));

    // A frame header cut by the end of the file.
    body = rawFrame("TIT2", 5, textFrame("Song")) + "TPE1";
    // The four ID bytes alone are no frame, so TPE1 yields nothing and only the title is set.
    EXPECT_EQ(read(v23Header(static_cast<std::uint32_t>(body.size())) + body),
              (Texts{"Song", "", "", "", "", "0", ""}));

    // Sizes that would wrap a 32-bit position.
    body = rawFrame("TXXX", 0xFFFFFFFFu, "") + rawFrame("TIT2", 5, textFrame("Song"));
    // A position of 10 + 0xFFFFFFFF would wrap to a small number in 32 bits. The walk ends at TXXX
    // instead of jumping back, so TIT2 after it is never read, and only the tag's presence shows,
    // as track "0".
    EXPECT_EQ(read(v23Header(static_cast<std::uint32_t>(body.size())) + body), onlyTrack("0"));
}

// Each file must give no texts, leave ReadFromFile false and leave the duration at 0. Some entries
// expect a tag with no frames.
TEST_F(TagReader, BadFilesGiveNoTagsAndNoDuration) {
    struct BadFile {
        std::string name, content;
        // Defaults to no tag, so only entries that do hold an ID3 header state their expected
        // texts.
        Texts expected = kNoTags;
    };
    // Covers truncated ID3 and TAG markers, a 127-byte "TAG" block one byte short of the 128-byte
    // ID3v1 size, a lone MPEG header or frame, and plain text.
    std::vector<BadFile> contents = {
        {"empty", ""},
        {"ID3 alone", "ID3"},
        {"ID3 header cut short", std::string("ID3\x03\0\0\0\0\0", 9)},
        {"TAG alone", "TAG"},
        {"TAG in 127 bytes", "TAG" + std::string(124, 'x')},
        // A whole ID3 header makes a tag, if one with no room for frames.
        {"ID3 header with the largest size", std::string("ID3\x03\0\0\x7F\x7F\x7F\x7F", 10), onlyTrack("0")},
        {"one frame header", std::string(kMpeg1Layer3Header)},
        {"a single frame", mpegFrames(1)},
        {"text", std::string(5000, 'z')},
    };
    // A fixed seed makes the random files the same on every run, so a failure can be reproduced.
    std::mt19937 rng(20240611);
    // The sizes include 127, 128 and 129, around the 128-byte ID3v1 tag, and sizes from 1 byte to
    // 20000.
    for (std::size_t size : {1u, 9u, 10u, 127u, 128u, 129u, 1000u, 3457u, 3458u, 3459u, 7000u, 20000u}) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(rng());
        // Random bytes must not happen to start a tag: what is checked is that they give nothing.
        bytes[0] = 'x';
        contents.push_back({"random " + std::to_string(size), bytes});
    }
    // One engine and one reader serve every file, so the checks also show that a failed read
    // clears what the previous one set.
    TVelmoId3Engine engine;
    TMPEGaudio mpeg;
    for (const BadFile& c : contents) {
        SCOPED_TRACE(c.name);
        const auto file = dir / "bad.mp3";
        writeFile(file, c.content);
        engine.ReadTags(file);
        EXPECT_EQ(textsOf(engine), c.expected);
        // The file name is recorded even when no tag is found.
        EXPECT_EQ(engine.FileName(), file.string());
        EXPECT_FALSE(mpeg.ReadFromFile(file));
        EXPECT_EQ(mpeg.Duration(), 0);
    }

    // Neither a missing file, a folder nor a named pipe (which must not make the reader wait for a writer).
    const auto fifo = dir / "pipe.mp3";
    // ASSERT, because without the pipe the loop below would test a missing file twice.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Covers a path that does not exist, the temporary folder itself, and the pipe just made.
    for (const auto& path : {dir / "missing.mp3", dir.path(), fifo}) {
        SCOPED_TRACE(path.string());
        engine.ReadTags(path);
        EXPECT_EQ(textsOf(engine), kNoTags);
        EXPECT_FALSE(mpeg.ReadFromFile(path));
        EXPECT_EQ(mpeg.Duration(), 0);
    }
}

TEST_F(TagReader, NothingIsKeptFromThePreviousFile) {
    TVelmoId3Engine engine;
    TMPEGaudio mpeg;
    writeFile(dir / "a.mp3",
              v23({{"TIT2", textFrame("Song")}}) + kAudio + id3v1Tag("S", "B", "A", "1", "", 3, 1));
    writeFile(dir / "b.mp3", "no audio here");
    engine.ReadTags(dir / "a.mp3");
    ASSERT_TRUE(mpeg.ReadFromFile(dir / "a.mp3"));
    ASSERT_EQ(engine.Title(), "Song");
    // The same engine reads a file with no tags right after one with both ID3v2 and ID3v1, and
    // every field must come back empty.
    engine.ReadTags(dir / "b.mp3");
    EXPECT_EQ(engine.FileName(), (dir / "b.mp3").string());
    EXPECT_EQ(textsOf(engine), kNoTags);
    EXPECT_FALSE(mpeg.ReadFromFile(dir / "b.mp3"));
    EXPECT_EQ(mpeg.Duration(), 0);
}

// Spot checks across the table, at both ends and around the codes where the cases above switch
// lists.
TEST(Id3Genres, NamesByCode) {
    EXPECT_EQ(id3GenreName(0), "Blues");
    EXPECT_EQ(id3GenreName(17), "Rock");
    EXPECT_EQ(id3GenreName(67), "Psychadelic");
    EXPECT_EQ(id3GenreName(79), "Hard Rock");
    EXPECT_EQ(id3GenreName(80), "Folk");
    EXPECT_EQ(id3GenreName(92), "Progessive Rock");
    EXPECT_EQ(id3GenreName(123), "A capella");
    EXPECT_EQ(id3GenreName(147), "Synthpop");
    EXPECT_EQ(id3GenreName(148), "Abstract");
    EXPECT_EQ(id3GenreName(191), "Psybient");
    // Codes below 0 or above 191 give an empty name, and 255 is included, the ID3v1 "no genre"
    // value.
    for (int code : {-1, 192, 255, 1000}) EXPECT_EQ(id3GenreName(code), "") << code;
    // Every code from 0 to 191 has a name, so the table has no gaps.
    for (int code = 0; code < 192; ++code) EXPECT_FALSE(id3GenreName(code).empty()) << code;
}

// The cleaning every tag text goes through, ID3 or another format's as TagLib hands it over.
TEST(Id3Texts, CleanedTextsBeginWithNoMarkAndNoBlank) {
    // A UTF-8 byte-order mark is removed only at the start, after any leading blanks or control
    // bytes. The third case, a control byte, a mark, a space and a mark, cleans to nothing. In the
    // fourth, the mark after "A" is kept as text while the trailing three bytes are dropped, as in
    // the control-character case of ModernTags.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\xEF\xBB\xBFTitle", "Title"},
        {" \t\xEF\xBB\xBFTitle ", "Title"},  // blanks before the mark do not keep it
        {"\x01\xEF\xBB\xBF \xEF\xBB\xBF", ""},
        {"A\xEF\xBB\xBF\xEF\xBF\xBE", "A\xEF\xBB\xBF"},  // inside a text it is a character like others
    };
    for (const auto& [raw, cleaned] : cases) {
        EXPECT_EQ(id3text::clean(raw), cleaned) << raw;
        // Cleaning an already cleaned text must leave it as it is.
        EXPECT_EQ(id3text::clean(cleaned), cleaned) << raw;
    }
}

// Durations against the two formulas: file bytes after the tag and the first frame's offset in its block,
// at the first frame's bit rate; or frame count times samples per frame over the sampling rate.
double cbr(std::size_t fileSize, std::size_t tagSize, std::size_t offset, int kbps) {
    // For example, 8340 bytes at 128 kbit/s give 8340 × 8 / 128000 = 0.52125 s.
    return static_cast<double>(fileSize - tagSize - offset) * 8 / (kbps * 1000.0);
}
// For example, 1000 frames of 1152 samples at 44100 Hz give about 26.12 s.
double vbr(std::uint32_t frames, int samples, int rate) {
    return static_cast<double>(frames) * samples / rate;
}

using MpegReader = TagReader;

// The name goes into SCOPED_TRACE. The content is written as one file.
struct DurationCase {
    std::string name;
    std::string content;
    double expected;  // 0: no frame found
};

TEST_F(MpegReader, Durations) {
    const std::string tag = id3v2Tag({{"TIT2", textFrame("Song")}}, 3, 100);
    const std::string v1 = id3v1Tag("Song", "", "", "", "", -1, 255);
    std::vector<DurationCase> cases;
    // The expected duration is computed from the final content's size, so no case has to count its
    // own bytes.
    auto add = [&cases](std::string name, std::string content, auto expected) {
        const double d = expected(content.size());
        cases.push_back({std::move(name), std::move(content), d});
    };

    // Constant bit rate, each version and layer; frame lengths worked out by hand.
    add("MPEG-1 Layer III 128k", mpegFrames(20), [](std::size_t n) { return cbr(n, 0, 0, 128); });
    // The 128-byte ID3v1 tag after the frames is part of n, so it counts as audio in the formula.
    add("after an ID3v2 tag, ID3v1 counted in", tag + mpegFrames(20) + v1,
        [&](std::size_t n) { return cbr(n, tag.size(), 0, 128); });
    const std::string tag24 = id3v2Tag({{"TIT2", textFrame("x")}}, 4, 50);
    add("ID3v2.4 tag skipped as well", tag24 + mpegFrames(20),
        [&](std::size_t n) { return cbr(n, tag24.size(), 0, 128); });
    // The 500 junk bytes become the offset of the first frame within the block after the tag.
    add("junk before the first frame", tag + std::string(500, 'j') + mpegFrames(20),
        [&](std::size_t n) { return cbr(n, tag.size(), 500, 128); });
    // A 4-byte header with no second header where its frame would end is not taken as a frame. The
    // first frame is therefore 4 + 600 = 604 bytes past the tag.
    add("a lone sync without a second header is passed over",
        tag + std::string(kMpeg1Layer3Header) + std::string(600, 'j') + mpegFrames(20),
        [&](std::size_t n) { return cbr(n, tag.size(), 604, 128); });
    // 12 × 128000 / 44100 = 34.8, so 34 slots, plus 1 for padding, times 4 bytes gives 140.
    add("MPEG-1 Layer I 128k padded (34+1 slots of 4)", mpegFrames("\xFF\xFF\x42\x00", 140, 30),
        [](std::size_t n) { return cbr(n, 0, 0, 128); });
    // 144 × 192000 / 48000 = 576 bytes.
    add("MPEG-1 Layer II 192k 48 kHz (576)", mpegFrames("\xFF\xFD\xA4\x00", 576, 30),
        [](std::size_t n) { return cbr(n, 0, 0, 192); });
    // 72 × 64000 / 22050 = 208.98, floored to 208, plus 1 byte of padding gives 209.
    add("MPEG-2 Layer III 64k 22.05 kHz padded (208+1)", mpegFrames("\xFF\xF3\x82\x00", 209, 30),
        [](std::size_t n) { return cbr(n, 0, 0, 64); });
    // 72 × 8000 / 8000 = 72 bytes.
    add("MPEG-2.5 Layer III 8k 8 kHz (72)", mpegFrames("\xFF\xE3\x18\x00", 72, 60),
        [](std::size_t n) { return cbr(n, 0, 0, 8); });
    // 12 × 32000 / 16000 = 24 slots of 4 bytes gives 96.
    add("MPEG-2 Layer I 32k 16 kHz (24 slots of 4)", mpegFrames("\xFF\xF7\x18\x00", 96, 60),
        [](std::size_t n) { return cbr(n, 0, 0, 32); });
    // MPEG-2 Layer II keeps 1152 samples per frame, so 144 × 64000 / 22050 = 417.96, floored to
    // 417.
    add("MPEG-2 Layer II 64k 22.05 kHz (1152 samples: 417)", mpegFrames("\xFF\xF5\x80\x00", 417, 30),
        [](std::size_t n) { return cbr(n, 0, 0, 64); });
    // An APE tag as mp3gain or foobar2000 write it (items, then a 32-byte footer; a header when flagged),
    // before the ID3v1 tag or at the very end: no audio.
    const auto apeTag = [](std::size_t items, bool header) {
        // 8 bytes of "APETAGEX", then six little-endian 32-bit fields: version, size (items plus
        // the 32-byte footer, header not counted), item count, flags, and two zeros. That makes 32
        // bytes.
        const auto footer = [&](std::uint32_t flags) {
            std::string f = "APETAGEX";
            for (std::uint32_t v : {2000u, static_cast<std::uint32_t>(items + 32), 1u, flags, 0u, 0u})
                for (int b = 0; b < 4; ++b) f += static_cast<char>((v >> (8 * b)) & 0xFF);
            return f.substr(0, 32);
        };
        // The top flag bit marks a tag that has a header. The header itself also sets 0x20000000
        // to mark that it is the header.
        const std::uint32_t hasHeader = header ? 0x80000000u : 0;
        return (header ? footer(hasHeader | 0x20000000u) : "") + std::string(items, 'i') + footer(hasHeader);
    };
    const std::string ape = apeTag(40000, true);
    // The APE bytes, header and footer included, are taken off n, but the ID3v1 tag after them
    // still counts.
    add("APE tag with header before ID3v1 is no audio", tag + mpegFrames(20) + ape + v1,
        [&](std::size_t n) { return cbr(n - ape.size(), tag.size(), 0, 128); });
    const std::string bareApe = apeTag(500, false);
    add("APE tag at the end is no audio", mpegFrames(20) + bareApe,
        [&](std::size_t n) { return cbr(n - bareApe.size(), 0, 0, 128); });
    // With the size unusable, the search starts at byte 0, so the 10-byte header itself is the 10
    // bytes of junk before the first frame.
    add("tag size field larger than the file: search from 0", v23Header(100000) + mpegFrames(10),
        [](std::size_t n) { return cbr(n, 0, 10, 128); });

    // Where the search looks.
    add("first frame at position 1729", std::string(1729, 'j') + mpegFrames(2),
        [](std::size_t n) { return cbr(n, 0, 1729, 128); });
    // Together with the case before it, this pins the last start position the first block tries:
    // 1729 is found and 1730 is not. The file is also too short for a second block to find the two
    // frames.
    add("first frame at 1730 is past the candidates, and a short block has no second one",
        std::string(1730, 'j') + mpegFrames(2), [](std::size_t) { return 0.0; });
    {
        // The first block (right after the tag) holds no frame; the second starts at file offset
        // (file size - tag size) / 2, inside the frames, and finds the next frame start there.
        const std::string content = tag + std::string(3600, 'j') + mpegFrames(40);
        const std::size_t framesAt = tag.size() + 3600;
        const std::size_t second = (content.size() - tag.size()) / 2;
        // Measures how far the second block's start lies into a 417-byte frame, and the distance
        // from there to the next frame start. The outer % 417 makes it 0 when the start falls on a
        // frame boundary.
        const std::size_t offset = (417 - (second - framesAt) % 417) % 417;
        // add calls the lambda at once, so capturing offset by reference is fine within this
        // block.
        add("second block halfway", content, [&](std::size_t n) { return cbr(n, tag.size(), offset, 128); });
    }
    add("no MPEG frame", tag + std::string(9000, 'j') + v1, [](std::size_t) { return 0.0; });
    // This case and the five after it each have a sync word, but one field is reserved or
    // unusable. With no valid header anywhere, ReadFromFile must be false and the duration 0.
    add("emphasis 2 is not a header", mpegFrames("\xFF\xFB\x90\x66", 417, 10),
        [](std::size_t) { return 0.0; });
    add("free format is not a header", mpegFrames("\xFF\xFB\x00\x64", 417, 10),
        [](std::size_t) { return 0.0; });
    add("bit-rate index 15 is not a header", mpegFrames("\xFF\xFB\xF0\x64", 417, 10),
        [](std::size_t) { return 0.0; });
    add("sampling-rate index 3 is not a header", mpegFrames("\xFF\xFB\x9C\x64", 417, 10),
        [](std::size_t) { return 0.0; });
    add("reserved version is not a header", mpegFrames("\xFF\xEB\x90\x64", 417, 10),
        [](std::size_t) { return 0.0; });
    add("reserved layer is not a header", mpegFrames("\xFF\xF9\x90\x64", 417, 10),
        [](std::size_t) { return 0.0; });

    // Variable bit rate: frame counts from Xing (after the side information) and VBRI headers.
    const std::string mpeg1Stereo(kMpeg1Layer3Header);
    // The side information after the header is 32 bytes for MPEG-1 stereo, 17 for MPEG-1 mono and
    // MPEG-2 stereo, and 9 for MPEG-2 mono. The Xing offsets below follow this.
    const std::string mpeg1Mono = "\xFF\xFB\x90\xC4";
    const std::string mpeg2Stereo = "\xFF\xF3\x80\x64";  // 64k 22.05 kHz, 208 bytes
    const std::string mpeg2Mono = "\xFF\xF3\x80\xC4";
    // The count of 1000 frames decides the duration. The five real frames and both tags play no
    // part.
    add("Xing MPEG-1 stereo", tag + xingFrame(mpeg1Stereo, 417, 32, 1000) + mpegFrames(5) + v1,
        [](std::size_t) { return vbr(1000, 1152, 44100); });
    add("Xing MPEG-1 mono", xingFrame(mpeg1Mono, 417, 17, 777) + mpegFrames(mpeg1Mono, 417, 5),
        [](std::size_t) { return vbr(777, 1152, 44100); });
    // MPEG-2 Layer III frames hold 576 samples, half of MPEG-1's 1152.
    add("Xing MPEG-2 stereo", xingFrame(mpeg2Stereo, 208, 17, 5000) + mpegFrames(mpeg2Stereo, 208, 5),
        [](std::size_t) { return vbr(5000, 576, 22050); });
    add("Xing MPEG-2 mono", xingFrame(mpeg2Mono, 208, 9, 321) + mpegFrames(mpeg2Mono, 208, 5),
        [](std::size_t) { return vbr(321, 576, 22050); });
    add("Xing after junk", std::string(300, 'j') + xingFrame(mpeg1Stereo, 417, 32, 1000) + mpegFrames(5),
        [](std::size_t) { return vbr(1000, 1152, 44100); });
    std::string info = xingFrame(mpeg1Stereo, 417, 32, 1000);
    // The Xing marker sits after the 4-byte header and 32 bytes of side information, so replacing
    // those 4 bytes with "Info" keeps the rest of the frame.
    info.replace(4 + 32, 4, "Info");  // what LAME writes at a constant bit rate
    add("Info counts like Xing", info + mpegFrames(5), [](std::size_t) { return vbr(1000, 1152, 44100); });
    add("VBRI", tag + vbriFrame(mpeg1Stereo, 417, 2500) + mpegFrames(5),
        [](std::size_t) { return vbr(2500, 1152, 44100); });
    // A frame count of 0 cannot give a duration, so the byte-count formula is used from the Xing
    // frame on.
    add("Xing with frame count 0 falls back to the size",
        tag + xingFrame(mpeg1Stereo, 417, 32, 0) + mpegFrames(5),
        [&](std::size_t n) { return cbr(n, tag.size(), 0, 128); });
    add("Xing without the frame-count flag falls back to the size",
        xingFrame(mpeg1Stereo, 417, 32, 1000, false) + mpegFrames(5),
        [](std::size_t n) { return cbr(n, 0, 0, 128); });
    // A stereo frame is searched only at offset 32, so a marker at the mono offset 17 is ignored
    // and the size formula is used.
    add("Xing at the mono offset of a stereo frame is not seen",
        xingFrame(mpeg1Stereo, 417, 17, 1000) + mpegFrames(5),
        [](std::size_t n) { return cbr(n, 0, 0, 128); });
    add("VBRI with frame count 0 falls back to the size", vbriFrame(mpeg1Stereo, 417, 0) + mpegFrames(5),
        [](std::size_t n) { return cbr(n, 0, 0, 128); });

    // A new reader per case, so each result comes only from its own file.
    for (const DurationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / "song.mp3";
        writeFile(file, c.content);
        TMPEGaudio mpeg;
        // ReadFromFile must be true exactly when a duration is expected, since 0 marks the cases
        // with no frame.
        EXPECT_EQ(mpeg.ReadFromFile(file), c.expected > 0);
        // EXPECT_DOUBLE_EQ allows only a few units in the last place, so the reader's arithmetic
        // must follow the formulas closely.
        EXPECT_DOUBLE_EQ(mpeg.Duration(), c.expected);
    }
}

TEST_F(MpegReader, EveryBitRate) {
    // The standard's bit-rate tables (kbit/s by index 1 to 14), with a header for each and the sampling
    // rate and samples per frame that go with it.
    struct Table {
        const char* name;
        // The second header byte, after the 0xFF byte.
        unsigned char byte1;  // sync, version, layer, no CRC
        int sampleRate;       // of sampling-rate index 0
        int samples;
        int kbps[14];
    };
    // Index 0 (free format) and 15 are left out, since the Durations test shows neither makes a
    // header.
    const Table tables[] = {
        {"MPEG-1 Layer I",
         0xFF,
         44100,
         384,
         {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}},
        {"MPEG-1 Layer II",
         0xFD,
         44100,
         1152,
         {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384}},
        {"MPEG-1 Layer III",
         0xFB,
         44100,
         1152,
         {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {"MPEG-2 Layer I",
         0xF7,
         22050,
         384,
         {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}},
        {"MPEG-2 Layer II", 0xF5, 22050, 1152, {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
        {"MPEG-2.5 Layer III", 0xE3, 11025, 576, {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
    };
    // A single reader goes through all 84 headers (6 tables × 14 indexes), so each read must
    // replace the last result.
    TMPEGaudio mpeg;
    for (const Table& t : tables) {
        for (int index = 1; index <= 14; ++index) {
            const int kbps = t.kbps[index - 1];
            SCOPED_TRACE(std::string(t.name) + " " + std::to_string(kbps) + " kbit/s");
            // index << 4 puts the bit-rate index in the top four bits of the third byte, leaving
            // the sampling-rate index at 0 and padding off.
            const std::string header = {'\xFF', static_cast<char>(t.byte1), static_cast<char>(index << 4),
                                        '\0'};
            // Layer I frames are whole slots of four bytes.
            const std::size_t length =
                static_cast<std::size_t>(t.samples == 384 ? 12 * kbps * 1000 / t.sampleRate * 4
                                                          : t.samples / 8 * kbps * 1000 / t.sampleRate);
            // 100 junk bytes before 12 frames, so the first frame's offset in the formula is 100.
            const std::string content = std::string(100, 'j') + mpegFrames(header, length, 12);
            const auto file = dir / "song.mp3";
            writeFile(file, content);
            ASSERT_TRUE(mpeg.ReadFromFile(file));
            EXPECT_DOUBLE_EQ(mpeg.Duration(), cbr(content.size(), 0, 100, kbps));
        }
    }
}

}  // namespace
