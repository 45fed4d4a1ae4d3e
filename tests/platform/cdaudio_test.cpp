/*
 * Tests the CD audio device and the volume label lookup against disc images built in temporary
 * folders. Drive maps come from text like "D=cdrom:path". The device opened from them must report
 * each track's start and length in milliseconds at 75 sectors to the second. On a failed Open or a
 * bad track number the device must return -1 and explain in ErrorMessage. The label tests run each
 * kind of source both directly and through the drive map's label provider.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/cdaudio/CdAudioDevice.h"
#include "support/CdImage.h"
#include "support/TempDir.h"

namespace vlm::platform {
namespace {

namespace fsys = std::filesystem;
using namespace std::string_literals;
using test::TempDir;
using test::writeFile;

// One expected row of the table of contents: the track's number as the device counts it (from 1),
// with its start and length in milliseconds.
struct TrackTimes {
    int track;
    std::int64_t position;  // ms
    std::int64_t length;    // ms
};

// ASSERT_EQ inside this void helper only ends the helper, not the calling test; a wrong track
// count skips the per-track checks.
void expectTracks(CdAudioDevice& device, const std::vector<TrackTimes>& expected) {
    ASSERT_EQ(device.NumberOfTracks(), static_cast<int>(expected.size())) << device.ErrorMessage();
    for (const TrackTimes& t : expected) {
        SCOPED_TRACE("track " + std::to_string(t.track));
        EXPECT_EQ(device.TrackPosition(t.track), t.position) << device.ErrorMessage();
        EXPECT_EQ(device.TrackLength(t.track), t.length) << device.ErrorMessage();
        // Each successful query must leave the error text empty, so a stale message from an
        // earlier call would fail here.
        EXPECT_EQ(device.ErrorMessage(), "");
    }
}

// A CUE sheet written by hand over a BIN file of `sectors` silent audio sectors.
fsys::path writeCueSheet(const fsys::path& folder, const std::string& name, const std::string& cue,
                         int sectors) {
    // The BIN holds only zero bytes, `sectors` of them at kSectorBytes each; its size alone sets
    // where the last track ends. The sheet must name "<name>.bin" in its FILE line to find it.
    writeFile(folder / (name + ".bin"),
              std::string(static_cast<std::size_t>(sectors) * test::kSectorBytes, '\0'));
    writeFile(folder / (name + ".cue"), cue);
    return folder / (name + ".cue");
}

TEST(CdAudioToc, TwelveTrackDiscHasExactPositionsAndLengths) {
    TempDir t;
    // Track lengths in seconds; positions are their running sums (0, 5, 8, 15, …), and the disc is
    // 55 seconds long.
    fsys::path cue = test::writeAudioCdImage(t.path(), "album", {5, 3, 7, 2, 4, 6, 1, 8, 3, 5, 2, 9});
    DriveMap map = DriveMap::parse("D=cdrom:" + cue.string());
    auto device = makeCdAudioDevice(map);
    ASSERT_TRUE(device->Open('D')) << device->ErrorMessage();
    EXPECT_TRUE(device->IsOpen());
    EXPECT_EQ(device->ErrorMessage(), "");
    expectTracks(*device, {{1, 0, 5000},
                           {2, 5000, 3000},
                           {3, 8000, 7000},
                           {4, 15000, 2000},
                           {5, 17000, 4000},
                           {6, 21000, 6000},
                           {7, 27000, 1000},
                           {8, 28000, 8000},
                           {9, 36000, 3000},
                           {10, 39000, 5000},
                           {11, 44000, 2000},
                           {12, 46000, 9000}});  // the last one ends at the end of the disc
}

TEST(CdAudioToc, PositionsFromCueSheetsWrittenByHand) {
    TempDir t;
    struct Case {
        const char* what;
        std::string cue;
        int sectors;
        std::vector<TrackTimes> expected;
    };
    // Lengths come from sector counts, not from differences of rounded positions: track 2 starts
    // at 151 sectors (2013 ms) and runs 149 sectors (1986 ms), so 2013 + 1986 falls 1 ms short of
    // track 3's 4000. In "minutes", 01:01:74 is 60·75 + 75 + 74 = 4649 sectors, giving 61986 ms,
    // and the remaining 4725 − 4649 = 76 sectors give 1013 ms; both values are truncated.
    const Case cases[] = {
        // 75 sectors to the second: 151 sectors are 2013.3 ms, 149 are 1986.7 ms.
        {"starts between whole seconds",
         "FILE \"x.bin\" BINARY\n"
         "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "  TRACK 02 AUDIO\n    INDEX 01 00:02:01\n"
         "  TRACK 03 AUDIO\n    INDEX 01 00:04:00\n",
         450,
         {{1, 0, 2013}, {2, 2013, 1986}, {3, 4000, 2000}}},
        {"minutes",
         "FILE \"x.bin\" BINARY\n"
         "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "  TRACK 02 AUDIO\n    INDEX 01 01:01:74\n",
         75 * 63,
         {{1, 0, 61986}, {2, 61986, 1013}}},
        // Music hidden before the first track's index: the track starts where its index says.
        {"first track after a gap",
         "FILE \"x.bin\" BINARY\n"
         "  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:03:00\n"
         "  TRACK 02 AUDIO\n    INDEX 01 00:05:00\n",
         75 * 6,
         {{1, 3000, 2000}, {2, 5000, 1000}}},
        // Tracks count from the first on the disc, whatever number it bears.
        {"numbering from 2",
         "FILE \"x.bin\" BINARY\n"
         "  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
         "  TRACK 03 AUDIO\n    INDEX 01 00:02:00\n",
         75 * 5,
         {{1, 0, 2000}, {2, 2000, 3000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder named after its description, so every sheet can call its
        // BIN "x.bin" without clashing with another case.
        fsys::path folder = t / c.what;
        DriveMap map = DriveMap::parse("D=cdrom:" + writeCueSheet(folder, "x", c.cue, c.sectors).string());
        auto device = makeCdAudioDevice(map);
        ASSERT_TRUE(device->Open('D')) << device->ErrorMessage();
        expectTracks(*device, c.expected);
    }
}

TEST(CdAudioToc, DrivesAndDiscsOfEveryKind) {
    TempDir t;
    fsys::create_directories(t / "c");
    // The map mixes a plain folder (C), three sheets, an ISO and, on H, the BIN file of E's image
    // rather than its sheet.
    fsys::path first = test::writeAudioCdImage(t / "one", "first", {4, 4});
    fsys::path second = test::writeAudioCdImage(t / "two", "second", {2, 3, 4});
    fsys::path mixed = test::writeCdImage(
        t / "mixed", "mixed", {test::dataTrack(10, "GAME"), test::audioTrack(3), test::audioTrack(2)});
    fsys::path iso = test::writeIsoImage(t / "photos.iso", "PHOTOS", 300);
    DriveMap map =
        DriveMap::parse("C=" + (t / "c").string() + ";D=cdrom:" + first.string() +
                        ";E=cdrom:" + second.string() + ";F=cdrom:" + mixed.string() +
                        ";G=cdrom:" + iso.string() + ";H=cdrom:" + (t / "two/second.bin").string());
    auto device = makeCdAudioDevice(map);

    // The second CD-ROM drive, by a lower-case letter.
    ASSERT_TRUE(device->Open('e')) << device->ErrorMessage();
    // Three tracks of 2, 3 and 4 seconds.
    expectTracks(*device, {{1, 0, 2000}, {2, 2000, 3000}, {3, 5000, 4000}});
    // The BIN file of an image stands for the whole image.
    ASSERT_TRUE(device->Open('H')) << device->ErrorMessage();
    // Opening by the BIN must yield the same table as E, which was opened by its sheet.
    expectTracks(*device, {{1, 0, 2000}, {2, 2000, 3000}, {3, 5000, 4000}});
    // Opening again moves to the other disc.
    ASSERT_TRUE(device->Open('D')) << device->ErrorMessage();
    expectTracks(*device, {{1, 0, 4000}, {2, 4000, 4000}});
    // A data track counts like any other.
    ASSERT_TRUE(device->Open('F')) << device->ErrorMessage();
    // The 10-second data track comes first, so the audio tracks start at 10000 and 13000 ms.
    expectTracks(*device, {{1, 0, 10000}, {2, 10000, 3000}, {3, 13000, 2000}});
    // A plain image is one data track over its 2048-byte blocks: 300 of them are 4 seconds.
    ASSERT_TRUE(device->Open('G')) << device->ErrorMessage();
    expectTracks(*device, {{1, 0, 4000}});
    // After Close the error text is empty, unlike the "no disc is open" that queries on a closed
    // device produce.
    device->Close();
    EXPECT_FALSE(device->IsOpen());
    EXPECT_EQ(device->ErrorMessage(), "");
}

// Rips name the BIN after the album and the sheet after the disc: the sheet's FILE line is followed,
// in any folder and letter case, and nothing of it is left behind when the disc is closed.
TEST(CdAudioToc, ASheetNamingABinOfAnotherNameIsRead) {
    TempDir t;
    // The image is built normally, then its BIN is moved into a subfolder under a name with
    // spaces, an apostrophe and parentheses. The sheet is rewritten under an upper-case name, and
    // the original sheet is deleted.
    const fsys::path made = test::writeAudioCdImage(t / "rip", "made", {3, 2});
    fsys::create_directories(t / "rip" / "data");
    fsys::rename(t / "rip" / "made.bin", t / "rip" / "data" / "Artiste - L'Album (2001).bin");
    std::string sheet = test::readFile(made);
    // Only the first line (the FILE line) is replaced. Its keyword becomes lower case and it ends
    // in a carriage return before the newline, and the path it names is relative to the sheet's
    // folder.
    sheet.replace(0, sheet.find('\n'), "file \"data/Artiste - L'Album (2001).bin\" BINARY\r");
    writeFile(t / "rip" / "CD1.CUE", sheet);
    fsys::remove(made);
    // Counts temp-directory entries whose names begin with "vlm-cue-". Equal counts before Open
    // and after Close show that no entry with that prefix outlives the disc.
    const auto aliases = [] {
        int n = 0;
        for (const auto& e : fsys::directory_iterator(fsys::temp_directory_path()))
            if (e.path().filename().string().rfind("vlm-cue-", 0) == 0) ++n;
        return n;
    };
    const int before = aliases();
    DriveMap map = DriveMap::parse("D=cdrom:" + (t / "rip" / "CD1.CUE").string());
    // The label lookup must also follow the FILE line to recognise an all-audio disc.
    EXPECT_EQ(cdVolumeLabel(*map.find('D')), "Audio CD");
    auto device = makeCdAudioDevice(map);
    ASSERT_TRUE(device->Open('D')) << device->ErrorMessage();
    expectTracks(*device, {{1, 0, 3000}, {2, 3000, 2000}});
    device->Close();
    EXPECT_EQ(aliases(), before);
    // The file the sheet names is what counts: without it the disc says which one is missing.
    fsys::remove(t / "rip" / "data" / "Artiste - L'Album (2001).bin");
    // The failure message quotes the path exactly as the sheet writes it.
    EXPECT_FALSE(device->Open('D'));
    EXPECT_NE(device->ErrorMessage().find("its data file data/Artiste - L'Album (2001).bin is missing"),
              std::string::npos)
        << device->ErrorMessage();
}

// The FILE line of a sheet naming another BIN, however its words are set apart and with or without the file's
// type (libcdio takes a BIN without one).
TEST(CdAudioToc, FileLinesNamingAnotherBinInEveryLayout) {
    TempDir t;
    writeFile(t / "album.bin", std::string(150 * test::kSectorBytes, '\0'));
    const std::string track = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    // The layouts vary the separator (tab, vertical tab, form feed, runs of spaces), the case, the
    // quoting, a trailing carriage return and whether the type word is present. `line` is a
    // std::string copy so `line + "\n"` can be built. 150 sectors give one 2000 ms track.
    for (const std::string line :
         {"FILE \"album.bin\" BINARY", "FILE\talbum.bin\tBINARY", "  file  \"album.bin\"  BINARY  \r",
          "FILE\v\"album.bin\"\vBINARY", "FILE\f\"album.bin\"", "FILE album.bin"}) {
        SCOPED_TRACE(line);
        writeFile(t / "disc.cue", line + "\n" + track);
        DriveMap map = DriveMap::parse("D=cdrom:" + (t / "disc.cue").string());
        auto device = makeCdAudioDevice(map);
        ASSERT_TRUE(device->Open('D')) << device->ErrorMessage();
        expectTracks(*device, {{1, 0, 2000}});
    }
}

// Each case opens a good disc first, then a failing one. Success requires that a failed Open
// closes whatever was open, leaves the queries at -1, and still allows a later Open.
TEST(CdAudioErrors, OpenFailuresLeaveTheDeviceClosedAndSayWhy) {
    TempDir t;
    fsys::create_directories(t / "c");
    fsys::create_directories(t / "Disc Copy");
    fsys::path good = test::writeAudioCdImage(t / "good", "good", {2, 2});
    fsys::path noBin = test::writeAudioCdImage(t / "nobin", "disc", {2});
    fsys::remove(t / "nobin/disc.bin");
    fsys::path garbage = test::writeAudioCdImage(t / "garbage", "disc", {2});
    // Overwrites the sheet with bytes that do not form a sheet, while its BIN stays in place.
    writeFile(garbage, "\177ELF\1\2\0 not a sheet at all\n\xff\xfe"s);
    const std::string bin = "FILE \"x.bin\" BINARY\n";
    fsys::path badIndex =
        writeCueSheet(t / "index", "x", bin + "  TRACK 01 AUDIO\n    INDEX 01 aa:bb:cc\n", 150);
    fsys::path noTracks = writeCueSheet(t / "notracks", "x", bin, 150);
    fsys::path pastEnd = writeCueSheet(
        t / "pastend", "x",
        bin + "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 09:00:00\n", 150);
    fsys::path backwards = writeCueSheet(
        t / "backwards", "x",
        bin + "  TRACK 01 AUDIO\n    INDEX 01 00:03:00\n  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n", 375);
    fsys::path sameStart = writeCueSheet(
        t / "samestart", "x",
        bin + "  TRACK 01 AUDIO\n    INDEX 01 00:01:00\n  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n", 375);
    fsys::path noIndex = writeCueSheet(t / "noindex", "x", bin + "  TRACK 01 AUDIO\n", 150);
    // A zero-byte ISO.
    writeFile(t / "empty.iso", "");

    struct Case {
        const char* what;
        std::string source;  // of the CD-ROM drive E:
        char letter;
        std::string error;  // a part of the error text
    };
    // The "error" fields are substrings matched with find. The '\0' case checks only the end of
    // its message, since its leading part would quote the control character.
    const Case cases[] = {
        {"fixed drive", "", 'C', "the drive C: is not a CD-ROM drive"},
        {"unknown drive", "", 'Q', "there is no drive Q:"},
        {"not a letter", "", '1', "\"1\" is not a drive letter"},
        {"control character", "", '\0', "is not a drive letter"},
        {"missing image", (t / "none.cue").string(), 'E',
         "there is no disc in the drive E: (" + (t / "none.cue").string() + " does not exist)"},
        {"missing .bin", noBin.string(), 'E', "its data file disc.bin is missing"},
        {"garbage .cue", garbage.string(), 'E', "the disc image " + garbage.string() + " cannot be read"},
        {"bad index", badIndex.string(), 'E', "cannot be read"},
        {"no tracks", noTracks.string(), 'E', "lists no tracks"},
        {"track past the end", pastEnd.string(), 'E', "damaged table of contents: track 2"},
        {"tracks out of order", backwards.string(), 'E', "damaged table of contents: track 1"},
        {"two tracks at one place", sameStart.string(), 'E', "damaged table of contents: track 1"},
        {"track without an index", noIndex.string(), 'E', "damaged table of contents: track 1"},
        {"empty .iso", (t / "empty.iso").string(), 'E', "is empty"},
        {"folder", (t / "Disc Copy").string(), 'E', "a copy of a data disc"},
    };
    // libcdio has things to say about several of these discs; none of it may reach the terminal.
    testing::internal::CaptureStdout();
    // Both streams stay captured until the loop ends, which is why the loop uses only EXPECT.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a fresh map with C as a fixed drive and D as the good disc; E exists
        // only for cases that give a source.
        std::string text = "C=" + (t / "c").string() + ";D=cdrom:" + good.string();
        if (!c.source.empty()) text += ";E=cdrom:" + c.source;
        DriveMap map = DriveMap::parse(text);
        auto device = makeCdAudioDevice(map);
        // No ASSERT while the output is captured: it would leave the capture running.
        EXPECT_TRUE(device->Open('D')) << device->ErrorMessage();
        EXPECT_FALSE(device->Open(c.letter));
        EXPECT_NE(device->ErrorMessage().find(c.error), std::string::npos) << device->ErrorMessage();
        EXPECT_FALSE(device->IsOpen());
        // A failed Open leaves no table behind: the count and the positions both read -1.
        EXPECT_EQ(device->NumberOfTracks(), -1);
        EXPECT_EQ(device->TrackPosition(1), -1);
        // It can still open a good disc afterwards.
        EXPECT_TRUE(device->Open('d')) << device->ErrorMessage();
        EXPECT_EQ(device->NumberOfTracks(), 2);
    }
    // Any text from the image library or the device during the failing opens would appear here.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(CdAudioErrors, BadTrackNumbersAndClosedDevice) {
    TempDir t;
    // Twelve tracks of one second each, so track 12 is 1000 ms long.
    fsys::path cue = test::writeAudioCdImage(t.path(), "album", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    DriveMap map = DriveMap::parse("D=cdrom:" + cue.string());
    auto device = makeCdAudioDevice(map);

    // Nothing opened yet.
    device->Close();
    EXPECT_FALSE(device->IsOpen());
    EXPECT_EQ(device->NumberOfTracks(), -1);
    // Asking a closed device for anything sets this message, and every query returns -1.
    EXPECT_EQ(device->ErrorMessage(), "no disc is open");
    EXPECT_EQ(device->TrackPosition(1), -1);
    EXPECT_EQ(device->TrackLength(1), -1);
    EXPECT_EQ(device->ErrorMessage(), "no disc is open");

    ASSERT_TRUE(device->Open('D')) << device->ErrorMessage();
    // Reopening the disc that is already open must succeed.
    ASSERT_TRUE(device->Open('D')) << device->ErrorMessage();  // the same disc twice
    // Zero, one past the last, negatives and both int extremes must all give the same range
    // message rather than wrap around.
    for (int track : {0, 13, -1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(track);
        const std::string error = "there is no track " + std::to_string(track) +
                                  " on the disc in the drive D: (its tracks are 1 to 12)";
        EXPECT_EQ(device->TrackPosition(track), -1);
        EXPECT_EQ(device->ErrorMessage(), error);
        EXPECT_EQ(device->TrackLength(track), -1);
        EXPECT_EQ(device->ErrorMessage(), error);
        // A good call afterwards clears the error.
        EXPECT_EQ(device->TrackLength(12), 1000);
        EXPECT_EQ(device->ErrorMessage(), "");
    }

    device->Close();
    // A second Close in a row is harmless.
    device->Close();
    EXPECT_FALSE(device->IsOpen());
    EXPECT_EQ(device->TrackPosition(1), -1);
    EXPECT_EQ(device->ErrorMessage(), "no disc is open");
    // Destroying a device with its disc open closes it.
    ASSERT_TRUE(device->Open('D'));
    // Destroying the device while a disc is open must go through cleanly.
    device.reset();
}

TEST(CdVolumeLabel, NameOfTheDiscInEachKindOfSource) {
    TempDir t;
    fsys::path audio = test::writeAudioCdImage(t / "audio", "album", {2, 2, 2});
    fsys::path data = test::writeCdImage(t / "data", "data", {test::dataTrack(2, "BACKUP_2024")});
    // Data first then music, and music first then data in a second session: neither is all audio.
    fsys::path mixed = test::writeCdImage(
        t / "mixed", "mixed", {test::dataTrack(2, "GAME_DISC"), test::audioTrack(2), test::audioTrack(2)});
    fsys::path extra = test::writeCdImage(
        t / "extra", "extra", {test::audioTrack(2), test::audioTrack(2), test::dataTrack(2, "BONUS")});
    fsys::path noBin = test::writeAudioCdImage(t / "nobin", "album", {2});
    fsys::remove(t / "nobin/album.bin");
    fsys::path garbage = t / "garbage/album.cue";
    writeFile(garbage, "\xff\xfe garbage");
    writeFile(t / "garbage/album.bin", std::string(test::kSectorBytes * 150, '\0'));
    fsys::create_directories(t / "My Disc");
    // 40 zeroed ISO blocks: the image has no volume descriptor, so its label comes out empty.
    writeFile(t / "blank.iso", std::string(40 * test::kIsoBlockBytes, '\0'));

    struct Case {
        const char* what;
        fsys::path source;
        std::string label;
    };
    // Audio-only discs read "Audio CD"; discs with any data track take that track's label wherever
    // it sits. Folders give their own name, and every source that cannot be read gives "".
    const Case cases[] = {
        {"audio disc", audio, "Audio CD"},
        {"data disc image", data, "BACKUP_2024"},
        {"mixed-mode disc", mixed, "GAME_DISC"},
        {"enhanced disc", extra, "BONUS"},
        {"ISO image", test::writeIsoImage(t / "photos.iso", "SUMMER_PHOTOS"), "SUMMER_PHOTOS"},
        {"ISO image with a full-width name", test::writeIsoImage(t / "wide.iso", std::string(32, 'W')),
         std::string(32, 'W')},
        {"ISO image without a volume descriptor", t / "blank.iso", ""},
        {"missing image", t / "none.cue", ""},
        {"missing .bin", noBin, ""},
        {"garbage .cue", garbage, ""},
        {"missing device", "/dev/vlm-no-such-cdrom", ""},
        {"folder", t / "My Disc", "My Disc"},
        {"folder with a trailing slash", (t / "My Disc").string() + "/", "My Disc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriveMap map = DriveMap::parse("D=cdrom:" + c.source.string());
        // Calls the lookup directly on the map's entry for D.
        EXPECT_EQ(cdVolumeLabel(*map.find('D')), c.label);
        // The same through the drive map, as the system asks for it.
        map.setCdLabelProvider(cdVolumeLabel);
        EXPECT_EQ(map.volumeLabel('D'), c.label);
    }
}

}  // namespace
}  // namespace vlm::platform
