/*
 * Runs LibraryQueries over a small library that the fixture writes straight into the Tdmml tables.
 * delphi_MBConfigure stores an attribute and a media type and answers how many parent items they
 * give. The two load calls then pick their query from that stored pair and answer ROWDATA XML,
 * which they also write to CurrentXmltransfert.xml, while delphi_MBGetMediaInfo answers counted
 * fields for one record. Play-list pages go to the callback the fixture hands LibraryQueries, and
 * trace lines collect in traces. Every test configures before loading and checks whole documents
 * or their ROWDATATYPE, IDENT column, transfer file and traces.
 */
#include "navigator/library/LibraryQueries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "navigator/library/CountedField.h"
#include "navigator/library/TableDefs.h"
#include "platform/drives/DriveMap.h"
#include "platform/drives/FileSystem.h"
#include "platform/registry/RegistryStore.h"
#include "support/TempDir.h"

namespace vlm::library {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// kDot separates the parts of a compound attribute ("ARTIST" + kDot + "ALBUM"), of a compound
// parent ident ("1" + kDot + "2") and of the field list given to delphi_MBGetMediaInfo; kEte shows
// it standing inside stored titles as well.
const std::string kDot = "\xC2\xB7";
const std::string kEte = "L" + kDot + "été";  // L'été as the tables store it

using Fields = std::vector<std::pair<const char*, Value>>;

// Appends one record by calling insert, then setField for each name and value in the given order,
// then post; every table of the fixture is filled this way.
void add(Table& t, const Fields& fields) {
    t.insert();
    for (const auto& [name, value] : fields) t.setField(name, value);
    t.post();
}

// One cdmediabib row as the fixture varies it. An artist, album or genre of 1 or 2 picks the name
// addMedia writes, and 0 leaves the name empty; folder is written as MediaPathIdent and matches an
// ident given to addFolder. The defaults make an audio file on drive C with no track and duration
// "0".
struct Media {
    int ident;
    std::string title, fileName;
    int artist = 0, album = 0, genre = 0, folder = 0;
    std::string track = "", duration = "0", type = std::string(AudioFileWMedia), drive = "C";
};

// A small library on C:, the program folder being C:\lib\. Two artists, two genres, two albums, four
// titles, three pictures in two folders, one video; links between them.
class QueriesTest : public ::testing::Test {
protected:
    // DataModuleCreate runs before any table is filled. The rows below give Album A two artists
    // through the links, Edith two genres, two picture folders whose name order and date order
    // disagree, and media rows of every type.
    QueriesTest() {
        dm.DataModuleCreate();
        add(dm.CdArtist(), {{"ident", 1}, {"ArtistName", "Edith"}});
        add(dm.CdArtist(), {{"ident", 2}, {"ArtistName", "Zaz"}});
        add(dm.CdMp3Genre(), {{"Ident", 1}, {"GenreName", "Chanson"}});
        add(dm.CdMp3Genre(), {{"Ident", 2}, {"GenreName", "Pop"}});
        add(dm.cdmp3album(), {{"ident", 1}, {"albumname", "Album A"}, {"ArtistIdent", 1}});
        add(dm.cdmp3album(), {{"ident", 2}, {"albumname", "Album B"}, {"ArtistIdent", 2}});
        // Links 1 Edith–Album A, 2 Zaz–Album B and 3 Zaz–Album A, so the artist-album lists have
        // three rows and Zaz reaches Album A only through link 3.
        addLink(1, 1, 1);
        addLink(2, 2, 2);
        addLink(3, 2, 1);
        // Edith is in Chanson and Pop, Zaz in Chanson; in genre-then-artist order these rows run
        // 1, 3, 2.
        add(dm.cdArtistGenre(), {{"ident", 1},
                                 {"ArtistIdent", 1},
                                 {"GenreIdent", 1},
                                 {"ArtistName", "Edith"},
                                 {"GenreName", "Chanson"}});
        add(dm.cdArtistGenre(), {{"ident", 2},
                                 {"ArtistIdent", 1},
                                 {"GenreIdent", 2},
                                 {"ArtistName", "Edith"},
                                 {"GenreName", "Pop"}});
        add(dm.cdArtistGenre(), {{"ident", 3},
                                 {"ArtistIdent", 2},
                                 {"GenreIdent", 1},
                                 {"ArtistName", "Zaz"},
                                 {"GenreName", "Chanson"}});
        // pathDate holds the same day as pathDateStr, in milliseconds. Noël (1) is newer than
        // Autres (2) but comes after it by name.
        addFolder(dm.cdpicturepath(), 1, "C:\\Photos\\Noël\\", "Noël", "01/02/2021", 1612137600000);
        addFolder(dm.cdpicturepath(), 2, "C:\\Photos\\Autres\\", "Autres", "15/06/2020", 1592179200000);
        addFolder(dm.cdVideoPath(), 1, "C:\\Films\\", "Films", "01/01/2019", 1546300800000);

        // Fields run ident, title, file name, artist, album, genre, folder, track, then duration
        // in milliseconds: titles 1 and 2 are Edith's Album A in genres 1 and 2, title 3 is Zaz's
        // Album B in genre 1.
        addMedia({1, kEte, "C:\\Music\\A\\01 " + kEte + ".mp3", 1, 1, 1, 0, "1", "185000"});
        addMedia({2, "Balade", "C:\\Music\\A\\02 Balade.mp3", 1, 1, 2, 0, "2", "60500"});
        addMedia({3, "Chanson", "C:\\Music\\B\\01.mp3", 2, 2, 1, 0, "1", "3600000"});
        // b.jpg gets a lower ident than a.jpg, so ident order and file-name order of the pictures
        // differ.
        addMedia({4, "b", "C:\\Photos\\Noël\\b.jpg", 0, 0, 0, 1, "", "", std::string(PictureFileWMedia)});
        addMedia({5, "a", "C:\\Photos\\Noël\\a.jpg", 0, 0, 0, 1, "", "", std::string(PictureFileWMedia)});
        addMedia({6, "c", "C:\\Photos\\Autres\\c.jpg", 0, 0, 0, 2, "", "", std::string(PictureFileWMedia)});
        addMedia({7, "Film", "C:\\Films\\film.avi", 0, 0, 0, 1, "", "", std::string(VideoFileWMedia)});
        // Ident 123456 lies on D: by its file name but keeps the default drive "C"; it is Edith's,
        // in Album B, with no genre or track and duration "0".
        addMedia({123456, "Long", "D:\\long.mp3", 1, 2});
        // Clearing here leaves traces holding only the lines of each test's own calls.
        traces.clear();
    }

