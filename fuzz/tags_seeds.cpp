// Writes the first files of the tag readers' fuzzing corpus into the folder given: tags of each version,
// frames of each kind, and audio at constant and variable bit rates, so that the fuzzer starts from files
// that reach every part of the readers.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/Mp3Fixture.h"

using namespace vlm::test;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const std::vector<Id3Frame> all = {
        {"TIT2", textFrame("Title")},
        {"TPE1", textFrame("Artist")},
        {"TALB", textFrame("Album")},
        {"TYER", textFrame("1999")},
        {"TRCK", textFrame("3/12")},
        {"TCON", textFrame("(17)Rock")},
        {"COMM", commentFrame("Comment", "d")},
        {"TXXX", textFrame("x")},
    };
    const std::string v1 = id3v1Tag("Title", "Artist", "Album", "1999", "Comment", 5, 17);
    const std::string v10 = id3v1Tag("Title", "Artist", "Album", "1999", "Comment", -1, 255);
    const std::vector<std::pair<std::string, std::string>> seeds = {
        {"v23_cbr_v1", id3v2Tag(all, 3, 20) + mpegFrames(4) + v1},
        {"v23_only", id3v2Tag(all, 3) + mpegFrames(3)},
        {"v24_only", id3v2Tag(all, 4) + mpegFrames(3)},
        {"v1_only", mpegFrames(3) + v10},
        {"v23_long_frame",
         id3v2Tag({{"TIT2", textFrame(std::string(300, 'a'))}, {"TRCK", textFrame("7")}}) + mpegFrames(3)},
        {"xing", xingFrame(kMpeg1Layer3Header, 417, 32, 1000) + mpegFrames(3)},
        {"xing_mpeg2_mono",
         xingFrame("\xFF\xF3\x80\xC4", 208, 9, 300) + mpegFrames("\xFF\xF3\x80\xC4", 208, 3)},
        {"vbri", vbriFrame(kMpeg1Layer3Header, 417, 2500) + mpegFrames(3)},
        {"layer1", mpegFrames("\xFF\xFF\x42\x00", 143, 4)},
        {"mpeg25", mpegFrames("\xFF\xE3\x18\x00", 72, 8)},
        {"second_block", std::string(3600, 'j') + mpegFrames(12)},
    };
    for (const auto& [name, content] : seeds)
        std::ofstream(std::string(argv[1]) + "/" + name, std::ios::binary) << content;
    return 0;
}
