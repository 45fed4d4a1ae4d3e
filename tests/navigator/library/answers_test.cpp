/*
 * Checks the text the library hands the page: counted fields, escaped names and paths, durations
 * in three formats, transfer documents as strings and as saved files, and the records writePage
 * picks for a page. Each case compares exact output and prints its input on failure. The transfer
 * test maps drive C to a temporary folder so a save under "C:\\" can be read back, and the paging
 * fixture fills a fresh table of 25 records before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigator/library/CountedField.h"
#include "navigator/library/PageForm.h"
#include "navigator/library/Paging.h"
#include "navigator/library/TransferDocument.h"
#include "platform/text/Text.h"
#include "support/TempDir.h"

using namespace vlm;
using namespace vlm::library;
using vlm::test::readFile;
using vlm::test::TempDir;

namespace {

TEST(Answers, CountedFieldsAndPageFormArriveExactly) {
    // The three-digit prefix counts the value's characters before escaping, not bytes and not
    // escaped length: O'Neil gives 006 though seven characters follow, été gives 003 though it is
    // five UTF-8 bytes, and an empty value is just 000.
    const std::vector<std::pair<std::string, std::string>> counted = {
        {"12", "00212"},
        {"O'Neil", "006O\\'Neil"},
        {"C:\\x", "004C:\\\\x"},  // the page receives C:\x: four characters
        {"été", "003été"},
        {"😀", "002😀"},  // two UTF-16 units in the page
        {std::string(1234, 'a'), "123" + std::string(1234, 'a')},
        {"", "000"},
    };
    for (const auto& [value, expected] : counted) EXPECT_EQ(countedField(value), expected) << value;

    // Names in page form: every backslash and apostrophe escaped, so the page's side gets them back as
    // they were, whatever they hold.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"L\xC2\xB7été", "L\\'été"}, {"Rock 'n' Roll", "Rock \\'n\\' Roll"},
        {"AC\\DC", "AC\\\\DC"},      {"back\\\xC2\xB7s", "back\\\\\\'s"},
        {"a\\\\b", "a\\\\\\\\b"},    {"</script>😀", "</script>😀"},
    };
    // Only backslash and apostrophe change, each gaining a backslash, so the markup and emoji pass
    // through; the stored pair \xC2\xB7 comes out as an escaped apostrophe, as the first and
    // fourth pairs show.
    for (const auto& [stored, expected] : names) EXPECT_EQ(pageForm(stored), expected) << stored;
    // Unlike a name, a path has its backslashes turned into forward slashes instead of doubled,
    // keeps its trailing separator, and still escapes the apostrophe.
    EXPECT_EQ(pagePath("C:\\Mes Disques\\L\xC2\xB7"
                       "été\\"),
              "C:/Mes Disques/L\\'été/");
}

// Minutes never roll into hours: 3600000 gives 60:00. Media pads seconds and shows bare seconds
// under a minute (45000 gives 45); brief drops padding and zero seconds (60500 gives 1); only
// album adds leftover milliseconds, as 185500 gives 3:5:500.
TEST(Answers, DurationsInTheirThreeFormats) {
    struct Case {
        std::string stored;
        std::string media, brief, album;
    };
    const std::vector<Case> cases = {
        {"185000", "3:05", "3:5", "3:5"},
        {"3600000", "60:00", "60", "60"},
        {"45000", "45", "45", "45"},
        {"0", "00", "", ""},
        {"not a number", "00", "", ""},
        {"185500", "3:05", "3:5", "3:5:500"},
        {"60500", "1:00", "1", "1:500"},
        {"90000000", "1500:00", "1500", "1500"},  // more than a day keeps its minutes
    };
    for (const Case& c : cases) {
        // Parsed once and shared by all three formatters; text that is not a number gives the same
        // outputs as 0.
        std::int64_t ms = durationMilliseconds(c.stored);
        EXPECT_EQ(mediaDuration(ms), c.media) << c.stored;
        EXPECT_EQ(shortDuration(ms), c.brief) << c.stored;
        EXPECT_EQ(albumDuration(ms), c.album) << c.stored;
    }
}

TEST(Answers, TransferDocumentsAsTextAndAsFiles) {
    TempDir dir;
    platform::DriveMap drives = platform::DriveMap::parse("C=" + dir.path().string());
    platform::FileSystem files(drives);

    TransferDocument albums("DB_LoadParentFolderDataAlbum_XML", 25);
    // The name is put in page form first, then escaped for an XML attribute: angle brackets,
    // ampersand, double quote and newline become entities while the page-form backslash stays.
    // Attributes keep the given order and an empty value is still written.
    albums.addRow({{"IDENT", "1"},
                   {"ALBUMNAME", pageForm("L\xC2\xB7"
                                          "été <live> & \"more\"\nbis")},
                   {"PREVIOUS", ""},
                   {"NEXT", "2"}});
    const std::string expected =
        "<ROWDATA ROWDATATYPE=\"DB_LoadParentFolderDataAlbum_XML\" ROWTOTALCOUNT=\"25\"><ROW IDENT=\"1\" "
        "ALBUMNAME=\"L\\'été &lt;live&gt; &amp; &quot;more&quot;&#10;bis\" PREVIOUS=\"\" "
        "NEXT=\"2\"/></ROWDATA>";
    EXPECT_EQ(albums.text(), expected);
    albums.save(files, "C:\\");
    EXPECT_EQ(readFile(dir / "CurrentXmltransfert.xml"), expected);

    // Without a total, ROWTOTALCOUNT is left out; with no rows, ROWDATA closes itself.
    TransferDocument empty("SY_GetDirectoryFile_XML", std::nullopt);
    EXPECT_EQ(empty.text(), "<ROWDATA ROWDATATYPE=\"SY_GetDirectoryFile_XML\"/>");

    // With the third argument true, text() starts with a UTF-8 declaration and CRLF, but save
    // writes UTF-16LE behind a byte-order mark with a declaration naming UTF-16; the body is the
    // same and overwrites the earlier file.
    TransferDocument playList("DB_LoadMediafromPlayList_XML", 1, true);
    playList.addRow({{"IDENT", "1"}, {"TITLE", "Noël"}});
    const std::string body =
        "<ROWDATA ROWDATATYPE=\"DB_LoadMediafromPlayList_XML\" ROWTOTALCOUNT=\"1\"><ROW IDENT=\"1\" "
        "TITLE=\"Noël\"/>"
        "</ROWDATA>";
    EXPECT_EQ(playList.text(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n" + body);
    playList.save(files, "C:\\");
    std::string file = readFile(dir / "CurrentXmltransfert.xml");
    ASSERT_TRUE(file.starts_with("\xFF\xFE"));
    EXPECT_EQ(text::utf16leToUtf8(file.substr(2)),
              "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\r\n" + body);
}

class PagingTest : public ::testing::Test {
protected:
    PagingTest() : t({"T", {{"ident", FieldType::Integer, 0}}, {{"ix", "ident", true, true, false}}, "ix"}) {
        t.createDataSet();
        for (int i = 1; i <= 25; ++i) {
            t.insert();
            t.setField("ident", i * 10);  // keys 10..250: the record number times ten
            t.post();
        }
    }

    // "first-last prev next" of the page, keys divided by ten.
    std::string page(int nbitems, const std::string& anchor, int offset, bool lastPage = false) {
        // writePage calls back once per written row; prev is kept from the first row and next from
        // the last, giving the page's own neighbours.
        std::vector<std::string> rows;
        std::string prev, next;
        writePage(t, "ident", {nbitems, anchor, offset, lastPage},
                  [&](Table& table, const std::string& p, const std::string& n) {
                      if (rows.empty()) prev = p;
                      next = n;
                      rows.push_back(std::to_string(table.asInteger("ident") / 10));
                  });
        if (rows.empty()) return "none";
        auto tenth = [](const std::string& k) {
            return k.empty() ? std::string("-") : std::to_string(std::stoi(k) / 10);
        };
        return rows.front() + "-" + rows.back() + " " + tenth(prev) + " " + tenth(next);
    }

    Table t;
};

// Anchor 100 is record 10, so offset 1 starts at 11, 0 at 10 and -3 at 7. A page that would run
// past the end is pulled back to stay full (anchor 200 gives 16-25); one starting before record 1
// is clamped to it.
TEST_F(PagingTest, PagesFromAnAnchorAndAnOffsetAndAlwaysFullAtTheEnd) {
    EXPECT_EQ(page(10, "", 0), "1-10 - 11");
    EXPECT_EQ(page(10, "0", 1), "1-10 - 11");
    EXPECT_EQ(page(10, "", 3), "3-12 2 13");
    EXPECT_EQ(page(10, "100", 1), "11-20 10 21");
    EXPECT_EQ(page(10, "200", 1), "16-25 15 -");  // full last page
    EXPECT_EQ(page(10, "100", 0), "10-19 9 20");
    EXPECT_EQ(page(10, "100", -3), "7-16 6 17");
    EXPECT_EQ(page(10, "30", -9), "1-10 - 11");  // clamped to the first record
    EXPECT_EQ(page(30, "", 0), "1-25 - -");
    EXPECT_EQ(page(2147483647, "", 0), "1-25 - -");
    // An anchor that is no key gives nothing unless lastPage asks for the last full page; a count
    // of zero or less gives nothing, while the largest int returns all 25.
    EXPECT_EQ(page(10, "999", 1), "none");
    EXPECT_EQ(page(10, "999", 1, true), "16-25 15 -");
    EXPECT_EQ(page(10, "abc", 5), "5-14 4 15");  // not a key: no anchor
    EXPECT_EQ(page(0, "", 0), "none");
    EXPECT_EQ(page(-5, "", 0), "none");
    t.setFilter("ident = 50 OR ident = 60 OR ident = 70");
    t.setFiltered(true);
    // With the filter on only records 5 to 7 are visible, so the page after 5 holds 6 and 7 and
    // has no next.
    EXPECT_EQ(page(2, "50", 1), "6-7 5 -");
}

}  // namespace
