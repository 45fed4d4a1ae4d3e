/*
 * Tests PlayList over a real LibraryEngine built on a temporary C: drive: adding, moving,
 * removing, duplicating and shuffling entries, reading entry fields, sending library records, page
 * listings, play counting, and M3U save and load. It also tests the free functions writeM3u,
 * readM3u and m3uEntryName. The fixture borrows files, dm and the engine from the LibraryEngine,
 * so those raw pointers are valid only while library lives. media() stores records straight into
 * cdmediabib, web() adds address entries through delphi_PLAddMedia, and titles() reads the
 * play-list table in position order. Many answers are three-digit lengths followed by text, e.g.
 * "0011" is 001 then "1".
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "navigator/library/LibraryEngine.h"
#include "navigator/library/M3u.h"
#include "navigator/library/PlayList.h"
#include "support/Mp3Fixture.h"
#include "support/TempDir.h"

using namespace vlm;
using namespace vlm::library;
using vlm::test::readFile;
using vlm::test::TempDir;
using vlm::test::writeFile;

namespace {

// A library over a temporary C: drive, the real scanning engine behind the play-list load.
class PlayListTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "c" / "lib");
        drives = platform::DriveMap::parse("C=" + (dir / "c").string());
        registry = std::make_unique<platform::RegistryStore>(dir / "registry");
        // The library folder is C:\lib\, where Tdmml keeps its table and list files.
        library = std::make_unique<LibraryEngine>(buildLibraryEngine(drives, *registry, "C:\\lib\\"));
        files = library->files.get();
        dm = library->dm.get();
        engine = library->mediabib.get();
        // No trace callback and no final member for this context.
        ctx = std::make_unique<LibraryContext>(LibraryContext{*dm, *files, *registry, nullptr, nullptr});
        // engineAddFile lets a play-list load add files to the library through the real scanning
        // engine.
        pl = std::make_unique<PlayList>(*ctx, PlayList::engineAddFile(*engine));
    }

    // A media record as a scan would have stored it; returns its ident.
    int media(const std::string& file, const std::string& title, int album = 7,
              std::string_view type = AudioFileWMedia) {
        // media(): writes straight into cdmediabib, bypassing any scan; artist 3, a duration of
        // 185000 and a zero play count are fixed, and album defaults to 7.
        Table& t = dm->cdmediabib();
        // The ident is taken before insert() so each record gets a new one.
        const int ident = dm->NextIdent(LibraryTable::cdmediabib);
        t.insert();
        t.setField("Ident", ident);
        t.setField("MediaFileName", file);
        t.setField("MediaTitle", title);
        t.setField("MediaMp3AlbumIdent", album);
        t.setField("MediaArtistIdent", 3);
        t.setField("MediaType", std::string(type));
        t.setField("MediaDuration", "185000");
        t.setField("MediaPlayCounter", 0);
        // post() commits the record so later lookups and sends find it.
        t.post();
        return ident;
    }

    // Ident 0 with second argument 1 adds an address entry; the answer carries the new entry's
    // ident.
    std::string web(const std::string& name, const std::string& url = "http://radio.example/live") {
        return pl->delphi_PLAddMedia(0, 1, url, "60000", "WebRadio", name, "", "", "");
    }
    // One entry per character, titled by it; on an empty list the idents run 1, 2, 3, and so on in
    // order.
    void webList(const std::string& names) {
        for (char c : names) web(std::string(1, c));
    }

    // Titles in position order; fails the test when positions are not 1..n.
    std::string titles(const char* field = "MediaTitle") {
        Table& t = dm->cdmediaPlayList();
        // Index 4 orders the table by position.
        t.setIndexName("cdmediaPlayListIndex4");
        std::string out;
        int n = 0;
        for (t.first(); !t.eof(); t.next()) {
            EXPECT_EQ(t.asInteger("Position"), ++n) << "at " << t.asString(field);
            out += (out.empty() ? "" : ",") + t.asString(field);
        }
        return out;
    }

    // Saving must answer "0"; the raw bytes are returned so encoding and line ends can be
    // compared.
    std::string saveAndRead(const std::string& winName, const std::string& rel) {
        EXPECT_EQ(pl->delphi_PLSavePlaylist(winName), "0");
        return readFile(dir / "c" / rel);
    }

    TempDir dir;
    platform::DriveMap drives;
    std::unique_ptr<platform::RegistryStore> registry;
    std::unique_ptr<LibraryEngine> library;
    platform::FileSystem* files = nullptr;
    Tdmml* dm = nullptr;
    TVlmmediabib* engine = nullptr;
    std::unique_ptr<LibraryContext> ctx;
    std::unique_ptr<PlayList> pl;
};

TEST_F(PlayListTest, MovesPutTheEntryAfterTheTarget) {
    struct Case {
        int id, offsetFrom, idTo, offsetTo;
        std::string expected;
    };
    // Idents: A 1, B 2, C 3.
    const std::vector<Case> cases = {
        {1, 0, 3, 0, "B,C,A"},   // first after last
        {3, 0, 1, 0, "A,C,B"},   // last after first
        {2, 0, 0, -5, "B,A,C"},  // a target moved past the start: to the front
        {0, 1, 0, 2, "A,C,B"},   // from the first by one (B) after the first by two (C)
        {9, 0, 1, 0, "A,B,C"},   // unknown entry: no change
        {1, 0, 9, 0, "A,B,C"},   // unknown target: no change
        {1, 5, 3, 0, "A,B,C"},   // the entry's offset runs off the end: no change
    };
    for (const Case& c : cases) {
        // Each case starts again from A, B, C with idents 1, 2 and 3.
        pl->delphi_MBClearPlayList();
        webList("ABC");
        // The answer is "-1" whether or not anything moved.
        EXPECT_EQ(pl->delphi_PLMoveMedia(c.id, c.offsetFrom, c.idTo, c.offsetTo), "-1");
        EXPECT_EQ(titles(), c.expected) << c.id << " after " << c.idTo << " " << c.offsetTo;
    }
}

TEST_F(PlayListTest, RemovingLeavesNoGaps) {
    webList("ABCDE");
    // Removes two entries starting at ident 2 (B and C); the answer is the count, "2".
    EXPECT_EQ(pl->delphi_PLRemoveMedia(2, 2), "0012");  // from B
    EXPECT_EQ(titles(), "A,D,E");
    // Only E is left from ident 5, so one entry is removed.
    EXPECT_EQ(pl->delphi_PLRemoveMedia(5, 9), "0011");  // fewer when the end comes first
    // An unknown ident or a negative count removes nothing.
    EXPECT_EQ(pl->delphi_PLRemoveMedia(42, 1), "0010");
    EXPECT_EQ(pl->delphi_PLRemoveMedia(1, -3), "0010");
    // Position 1 is A; position 5 no longer exists, so the second call returns false.
    EXPECT_TRUE(pl->DeleteAtPosition(1));
    EXPECT_EQ(titles(), "D");
    EXPECT_FALSE(pl->DeleteAtPosition(5));
    // The list file follows every delete.
    Tdmml again("C:\\lib\\", *files, nullptr);
    again.DataModuleCreate();
    EXPECT_EQ(again.PlayListCount(), 1);

    webList("XY");
    // (0, 0) clears the list: D, X and Y give 3.
    EXPECT_EQ(pl->delphi_PLRemoveMedia(0, 0), "0013");
    EXPECT_EQ(pl->delphi_PLGetNbItems(), "0010");
    // After clearing, idents restart at 1.
    EXPECT_EQ(web("N"), "0011");  // idents start again on an empty list
}

TEST_F(PlayListTest, DuplicateGoesRightAfterItsOriginal) {
    webList("ABC");
    // The copy takes the next ident, 4, and sits right after B.
    EXPECT_EQ(pl->delphi_PLDuplicateMedia(2, 7), "4");
    EXPECT_EQ(titles(), "A,B,B,C");
    EXPECT_EQ(titles("ident"), "1,2,4,3");
    // Ident 0 or an unknown ident gives "-1".
    EXPECT_EQ(pl->delphi_PLDuplicateMedia(0, 0), "-1");
    EXPECT_EQ(pl->delphi_PLDuplicateMedia(99, 0), "-1");
    EXPECT_EQ(pl->delphi_PLDuplicateMedia(3, 0), "5");
    EXPECT_EQ(titles(), "A,B,B,C,C");
}

TEST_F(PlayListTest, MediaInfoFieldsAndTheEntryAfterARemovedOne) {
    const int id = media(
        "C:\\Mu\xC2\xB7sic\\L\xC2\xB7"
        "été.mp3",
        "L\xC2\xB7"
        "été");
    // Adding a library record by ident answers its new entry ident; an unknown record answers "0".
    EXPECT_EQ(pl->delphi_PLAddMedia(id, 0, "", "", "", "", "", "", ""), "0011");
    EXPECT_EQ(pl->delphi_PLAddMedia(99, 0, "", "", "", "", "", "", ""), "0010");
    webList("BC");
    // Fields come in the order asked, split on '·', and unknown names are skipped. The · in the
    // stored names comes back as an escaped apostrophe, the length counts the unescaped characters
    // (019 for the full name), and a duration of 185000 reads "3:5".
    EXPECT_EQ(pl->delphi_PLGetMediaInfo(1, 0, "Title·Path·Drive·Duration·FileName·MediaIdent·Nonsense"),
              "010L\\'été00001"
              "010C:/Mu\\'sic/"
              "002C:"
              "0033:5"
              "019C:/Mu\\'sic/L\\'été.mp3"
              "00" +
                  std::to_string(std::to_string(id).size()) + std::to_string(id));
    // The second argument is an offset from the entry: ident 1 moved on by one is B.
    EXPECT_EQ(pl->delphi_PLGetMediaInfo(1, 1, "title"), "006B00002");
    // Ident 0 with offset 2 is the third entry; address entries report MEDIAIDENT -1.
    EXPECT_EQ(pl->delphi_PLGetMediaInfo(0, 2, "MEDIAINDEX·MEDIAIDENT"), "0013002-1");
    // A field list with no known name answers "0".
    EXPECT_EQ(pl->delphi_PLGetMediaInfo(1, 0, "nonsense"), "0");

    pl->delphi_PLGetMediaInfo(2, 0, "TITLE");  // remembers B
    pl->delphi_PLRemoveMedia(1, 1);
    // Ident 1 has been removed, yet the answer is C, the entry after the remembered B.
    EXPECT_EQ(pl->delphi_PLGetMediaInfo(1, 0, "TITLE"), "006C00003");
    pl->delphi_PLGetMediaInfo(3, 0, "TITLE");  // the last one
    // Once the last entry has been looked up, an unknown ident answers "0".
    EXPECT_EQ(pl->delphi_PLGetMediaInfo(77, 0, "TITLE"), "0");
}

TEST_F(PlayListTest, ShuffleKeepsEveryEntry) {
    // Shuffling an empty list answers "0"; otherwise it answers the entry count.
    EXPECT_EQ(pl->delphi_RandomPlaylist(), "0");
    webList("ABCDEFGH");
    EXPECT_EQ(pl->delphi_RandomPlaylist(), "8");
    std::string after = titles();  // also checks positions 1..8
    std::sort(after.begin(), after.end());
    // Sorting the joined text leaves seven commas and each letter once, so no entry was lost or
    // repeated.
    EXPECT_EQ(after, ",,,,,,,ABCDEFGH");
}

TEST_F(PlayListTest, SendsFromTheLibraryAndNeverFiltersOnPageText) {
    std::vector<int> ids;
    for (int i = 1; i <= 4; ++i)
        ids.push_back(media("C:\\m\\" + std::to_string(i) + ".mp3", "T" + std::to_string(i)));
    media("C:\\m\\other.mp3", "Other", 8);
    // Sends the four album-7 records; the answer holds the first new entry's ident (1) and the
    // count (4).
    EXPECT_EQ(pl->delphi_PLSendMediaToPlaylistExt("7", "ALBUM"),
              "0011"
              "0014");
    // A value that is not a plain album number matches nothing, and the Ext form needs the type
    // word in upper case.
    EXPECT_EQ(pl->delphi_PLSendMediaToPlaylistExt("7 OR 1=1", "ALBUM"),
              "0010"
              "0010");
    // PLSendMediaToPlaylist accepts "album" in any case, unlike the Ext form above.
    EXPECT_EQ(pl->delphi_PLSendMediaToPlaylistExt("7", "album"),
              "0010"
              "0010");
    // Two records from the second one of album 7, in title order.
    EXPECT_EQ(pl->delphi_PLSendMediaToPlaylist(2, "", "album", "7", "TITLE", 2),
              "0015"
              "0012");
    // The value is trimmed; one record follows (T4), added as ident 7.
    EXPECT_EQ(pl->delphi_PLSendMediaToPlaylist(5, std::to_string(ids[2]), "ALBUM", " 7 ", "", 1),
              "0017"
              "0011");
    // An unknown start ident gives an empty first value and a count of 0.
    EXPECT_EQ(pl->delphi_PLSendMediaToPlaylist(5, "99", "ALBUM", "7", "", 0),
              "000"
              "0010");
    EXPECT_EQ(pl->delphi_PLSendMediaToPlaylist(5, "0", "ALBUM", "7' OR '1", "", 0),
              "0010"
              "0010");
    // The DIRECTORY type sends nothing here.
    EXPECT_EQ(pl->delphi_PLSendMediaToPlaylist(5, "0", "DIRECTORY", "7", "", 0),
              "0010"
              "0010");
    EXPECT_EQ(titles(), "T1,T2,T3,T4,T2,T3,T4");
    // The sends leave cdmediabib without a filter.
    EXPECT_EQ(dm->cdmediabib().filtered(), false);
}

TEST_F(PlayListTest, FolderPageAsDocumentAndInline) {
    web("O'Neil", "http://x.example/a.mp3");
    web("B");
    // The XML form lists every entry with its total count and also writes CurrentXmltransfert.xml.
    const std::string doc = pl->loadFolderDataPage(1, "1", 1);
    EXPECT_NE(doc.find("ROWDATATYPE=\"DB_LoadMediafromPlayList_XML\" ROWTOTALCOUNT=\"2\""),
              std::string::npos);
    EXPECT_NE(
        doc.find("<ROW IDENT=\"2\" TITLE=\"B\" ARTIST=\"\" ALBUM=\"\" MEDIATYPE=\"WebRadio\" GENRE=\"\" "
                 "PATH=\"http://radio.example/\" DRIVE=\"\" TRACKNUMBER=\"\" NEXT=\"\" PREVIOUS=\"1\" "
                 "DURATION=\"1\" FILENAME=\"http://radio.example/live\" MEDIAINDEX=\"2\" "
                 "MEDIAIDENT=\"-1\"/>"),
        std::string::npos)
        << doc;
    EXPECT_TRUE(std::filesystem::exists(dir / "c" / "lib" / "CurrentXmltransfert.xml"));

    // With XML off, the answer is a count followed by the titles, apostrophes escaped.
    ctx->parseResultInXml = false;
    EXPECT_EQ(pl->loadFolderDataPage(5, "", 0, ""),
              "0012"
              "011O\\'Neil00001"
              "006B00002");
    // Starting after entry 1 with only MEDIAINDEX gives one entry, index 2.
    EXPECT_EQ(pl->loadFolderDataPage(5, "1", 1, "MEDIAINDEX"),
              "0011"
              "0012");
    EXPECT_EQ(pl->loadFolderDataPage(5, "9", 0, ""), "0010");
    // An unknown start or a negative first argument gives a count of 0.
    EXPECT_EQ(pl->loadFolderDataPage(-3, "", 0, ""), "0010");
}

TEST_F(PlayListTest, PlayingCountsInTheLibrary) {
    const int id = media("C:\\m\\a.mp3", "A");
    int played = 0;
    // The hook records the last ident passed to delphi_MBPlayMedia.
    pl->setPlaybackHook([&](int ident) { played = ident; });
    pl->delphi_MBPlayMedia(id);
    pl->delphi_MBPlayMedia(12345);
    Table& t = dm->cdmediabib();
    ASSERT_TRUE(t.locate("Ident", id));
    EXPECT_EQ(t.asInteger("MediaPlayCounter"), 1);
    // Only the known record's counter rises, yet the hook still sees the unknown ident 12345.
    EXPECT_EQ(played, 12345);
}

// ---- M3U files ---------------------------------------------------------------------------------------

TEST_F(PlayListTest, SavesAddressesAsLinesAndLoadsNoneBack) {
    web("Radio", "http://radio.example/stream.mp3");
    web("Track 1", "wmpcd://D/01");
    // Addresses are written as plain CRLF-ended lines.
    EXPECT_EQ(saveAndRead("C:\\web.m3u", "web.m3u"), "http://radio.example/stream.mp3\r\nwmpcd://D/01\r\n");
    // Loading addresses adds no entry and no library record.
    EXPECT_EQ(pl->delphi_PLLoadPlaylist("C:\\web.m3u", false), "0");
    EXPECT_EQ(titles(), "");
    EXPECT_EQ(dm->cdmediabib().recordCount(), 0);  // an address never enters the library

    // An empty list writes an empty file; an empty name answers "001" and an unmapped drive "003".
    EXPECT_EQ(saveAndRead("C:\\empty.m3u", "empty.m3u"), "");
    EXPECT_EQ(pl->delphi_PLSavePlaylist(""), "001");
    EXPECT_EQ(pl->delphi_PLSavePlaylist("Q:\\nowhere.m3u"), "003");
}

TEST_F(PlayListTest, RoundTripPicksTheNarrowestEncoding) {
    struct Case {
        std::string name;
        std::string bytes;  // the file's expected content
    };
    // Names that fit a single-byte code page are written without a byte-order mark; the others are
    // written as UTF-8 with one.
    const std::vector<Case> cases = {
        {"C:\\Musique\\Café déjà vu.mp3", "C:\\Musique\\Caf\xE9 d\xE9j\xE0 vu.mp3\r\n"},
        {"C:\\Музыка\\Пётр.mp3",
         "\xEF\xBB\xBF"
         "C:\\Музыка\\Пётр.mp3\r\n"},
        {"C:\\音楽\\東京 €.mp3",
         "\xEF\xBB\xBF"
         "C:\\音楽\\東京 €.mp3\r\n"},
    };
    for (const Case& c : cases) {
        pl->delphi_MBClearPlayList();
        const int id = media(c.name, c.name);
        pl->delphi_PLAddMedia(id, 0, "", "", "", "", "", "", "");
        EXPECT_EQ(saveAndRead("C:\\l.m3u", "l.m3u"), c.bytes);
        pl->delphi_MBClearPlayList();
        EXPECT_EQ(pl->delphi_PLLoadPlaylist("C:\\l.m3u", false), "0");
        EXPECT_EQ(titles(), c.name);
    }
    // The same names in the other encodings still load.
    pl->delphi_MBClearPlayList();
    // UTF-8 without a byte-order mark and with LF line ends also loads; the list was cleared just
    // before.
    writeFile(dir / "c" / "u.m3u", "C:\\Musique\\Café déjà vu.mp3\nC:\\Музыка\\Пётр.mp3");
    EXPECT_EQ(pl->delphi_PLLoadPlaylist("C:\\u.m3u", true), "0");
    EXPECT_EQ(titles(), cases[0].name + "," + cases[1].name);
}

TEST_F(PlayListTest, LineNamesResolveThroughTheDriveMap) {
    const std::string host = (dir / "c").string();
    // Host paths under C: map back to C:\; ".." is resolved; bare relative names are taken from
    // the list's folder, and a leading backslash from its drive root. Spaces are trimmed and
    // slashes turned into backslashes. Addresses and host paths outside every drive are kept as
    // given, and comments and blank lines give "".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {host + "/Music/a.mp3", "C:\\Music\\a.mp3"},
        {host + "/Music/../Music/b.mp3", "C:\\Music\\b.mp3"},
        {"..\\Music\\c.mp3", "C:\\Music\\c.mp3"},
        {"sub/d.mp3", "C:\\lists\\sub\\d.mp3"},
        {"\\Other\\e.mp3", "C:\\Other\\e.mp3"},
        {"\\Other/sub/../e2.mp3", "C:\\Other\\e2.mp3"},
        {"  D:/x/f.mp3 ", "D:\\x\\f.mp3"},
        {"http://a.example/x", "http://a.example/x"},
        {"/nowhere/else.mp3", "/nowhere/else.mp3"},
        {"#EXTM3U", ""},
        {"   ", ""},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(m3uEntryName(line, "C:\\lists\\mix.m3u", drives), expected) << line;
    // ".." above the drive root stops at the root.
    EXPECT_EQ(m3uEntryName("a.mp3", "C:\\top.m3u", drives), "C:\\a.mp3");
    EXPECT_EQ(m3uEntryName("..\\..\\a.mp3", "C:\\top.m3u", drives), "C:\\a.mp3");

    media("C:\\Music\\a.mp3", "a");
    media("C:\\Music\\c.mp3", "c");
    media("C:\\lists\\sub\\d.mp3", "d");
    // The #EXTM3U and #EXTINF lines and the empty line are skipped; entries keep the file's order.
    writeFile(dir / "c" / "lists" / "mix.m3u",
              "#EXTM3U\r\n#EXTINF:1,a\r\n" + host + "/Music/a.mp3\r\n..\\Music\\c.mp3\r\n\r\nsub/d.mp3\r\n");
    EXPECT_EQ(pl->delphi_PLLoadPlaylist("C:\\lists\\mix.m3u", false), "0");
    EXPECT_EQ(titles(), "a,c,d");
}

// A listed file that exists is scanned into the library; the missing file and the .txt file add
// nothing.
TEST_F(PlayListTest, LoadAddsListedFilesToTheLibrary) {
    writeFile(dir / "c" / "Music" / "song.mp3",
              test::id3v2Tag({{"TIT2", test::textFrame("Song")}}) + test::mpegFrames(20));
    // Names are relative to the list's folder, C:\.
    writeFile(dir / "c" / "list.m3u", "Music\\song.mp3\r\nMusic\\missing.mp3\r\nMusic\\notes.txt\r\n");
    EXPECT_EQ(pl->delphi_PLLoadPlaylist("C:\\list.m3u", false), "0");
    EXPECT_EQ(titles("MediaFileName"), "C:\\Music\\song.mp3");
    {
        // The list file holds the loaded list, not the emptied one the scan saw.
        Tdmml again("C:\\lib\\", *files, nullptr);
        again.DataModuleCreate();
        EXPECT_EQ(again.PlayListCount(), 1);
    }
    // Loading again does not store the file a second time.
    EXPECT_EQ(pl->delphi_PLLoadPlaylist("C:\\list.m3u", true), "0");
    EXPECT_EQ(titles("MediaFileName"), "C:\\Music\\song.mp3,C:\\Music\\song.mp3");
    EXPECT_EQ(dm->cdmediabib().recordCount(), 1);
}

TEST_F(PlayListTest, BadFilesGiveAnswersNotCrashes) {
    media("C:\\Music\\a.mp3", "a");
    webList("X");
    // An empty name answers "001"; a missing file or an unmapped drive answers "002"; in each case
    // the list is left untouched.
    EXPECT_EQ(pl->delphi_PLLoadPlaylist("", false), "001");
    EXPECT_EQ(pl->delphi_PLLoadPlaylist("C:\\missing.m3u", false), "002");
    EXPECT_EQ(pl->delphi_PLLoadPlaylist("Q:\\no drive.m3u", false), "002");
    EXPECT_EQ(titles(), "X");

    std::string binary;
    // The bytes cycle through every value; the load still answers "0" and adds nothing.
    for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 37) % 256));
    writeFile(dir / "c" / "binary.m3u", binary);
    EXPECT_EQ(pl->delphi_PLLoadPlaylist("C:\\binary.m3u", true), "0");
    EXPECT_EQ(titles(), "X");

    // A 100 KB line among good ones; NUL bytes read as blanks.
    const std::string good("C:\\Music\\a.mp3\0\r\n", 17);
    writeFile(dir / "c" / "long.m3u",
              std::string(100 * 1024, 'a') + ".mp3\r\n" + good + std::string(40000, '\\') + "\r\n");
    // The 100 KB name and the line of backslashes add nothing; only a.mp3 loads.
    EXPECT_EQ(pl->delphi_PLLoadPlaylist("C:\\long.m3u", false), "0");
    EXPECT_EQ(titles(), "a");
}

TEST(M3u, WhatIsWrittenReadsBackExactly) {
    // Covers entries whose bytes read validly in either encoding, and first entries that begin
    // with characters resembling a byte-order mark; each must read back unchanged.
    const std::vector<std::vector<std::string>> lists = {
        {"C:\\Musique\\Café.mp3"}, {"C:\\NÃ¢ture.mp3"},  // Windows-1252 bytes that are UTF-8 too
        {"ï»¿début.mp3", "b.mp3"},                       // a first entry that would read as a byte-order mark
        {"ÿþfirst.mp3"},           {"þÿfirst.mp3"},     {"C:\\Пётр.mp3"},
    };
    for (const auto& lines : lists) {
        const std::string bytes = writeM3u(lines);
        EXPECT_EQ(readM3u(bytes), lines) << lines.front();
    }
    // Names that fit a single-byte code page are still written in it.
    EXPECT_EQ(writeM3u(lists[0]),
              "C:\\Musique\\Caf\xE9.mp3\r\n");  // still the narrowest form when it is safe
}

TEST(M3u, ReadsEveryUsualEncodingAndLineEnd) {
    // CRLF, LF and CR all end lines; a UTF-8 byte-order mark is dropped; text that is not UTF-8
    // falls back to a single-byte reading; UTF-16 with its mark is decoded; a NUL reads as a
    // space; empty input gives no lines.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"\xEF\xBB\xBFé\r\n", {"é"}},
        {"Caf\xE9\r\n\x80", {"Café", "€"}},
        {std::string("\xFF\xFE"
                     "a\0\r\0\n\0\x14\x04",
                     10),
         {"a", "Д"}},
        {std::string("x\0y", 3), {"x y"}},
        {"", {}},
    };
    for (const auto& [bytes, lines] : cases) EXPECT_EQ(readM3u(bytes), lines) << bytes;
    // CR and LF inside an entry become spaces, so the entry stays one line.
    EXPECT_EQ(writeM3u({"a\r\nb"}), "a  b\r\n");
}

}  // namespace
