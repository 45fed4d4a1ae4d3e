/*
 * Builds a LibraryEngine over temporary drives and checks scanning end to end: which files a
 * folder scan takes and what it reads from their tags, odd Linux names, link loops, page progress,
 * audio CDs and DVD folders, and that a scan or change that cannot be saved is refused without
 * loss. ScanTest::build remakes the engine over a new drive map and registry in the same temporary
 * folder, so registry values and saved tables outlive it, and takes the files, dm and engine
 * pointers again. Some tests run encoders through the shell or mount a file system, and need those
 * tools or root.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <pugixml.hpp>

#include <memory>
#include <string>
#include <vector>

#include "navigator/library/DirectoryBrowser.h"
#include "navigator/library/LibraryContext.h"
#include "navigator/library/LibraryEngine.h"
#include "navigator/library/LibraryQueries.h"
#include "navigator/library/PlayList.h"
#include "navigator/library/TVlmmediabib.h"
#include "platform/text/Text.h"
#include "support/CdImage.h"
#include "support/Mp3Fixture.h"
#include "support/TempDir.h"

using namespace vlm;
using namespace vlm::library;
using vlm::test::TempDir;
using vlm::test::writeFile;

namespace {

// An MP3 with both tag kinds: an ID3v2 tag with title, artist, album, genre (17) and track 3/12,
// forty MPEG frames, then an ID3v1 tag with the same names, year 1999, track 3 and genre 17.
// Scanned, it gives genre Rock and track 3.
std::string taggedMp3(const std::string& title, const std::string& artist, const std::string& album) {
    using namespace vlm::test;
    return id3v2Tag({{"TIT2", textFrame(title)},
                     {"TPE1", textFrame(artist)},
                     {"TALB", textFrame(album)},
                     {"TCON", textFrame("(17)")},
                     {"TRCK", textFrame("3/12")}}) +
           mpegFrames(40) + id3v1Tag(title, artist, album, "1999", "", 3, 17);
}

// A library over temporary drives: C: is a folder, further drives as the test maps them.
class ScanTest : public ::testing::Test {
protected:
    void SetUp() override { build(""); }

    // The old engine goes first, before the drive map and registry it was built over are replaced.
    // moreDrives is appended to the C: mapping, so it starts with a semicolon, as in ;D=path or
    // ;E=cdrom:image.
    void build(const std::string& moreDrives) {
        library.reset();
        std::filesystem::create_directories(dir / "c" / "lib");
        drives = platform::DriveMap::parse("C=" + (dir / "c").string() + moreDrives);
        // CD drives take their volume labels from cdVolumeLabel.
        drives.setCdLabelProvider(platform::cdVolumeLabel);
        // The registry sits in the same temporary folder on every build, so values written before
        // a rebuild survive it.
        registry = std::make_unique<platform::RegistryStore>(dir / "registry");
        LibraryEngineOptions options;
        options.trace = [this](std::string_view l) { traces.emplace_back(l); };
        options.callMainPage = [this](const std::string& script) { pageCalls.push_back(script); };
        library =
            std::make_unique<LibraryEngine>(buildLibraryEngine(drives, *registry, "C:\\lib\\", options));
        // Raw pointers into the engine's parts; they dangle once build or library.reset destroys
        // it.
        files = library->files.get();
        dm = library->dm.get();
        engine = library->mediabib.get();
    }

    // Writes a file under the root of C:, that is dir/c; the default content is one byte, no valid
    // tag.
    void file(const std::string& rel, const std::string& content = "x") {
        writeFile(dir / "c" / rel, content);
    }

    // Reads one field over all of cdmediabib in the order of index ixmediabibident, which stays
    // set on the table afterwards.
    std::vector<std::string> column(const char* field) {
        std::vector<std::string> out;
        Table& media = dm->cdmediabib();
        media.setIndexName("ixmediabibident");
        for (media.first(); !media.eof(); media.next()) out.push_back(media.asString(field));
        return out;
    }

    // Counts, then scans, with audio added to whatever kinds are already set.
    void scanAudio(const std::string& folders, bool recursive = true) {
        engine->SetKind(TVlmmediabib::Audio, true);
        engine->SetFolderList(folders);
        engine->SetRecursive(recursive);
        // Clear mode empties the media before each scan: in the folder cases below a smaller count
        // follows a larger one.
        engine->SetClearMode(true);
        engine->CountFiles();
        engine->Scan();
    }

    TempDir dir;
    platform::DriveMap drives;
    std::unique_ptr<platform::RegistryStore> registry;
    std::unique_ptr<LibraryEngine> library;
    platform::FileSystem* files = nullptr;
    Tdmml* dm = nullptr;
    TVlmmediabib* engine = nullptr;
    std::vector<std::string> traces, pageCalls;
};

TEST_F(ScanTest, ExtensionListsComeFromTheRegistryWithTheirDefaults) {
    // With nothing in the registry each kind has its default list, upper-cased with a leading dot.
    EXPECT_EQ(
        engine->Extensions(TVlmmediabib::Audio),
        (std::vector<std::string>{".MP3", ".FLAC", ".OGG", ".OGA", ".OPUS", ".M4A", ".AAC", ".WAV", ".WMA"}));
    EXPECT_EQ(engine->Extensions(TVlmmediabib::Picture),
              (std::vector<std::string>{".JPEG", ".JPG", ".BMP", ".PNG", ".GIF", ".WEBP"}));
    // The video defaults are in the registry after build, lower-case, semicolon-separated and
    // without dots.
    const std::string key = "\\Software\\Velmo.tv\\Navigator\\folder";
    EXPECT_EQ(registry->readString(platform::RootKey::CurrentUser, key, "Extension_video"),
              "avi;mpeg;mpg;mpe;mp4;m4v;mkv;webm;mov;ts;vob");
    // A list changed while the program runs counts from the next scan on; a blank one is the default.
    file("Music/a.mp3");
    file("Music/b.ogg");
    file("Music/c.flac");
    file("Music/d.png");
    // "*.Mp3; .ogg;" is read as .MP3 and .OGG: star and dot removed, blanks trimmed, upper-cased,
    // the empty last entry dropped. The blank picture list falls back to the default.
    registry->writeString(platform::RootKey::CurrentUser, key, "Extension_mp3", "*.Mp3; .ogg;");
    registry->writeString(platform::RootKey::CurrentUser, key, "Extension_picture", "   ");
    engine->SetFolderList("C:\\Music\\");
    for (auto kind : {TVlmmediabib::Audio, TVlmmediabib::Video, TVlmmediabib::Picture})
        engine->SetKind(kind, true);
    // a.mp3, b.ogg and d.png count; c.flac no longer does, since FLAC has left the audio list.
    EXPECT_EQ(engine->CountFiles(), 3);
    EXPECT_EQ(engine->Extensions(TVlmmediabib::Audio), (std::vector<std::string>{".MP3", ".OGG"}));
    EXPECT_EQ(engine->Extensions(TVlmmediabib::Picture),
              (std::vector<std::string>{".JPEG", ".JPG", ".BMP", ".PNG", ".GIF", ".WEBP"}));
    // Lists a person already has are never replaced by the new defaults.
    build("");
    // A rebuild keeps the list written above, and the blank picture entry stays as written.
    EXPECT_EQ(engine->Extensions(TVlmmediabib::Audio), (std::vector<std::string>{".MP3", ".OGG"}));
    EXPECT_EQ(registry->readString(platform::RootKey::CurrentUser, key, "Extension_picture"), "   ");
}

TEST_F(ScanTest, PagesFolderListsAndTheFirstScanIntoAnEmptyLibrary) {
    // D: is a second plain folder, so one call scans two drives.
    build(";D=" + (dir / "d").string());
    file("Music/a.mp3");
    writeFile(dir / "d" / "Films" / "b.mp3", "x");
    file("Other/c.mp3");
    // An artist created before the first scan, so that its emptying can be seen.
    dm->GetArtistIdent("left over from before");
    // Both folders arrive in one argument with forward slashes, joined by the same two bytes as
    // kDot in the query tests; Other is not named and stays out. The call answers an empty string.
    EXPECT_EQ(engine->delphi_MBAddAudio("C:/Music\xC2\xB7"
                                        "D:/Films",
                                        "1", "0"),
              "");
    EXPECT_EQ(column("MediaFileName"), (std::vector<std::string>{"C:\\Music\\a.mp3", "D:\\Films\\b.mp3"}));
    EXPECT_EQ(dm->ArtistCount(), 1) << "the first scan empties every library table first";
    // A second scan finds every file already there.
    EXPECT_EQ(engine->delphi_MBAddAudio("C:/Music\xC2\xB7"
                                        "D:/Films",
                                        "1", "0"),
              "");
    EXPECT_EQ(column("MediaFileName").size(), 2u);
    // A blank folder list scans nothing and changes nothing.
    EXPECT_EQ(engine->delphi_MBAddAudio("  ", "1", "0"), "");
    EXPECT_EQ(column("MediaFileName").size(), 2u);
}

TEST_F(ScanTest, FoldersInsideEarlierOnesAreDroppedOnlyWhenWalkingSubfolders) {
    file("Music/a.mp3");
    file("Music/Rock/b.mp3");
    struct Case {
        std::string folders;
        bool recursive;
        std::size_t records;
    };
    const std::vector<Case> cases = {
        {"C:\\Music;C:\\Music\\Rock", true, 2},  // Rock lies in Music: dropped
        {"C:\\Music\\Rock;C:\\Music", true, 3},  // the earlier one inside the later is kept: walked twice
        {"C:\\Music;c:\\music\\", false, 1},     // without subfolders only repeats go
        {"C:\\Music;C:\\Music\\Rock", false, 2}, {"C:\\Nowhere;C:\\Music", true, 2},
    };
    // Every call clears first, so each count is one case alone; a missing folder is passed over.
    for (const Case& c : cases) {
        scanAudio(c.folders, c.recursive);
        EXPECT_EQ(column("MediaFileName").size(), c.records) << c.folders << " recursive " << c.recursive;
    }
}

TEST_F(ScanTest, AudioFilesGetTheirTagsOrTheirDefaults) {
    file("Music/tagged.mp3", taggedMp3("L'été", "Édith", "Best"));
    file("Music/untagged.mp3", vlm::test::mpegFrames(10));
    // An empty file with an upper-case extension, a file with no extension, a hidden one and one
    // whose ID3 header is cut short.
    file("Music/Song.MP3", "");
    file("Music/noext", "x");
    file("Music/.hidden.mp3", "");
    file("Music/truncated.mp3", "ID3\x03\x00\x00\x7f\x7f");
    scanAudio("C:\\Music");
    Table& media = dm->cdmediabib();
    // Five records: every .mp3 whatever the case of its extension or a leading dot; noext is left
    // out.
    ASSERT_EQ(media.recordCount(), 5);
    ASSERT_TRUE(media.locate("MediaFileName", std::string("C:\\Music\\tagged.mp3")));
    // The apostrophe from the tag is stored as the same two bytes kEte uses in the query tests.
    EXPECT_EQ(media.asString("MediaTitle"),
              "L\xC2\xB7"
              "été");
    EXPECT_EQ(media.asString("MediaArtistName"), "Édith");
    EXPECT_EQ(media.asString("MediaMp3GenreName"), "Rock");
    EXPECT_EQ(media.asString("MediaTrack"), "3");
    EXPECT_EQ(media.asInteger("MediaTrackInteger"), 3);
    EXPECT_EQ(media.asString("MediaDrive"), "C");
    EXPECT_EQ(media.asString("MediaPathName"), "C:\\Music\\");
    EXPECT_EQ(media.asString("MediaType"), "AudioFileWMedia");
    // Files with no readable tag take the default names, their own file name as title and track 0.
    for (const char* name : {"untagged.mp3", "Song.MP3", "truncated.mp3"}) {
        ASSERT_TRUE(media.locate("MediaFileName", "C:\\Music\\" + std::string(name))) << name;
        EXPECT_EQ(media.asString("MediaArtistName"), "Autres Artistes") << name;
        EXPECT_EQ(media.asString("MediaMp3AlbumName"), "Divers") << name;
        EXPECT_EQ(media.asString("MediaMp3GenreName"), "Divers") << name;
        EXPECT_EQ(media.asString("MediaTitle"), name);
        EXPECT_EQ(media.asString("MediaTrack"), "0") << name;
    }
    EXPECT_FALSE(media.locate("MediaFileName", std::string("C:\\Music\\noext")));
    EXPECT_TRUE(media.locate("MediaFileName", std::string("C:\\Music\\.hidden.mp3")));
}

// Well-formed XML 1.0 whatever the data: valid UTF-8, no character XML cannot hold, not even as a
// reference; and a document pugixml reads.
void expectWellFormedXml(const std::string& xml) {
    EXPECT_TRUE(vlm::text::isValidUtf8(xml));
    for (std::size_t i = 0; i < xml.size(); ++i) {
        const auto c = static_cast<unsigned char>(xml[i]);
        // Bytes below 0x20 other than tab, newline and return are refused; every byte of a
        // multi-byte character is 0x80 or more and passes.
        EXPECT_TRUE(c >= 0x20 || c == '\t' || c == '\n' || c == '\r') << "byte " << int{c} << " at " << i;
        // Two three-byte sequences that are valid UTF-8 yet excluded from XML.
        if (xml.compare(i, 3, "\xEF\xBF\xBE") == 0 || xml.compare(i, 3, "\xEF\xBF\xBF") == 0)
            ADD_FAILURE() << i;
        if (xml.compare(i, 2, "&#") == 0) {
            // strtol reads decimal only, so a hexadecimal &#x reference reads as 0 and is reported
            // whatever it names.
            const long code = std::strtol(xml.c_str() + i + 2, nullptr, 10);
            EXPECT_TRUE(code >= 0x20 || code == 9 || code == 10 || code == 13) << "&#" << code << ";";
        }
    }
    // Last, pugixml must parse the whole text.
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml.c_str()));
}

TEST_F(ScanTest, AnyLinuxNameIsStoredOnceAndLeadsBackToItsFile) {
    const std::vector<std::string> names = {
        "Music/Caf\xe9/a.mp3",  // a folder whose name is not UTF-8
        "Music/AC\\DC/b.mp3",   // a folder holding a backslash
        "Music/AC\\DC - live.mp3", "Music/what? *really*.mp3", "Music/x:y\"<z>|.mp3", "Music/bell\x07.mp3",
    };
    for (std::size_t i = 0; i < names.size(); ++i)
        file(names[i], taggedMp3("Title " + std::to_string(i), "Artist", "Album"));
    // Scanned twice; the second scan finds every file already stored, so each name appears once.
    engine->delphi_MBAddAudio("C:/Music", "1", "0");
    engine->delphi_MBAddAudio("C:/Music", "1", "0");  // found again: still once each
    const std::vector<std::string> stored = column("MediaFileName");
    ASSERT_EQ(stored.size(), names.size());
    for (const std::string& name : stored) {
        SCOPED_TRACE(name);
        // Each stored Windows-form name, even one made from a non-UTF-8 or backslash-holding Linux
        // name, opens through FileSystem to the same bytes, starting with the ID3 header.
        EXPECT_TRUE(files->fileExists(name));  // plays and opens by its Windows form
        EXPECT_EQ(files->readFile(name).substr(0, 3), "ID3");
    }
    std::vector<std::string> titles = column("MediaTitle");
    std::sort(titles.begin(), titles.end());
    // Titles 0 to 5 are single digits, so sorted text order matches the index.
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(titles[i], "Title " + std::to_string(i));
    // Every file carries forty MPEG frames, so none is stored with duration 0.
    for (const std::string& duration : column("MediaDuration")) EXPECT_NE(duration, "0");
    // Both saved tables stay well-formed XML although the names held control and non-UTF-8 bytes.
    expectWellFormedXml(vlm::test::readFile(dir / "c" / "lib" / "mediabib.xml"));
    expectWellFormedXml(vlm::test::readFile(dir / "c" / "lib" / "mediapath.xml"));
}

TEST_F(ScanTest, PicturesAndVideosGoInTheirOwnFolderTables) {
    file("Pics/Holiday's.JPG", "x");
    file("Pics/clip.avi", "x");
    engine->SetKind(TVlmmediabib::Picture, true);
    engine->SetKind(TVlmmediabib::Video, true);
    engine->SetFolderList("C:\\Pics");
    engine->CountFiles();
    engine->Scan();
    Table& media = dm->cdmediabib();
    ASSERT_TRUE(media.locate("MediaType", std::string("PictureFileWMedia")));
    // The apostrophe in a file name is stored in the same two-byte form as in titles.
    EXPECT_EQ(media.asString("MediaFileName"), "C:\\Pics\\Holiday\xC2\xB7s.JPG");
    EXPECT_EQ(media.asInteger("MediaTrackInteger"), 0);
    ASSERT_TRUE(media.locate("MediaType", std::string("VideoFileWMedia")));
    // Pictures store track 0; videos leave MediaTrackInteger null.
    EXPECT_TRUE(media.isNull("MediaTrackInteger"));
    // The one folder holds both, and is listed once in each of the picture and video folder
    // tables.
    EXPECT_EQ(dm->PicturePathCount(), 1);
    EXPECT_EQ(dm->VideoPathCount(), 1);
}

TEST_F(ScanTest, ALinkBackUpTheTreeDoesNotMakeTheWalkEndless) {
    file("Music/a.mp3");
    // Music/loop points back at Music itself.
    std::filesystem::create_directory_symlink(dir / "c" / "Music", dir / "c" / "Music" / "loop");
    scanAudio("C:\\Music");
    // The walk does not follow the loop forever, and a.mp3 is stored once.
    EXPECT_EQ(column("MediaFileName"), std::vector<std::string>{"C:\\Music\\a.mp3"});
}

TEST_F(ScanTest, PageProgressReportsItsSteps) {
    for (int i = 0; i < 40; ++i) file("Forty/f" + std::to_string(i) + ".mp3", "");
    // Mode 1 reports progress to the page: forty files report 50 and 100 as they are handled, then
    // 100 once more at the end.
    engine->delphi_MBAddAudio("C:/Forty", "1", "1");
    EXPECT_EQ(pageCalls, (std::vector<std::string>{"delphiMsg_MBCdParsingProgress('50')",
                                                   "delphiMsg_MBCdParsingProgress('100')",
                                                   "delphiMsg_MBCdParsingProgress('100')"}));
    pageCalls.clear();
    std::filesystem::create_directories(dir / "c" / "Empty");
    // With nothing to scan only the closing 100 is reported, and the scan is not left marked
    // running.
    engine->delphi_MBAddAudio("C:/Empty", "1", "1");
    EXPECT_EQ(pageCalls, std::vector<std::string>{"delphiMsg_MBCdParsingProgress('100')"});
    EXPECT_FALSE(engine->ScanRunning());

    struct Case {
        int handled, total;
        bool last;
        std::optional<int> percent;
    };
    // Worked steps: 20 of 40 and 25 of 50 report 50, 45 of 150 reports 30 and 1 of 200 reports 0;
    // the other steps report nothing. With no files only the last step reports, 100.
    const std::vector<Case> cases = {{20, 40, false, 50}, {21, 40, false, {}},  {1, 8, false, {}},
                                     {25, 50, false, 50}, {37, 150, false, {}}, {45, 150, false, 30},
                                     {1, 200, false, 0},  {3, 200, false, {}},  {0, 0, false, {}},
                                     {0, 0, true, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(TVlmmediabib::PageProgressPercent(c.handled, c.total, c.last), c.percent)
            << c.handled << "/" << c.total;
}

TEST_F(ScanTest, AnAudioCdOnTheSecondDriveGivesOneRecordPerTrack) {
    auto one = vlm::test::writeAudioCdImage(dir / "discs", "one", {3});
    auto twelve = vlm::test::writeAudioCdImage(dir / "discs", "twelve", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3});
    // D: and E: are CD drives reading those images.
    build(";D=cdrom:" + one.string() + ";E=cdrom:" + twelve.string());
    // SelectTableSet(true) is called before the CD is added, and column then reads the table set
    // it chose.
    dm->SelectTableSet(true);
    engine->AddAudioCd('E');
    EXPECT_EQ(column("MediaFileName"),
              (std::vector<std::string>{"wmpcd://1/1", "wmpcd://1/2", "wmpcd://1/3", "wmpcd://1/4",
                                        "wmpcd://1/5", "wmpcd://1/6", "wmpcd://1/7", "wmpcd://1/8",
                                        "wmpcd://1/9", "wmpcd://1/10", "wmpcd://1/11", "wmpcd://1/12"}));
    EXPECT_EQ(column("MediaTitle").back(), "Piste 12");
    // The last track, written as 3, is stored as 3000.
    EXPECT_EQ(column("MediaDuration").back(), "3000");
    EXPECT_EQ(column("MediaType").front(), "AudioCD");
    EXPECT_EQ(column("MediaPathName").front(), "E:\\");
    // The last trace line closes AddAudioCd.
    EXPECT_EQ(traces.back(), "TVlmmediabib.AddAudioCd.end : ");
}

TEST_F(ScanTest, ADvdFolderIsReportedAfterTheTypesFound) {
    writeFile(dir / "dvd" / "VIDEO_TS" / "VTS_01_1.VOB", "x");
    writeFile(dir / "dvd" / "VIDEO_TS" / "VIDEO_TS.IFO", "x");
    writeFile(dir / "dvd" / "extra.avi", "x");
    build(";D=cdrom:" + (dir / "dvd").string());
    EXPECT_EQ(engine->delphi_MBCdParsing("", 0), "0012");  // the .VOB is a video of its own as well
    // D: holds plain video and a DVD folder, so both types are answered as counted fields, each a
    // three-digit length then the name.
    EXPECT_EQ(engine->delphi_MBGetCDMediaType("D"), "015VideoFileWMedia012VideoFileDVD");
    EXPECT_EQ(engine->delphi_MBGetCDMediaType("E"), "012VideoFileDVD");
}

TEST_F(ScanTest, TheEngineAnswersQueriesAndPlayListOperationsOverWhatItScanned) {
    file("Music/one.mp3", taggedMp3("One", "Band", "First"));
    file("Music/two.mp3", taggedMp3("Two", "Band", "Second"));
    engine->delphi_MBAddAudio("C:/Music", "1", "0");
    // The engine's queries, play list and directory browser work over what the scan stored: two
    // tagged files in two albums give 0012.
    EXPECT_EQ(engine->Queries().delphi_MBConfigure("ALBUM", "AUDIOFILE"), "0012");
    const int band = dm->GetArtistIdent("Band");
    // Sending artist Band to the play list adds both its titles, which the PLAYLIST load then
    // counts as 2.
    EXPECT_EQ(engine->Playlist().delphi_PLSendMediaToPlaylistExt(std::to_string(band), "ARTIST"), "00110012");
    engine->Queries().delphi_MBConfigure("", "PLAYLIST");
    const std::string page = engine->Queries().delphi_MBLoadFolderData(10, "", "", "", "", "", 0);
    EXPECT_NE(page.find("ROWDATATYPE=\"DB_LoadMediafromPlayList_XML\" ROWTOTALCOUNT=\"2\""),
              std::string::npos)
        << page;
    // With no CD drive mapped the CD letter answers 0.
    EXPECT_EQ(engine->Directories().delphi_SYGetCDLetter(), "0");
}

TEST_F(ScanTest, ParsingWithoutAnyCdRomDriveFails) {
    // Parsing with no CD-ROM drive mapped throws.
    EXPECT_THROW(engine->delphi_MBCdParsing("", 0), std::exception);
}

}  // namespace

namespace {

// Runs a shell command of the test's own making; true when it succeeded.
bool run(const std::string& command) {
    // Output of both streams is discarded; true only when system returns 0.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

// Audio as Debian's tools write it and tag it, each format read into the fields an MP3 fills; videos
// get their length.
TEST_F(ScanTest, OtherFormatsAsTheWorldsToolsTagThem) {
    const std::filesystem::path music = dir / "c" / "Music", wav = dir / "base.wav";
    std::filesystem::create_directories(music);
    std::filesystem::create_directories(dir / "c" / "Films");
    // A two-second stereo sine wave is the source of every audio file below.
    ASSERT_TRUE(
        run("ffmpeg -loglevel error -f lavfi -i sine=frequency=440:duration=2 -ac 2 '" + wav.string() + "'"));
    const auto in = [&](const char* name) { return "'" + (music / name).string() + "'"; };
    const std::string w = "'" + wav.string() + "'";
    // Vorbis comments with an empty first ARTIST: the first value that says something counts.
    ASSERT_TRUE(
        run("flac --silent -T 'TITLE=Titre Flac' -T 'ARTIST=' -T 'ARTIST=Deux' -T 'ALBUM=Album Flac' "
            "-T GENRE=Jazz -T DATE=2001 -T TRACKNUMBER=7 -o " +
            in("a.flac") + " " + w));
    // Ogg Vorbis, Opus and the ffmpeg formats below carry the same tags with their own values, and
    // each track lasts 2 seconds.
    ASSERT_TRUE(run("oggenc -Q -t 'Titre Ogg' -a 'Artiste Ogg' -l 'Album Ogg' -G Rock -d 2003 -N 4 -o " +
                    in("b.ogg") + " " + w));
    ASSERT_TRUE(
        run("opusenc --quiet --title 'Titre Opus' --artist 'Artiste Opus' --album 'Album Opus' "
            "--genre Pop --date 2004 --tracknumber 5 " +
            w + " " + in("c.opus")));
    // m4a is AAC, wma is WMA v2 and wav is 16-bit PCM, each tagged through ffmpeg metadata.
    for (const std::string ext : {"m4a", "wma", "wav"}) {
        const std::string codec = ext == "m4a" ? "aac" : ext == "wma" ? "wmav2" : "pcm_s16le";
        ASSERT_TRUE(run("ffmpeg -loglevel error -i " + w + " -c:a " + codec + " -metadata 'title=Titre " +
                        ext + "' -metadata 'artist=Artiste " + ext + "' -metadata 'album=Album " + ext +
                        "' -metadata genre=Blues -metadata date=2005 -metadata track=6 " +
                        in(("d." + ext).c_str())))
            << ext;
    }
    // Three-second test videos: webm uses VP8 through libvpx, the others MPEG-4.
    for (const std::string ext : {"mp4", "mkv", "webm"})
        ASSERT_TRUE(run("ffmpeg -loglevel error -f lavfi -i testsrc=duration=3:size=160x120:rate=10 -c:v " +
                        std::string(ext == "webm" ? "libvpx -deadline realtime" : "mpeg4") + " " + "'" +
                        (dir / "c" / "Films" / ("v." + ext)).string() + "'"))
            << ext;
    // A file of an audio type that is no audio at all: listed under its name, nothing read.
    file("Music/e.flac", "not a flac file");

    // Video stays selected next to the audio scanAudio sets, so the Films folder is taken too.
    engine->SetKind(TVlmmediabib::Video, true);
    scanAudio("C:\\Music\\;C:\\Films\\");
    struct Expected {
        const char *file, *title, *artist, *album, *genre, *year, *track, *duration;
    };
    // Durations are in milliseconds; the false FLAC gets the defaults, no year and duration 0.
    const std::vector<Expected> expected = {
        {"a.flac", "Titre Flac", "Deux", "Album Flac", "Jazz", "2001", "7", "2000"},
        {"b.ogg", "Titre Ogg", "Artiste Ogg", "Album Ogg", "Rock", "2003", "4", "2000"},
        {"c.opus", "Titre Opus", "Artiste Opus", "Album Opus", "Pop", "2004", "5", "2000"},
        {"d.m4a", "Titre m4a", "Artiste m4a", "Album m4a", "Blues", "2005", "6", "2000"},
        {"d.wav", "Titre wav", "Artiste wav", "Album wav", "Blues", "2005", "6", "2000"},
        {"d.wma", "Titre wma", "Artiste wma", "Album wma", "Blues", "2005", "6", "2000"},
        {"e.flac", "e.flac", "Autres Artistes", "Divers", "Divers", "", "0", "0"},
    };
    const auto names = column("MediaFileName");
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.file);
        // Rows are found by file name, since column order need not follow the list above.
        const auto at = std::find(names.begin(), names.end(), std::string("C:\\Music\\") + e.file);
        ASSERT_NE(at, names.end());
        const auto row = static_cast<std::size_t>(at - names.begin());
        EXPECT_EQ(column("MediaTitle")[row], e.title);
        EXPECT_EQ(column("MediaArtistName")[row], e.artist);
        EXPECT_EQ(column("MediaMp3AlbumName")[row], e.album);
        EXPECT_EQ(column("MediaMp3GenreName")[row], e.genre);
        EXPECT_EQ(column("MediaYear")[row], e.year);
        EXPECT_EQ(column("MediaTrack")[row], e.track);
        EXPECT_EQ(column("MediaDuration")[row], e.duration);
    }
    for (const std::string ext : {"mp4", "mkv", "webm"}) {
        SCOPED_TRACE(ext);
        const auto at = std::find(names.begin(), names.end(), "C:\\Films\\v." + ext);
        ASSERT_NE(at, names.end());
        // Video lengths must lie within 150 ms of 3000.
        const long long ms =
            std::stoll(column("MediaDuration")[static_cast<std::size_t>(at - names.begin())]);
        EXPECT_NEAR(ms, 3000, 150);
    }
}

// Linux names as people and programs make them: those the pages can name again are scanned and listed
// and lead back to their file; the others are passed over with a trace, never listed and then missing.
TEST_F(ScanTest, NamesPagesCanCarryAreTakenTheOthersPassedOverWithATrace) {
    const std::string privateColon = "a\xEF\x80\xBA.mp3";  // U+F03A, the character ":" stands for
    for (const std::string& name :
         {std::string("ok.mp3"), std::string("x;y.mp3"), privateColon, std::string("dot\xC2\xB7name.mp3"),
          std::string("blank.mp3 "), std::string(" lead.mp3"),
          std::string("dot\xC2\xB7"
                      "folder/in.mp3")})
        file("Music/" + name, taggedMp3("t", "a", "b"));
    // Of these names only ok.mp3, x;y.mp3 and the private-colon name are kept; the others hold the
    // kDot bytes or a leading or trailing blank.
    scanAudio("C:\\Music\\");
    auto names = column("MediaFileName");
    std::sort(names.begin(), names.end());
    // The private-colon name is stored under a Windows form whose bytes differ from its Linux
    // name, and fileExists still finds the file by that form.
    const std::string privateColonWindows = "C:\\Music\\a\xEF\x87\xAF\xEF\x86\x80\xEF\x86\xBA.mp3";
    EXPECT_EQ(names,
              (std::vector<std::string>{privateColonWindows, "C:\\Music\\ok.mp3", "C:\\Music\\x;y.mp3"}));
    for (const std::string& name : names) EXPECT_TRUE(files->fileExists(name)) << name;
    // Each name passed over is traced exactly once; the folder holding the two bytes in its name
    // is passed over whole.
    for (const char* skipped :
         {"dot\xC2\xB7name.mp3 passed over", "blank.mp3  passed over", " lead.mp3 passed over",
          "dot\xC2\xB7"
          "folder passed over"})
        EXPECT_EQ(std::count_if(traces.begin(), traces.end(),
                                [&](const std::string& l) { return l.find(skipped) != std::string::npos; }),
                  1)
            << skipped;
    // Browsing shows the same files.
    const std::string listing = library->mediabib->Directories().SY_GetDirectoryFile("C:/Music", "MUSIC");
    // Browsing C:/Music lists the kept names and none of those passed over.
    for (const char* shown : {"ok.mp3", "x;y.mp3"})
        EXPECT_NE(listing.find(shown), std::string::npos) << shown;
    for (const char* hidden : {"dot\xC2\xB7", "blank.mp3 ", " lead"})
        EXPECT_EQ(listing.find(hidden), std::string::npos) << hidden;
}

// A scan the library cannot save is an error for the page, in every progress mode; once the library can
// save again the same scan takes the files.
TEST_F(ScanTest, AScanThatCannotBeSavedIsAnErrorNotASuccess) {
    file("Music/a.mp3", taggedMp3("Titre", "Artiste", "Album"));
    // A folder where the library saves, with something inside, makes every save fail.
    std::filesystem::create_directories(dir / "c" / "lib" / ".mediabib-save" / "in the way");
    // Progress modes 0, 1 and 2 all throw.
    for (const char* mode : {"0", "1", "2"}) {
        SCOPED_TRACE(mode);
        EXPECT_THROW(engine->delphi_MBAddAudio("C:\\Music\\", "1", mode), std::exception);
    }
    // Once that folder is gone the same scan succeeds.
    std::filesystem::remove_all(dir / "c" / "lib" / ".mediabib-save");
    EXPECT_NO_THROW(engine->delphi_MBAddAudio("C:\\Music\\", "1", "0"));
    // A rebuild reads the tables back from disk, showing the scan was saved.
    build("");
    EXPECT_EQ(column("MediaTitle"), std::vector<std::string>{"Titre"});
}

// What a person would miss: the titles, the artists, the play list.
struct Kept {
    // titles is filled with MediaFileName values by kept() below.
    std::vector<std::string> titles;
    // artists counts artist rows, playList play-list rows.
    int artists, playList;
    bool operator==(const Kept&) const = default;
    // Prints a snapshot so a failed comparison shows both sides.
    friend std::ostream& operator<<(std::ostream& out, const Kept& k) {
        out << k.titles.size() << " titles (";
        for (const std::string& t : k.titles) out << t << " ";
        return out << "), " << k.artists << " artists, " << k.playList << " in the play list";
    }
};

// The library folder on a small file system of its own, filled up or made read-only under a running
// library: every change that cannot be saved is an error for its caller and leaves memory and files as
// they were, so that nothing refused turns up later and nothing kept is lost. Mounting needs root.
TEST_F(ScanTest, AFullDiskOrAReadOnlyFolderRefusesEachChangeAndLosesNothing) {
    const std::filesystem::path lib = dir / "c" / "lib";
    // The engine is destroyed before tmpfs is mounted over its library folder.
    library.reset();
    // Skips unless running as root and the 2 MB tmpfs mount succeeds.
    if (::geteuid() != 0 ||
        std::system(("mount -t tmpfs -o size=2m vlm-test '" + lib.string() + "'").c_str()) != 0)
        GTEST_SKIP() << "a small file system of the test's own needs root (mount -t tmpfs)";
    // Lazily unmounts the library folder when the test leaves, including through a failed ASSERT.
    struct Unmount {
        std::string at;
        ~Unmount() { (void)std::system(("umount -l '" + at + "'").c_str()); }
    } unmount{lib.string()};
    std::unique_ptr<LibraryContext> context;
    std::unique_ptr<PlayList> list;
    // Reopens everything: the play list is dropped first, since it was made over the engine that
    // build then destroys.
    const auto open = [&] {
        list.reset();
        build("");
        context = std::make_unique<LibraryContext>(LibraryContext{*dm, *files, *registry, nullptr, nullptr});
        list = std::make_unique<PlayList>(*context, PlayList::engineAddFile(*engine));
    };
    open();
    for (const char* name : {"Music/a.mp3", "Music/b.mp3", "More/c.mp3"})
        file(name, taggedMp3(std::string("Titre ") + name, "Artiste", "Album"));
    engine->delphi_MBAddAudio("C:\\Music\\", "1", "0");
    // A stream entry makes the play list non-empty, so play-list changes have something to lose.
    list->delphi_PLAddMedia(0, 1, "http://radio.example/stream", "", "AudioFileWMedia", "Radio", "", "", "");

    // A snapshot of what a person would miss.
    const auto kept = [&] { return Kept{column("MediaFileName"), dm->ArtistCount(), dm->PlayListCount()}; };
    const Kept before = kept();
    // Only the two Music files are in; More is left for the changes below.
    ASSERT_EQ(before.titles.size(), 2u);

    // Each change must fail on the faulty file system.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a scan", [&] { engine->delphi_MBAddAudio("C:\\More\\", "1", "0"); }},
        {"a scan that empties first", [&] { engine->delphi_MBAddAudio("C:\\More\\", "1", "1"); }},
        {"emptying the music", [&] { engine->delphi_MBClearAudio(); }},
        {"adding to the play list",
         [&] {
             list->delphi_PLAddMedia(0, 1, "http://radio.example/other", "", "AudioFileWMedia", "", "", "",
                                     "");
         }},
        {"shuffling the play list", [&] { list->delphi_RandomPlaylist(); }},
        {"emptying the play list", [&] { list->delphi_MBClearPlayList(); }},
    };
    // dd writes until the 2 MB file system is full; the second fault remounts it read-only.
    const std::pair<const char*, std::string> faults[] = {
        {"full", "dd if=/dev/zero of='" + (lib / "filler").string() + "' bs=64k 2>/dev/null"},
        {"read-only", "mount -o remount,ro '" + lib.string() + "'"},
    };
    // One command undoes either fault: rm -f succeeds even with no filler, and the remount makes
    // the folder writable again.
    const std::string mended =
        "rm -f '" + (lib / "filler").string() + "'; mount -o remount,rw '" + lib.string() + "'";
    for (const auto& [fault, make] : faults) {
        for (const auto& [what, change] : changes) {
            SCOPED_TRACE(std::string(what) + " on a " + fault + " file system");
            (void)std::system(make.c_str());
            // The change throws, and memory is as it was before.
            EXPECT_ANY_THROW(change());
            EXPECT_EQ(kept(), before);
            // Nor does a later save write it.
            ASSERT_EQ(std::system(mended.c_str()), 0);
            // Saving after the mend and reopening from disk shows the refused change was not kept
            // for later either.
            dm->SaveAll();
            open();
            EXPECT_EQ(kept(), before);
        }
        SCOPED_TRACE(fault);
        (void)std::system(make.c_str());
        // A list written elsewhere says it could not be, and leaves no piece of itself.
        EXPECT_EQ(list->delphi_PLSavePlaylist("C:\\lib\\list.m3u"), "003");
        // The refused list leaves neither itself nor a .tmp file in the library folder.
        ASSERT_EQ(std::system(mended.c_str()), 0);
        EXPECT_FALSE(std::filesystem::exists(lib / "list.m3u"));
        for (const auto& entry : std::filesystem::directory_iterator(lib))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
    // Once there is room, each change is made.
    engine->delphi_MBAddAudio("C:\\More\\", "1", "0");
    // With the last fault mended the More scan adds c.mp3, and the list saves with answer 0.
    EXPECT_EQ(column("MediaFileName").size(), 3u);
    EXPECT_EQ(list->delphi_PLSavePlaylist("C:\\lib\\list.m3u"), "0");
}
