// The tag engine and its two readers. Files are read in small fixed pieces: the 128 bytes at the end for
// ID3v1, then for ID3v2 pieces of 260 bytes, a frame header and at most 250 bytes of its data. Size fields
// are never trusted: every offset is checked against the file's size and each frame read is capped.

#include "navigator/library/tags/TVelmoId3Engine.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "navigator/library/tags/TagFile.h"

namespace vlm::library {

namespace {

// clang-format off
constexpr std::array<std::string_view, 148> kGenres = {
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
    "Christian Rock", "Merengue", "Salsa", "Trash Metal", "Anime", "JPop", "Synthpop"};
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

// The frame walk's reads: one piece of 260 bytes at a time, a frame header and its 250-byte window. Text
// frames are short and lie next to each other, so one piece usually serves several of them; reads being the
// main cost of a scan, this matters more than the bytes.
class FramePieces {
public:
    explicit FramePieces(const TagFile& file) : file_(file) {}

    // Copies the n (at most 260) bytes at pos to out, as far as the file holds them; returns how many.
    std::size_t copy(std::uint64_t pos, void* out, std::size_t n) {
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
    bool loaded_ = false;
    std::uint64_t start_ = 0;
    std::size_t length_ = 0;
    unsigned char piece_[10 + kFrameWindow] = {};
};

enum class FrameKind { None, Title, Artist, Album, Year, Track, Genre, Comment };

FrameKind frameKind(const unsigned char* id) {
    auto is = [id](const char* name) { return std::memcmp(id, name, 4) == 0; };
    if (id[0] == 'T') {
        if (is("TIT2")) return FrameKind::Title;
        if (is("TPE1")) return FrameKind::Artist;
        if (is("TALB")) return FrameKind::Album;
        if (is("TYER")) return FrameKind::Year;
        if (is("TRCK")) return FrameKind::Track;
        if (is("TCON")) return FrameKind::Genre;
    } else if (is("COMM")) {
        return FrameKind::Comment;
    }
    return FrameKind::None;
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
        return trimRight(std::string_view(tag + from, length));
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

void TID3v2::read(const TagFile& file) {
    FramePieces pieces(file);
    unsigned char header[10];
    if (pieces.copy(0, header, sizeof header) != sizeof header) return;
    if (std::memcmp(header, "ID3", 3) != 0) return;
    present = true;
    majorVersion = header[3];
    size = id3v2TagSize(header, file.size());
    if (majorVersion != 3 || size == 0) return;

    // size never exceeds the file's size, so staying below it also keeps the walk inside the file; the
    // position only grows, so a walk ends after at most size / 10 frames whatever the size fields say.
    std::uint64_t pos = 10;
    while (pos < size) {
        unsigned char frame[10];
        if (pieces.copy(pos, frame, sizeof frame) != sizeof frame) break;
        if (frame[0] < 'A' || frame[0] > 'Z') break;
        const std::uint32_t dataSize = bigEndian32(frame + 4);
        const FrameKind kind = frameKind(frame);
        if (kind != FrameKind::None) {
            char window[kFrameWindow];
            const std::size_t wanted = dataSize < kFrameWindow ? dataSize : kFrameWindow;
            const std::size_t got = pieces.copy(pos + 10, window, wanted);
            std::memset(window + got, 0, kFrameWindow - got);
            const std::string_view data(window, kFrameWindow);
            switch (kind) {
                case FrameKind::Title:
                    title.assign(trim(data));
                    break;
                case FrameKind::Artist:
                    artist.assign(trim(data));
                    break;
                case FrameKind::Album:
                    album.assign(trim(data));
                    break;
                case FrameKind::Year:
                    year.assign(trim(data));
                    break;
                case FrameKind::Track: {
                    const std::string_view text = trim(data);
                    track = parseTrack(text.substr(0, text.find('/')));
                    break;
                }
                case FrameKind::Genre: {
                    std::string_view text = trim(data);
                    const std::size_t paren = text.rfind(')');
                    if (paren != std::string_view::npos) text.remove_prefix(paren + 1);
                    genre.assign(text);
                    break;
                }
                case FrameKind::Comment: {
                    // After the encoding byte and the language comes a short description ended by NUL;
                    // without that NUL the whole rest is taken as the comment.
                    std::string_view text = data.substr(4);
                    const std::size_t nul = text.find('\0');
                    if (nul != std::string_view::npos) text.remove_prefix(nul + 1);
                    comment.assign(trim(text));
                    break;
                }
                case FrameKind::None:
                    break;
            }
        }
        pos += 10 + std::uint64_t{dataSize};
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
            // The ID3v2 track text is never blank ("0" at least), so it always wins.
            track_ = std::to_string(v2_.track);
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
