// Tag and duration reading on a generated corpus of 10,000 MP3 files (an ID3v2 tag in one of the three
// forms today's tools write: ID3v2.3 with single-byte texts, ID3v2.3 with UTF-16 texts, ID3v2.4 with
// UTF-8 texts; cover pictures in a fifth of them; MPEG-1 Layer III frames at constant or variable bit
// rate; an ID3v1 tag), against TagLib reading the same files' tags and audio properties in the same run,
// warm cache. Prints both throughputs and their ratio (the goal is at least 3 times TagLib's), then the
// number of files where our title, artist, album, year, track or genre differ from TagLib's or from the
// texts written. The corpus uses plain genre names, where both sets of rules give the same answer, so any
// mismatch is a fault.
//
// Then the other formats (FLAC, Ogg Vorbis, Opus, M4A, WMA, WAV, each made and tagged by ffmpeg, a tenth
// as many files of each), read by the library's TagLib reader against TagLib reading the same tags and
// length through its own classes: the goal is to cost no more than TagLib itself.
//
// Run: build/bin/tags_bench [files]; VLM_BENCH_DIR picks the folder the corpus is written to (a private
// folder inside it, removed at the end).

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "navigator/library/tags/OtherFormats.h"
#include "navigator/library/tags/TMPEGaudio.h"
#include "navigator/library/tags/TVelmoId3Engine.h"
#include "support/Mp3Fixture.h"

namespace fs = std::filesystem;
using namespace vlm::test;

namespace {

constexpr int kDefaultFiles = 10000;
constexpr int kPasses = 3;

struct Expected {
    std::string title, artist, album, year, track, genre;
};

// Words with Latin-1 letters (single bytes), as a French or German collection has them.
const char* const kWords[] = {"Amour",
                              "Caf\xE9",
                              "Nuit",
                              "\xC9t\xE9",
                              "Stra\xDF"
                              "e",
                              "M\xFCnchen",
                              "Soleil",
                              "Rivi\xE8re",
                              "Blue",
                              "Night",
                              "Heart",
                              "Gar\xE7on",
                              "L'\xEEle",
                              "Fen\xEAtre",
                              "Sommer",
                              "Regen",
                              "Wind",
                              "Fire",
                              "Danse",
                              "Ch\xE2teau",
                              "No\xEBl",
                              "Ma\xF1"
                              "ana"};
const char* const kGenres[] = {"Rock",   "Pop",        "Jazz",       "Chanson",     "Classical",
                               "Blues",  "Electronic", "Hip-Hop",    "Folk",        "Musique du monde",
                               "Reggae", "Soul",       "Soundtrack", "Alternative", "Metal"};

std::string words(std::mt19937& rng, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += kWords[rng() % std::size(kWords)];
    }
    return out;
}

std::string bytesOf(std::mt19937& rng, std::size_t n) {
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(rng());
    return out;
}

int v1GenreCode(const std::string& name) {
    for (int code = 0; code < 148; ++code)
        if (vlm::library::id3GenreName(code) == name) return code;
    return 255;
}

enum class Form { Latin1v23, Utf16v23, Utf8v24 };

