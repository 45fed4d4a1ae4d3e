// The tag engine and its two readers. Files are read in small fixed pieces: the 128 bytes at the end for
// ID3v1, then for ID3v2 pieces of 260 bytes, a frame header and at most 250 bytes of its data. Size fields
// are never trusted: every offset is checked against the file's size and each frame read is capped.
// ID3v2.2, 2.3 and 2.4 are read alike; only a tag unsynchronised as a whole (2.2 and 2.3), whose frame
// sizes count the bytes after undoing it, is read whole, once, into memory.

#include "navigator/library/tags/TVelmoId3Engine.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

#include <zlib.h>

#include "navigator/library/tags/Id3Text.h"
#include "navigator/library/tags/TagFile.h"

namespace vlm::library {

namespace {

// clang-format off
constexpr std::array<std::string_view, 192> kGenres = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop",
    "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game",
    "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative",
    "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial",
    "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40",
    "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave",
    "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical",
    "Rock & Roll", "Hard Rock", "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob",
    "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progessive Rock",
    "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic",
    "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus",
    "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad",
    "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "A capella", "Euro-House", "Dance Hall",
    "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie", "BritPop", "Negerpunk", "Polsk Punk",
    "Beat", "Christian Gangsta Rap", "Heavy Metal", "Black Metal", "Crossover", "Contemporary Christian",
    "Christian Rock", "Merengue", "Salsa", "Trash Metal", "Anime", "JPop", "Synthpop",
    // The codes taggers have written since (Winamp's list), which TagLib and mutagen name too.
    "Abstract", "Art Rock", "Baroque", "Bhangra", "Big Beat", "Breakbeat", "Chillout", "Downtempo", "Dub",
    "EBM", "Eclectic", "Electro", "Electroclash", "Emo", "Experimental", "Garage", "Global", "IDM",
    "Illbient", "Industro-Goth", "Jam Band", "Krautrock", "Leftfield", "Lounge", "Math Rock", "New Romantic",
    "Nu-Breakz", "Post-Punk", "Post-Rock", "Psytrance", "Shoegaze", "Space Rock", "Trop Rock", "World Music",
    "Neoclassical", "Audiobook", "Audio Theatre", "Neue Deutsche Welle", "Podcast", "Indie Rock", "G-Funk",
    "Dubstep", "Garage Rock", "Psybient"};
// clang-format on

constexpr std::size_t kFrameWindow = 250;

bool isTrimmed(unsigned char c) {
    return c <= 32;
}

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && isTrimmed(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string_view trim(std::string_view s) {
    s = trimRight(s);
    while (!s.empty() && isTrimmed(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    return s;
}

std::string_view cutAtNul(std::string_view s) {
    return s.substr(0, s.find('\0'));
}

bool blank(std::string_view s) {
    return trim(s).empty();
}

// The ID3v2 value when it holds anything but blanks, else the ID3v1 value; each cut at its first NUL.
void merge(std::string& out, std::string_view v1, std::string_view v2) {
    v1 = cutAtNul(v1);
    v2 = cutAtNul(v2);
    out.assign(blank(v2) ? v1 : v2);
}

// A whole decimal integer with an optional sign; anything else (letters, blanks, an empty text, a number
// out of range) counts as 0.
int parseTrack(std::string_view s) {
    if (s.size() > 1 && s.front() == '+' && s[1] != '-') s.remove_prefix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() ? value : 0;
}

std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Each 0xFF 0x00 back to 0xFF: the unsynchronisation scheme undone.
std::string resynchronised(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        out.push_back(data[i]);
        if (static_cast<unsigned char>(data[i]) == 0xFF && i + 1 < data.size() && data[i + 1] == '\0') ++i;
    }
    return out;
}

// The frame walk's reads: one piece of 260 bytes at a time, a frame header and its 250-byte window. Text
// frames are short and lie next to each other, so one piece usually serves several of them; reads being the
// main cost of a scan, this matters more than the bytes.
class FramePieces {
public:
    explicit FramePieces(const TagFile& file) : file_(file) {}

    // From now on the tag's bytes come from memory: the tag read whole, its unsynchronisation undone
    // (each 0xFF 0x00 back to 0xFF). The positions stay the file's, the header's 10 bytes included.
    bool readResynchronised(std::uint64_t tagSize) {
        constexpr std::uint64_t kLargest = 16 << 20;  // far more than any tag without pictures
        if (tagSize > kLargest) return false;
        std::string raw(static_cast<std::size_t>(tagSize), '\0');
        raw.resize(file_.readAt(0, raw.data(), raw.size()));
        const std::size_t header = raw.size() < 10 ? raw.size() : 10;
        memory_ = raw.substr(0, header) + resynchronised(std::string_view(raw).substr(header));
        inMemory_ = true;
        return true;
    }
    std::uint64_t end(std::uint64_t tagSize) const { return inMemory_ ? memory_.size() : tagSize; }

    // Copies the n (at most 260) bytes at pos to out, as far as the tag holds them; returns how many.
    std::size_t copy(std::uint64_t pos, void* out, std::size_t n) {
        if (inMemory_) {
            if (pos >= memory_.size()) return 0;
            const std::size_t count = std::min<std::uint64_t>(n, memory_.size() - pos);
            std::memcpy(out, memory_.data() + pos, count);
            return count;
        }
        const bool held = loaded_ && pos >= start_ && pos - start_ <= length_ &&
                          (pos - start_ + n <= length_ || length_ < sizeof piece_);  // short: the file ends
        if (!held) {
            start_ = pos;
            length_ = file_.readAt(pos, piece_, sizeof piece_);
            loaded_ = true;
        }
        const std::size_t from = static_cast<std::size_t>(pos - start_);
        const std::size_t count = n < length_ - from ? n : length_ - from;
        std::memcpy(out, piece_ + from, count);
        return count;
    }

private:
    const TagFile& file_;
    std::string memory_;
    bool inMemory_ = false;
    bool loaded_ = false;
    std::uint64_t start_ = 0;
    std::size_t length_ = 0;
    unsigned char piece_[10 + kFrameWindow] = {};
};

enum class FrameKind { None, Title, Artist, Album, Year, RecordingTime, Track, Genre, Comment };

struct FrameName {
    const char* v22;  // three letters in ID3v2.2
    const char* v23;  // four from ID3v2.3 on
    FrameKind kind;
};

constexpr FrameName kFrames[] = {
    {"TT2", "TIT2", FrameKind::Title},      {"TP1", "TPE1", FrameKind::Artist},
    {"TAL", "TALB", FrameKind::Album},      {"TYE", "TYER", FrameKind::Year},
    {"", "TDRC", FrameKind::RecordingTime}, {"TRK", "TRCK", FrameKind::Track},
    {"TCO", "TCON", FrameKind::Genre},      {"COM", "COMM", FrameKind::Comment},
};

FrameKind frameKind(const unsigned char* id, int version) {
    if (id[0] != 'T' && id[0] != 'C') return FrameKind::None;
    for (const FrameName& f : kFrames) {
        const char* name = version == 2 ? f.v22 : f.v23;
        const std::size_t length = version == 2 ? 3 : 4;
        if (*name != '\0' && std::memcmp(id, name, length) == 0) return f.kind;
    }
    return FrameKind::None;
}

std::uint32_t syncSafe32(const unsigned char* p) {
    return (std::uint32_t{p[0] & 0x7Fu} << 21) | (std::uint32_t{p[1] & 0x7Fu} << 14) |
           (std::uint32_t{p[2] & 0x7Fu} << 7) | (p[3] & 0x7Fu);
}

// An ID3v2.4 frame size is sync-safe; some writers put a plain number there, which shows in a byte
// with its top bit set.
std::uint32_t frameSize24(const unsigned char* p) {
    return (p[0] | p[1] | p[2] | p[3]) & 0x80 ? bigEndian32(p) : syncSafe32(p);
}

// Whether a frame's identifier (four capitals or digits) starts at `at`.
bool frameIdAt(FramePieces& pieces, std::uint64_t at, std::uint64_t end) {
    unsigned char id[4];
    if (at + sizeof id > end || pieces.copy(at, id, sizeof id) != sizeof id) return false;
    return std::all_of(id, id + 4,
                       [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// The year of an ID3v2.4 recording time ("2004", "2004-05-01T12:00").
std::string_view yearOf(std::string_view time) {
    std::size_t digits = 0;
    while (digits < time.size() && time[digits] >= '0' && time[digits] <= '9') ++digits;
    return time.substr(0, digits);
}

bool allDigits(std::string_view s) {
    return !s.empty() && s.size() <= 3 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A genre as taggers write it: references to the ID3v1 list before an optional name of one's own
// ("(17)", "(17)Rock", "(13)(17)Rock (live)", "(RX)"), a bare code as ID3v2.4 writes it ("17"), a "(("
// for a name that begins with "(", or simply a name ("Rock (Live)"). The name wins; without one, the
// first reference's.
std::string genreOf(std::string text) {
    if (allDigits(text)) {
        const std::string_view name = id3GenreName(std::stoi(text));
        return name.empty() ? text : std::string(name);
    }
    std::size_t at = 0;
    std::string_view first;
    while (at + 1 < text.size() && text[at] == '(' && text[at + 1] != '(') {
        const std::size_t close = text.find(')', at);
        if (close == std::string::npos) break;
        const std::string_view reference = std::string_view(text).substr(at + 1, close - at - 1);
        if (!allDigits(reference) && reference != "RX" && reference != "CR") break;
        if (first.empty()) first = reference;
        at = close + 1;
    }
    std::string name = text.substr(at);
    if (name.starts_with("((")) name.erase(0, 1);
    if (!name.empty() || first.empty()) return name;
    if (first == "RX") return "Remix";
    if (first == "CR") return "Cover";
    return std::string(id3GenreName(std::stoi(std::string(first))));
}

}  // namespace

std::string_view id3GenreName(int code) {
    return code >= 0 && code < static_cast<int>(kGenres.size()) ? kGenres[static_cast<std::size_t>(code)]
                                                                : std::string_view();
}

void TID3v1::reset() {
    present = false;
    title.clear();
    artist.clear();
    album.clear();
    year.clear();
    comment.clear();
    track = 0;
    genre = 255;
}

void TID3v1::read(const TagFile& file) {
    if (file.size() < 128) return;
    char tag[128];
    if (file.readAt(file.size() - 128, tag, sizeof tag) != sizeof tag) return;
    if (std::memcmp(tag, "TAG", 3) != 0) return;
    present = true;
    auto field = [&tag](std::size_t from, std::size_t length) {
        return id3text::singleByteText(cutAtNul(std::string_view(tag + from, length)));
    };
    title.assign(field(3, 30));
    artist.assign(field(33, 30));
    album.assign(field(63, 30));
    year.assign(field(93, 4));
    const bool v11 = (tag[125] == '\0' && tag[126] != '\0') || (tag[125] == ' ' && tag[126] != ' ');
    comment.assign(field(97, v11 ? 28 : 30));
    track = v11 ? static_cast<unsigned char>(tag[126]) : 0;
    genre = static_cast<unsigned char>(tag[127]);
}

void TID3v2::reset() {
    present = false;
    majorVersion = 0;
    size = 0;
    title.clear();
    artist.clear();
    album.clear();
    year.clear();
    genre.clear();
    comment.clear();
    track = 0;
}

void TID3v2::apply(int kind, std::string_view data, bool cut) {
    switch (static_cast<FrameKind>(kind)) {
        case FrameKind::Title:
            title = id3text::frameText(data, cut);
            break;
        case FrameKind::Artist:
            artist = id3text::frameText(data, cut);
            break;
        case FrameKind::Album:
            album = id3text::frameText(data, cut);
            break;
        case FrameKind::Year:
            year = id3text::frameText(data, cut);
            break;
        case FrameKind::RecordingTime:
            year = yearOf(id3text::frameText(data, cut));
            break;
        case FrameKind::Track: {
            const std::string text = id3text::frameText(data, cut);
            track = parseTrack(std::string_view(text).substr(0, text.find('/')));
            break;
        }
        case FrameKind::Genre:
            genre = genreOf(id3text::frameText(data, cut));
            break;
        case FrameKind::Comment:
            comment = id3text::commentText(data, cut);
            break;
        case FrameKind::None:
            break;
    }
}

namespace {

// A frame compressed with zlib, as some writers store long texts: read whole (text frames are small; a
// larger one is passed over), its unsynchronisation undone, then inflated up to a bounded size.
std::optional<std::string> inflatedFrame(FramePieces& pieces, std::uint64_t pos, std::uint32_t dataSize,
                                         std::size_t prefix, bool unsynchronised) {
    constexpr std::uint32_t kLargestCompressed = 64 << 10;
    constexpr uLongf kLargestText = 256 << 10;
    if (dataSize > kLargestCompressed) return std::nullopt;
    std::string data(dataSize, '\0');
    std::size_t got = 0;
    while (got < data.size()) {
        const std::size_t n =
            pieces.copy(pos + got, data.data() + got, std::min<std::size_t>(kFrameWindow, data.size() - got));
        if (n == 0) break;
        got += n;
    }
    data.resize(got);
    if (unsynchronised) data = resynchronised(data);
    if (prefix > data.size()) return std::nullopt;
    data.erase(0, prefix);
    std::string out(kLargestText, '\0');
    uLongf outSize = kLargestText;
    const int result =
        ::uncompress(reinterpret_cast<Bytef*>(out.data()), &outSize,
                     reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()));
    if (result != Z_OK) return std::nullopt;
    out.resize(outSize);
    return out;
}

}  // namespace

void TID3v2::read(const TagFile& file) {
    FramePieces pieces(file);
    unsigned char header[10];
    if (pieces.copy(0, header, sizeof header) != sizeof header) return;
    if (std::memcmp(header, "ID3", 3) != 0) return;
    present = true;
    majorVersion = header[3];
    size = id3v2TagSize(header, file.size());
    const int version = majorVersion;
    const unsigned flags = header[5];
    if (version < 2 || version > 4 || size == 0) return;
    if (version == 2 && (flags & 0x40)) return;  // compressed, by a scheme never defined
    if ((flags & 0x80) && version < 4 && !pieces.readResynchronised(size)) return;
    const bool everyFrameUnsynchronised = (flags & 0x80) && version == 4;

    // size never exceeds the file's size, so staying below it also keeps the walk inside the file; the
    // position only grows, so a walk ends after at most size / 6 frames whatever the size fields say.
    const std::uint64_t end = pieces.end(size);
    std::uint64_t pos = 10;
    if ((flags & 0x40) && version > 2) {
        unsigned char extended[4];
        if (pieces.copy(pos, extended, sizeof extended) != sizeof extended) return;
        pos += version == 3 ? 4 + std::uint64_t{bigEndian32(extended)} : std::uint64_t{syncSafe32(extended)};
    }
    const std::size_t headerSize = version == 2 ? 6 : 10;
    while (pos < end) {
        unsigned char frame[10];
        if (pieces.copy(pos, frame, headerSize) != headerSize) break;
        if (frame[0] < 'A' || frame[0] > 'Z') break;
        std::uint32_t dataSize = 0;
        std::size_t prefix = 0;  // bytes before the frame's own data: grouping, data length
        bool skip = false, unsynchronised = false, compressed = false;
        if (version == 2) {
            dataSize = (std::uint32_t{frame[3]} << 16) | (std::uint32_t{frame[4]} << 8) | frame[5];
        } else if (version == 3) {
            dataSize = bigEndian32(frame + 4);
            skip = (frame[9] & 0x40) != 0;  // encrypted
            compressed = (frame[9] & 0x80) != 0;
            prefix = ((frame[9] & 0x80) ? 4 : 0) + ((frame[9] & 0x20) ? 1 : 0);
        } else {
            dataSize = frameSize24(frame + 4);
            // A plain size of which no byte shows it (256 reads 128 as sync-safe): as TagLib does, the
            // plain size is taken when the sync-safe one leads to no frame and the plain one to a frame.
            const std::uint32_t plain = bigEndian32(frame + 4);
            if (plain != dataSize && !frameIdAt(pieces, pos + 10 + dataSize, end) &&
                frameIdAt(pieces, pos + 10 + std::uint64_t{plain}, end))
                dataSize = plain;
            skip = (frame[9] & 0x04) != 0;  // encrypted
            // Compression needs the data length before the data (the standard says so); without it the
            // frame cannot be read.
            compressed = (frame[9] & 0x08) != 0;
            skip = skip || (compressed && !(frame[9] & 0x01));
            prefix = ((frame[9] & 0x40) ? 1 : 0) + ((frame[9] & 0x01) ? 4 : 0);
            unsynchronised = everyFrameUnsynchronised || (frame[9] & 0x02);
        }
        const FrameKind kind = skip ? FrameKind::None : frameKind(frame, version);
        if (kind != FrameKind::None && compressed) {
            if (std::optional<std::string> text =
                    inflatedFrame(pieces, pos + headerSize, dataSize, prefix, unsynchronised)) {
                const bool cut = text->size() > kFrameWindow;
                if (cut) text->resize(kFrameWindow);
                apply(static_cast<int>(kind), *text, cut);
            }
        } else if (kind != FrameKind::None) {
            char window[kFrameWindow];
            const std::size_t wanted = dataSize < kFrameWindow ? dataSize : kFrameWindow;
            std::string_view data(window, pieces.copy(pos + headerSize, window, wanted));
            std::string undone;
            if (unsynchronised) data = undone = resynchronised(data);
            data.remove_prefix(prefix < data.size() ? prefix : data.size());
            apply(static_cast<int>(kind), data, dataSize > kFrameWindow);
        }
        pos += headerSize + std::uint64_t{dataSize};
    }
}

void TVelmoId3Engine::clearTexts() {
    for (std::string* t : {&title_, &artist_, &album_, &year_, &genre_, &track_, &comment_}) t->clear();
}

void TVelmoId3Engine::ReadTags(const std::filesystem::path& file) {
    try {
        fileName_ = file.string();
        const TagFile f(file);
        v1_.reset();
        v1_.read(f);
        v2_.reset();
        v2_.read(f);

        if (v1_.present && v2_.present) {
            merge(artist_, v1_.artist, v2_.artist);
            merge(album_, v1_.album, v2_.album);
            merge(title_, v1_.title, v2_.title);
            merge(genre_, id3GenreName(v1_.genre), v2_.genre);
            merge(year_, v1_.year, v2_.year);
            // A track the ID3v2 tag lacks comes from the ID3v1.1 tag, as the other texts do.
            track_ = std::to_string(v2_.track != 0 ? v2_.track : v1_.track);
            merge(comment_, v1_.comment, v2_.comment);
        } else if (v1_.present) {
            title_.assign(v1_.title);
            artist_.assign(v1_.artist);
            album_.assign(v1_.album);
            year_.assign(v1_.year);
            comment_.assign(v1_.comment);
            genre_.assign(id3GenreName(v1_.genre));
            track_ = std::to_string(v1_.track);
        } else if (v2_.present) {
            title_.assign(v2_.title);
            artist_.assign(v2_.artist);
            album_.assign(v2_.album);
            year_.assign(v2_.year);
            comment_.assign(v2_.comment);
            genre_.assign(v2_.genre);
            track_ = std::to_string(v2_.track);
        } else {
            clearTexts();
        }
    } catch (...) {
        // Only running out of memory can get here; the file then counts as one without tags.
        clearTexts();
    }
}

}  // namespace vlm::library