    // artists and albums are indexed by the ident, so artist and album must be 1 or 2; entry 0 is
    // an empty name.
    void addLink(int ident, int artist, int album) {
        const char* artists[] = {"", "Edith", "Zaz"};
        const char* albums[] = {"", "Album A", "Album B"};
        add(dm.cdArtistAlbum(), {{"Ident", ident},
                                 {"ArtistIdent", artist},
                                 {"AlbumIdent", album},
                                 {"ArtistName", artists[artist]},
                                 {"AlbumName", albums[album]}});
    }

    // Writes one folder row; pictures and videos use the same field names in their own tables.
    void addFolder(Table& t, int ident, const std::string& path, const std::string& name,
                   const std::string& date, std::int64_t msec) {
        add(t, {{"ident", ident},
                {"PathName", path},
                {"PathAffName", name},
                {"pathDateStr", date},
                {"pathDate", DateTime{msec}}});
    }

    void addMedia(const Media& m) {
        // The folder is the file name up to and including its last backslash: C:\Music\A\02
        // Balade.mp3 gives C:\Music\A\. With no backslash rfind gives npos, npos + 1 wraps to 0
        // and the folder is empty.
        const std::string folder = m.fileName.substr(0, m.fileName.rfind('\\') + 1);
        // The artist, album and genre names repeat what the other tables hold for idents 1 and 2,
        // and MediaTrackInteger is the track as a number, 0 when the track is empty.
        add(dm.cdmediabib(), {{"Ident", m.ident},
                              {"MediaTitle", m.title},
                              {"MediaFileName", m.fileName},
                              {"MediaPathName", folder},
                              {"MediaPathIdent", m.folder},
                              {"MediaArtistIdent", m.artist},
                              {"MediaMp3AlbumIdent", m.album},
                              {"MediaMp3GenreIdent", m.genre},
                              {"MediaArtistName", m.artist ? (m.artist == 1 ? "Edith" : "Zaz") : ""},
                              {"MediaMp3AlbumName", m.album ? (m.album == 1 ? "Album A" : "Album B") : ""},
                              {"MediaMp3GenreName", m.genre ? (m.genre == 1 ? "Chanson" : "Pop") : ""},
                              {"MediaTrack", m.track},
                              {"MediaTrackInteger", m.track.empty() ? 0 : std::stoi(m.track)},
                              {"MediaDuration", m.duration},
                              {"MediaType", m.type},
                              {"MediaDrive", m.drive}});
    }

    std::string transferFile() const { return readFile(dir / "c" / "lib" / "CurrentXmltransfert.xml"); }

    // The values of one attribute over the rows, separated by blanks.
    static std::string column(const std::string& document, const std::string& attribute) {
        // The leading blank keeps IDENT from matching inside ALBUMIDENT, RECORDIDENT or
        // ARTISTIDENT, where no blank comes before IDENT.
        std::regex re(" " + attribute + "=\"([^\"]*)\"");
        std::string out;
        for (std::sregex_iterator it(document.begin(), document.end(), re), end; it != end; ++it) {
            // Empty values are skipped, so an unset PREVIOUS or NEXT adds nothing, but an empty
            // IDENT still takes its place.
            if (it->str(1).empty() && attribute != "IDENT") continue;
            if (!out.empty()) out += ' ';
            out += it->str(1);
        }
        return out;
    }
    // The first ROWDATATYPE value, or an empty string when the answer holds none, as an empty
    // answer does.
    static std::string rowDataType(const std::string& document) {
        std::smatch m;
        return std::regex_search(document, m, std::regex("ROWDATATYPE=\"([^\"]*)\"")) ? m.str(1) : "";
    }