// One file as taggers and encoders leave them: text frames, sometimes user texts, private data and a
// cover picture, padding; then CBR frames, or VBR frames after a Xing frame; then an ID3v1 tag.
std::string makeFile(std::mt19937& rng, int index, Expected& e) {
    // Written in single bytes (Windows-1252), expected back in UTF-8.
    const std::string title = words(rng, 1 + static_cast<int>(rng() % 5)) + " " + std::to_string(index);
    const std::string artist =
        "Artiste " + words(rng, 1 + static_cast<int>(rng() % 2)) + " " + std::to_string(rng() % 500);
    const std::string album =
        words(rng, 1 + static_cast<int>(rng() % 3)) + " " + std::to_string(rng() % 1500);
    e.title = vlm::text::cp1252ToUtf8(title);
    e.artist = vlm::text::cp1252ToUtf8(artist);
    e.album = vlm::text::cp1252ToUtf8(album);
    e.year = std::to_string(1950 + rng() % 75);
    const int track = 1 + static_cast<int>(rng() % 20);
    e.track = std::to_string(track);
    e.genre = kGenres[rng() % std::size(kGenres)];

    const auto form = static_cast<Form>(index % 3);
    auto text = [&](const std::string& latin1) {
        switch (form) {
            case Form::Latin1v23:
                return textFrame(latin1);
            case Form::Utf16v23:
                return utf16TextFrame(vlm::text::cp1252ToUtf8(latin1));
            case Form::Utf8v24:
                break;
        }
        return utf8TextFrame(vlm::text::cp1252ToUtf8(latin1));
    };
    const std::string trackText = rng() % 2 ? e.track : e.track + "/" + std::to_string(track + rng() % 10);
    std::vector<Id3Frame> frames = {
        {"TIT2", text(title)},
        {"TPE1", text(artist)},
        {"TALB", text(album)},
        form == Form::Utf8v24 ? Id3Frame{"TDRC", text(rng() % 2 ? e.year : e.year + "-06-21")}
                              : Id3Frame{"TYER", text(e.year)},
        {"TRCK", text(trackText)},
        {"TCON", text(e.genre)},
        {"COMM", commentFrame("Ripped " + std::to_string(index))},
    };
    std::shuffle(frames.begin(), frames.end(), rng);
    if (rng() % 3 == 0) frames.push_back({"TXXX", textFrame(std::string("ENCODER") + '\0' + "LAME 3.100")});
    if (rng() % 4 == 0)
        frames.push_back({"PRIV", "www.example.com" + std::string(1, '\0') + bytesOf(rng, 40)});
    if (rng() % 5 == 0) {
        // A cover picture: JPEG-like bytes, sync patterns included, which the frame search must not see
        // as audio since the search starts after the tag.
        std::string apic = std::string(1, '\0') + "image/jpeg" + '\0' + '\x03' + '\0';
        frames.push_back({"APIC", apic + "\xFF\xD8\xFF\xE0" + bytesOf(rng, 4000 + rng() % 16000)});
    }
    std::string file = id3v2Tag(frames, form == Form::Utf8v24 ? 4 : 3, 256 + rng() % 1792);

    const int count = 20 + static_cast<int>(rng() % 80);
    if (rng() % 3 == 0) {
        // Variable bit rate: frames of 96 to 320 kbit/s after a Xing frame that counts them.
        const std::string header(kMpeg1Layer3Header);
        // Flags 3: frame and byte counts, as encoders write them (TagLib wants both).
        std::string xing = "Xing";
        putBigEndian(xing, 3);
        putBigEndian(xing, static_cast<std::uint32_t>(count));
        putBigEndian(xing, static_cast<std::uint32_t>(count) * 600);
        std::string first = mpegFrame(header, 417);
        first.replace(4 + 32, xing.size(), xing);
        file += first;
        static const int kIndex[] = {7, 9, 10, 11, 12, 13, 14};
        static const int kKbps[] = {96, 128, 160, 192, 224, 256, 320};
        for (int i = 0; i < count; ++i) {
            const std::size_t pick = rng() % std::size(kIndex);
            const std::string h = {'\xFF', '\xFB', static_cast<char>(kIndex[pick] << 4), '\x64'};
            file += mpegFrame(h, static_cast<std::size_t>(144 * kKbps[pick] * 1000 / 44100));
        }
    } else {
        file += mpegFrames(count);
    }
    file += id3v1Tag(title, artist, album, e.year, "", track, v1GenreCode(e.genre));
    return file;
}

