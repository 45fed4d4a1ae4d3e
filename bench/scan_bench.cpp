// A whole music scan as a page starts it: 10,000 MP3 files (ID3v2.3 and ID3v1 tags, MPEG frames) in
// artist and album folders, scanned into an empty library and saved. Prints files per second beside
// the goal of 3,000. Then a mixed collection of as many files, as a Linux collection holds them: MP3
// (a fifth carrying a cover), FLAC with embedded covers, Ogg Vorbis, M4A, a cover.jpg per album, JPEG
// pictures and a few MP4 videos; scanned as music, videos and pictures one after the other.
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

// A mixed collection of `files` files; the non-MP3 titles are copies of one file per format made by
// ffmpeg and flac. Answers how many of them the library should list.
int writeMixedCorpus(const std::filesystem::path& root, int files) {
    using namespace vlm::test;
    const std::filesystem::path made = root / "made";
    std::filesystem::create_directories(made);
    const std::string m = "cd '" + made.string() + "' && ";
    const std::string commands[] = {
        m + "ffmpeg -loglevel error -f lavfi -i sine=duration=3 tone.wav",
        m + "ffmpeg -loglevel error -f lavfi -i testsrc=duration=1:size=600x600 -frames:v 1 cover.jpg",
        m + "flac --silent --picture=cover.jpg -T TITLE=Titre -T ARTIST=Artiste -T ALBUM=Album -o a.flac "
            "tone.wav",
        m + "oggenc -Q -t Titre -a Artiste -l Album -o a.ogg tone.wav",
        m + "ffmpeg -loglevel error -i tone.wav -c:a aac -metadata title=Titre -metadata artist=Artiste "
            "a.m4a",
        m + "ffmpeg -loglevel error -f lavfi -i testsrc=duration=2:size=320x240:rate=10 -c:v mpeg4 a.mp4",
    };
    for (const std::string& command : commands)
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
            std::printf("could not run: %s\n", command.c_str());
            return -1;
        }
    std::ifstream coverFile(made / "cover.jpg", std::ios::binary);
    const std::string cover((std::istreambuf_iterator<char>(coverFile)), std::istreambuf_iterator<char>());
    const std::string frames = mpegFrames(20);
    const std::filesystem::path music = root / "c" / "Musique";
    int listed = 0;
    for (int i = 0; i < files; ++i) {
        const int album = i / 10;
        const std::filesystem::path folder =
            music / ("Artiste " + std::to_string(album / 10)) / ("Album " + std::to_string(album));
        std::filesystem::create_directories(folder);
        const std::string t = "Titre " + std::to_string(i);
        const int kind = i % 100;
        if (kind < 70) {  // MP3, a fifth with a cover
            std::vector<Id3Frame> tag = {{"TIT2", textFrame(t)},
                                         {"TPE1", textFrame("Artiste")},
                                         {"TALB", textFrame("Album " + std::to_string(album))}};
            if (kind % 5 == 0) tag.push_back({"APIC", std::string("\0image/jpeg\0\x03\0", 14) + cover});
            std::ofstream(folder / (t + ".mp3"), std::ios::binary) << id3v2Tag(tag, 3) << frames;
        } else {
            const char* ext = kind < 80   ? "flac"
                              : kind < 90 ? "ogg"
                              : kind < 95 ? "m4a"
                              : kind < 99 ? "jpg"
                                          : "mp4";
            const std::filesystem::path source =
                made / (std::string(ext == std::string("jpg") ? "cover" : "a") + "." + ext);
            std::filesystem::copy_file(source, folder / (t + "." + ext));
        }
        ++listed;
        if (i % 10 == 0) std::ofstream(folder / "cover.jpg", std::ios::binary) << cover;
    }
    return listed + (files + 9) / 10;  // the albums' cover.jpg files are pictures too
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

    // The mixed collection, in a library of its own.
    const int expected = writeMixedCorpus(root, files);
    if (expected < 0) return 1;
    std::filesystem::create_directories(root / "c" / "lib");
    Tdmml mixedDm("C:\\lib\\", fs, nullptr);
    mixedDm.DataModuleCreate();
    platform::RegistryStore mixedRegistry(root / "registry");
    TVlmmediabib mixed({mixedDm, mixedRegistry, fs, *cd, nullptr, nullptr, nullptr, nullptr});
    for (auto kind : {TVlmmediabib::Audio, TVlmmediabib::Video, TVlmmediabib::Picture})
        mixed.SetKind(kind, true);
    mixed.SetFolderList("C:\\Musique");
    mixed.CountFiles();
    start = std::chrono::steady_clock::now();
    mixed.delphi_MBAddAudio("C:/Musique", "1", "0");
    mixed.delphi_MBAddVideo("C:/Musique", "1", "0");
    mixed.delphi_MBAddPicture("C:/Musique", "1", "0");
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int mixedStored = mixedDm.cdmediabib().recordCount();
    std::printf(
        "mixed scan of %d files (MP3, FLAC, Ogg, M4A with covers, pictures, 1 %% videos): %.2f s, %.0f "
        "files/s (goal 3000: %s)\n",
        mixedStored, seconds, mixedStored / seconds, mixedStored / seconds >= 3000 ? "met" : "MISSED");
    std::filesystem::remove_all(root, ec);
    return stored == files && mixedStored == expected ? 0 : 1;
}
