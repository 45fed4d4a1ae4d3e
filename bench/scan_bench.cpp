// A whole music scan as a page starts it: 10,000 MP3 files (ID3v2.3 and ID3v1 tags, MPEG frames) in
// artist and album folders, scanned into an empty library and saved. Prints files per second beside
// the goal of 3,000.
//
// Run: build/bin/scan_bench [files]; VLM_BENCH_DIR picks the folder (default: the temporary folder).

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "navigator/library/TVlmmediabib.h"
#include "support/Mp3Fixture.h"

using namespace vlm;
using namespace vlm::library;

namespace {

void writeCorpus(const std::filesystem::path& root, int files) {
    using namespace vlm::test;
    const std::string frames = mpegFrames(20);
    for (int i = 0; i < files; ++i) {
        const int artist = i / 100, album = i / 10;
        const std::string a = "Artiste " + std::to_string(artist), b = "Album " + std::to_string(album);
        const std::string t = "Titre " + std::to_string(i);
        std::filesystem::path folder = root / a / b;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / (t + ".mp3"), std::ios::binary)
            << id3v2Tag({{"TIT2", textFrame(t)},
                         {"TPE1", textFrame(a)},
                         {"TALB", textFrame(b)},
                         {"TYER", textFrame("2001")},
                         {"TRCK", textFrame(std::to_string(i % 10 + 1))},
                         {"TCON", textFrame("(13)Pop")},
                         {"COMM", commentFrame("bench")}},
                        3, 256)
            << frames << id3v1Tag(t, a, b, "2001", "bench", i % 10 + 1, 13);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    const char* base = std::getenv("VLM_BENCH_DIR");
    std::filesystem::path root = std::filesystem::path(base && *base ? base : "/tmp") /
                                 ("vlm-scan-bench-" + std::to_string(::getpid()));
    writeCorpus(root / "c" / "Musique", files);
    std::filesystem::create_directories(root / "c" / "lib");

    platform::DriveMap drives = platform::DriveMap::parse("C=" + (root / "c").string());
    platform::FileSystem fs(drives);
    platform::RegistryStore registry(root / "registry");
    Tdmml dm("C:\\lib\\", fs, nullptr);
    dm.DataModuleCreate();
    // The drive map has no CD-ROM drive: the scan reads no disc.
    const auto cd = platform::makeCdAudioDevice(drives);
    TVlmmediabib engine({dm, registry, fs, *cd, nullptr, nullptr, nullptr, nullptr});

    // Warm the cache the way a second look at the same folders would find it.
    engine.SetKind(TVlmmediabib::Audio, true);
    engine.SetFolderList("C:\\Musique");
    engine.CountFiles();

    auto start = std::chrono::steady_clock::now();
    engine.delphi_MBAddAudio("C:/Musique", "1", "0");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int stored = dm.cdmediabib().recordCount();
    std::printf(
        "scan of %d MP3 files into an empty library (tables saved): %.2f s, %.0f files/s (goal 3000: %s)\n",
        stored, seconds, stored / seconds, stored / seconds >= 3000 ? "met" : "MISSED");
    std::printf("artists %d, albums %d, genres %d\n", dm.ArtistCount(), dm.AlbumCount(), dm.GenreCount());
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return stored == files ? 0 : 1;
}