std::string utf8(const TagLib::String& s) {
    return s.to8Bit(true);
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace

// The best time of each reader over the passes, the two taking turns.
template <typename Ours, typename Theirs>
std::pair<double, double> bestOfPasses(const Ours& ours, const Theirs& theirs) {
    double bestOurs = 1e300, bestTheirs = 1e300;
    for (int pass = 0; pass < kPasses; ++pass) {
        auto t0 = std::chrono::steady_clock::now();
        ours();
        auto t1 = std::chrono::steady_clock::now();
        theirs();
        auto t2 = std::chrono::steady_clock::now();
        bestOurs = std::min(bestOurs, seconds(t1 - t0));
        bestTheirs = std::min(bestTheirs, seconds(t2 - t1));
    }
    return {bestOurs, bestTheirs};
}

// One file per format made by ffmpeg from a 3-second tone, copied `count` times; each format read by
// the library's reader and by TagLib's own classes, best of the passes. True when no format costs more
// than TagLib (within 5 %, the noise of a shared machine).
bool otherFormats(const fs::path& dir, int count, double& sink) {
    struct Format {
        const char *ext, *codec;
    };
    const Format formats[] = {{"flac", "flac"}, {"ogg", "libvorbis"}, {"opus", "libopus"},
                              {"m4a", "aac"},   {"wma", "wmav2"},     {"wav", "pcm_s16le"}};
    bool met = true;
    std::printf("Other formats, %d files each, best of %d passes, warm cache:\n", count, kPasses);
    for (const Format& f : formats) {
        const fs::path first = dir / (std::string("other0.") + f.ext);
        const std::string command =
            "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=3 -c:a " +
            std::string(f.codec) +
            " -metadata title=Titre -metadata artist=Artiste -metadata album=Album "
            "-metadata genre=Jazz -metadata date=2001 -metadata track=3 '" +
            first.string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            std::printf("  %-5s ffmpeg could not make it\n", f.ext);
            met = false;
            continue;
        }
        std::vector<fs::path> files{first};
        for (int i = 1; i < count; ++i) {
            files.push_back(dir / ("other" + std::to_string(i) + "." + f.ext));
            fs::copy_file(first, files.back(), fs::copy_options::overwrite_existing);
        }
        const auto ours = [&] {
            for (const fs::path& file : files)
                if (auto tags = vlm::library::readOtherFormatTags(file))
                    sink += tags->seconds + static_cast<double>(tags->title.size() + tags->artist.size());
        };
        const auto taglib = [&] {
            for (const fs::path& file : files) {
                TagLib::FileRef ref(file.c_str(), true, TagLib::AudioProperties::Average);
                if (ref.isNull()) continue;
                const TagLib::Tag* tag = ref.tag();
                sink += (ref.audioProperties() ? ref.audioProperties()->lengthInMilliseconds() : 0) +
                        static_cast<double>(tag->title().size() + tag->artist().size() + tag->album().size() +
                                            tag->genre().size() + tag->comment().size() + tag->year() +
                                            tag->track());
            }
        };
        ours();
        taglib();
        const auto [bestOurs, bestTaglib] = bestOfPasses(ours, taglib);
        const double n = static_cast<double>(files.size());
        const double cost = bestOurs / bestTaglib;
        std::printf("  %-5s ours %8.1f us/file, TagLib %8.1f us/file, cost %.2f x TagLib's (goal <= 1: %s)\n",
                    f.ext, bestOurs / n * 1e6, bestTaglib / n * 1e6, cost, cost <= 1.05 ? "met" : "NOT MET");
        met = met && cost <= 1.05;
        for (const fs::path& file : files) fs::remove(file);
    }
    return met;
}