    TempDir dir;
    bool made_ = std::filesystem::create_directories(dir / "c" / "lib");
    // Only C: is mapped, onto dir/c.
    platform::DriveMap drives = platform::DriveMap::parse("C=" + (dir / "c").string());
    platform::FileSystem files{drives};
    platform::RegistryStore registry{dir / "registry"};
    std::vector<std::string> traces;
    platform::TraceFn trace = [this](std::string_view line) { traces.emplace_back(line); };
    Tdmml dm{"C:\\lib\\", files, trace};
    LibraryContext context{dm, files, registry, trace, nullptr, true};
    std::vector<std::string> playListCalls;
    // The play-list callback records its four arguments as nbitems|anchor|offset|dataType and
    // answers a fixed page, so a test sees both what was passed on and that the answer comes back
    // unchanged.
    LibraryQueries queries{
        context, [this](int nbitems, std::string_view anchor, int offset, std::string_view dataType) {
            playListCalls.push_back(std::to_string(nbitems) + "|" + std::string(anchor) + "|" +
                                    std::to_string(offset) + "|" + std::string(dataType));
            return std::string("play list page");
        }};
};

TEST_F(QueriesTest, ConfigureCountsWhatTheAttributeAndMediaTypeName) {
    // Five albums with no artist raise the album count to 7 but add no link, so ARTIST·ALBUM stays
    // at 3.
    for (int i = 3; i <= 7; ++i)
        add(dm.cdmp3album(), {{"ident", i}, {"albumname", "Album " + std::to_string(i)}, {"ArtistIdent", 0}});
    // One play-list row, which PLAYLIST counts whatever the attribute.
    add(dm.cdmediaPlayList(), {{"ident", 1}, {"Position", 1}});
    struct Case {
        std::string attribute, mediaType, answer;
        bool removable = false;
    };
    // The answer is a counted field of the number of parent items: a three-digit length then the
    // value, so 7 albums give 0017 and 2 artists 0012. Attribute and media type are trimmed and
    // read in any case; compound attributes count link rows, DIRECTORY counts the folders of the
    // media type, and a pair with no list gives 0010.
    const std::vector<Case> cases = {
        {"ALBUM", "AUDIOFILE", "0017"},
        {" album ", "audiofile ", "0017"},
        {"ARTIST", "AUDIOFILE", "0012"},
        {"GENRE", "AUDIOFILE", "0012"},
        {"ARTIST" + kDot + "ALBUM", "AUDIOFILE", "0013"},
        {"ALBUM" + kDot + "ARTIST", "AUDIOFILE", "0013"},
        {"GENRE" + kDot + "ARTIST", "AUDIOFILE", "0013"},
        {"DIRECTORY", "AUDIOFILE", "0010"},
        {"DIRECTORY", "PICTUREFILE", "0012"},
        {"DIRECTORY", "VIDEOFILE", "0011"},
        {"ALBUM", "VIDEOFILE", "0010"},
        {"ALBUM", "AUDIOFILECD", "0010", true},  // the removable set is empty
        {"anything", "PLAYLIST", "0011"},
        {"ALBUM", "NOTHING", "0010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute + " " + c.mediaType);
        EXPECT_EQ(queries.delphi_MBConfigure(c.attribute, c.mediaType), c.answer);
        // Only AUDIOFILECD selects the removable table set; the cases after it show each later
        // configure setting it back.
        EXPECT_EQ(dm.RemovableSelected(), c.removable);
    }
    // The stored attribute and media type are those of the last call, trimmed and upper-cased.
    EXPECT_EQ(queries.Attribute(), "ALBUM");
    EXPECT_EQ(queries.MediaType(), "NOTHING");
}

TEST_F(QueriesTest, TwentyFiveAlbumsPageFromAnchorAndOffsetThroughTheParentList) {
    // The fixture's albums are removed so the idents are exactly 10 to 250 in steps of 10.
    dm.cdmp3album().emptyTable();
    // Zero-padded names make name order and ident order agree.
    for (int i = 1; i <= 25; ++i)
        add(dm.cdmp3album(), {{"ident", i * 10},
                              {"albumname", "Album " + std::string(i < 10 ? "0" : "") + std::to_string(i)}});
    queries.delphi_MBConfigure("ALBUM", "AUDIOFILE");
    struct Case {
        int nbitems;
        std::string anchor;
        int offset;
        std::string idents, first, last;  // IDENTs, PREVIOUS of the first row, NEXT of the last
    };
    // The offset counts records from the anchor: anchor 100 is the tenth record, so offset 1
    // starts the page at 110. From anchor 200 a ten-row page would run past 250, so it is moved
    // back to end on the last record, 160 to 250, with PREVIOUS 150. Anchor 0 with offset 2 starts
    // at the second record. An anchor no record has, or a negative page size, gives no rows; the
    // lowest int offset stops at the first record.
    const std::vector<Case> cases = {
        {10, "", 0, "10 20 30 40 50 60 70 80 90 100", "", "110"},
        {10, "100", 1, "110 120 130 140 150 160 170 180 190 200", "100", "210"},
        {10, "200", 1, "160 170 180 190 200 210 220 230 240 250", "150", ""},  // full last page
        {3, "0", 2, "20 30 40", "10", "50"},
        {40, "", 0, "", "", ""},  // every record: checked by count below
        {10, "999", 1, "", "", ""},
        {-5, "", 0, "", "", ""},
        // The farthest step back a page can ask for ends at the first record.
        {3, "100", std::numeric_limits<int>::min(), "10 20 30", "", "40"},
        {3, "", std::numeric_limits<int>::min(), "10 20 30", "", "40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nbitems) + " " + c.anchor + " " + std::to_string(c.offset));
        // Each page is also written to the transfer file, and ROWTOTALCOUNT is the whole list, 25,
        // whatever the page holds.
        std::string doc = queries.delphi_MBLoadParentFolderData(c.nbitems, c.anchor, c.offset, "");
        EXPECT_EQ(doc, transferFile());
        EXPECT_NE(doc.find("ROWTOTALCOUNT=\"25\""), std::string::npos);
        // Attributes must come in exactly this order, so a reordered row would not match and would
        // show up as a missing row.
        std::regex row("<ROW IDENT=\"(\\d*)\" ALBUMNAME=\"[^\"]*\" PREVIOUS=\"(\\d*)\" NEXT=\"(\\d*)\"/>");
        std::vector<std::smatch> rows;
        for (std::sregex_iterator it(doc.begin(), doc.end(), row), end; it != end; ++it) rows.push_back(*it);
        // Asking for more rows than exist returns all 25, with no record before the first or after
        // the last.
        if (c.nbitems == 40) {
            ASSERT_EQ(rows.size(), 25u);
            EXPECT_EQ(rows.front().str(2), "");
            EXPECT_EQ(rows.back().str(3), "");
            continue;
        }
        std::string idents;
        for (const auto& m : rows) idents += (idents.empty() ? "" : " ") + m.str(1);
        EXPECT_EQ(idents, c.idents);
        // A page with no rows has no neighbours to check.
        if (rows.empty()) continue;
        EXPECT_EQ(rows.front().str(2), c.first);
        EXPECT_EQ(rows.back().str(3), c.last);
    }
}

TEST_F(QueriesTest, TitlesOfAnAlbumAsMediaRowsInTrackOrder) {
    queries.delphi_MBConfigure("ALBUM", "AUDIOFILE");
    // Key and parent are matched in any case and with blanks trimmed, so album with " 1 " finds
    // album 1. PATH and FILENAME turn backslashes into slashes, DRIVE gains a colon, the stored
    // apostrophe form comes out as a backslash-quoted apostrophe, and durations are minutes and
    // two-digit seconds with milliseconds dropped: 185000 gives 3:05, 60500 gives 1:00.
    const std::string doc = queries.delphi_MBLoadFolderData(20, "", "album", " 1 ", "", "", 0);
    EXPECT_EQ(
        doc,
        "<ROWDATA ROWDATATYPE=\"DB_LoadMediafromAlbum_XML\" ROWTOTALCOUNT=\"2\">"
        "<ROW IDENT=\"1\" TITLE=\"L\\'été\" ARTIST=\"Edith\" ALBUM=\"Album A\" GENRE=\"Chanson\" "
        "PATH=\"C:/Music/A/\" MEDIATYPE=\"AudioFileWMedia\" DRIVE=\"C:\" TRACKNUMBER=\"1\" PREVIOUS=\"\" "
        "NEXT=\"2\" DURATION=\"3:05\" FILENAME=\"C:/Music/A/01 L\\'été.mp3\"/>"
        "<ROW IDENT=\"2\" TITLE=\"Balade\" ARTIST=\"Edith\" ALBUM=\"Album A\" GENRE=\"Pop\" "
        "PATH=\"C:/Music/A/\" MEDIATYPE=\"AudioFileWMedia\" DRIVE=\"C:\" TRACKNUMBER=\"2\" PREVIOUS=\"1\" "
        "NEXT=\"\" DURATION=\"1:00\" FILENAME=\"C:/Music/A/02 Balade.mp3\"/></ROWDATA>");
    EXPECT_EQ(transferFile(), doc);
    // The album query runs nested inside DB_LoadFolderData, each with a Begin and an End line.
    EXPECT_EQ(traces,
              (std::vector<std::string>{
                  "TVlmmediabib.DB_LoadFolderData.Begin", "TVlmmediabib.DB_LoadMediafromAlbum_XML.Begin",
                  "TVlmmediabib.DB_LoadMediafromAlbum_XML.End", "TVlmmediabib.DB_LoadFolderData.End"}));
    // Filtering cdmediabib to the album is undone before the call returns.
    EXPECT_FALSE(dm.cdmediabib().filtered());

    // Album 2 holds Zaz's title 3 of 3600000 ms and ident 123456 of 0 ms; the hour shows as 60:00,
    // minutes not carried into hours, and the 0 ms title as 00.
    const std::string hour = queries.delphi_MBLoadFolderData(20, "", "ALBUM", "2", "TITLE", "", 0);
    EXPECT_EQ(column(hour, "DURATION"), "00 60:00");
}

TEST_F(QueriesTest, AlbumsOfAnArtistCarryTheirWholeDuration) {
    queries.delphi_MBConfigure("ARTIST", "AUDIOFILE");
    // Rows come from the artist-album links of artist 2: link 3 gives Album A, link 2 Album B.
    // DURATION sums every title of the album, not only the artist's: Album A's titles are Edith's,
    // 185000 + 60500 = 245500 ms, shown as minutes, seconds and milliseconds 4:5:500.
    const std::string doc = queries.delphi_MBLoadFolderData(20, "", "ARTIST", "2", "ALBUM", "", 0);
    EXPECT_EQ(doc,
              "<ROWDATA ROWDATATYPE=\"DB_LoadArtistFromAlbum_XML\" ROWTOTALCOUNT=\"2\">"
              "<ROW ALBUM=\"Album A\" IDENT=\"1\" ALBUMIDENT=\"1\" RECORDIDENT=\"3\" ARTISTIDENT=\"2\" "
              "ARTISTNAME=\"Zaz\" DURATION=\"4:5:500\" NEXT=\"2\" PREVIOUS=\"\"/>"
              "<ROW ALBUM=\"Album B\" IDENT=\"2\" ALBUMIDENT=\"2\" RECORDIDENT=\"2\" ARTISTIDENT=\"2\" "
              "ARTISTNAME=\"Zaz\" DURATION=\"60\" NEXT=\"\" PREVIOUS=\"1\"/></ROWDATA>");
    // traces[1] is the inner query, traced as DB_LoadAlbumFromArtist_XML, a different name from
    // the ROWDATATYPE above.
    EXPECT_EQ(traces[1], "TVlmmediabib.DB_LoadAlbumFromArtist_XML.Begin");
    // The link table is not left filtered to the artist.
    EXPECT_FALSE(dm.cdArtistAlbum().filtered());
}

TEST_F(QueriesTest, ParentListsAsDocuments) {
    queries.delphi_MBConfigure("ALBUM", "AUDIOFILE");
    EXPECT_EQ(queries.delphi_MBLoadParentFolderData(10, "", 0, ""),
              "<ROWDATA ROWDATATYPE=\"DB_LoadParentFolderDataAlbum_XML\" ROWTOTALCOUNT=\"2\">"
              "<ROW IDENT=\"1\" ALBUMNAME=\"Album A\" PREVIOUS=\"\" NEXT=\"2\"/>"
              "<ROW IDENT=\"2\" ALBUMNAME=\"Album B\" PREVIOUS=\"1\" NEXT=\"\"/></ROWDATA>");

    queries.delphi_MBConfigure("ALBUM" + kDot + "ARTIST", "AUDIOFILE");
    // The ALBUM·ARTIST list runs 1, 3, 2, Album A's two links then Album B's; anchor 1 with offset
    // 1 is the next row, link 3, so PREVIOUS is 1 and NEXT 2, while ROWTOTALCOUNT still counts all
    // 3.
    EXPECT_EQ(queries.delphi_MBLoadParentFolderData(1, "1", 1, ""),
              "<ROWDATA ROWDATATYPE=\"DB_LoadParentFolderDataAlbumArtist_XML\" ROWTOTALCOUNT=\"3\">"
              "<ROW IDENT=\"3\" ALBUMIDENT=\"1\" ALBUMNAME=\"Album A\" ARTISTIDENT=\"2\" ARTISTNAME=\"Zaz\" "
              "PREVIOUS=\"1\" NEXT=\"2\"/></ROWDATA>");

    queries.delphi_MBConfigure("DIRECTORY", "PICTUREFILE");
    // Order name sorts folders by display name, Autres before Noël. Picture folders list DIRECTORY
    // before DATE, video folders the other way round, and both put NEXT before PREVIOUS.
    const std::string folders = queries.delphi_MBLoadParentFolderData(10, "", 0, "name");
    EXPECT_EQ(
        folders,
        "<ROWDATA ROWDATATYPE=\"DB_LoadParentFolderDataPictureDirectory_XML\" ROWTOTALCOUNT=\"2\">"
        "<ROW IDENT=\"2\" DIRECTORY=\"Autres\" DATE=\"15/06/2020\" PATH=\"C:/Photos/Autres/\" NEXT=\"1\" "
        "PREVIOUS=\"\"/>"
        "<ROW IDENT=\"1\" DIRECTORY=\"Noël\" DATE=\"01/02/2021\" PATH=\"C:/Photos/Noël/\" NEXT=\"\" "
        "PREVIOUS=\"2\"/></ROWDATA>");
    EXPECT_EQ(transferFile(), folders);

    queries.delphi_MBConfigure("DIRECTORY", "VIDEOFILE");
    EXPECT_EQ(queries.delphi_MBLoadParentFolderData(10, "", 0, ""),
              "<ROWDATA ROWDATATYPE=\"DB_LoadParentFolderDataVideoDirectory_XML\" ROWTOTALCOUNT=\"1\">"
              "<ROW IDENT=\"1\" DATE=\"01/01/2019\" DIRECTORY=\"Films\" PATH=\"C:/Films/\" NEXT=\"\" "
              "PREVIOUS=\"\"/></ROWDATA>");
}

TEST_F(QueriesTest, EveryParentListHasItsTypeOrderAndTraceName) {
    struct Case {
        std::string attribute, mediaType, order, type, idents;
    };
    // An empty order sorts picture folders by name (2 1), while date, in any case and with blanks,
    // puts the newer Noël first (1 2). GENRE·ARTIST runs Chanson–Edith 1, Chanson–Zaz 3, Pop–Edith
    // 2.
    const std::vector<Case> cases = {
        {"ALBUM", "AUDIOFILE", "", "DB_LoadParentFolderDataAlbum_XML", "1 2"},
        {"ARTIST", "AUDIOFILE", "", "DB_LoadParentFolderDataArtist_XML", "1 2"},
        {"GENRE", "AUDIOFILE", "", "DB_LoadParentFolderDataGenre_XML", "1 2"},
        {"ARTIST" + kDot + "ALBUM", "AUDIOFILE", "", "DB_LoadParentFolderDataArtistAlbum_XML", "1 2 3"},
        {"ALBUM" + kDot + "ARTIST", "AUDIOFILE", "", "DB_LoadParentFolderDataAlbumArtist_XML", "1 3 2"},
        {"GENRE" + kDot + "ARTIST", "AUDIOFILE", "", "DB_LoadParentFolderDataGenreArtist_XML", "1 3 2"},
        {"DIRECTORY", "PICTUREFILE", "", "DB_LoadParentFolderDataPictureDirectory_XML", "2 1"},
        {"DIRECTORY", "PICTUREFILE", " date", "DB_LoadParentFolderDataPictureDirectory_XML", "1 2"},
        {"DIRECTORY", "VIDEOFILE", "DATE", "DB_LoadParentFolderDataVideoDirectory_XML", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute + " " + c.mediaType + " " + c.order);
        queries.delphi_MBConfigure(c.attribute, c.mediaType);
        // Cleared after configure, so only the load's own lines are compared.
        traces.clear();
        std::string doc = queries.delphi_MBLoadParentFolderData(10, "", 0, c.order);
        EXPECT_EQ(rowDataType(doc), c.type);
        EXPECT_EQ(column(doc, "IDENT"), c.idents);
        EXPECT_EQ(traces, (std::vector<std::string>{"TVlmmediabib." + c.type + ".Begin",
                                                    "TVlmmediabib." + c.type + ".End"}));
    }
}

TEST_F(QueriesTest, EveryFolderQueryHasItsFilterOrderTypeAndTraceName) {
    struct Case {
        std::string mediaType, dataKey, parent, dataType, sort, type, traceName, idents;
    };
    const std::string albumArtist = "ALBUM" + kDot + "ARTIST", artistAlbum = "ARTIST" + kDot + "ALBUM",
                      genreArtist = "GENRE" + kDot + "ARTIST";
    const std::string mediaFromAlbum = "DB_LoadMediafromAlbum_XML",
                      artistFromAlbum = "DB_LoadArtistFromAlbum_XML";
    // type is the document's ROWDATATYPE and traceName the traced query; they are kept apart
    // because some queries trace another name than they type. Only the part of dataType before
    // kDot counts, and a compound parent follows the attribute's order: ARTIST·ALBUM with 1·2
    // means artist 1 in album 2, ident 123456.
    const std::vector<Case> cases = {
        {"AUDIOFILE", "ALBUM", "1", "", "", mediaFromAlbum, mediaFromAlbum, "1 2"},
        {"AUDIOFILE", "ALBUM", "1", "title", " albumtracks", mediaFromAlbum, mediaFromAlbum, "1 2"},
        {"AUDIOFILE", "ALBUM", "1", "", "TITLE", mediaFromAlbum, mediaFromAlbum, "2 1"},  // by title
        {"AUDIOFILE", "ALBUM", "1", "artist", "", artistFromAlbum, artistFromAlbum, "1 2"},
        {"AUDIOFILE", "ARTIST", "1", "TITLE", "", "DB_LoadMediafromArtist_XML", "DB_LoadMediafromArtist_XML",
         "1 2 123456"},
        {"AUDIOFILE", "ARTIST", "2", "ALBUM" + kDot + "X", "", artistFromAlbum, "DB_LoadAlbumFromArtist_XML",
         "1 2"},
        {"AUDIOFILE", "GENRE", "1", "", "", "DB_LoadMediafromGenre_XML", "DB_LoadMediafromGenre_XML", "1 3"},
        {"AUDIOFILE", "GENRE", "1", "ARTIST", "", "DB_LoadArtistFromGenre_XML", "DB_LoadArtistFromGenre_XML",
         "1 2"},
        {"AUDIOFILE", albumArtist, "1" + kDot + "1", "TITLE", "", "DB_LoadMediafromAlbumArtist_XML",
         "DB_LoadMediafromAlbumArtist_XML", "1 2"},
        {"AUDIOFILECD", albumArtist, kDot + "1", "", "", "DB_LoadMediafromAlbumArtist_XML",
         "DB_LoadMediafromAlbumArtist_XML", ""},  // an empty part is 0 (and the removable set is empty)
        {"AUDIOFILE", artistAlbum, "1" + kDot + "2", "TITLE" + kDot + "X", "",
         "DB_LoadMediafromArtistAlbum_XML", "DB_LoadMediafromArtistAlbum_XML", "123456"},
        {"AUDIOFILE", genreArtist, "2" + kDot + "1", "TITLE", "title", "DB_LoadMediafromGenreArtist_XML",
         "DB_LoadMediafromGenreArtist_XML", "2"},
        {"AUDIOFILE", genreArtist, kDot, "", "title", "DB_LoadMediafromGenreArtist_XML",
         "DB_LoadMediafromGenreArtist_XML", "5 4 6 7"},  // both parts empty: genre 0, artist 0
        {"PICTUREFILE", "ANY", "1", "", "", "DB_LoadMediaFromPicture_XML_XML", "DB_LoadMediaFromPicture_XML",
         "5 4"},
        {"VIDEOFILE", "", "1", "", "", "DB_LoadMediafromGenreArtist_XML", "DB_LoadMediaFromVideo_XML", "7"},
    };
    // An empty part of a compound parent counts as 0, so GENRE·ARTIST with kDot alone finds the
    // records with genre 0 and artist 0, the pictures and the video, and their title sort ignores
    // case: a, b, c, Film. TITLE sort puts Balade before the apostrophe title (2 1), and
    // PICTUREFILE lists folder 1 by file name, a.jpg then b.jpg.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mediaType + " " + c.dataKey + " " + c.parent + " " + c.dataType + " " + c.sort);
        // The attribute stays ALBUM for every case; the media type and dataKey choose the query.
        queries.delphi_MBConfigure("ALBUM", c.mediaType);
        // Cleared after configure so the four expected lines are the load's alone.
        traces.clear();
        std::string doc = queries.delphi_MBLoadFolderData(10, "", c.dataKey, c.parent, c.dataType, c.sort, 0);
        EXPECT_EQ(rowDataType(doc), c.type);
        EXPECT_EQ(column(doc, "IDENT"), c.idents);
        EXPECT_EQ(traces,
                  (std::vector<std::string>{
                      "TVlmmediabib.DB_LoadFolderData.Begin", "TVlmmediabib." + c.traceName + ".Begin",
                      "TVlmmediabib." + c.traceName + ".End", "TVlmmediabib.DB_LoadFolderData.End"}));
        // No query leaves any of the three tables filtered.
        EXPECT_FALSE(dm.cdmediabib().filtered());
        EXPECT_FALSE(dm.cdArtistAlbum().filtered());
        EXPECT_FALSE(dm.cdArtistGenre().filtered());
    }
}

TEST_F(QueriesTest, AudioCdTracksByDriveAndThePlayListHandedOver) {
    queries.delphi_MBConfigure("", "AUDIOCD");
    addMedia({1, "Piste 1", "D:\\Track01.cda", 0, 0, 0, 0, "1", "1000", std::string(AudioCD), "D"});
    addMedia({2, "Piste 1", "E:\\Track01.cda", 0, 0, 0, 0, "1", "1000", std::string(AudioCD), "E"});
    struct Case {
        std::string drive, idents;
    };
    // Audio CD rows are found by drive: d: matches D in any case with or without its colon, 0 or
    // empty means every drive, and a drive with no rows gives an empty list.
    for (const Case& c : std::vector<Case>{{"d:", "1"}, {"E", "2"}, {"0", "1 2"}, {"", "1 2"}, {"F", ""}}) {
        SCOPED_TRACE(c.drive);
        std::string doc = queries.delphi_MBLoadFolderData(10, "", c.drive, "", "", "", 0);
        EXPECT_EQ(rowDataType(doc), "DB_LoadMediaFromAudioCd_XML");
        EXPECT_EQ(column(doc, "IDENT"), c.idents);
    }
    // A drive given as a single quote is refused with TableError, and cdmediabib is not left
    // filtered after it.
    EXPECT_THROW(queries.delphi_MBLoadFolderData(10, "", "'", "", "", "", 0), TableError);
    EXPECT_FALSE(dm.cdmediabib().filtered());

    // Seeding the transfer file shows that a play-list load leaves it alone.
    writeFile(dir / "c" / "lib" / "CurrentXmltransfert.xml", "before");
    queries.delphi_MBConfigure("", "playlist");
    traces.clear();
    // A PLAYLIST load hands nbitems, anchor, offset and the upper-cased dataType to the callback
    // and answers its page unchanged; only the outer DB_LoadFolderData lines are traced.
    EXPECT_EQ(queries.delphi_MBLoadFolderData(7, "12", "", "", "artist", "", -2), "play list page");
    EXPECT_EQ(playListCalls, std::vector<std::string>{"7|12|-2|ARTIST"});
    EXPECT_EQ(traces, (std::vector<std::string>{"TVlmmediabib.DB_LoadFolderData.Begin",
                                                "TVlmmediabib.DB_LoadFolderData.End"}));
    EXPECT_EQ(transferFile(), "before");
}

TEST_F(QueriesTest, BadOrEmptyParentIdentsAreErrorsAndWriteNothing) {
    const std::string albumArtist = "ALBUM" + kDot + "ARTIST";
    struct Case {
        std::string mediaType, dataKey, parent, dataType;
    };
    // Each parent that is not a plain whole number is refused: empty, blank, text after a number,
    // letters, a number as large as 99999999999, a non-numeric part of a compound parent, or a
    // trailing quote.
    const std::vector<Case> cases = {
        {"AUDIOFILE", "ALBUM", "", ""},
        {"AUDIOFILE", "ALBUM", "   ", ""},
        {"AUDIOFILE", "ARTIST", "1 OR Ident = 2", ""},
        {"AUDIOFILE", "ARTIST", "", "ALBUM"},
        {"AUDIOFILE", "GENRE", "abc", "ARTIST"},
        {"AUDIOFILE", "ALBUM", "99999999999", "ARTIST"},
        {"AUDIOFILE", albumArtist, "1" + kDot + "x", "TITLE"},
        {"PICTUREFILE", "", "", ""},
        {"VIDEOFILE", "", "1'", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mediaType + " " + c.dataKey + " [" + c.parent + "] " + c.dataType);
        queries.delphi_MBConfigure("ALBUM", c.mediaType);
        writeFile(dir / "c" / "lib" / "CurrentXmltransfert.xml", "before");
        // Refused before anything is written: the transfer file still reads before, and cdmediabib
        // is not left filtered.
        EXPECT_THROW(queries.delphi_MBLoadFolderData(10, "", c.dataKey, c.parent, c.dataType, "", 0),
                     TableError);
        EXPECT_EQ(transferFile(), "before");
        EXPECT_FALSE(dm.cdmediabib().filtered());
    }
    // The library is intact afterwards.
    queries.delphi_MBConfigure("ALBUM", "AUDIOFILE");
    // A good query afterwards still finds both titles of album 1.
    EXPECT_EQ(column(queries.delphi_MBLoadFolderData(10, "", "ALBUM", "1", "", "", 0), "IDENT"), "1 2");
}

TEST_F(QueriesTest, UnknownAttributesKeysAndDataTypesAnswerNothingAndKeepTheDocument) {
    struct Case {
        std::string attribute, mediaType, dataKey, dataType;
        bool parentList;
    };
    // No parent list exists for DIRECTORY with audio, ALBUM with pictures or an unknown media
    // type; no folder query exists for key PATH, for the compound key with ARTIST data, or for an
    // unknown media type. The key is matched in any case but not trimmed, so " ALBUM" with its
    // blank is unknown. Each answers an empty string and writes nothing.
    const std::vector<Case> cases = {
        {"DIRECTORY", "AUDIOFILE", "", "", true},
        {"ALBUM", "PICTUREFILE", "", "", true},
        {"ALBUM", "NOTHING", "", "", true},
        {"ALBUM", "AUDIOFILE", "PATH", "", false},
        {"ALBUM", "AUDIOFILE", "ALBUM" + kDot + "ARTIST", "ARTIST", false},
        {"ALBUM", "AUDIOFILE", " ALBUM", "", false},
        {"ALBUM", "NOTHING", "ALBUM", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute + " " + c.mediaType + " " + c.dataKey + " " + c.dataType);
        queries.delphi_MBConfigure(c.attribute, c.mediaType);
        writeFile(dir / "c" / "lib" / "CurrentXmltransfert.xml", "before");
        EXPECT_EQ(c.parentList ? queries.delphi_MBLoadParentFolderData(10, "", 0, "")
                               : queries.delphi_MBLoadFolderData(10, "", c.dataKey, "1", c.dataType, "", 0),
                  "");
        EXPECT_EQ(transferFile(), "before");
    }
}

TEST_F(QueriesTest, MediaInfoAsCountedFields) {
    struct Case {
        int ident, offset;
        std::string types, answer;
    };
    // Each requested field, named in any case and separated by kDot, is a counted field in the
    // order asked: PATH, DRIVE and DURATION of ident 1 give 011C:/Music/A/, 002C: and 0033:5, the
    // duration here in minutes and unpadded seconds. Unknown names are skipped; nothing found, or
    // an unknown ident, answers 0. An empty list gives title, file name, duration, artist, album,
    // genre and media type. TITLE carries the ident after the title in five characters, 00001 for
    // 1.
    const std::vector<Case> cases = {
        {1, 0, "TITLE", countedField(kEte + "00001")},
        {123456, 0, "title", "009Long12345"},
        {1, 0, "PATH" + kDot + "DRIVE" + kDot + "DURATION", "011C:/Music/A/002C:0033:5"},
        {3, 0, "DURATION", "00260"},
        {4, 0, "DURATION" + kDot + "TRACKNUMBER", "000000"},  // empty values are still fields
        {1, 0, "FOO" + kDot + "ARTIST" + kDot + "BAR", "005Edith"},
        {1, 0, "FOO", "0"},
        {1, 0, "",
         countedField(kEte + "00001") + countedField("C:/Music/A/01 " + kEte + ".mp3") +
             "0033:5005Edith007Album A007Chanson015AudioFileWMedia"},
        {2, 0, "album" + kDot + "genre" + kDot + "tracknumber" + kDot + "mediatype",
         "007Album A003Pop0012015AudioFileWMedia"},
        {1, 1, "TITLE", "011Balade00002"},  // ident order
        {4, -2, "TITLE", "006c00006"},      // pictures walk their folders by file name
        {4, -1, "TITLE", "006a00005"},
        {4, 1, "TITLE", "009Long12345"},                 // the walk goes on past the folder
        {2, -5, "TITLE", countedField(kEte + "00001")},  // stops at the first record
        {999, 0, "TITLE", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ident) + " " + std::to_string(c.offset) + " " + c.types);
        // The offset moves from the record: audio steps in ident order, so 1 + 1 is Balade and 2 −
        // 5 stops at ident 1; a picture steps in file-name order over every record, so from b.jpg
        // (4) −1 is a.jpg, −2 is Autres\c.jpg and +1 is D:\long.mp3.
        EXPECT_EQ(queries.delphi_MBGetMediaInfo(c.ident, c.offset, c.types), c.answer);
    }
}

}  // namespace
}  // namespace vlm::library