int main(int argc, char** argv) {
    const int fileCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultFiles;
    const char* dirEnv = std::getenv("VLM_BENCH_DIR");
    const fs::path base = dirEnv && *dirEnv ? fs::path(dirEnv) : fs::temp_directory_path();
    const fs::path dir = base / ("vlm-tags-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);

    std::printf("Writing %d files to %s\n", fileCount, dir.c_str());
    std::mt19937 rng(1234);
    std::vector<fs::path> files;
    std::vector<Expected> expected(static_cast<std::size_t>(fileCount));
    std::uintmax_t totalBytes = 0;
    for (int i = 0; i < fileCount; ++i) {
        const std::string content = makeFile(rng, i, expected[static_cast<std::size_t>(i)]);
        files.push_back(dir / ("track" + std::to_string(i) + ".mp3"));
        std::ofstream(files.back(), std::ios::binary) << content;
        totalBytes += content.size();
    }
    std::printf("Corpus: %.1f MB\n", static_cast<double>(totalBytes) / 1e6);

    vlm::library::TVelmoId3Engine engine;
    vlm::library::TMPEGaudio mpeg;
    double sink = 0;

    auto ours = [&] {
        for (const fs::path& f : files) {
            mpeg.ReadFromFile(f);
            engine.ReadTags(f);
            sink += mpeg.Duration() + static_cast<double>(engine.Title().size() + engine.Artist().size() +
                                                          engine.Album().size() + engine.Genre().size());
        }
    };
    auto taglib = [&] {
        for (const fs::path& f : files) {
            TagLib::MPEG::File file(f.c_str(), true, TagLib::AudioProperties::Average);
            const TagLib::Tag* tag = file.tag();
            const TagLib::AudioProperties* props = file.audioProperties();
            sink += (props ? props->lengthInMilliseconds() : 0) +
                    static_cast<double>(tag->title().size() + tag->artist().size() + tag->album().size() +
                                        tag->genre().size() + tag->year() + tag->track());
        }
    };

    // Warm the cache, and compare the answers on the way.
    int mismatches = 0, durationGaps = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        mpeg.ReadFromFile(files[i]);
        engine.ReadTags(files[i]);
        TagLib::MPEG::File file(files[i].c_str(), true, TagLib::AudioProperties::Average);
        const TagLib::Tag* tag = file.tag();
        const bool same =
            engine.Title() == utf8(tag->title()) && engine.Artist() == utf8(tag->artist()) &&
            engine.Album() == utf8(tag->album()) && engine.Year() == std::to_string(tag->year()) &&
            engine.Track() == std::to_string(tag->track()) && engine.Genre() == utf8(tag->genre());
        const Expected& e = expected[i];
        const bool asWritten = engine.Title() == e.title && engine.Artist() == e.artist &&
                               engine.Album() == e.album && engine.Year() == e.year &&
                               engine.Track() == e.track && engine.Genre() == e.genre;
        if (!same || !asWritten) {
            if (++mismatches <= 5)
                std::printf(
                    "  mismatch %s: ours \"%s\" \"%s\" \"%s\" %s %s \"%s\"; TagLib \"%s\" \"%s\" \"%s\" %u "
                    "%u \"%s\"\n",
                    files[i].filename().c_str(), engine.Title().c_str(), engine.Artist().c_str(),
                    engine.Album().c_str(), engine.Year().c_str(), engine.Track().c_str(),
                    engine.Genre().c_str(), utf8(tag->title()).c_str(), utf8(tag->artist()).c_str(),
                    utf8(tag->album()).c_str(), tag->year(), tag->track(), utf8(tag->genre()).c_str());
        }
        const TagLib::AudioProperties* props = file.audioProperties();
        const double theirs = props ? props->lengthInMilliseconds() / 1000.0 : 0;
        if (std::fabs(mpeg.Duration() - theirs) > 1.0) ++durationGaps;
    }

    const auto [bestOurs, bestTaglib] = bestOfPasses(ours, taglib);
    const double n = static_cast<double>(files.size());
    const double oursRate = n / bestOurs, taglibRate = n / bestTaglib;
    std::printf("Tags and duration, best of %d passes over %zu files, warm cache:\n", kPasses, files.size());
    std::printf("  ours    %10.0f files/s  (%.2f us/file)\n", oursRate, bestOurs / n * 1e6);
    std::printf("  TagLib  %10.0f files/s  (%.2f us/file)\n", taglibRate, bestTaglib / n * 1e6);
    std::printf("  ratio   %10.2f x        (goal >= 3x: %s)\n", oursRate / taglibRate,
                oursRate >= 3 * taglibRate ? "met" : "NOT MET");
    std::printf(
        "Title, artist, album, year, track, genre against TagLib and the texts written: %d mismatches\n",
        mismatches);
    std::printf("Durations more than 1 s from TagLib's: %d\n", durationGaps);
    std::printf("(checksum %.0f)\n", sink);

    const bool othersMet = otherFormats(dir, std::max(1, fileCount / 10), sink);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return mismatches == 0 && othersMet ? 0 : 1;
}
