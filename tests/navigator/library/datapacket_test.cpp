/*
 * Round-trips tables through the XML data-packet format: records written with a Table are saved,
 * the file text is searched, and a second Table reopens it to compare every value. Further tests
 * load packets written by hand in older or unusual forms, refuse malformed or doubtful ones, and
 * cut oversized values to their field width. A refused open must report FileUnreadable, leave the
 * table inactive and the file byte for byte unchanged. Each test works in its own TempDir with the
 * definition folderDef returns.
 */
#include <gtest/gtest.h>

#include "navigator/library/table/Table.h"
#include "support/TempDir.h"

using namespace vlm::library;
using vlm::test::readFile;
using vlm::test::TempDir;
using vlm::test::writeFile;

namespace {

// PathAffName's width of 150 is the length the oversized-value test expects a loaded value to be
// cut to.
TableDef folderDef() {
    return {"CdPath",
            {{"ident", FieldType::Integer, 0},
             {"PathName", FieldType::Text, 252},
             {"pathDate", FieldType::DateTime, 0},
             {"pathDateStr", FieldType::Text, 20},
             {"pathLevel", FieldType::Integer, 0},
             {"PathAffName", FieldType::Text, 150}},
            {{"CdPathIndex1", "ident", true, true, false}, {"CdPathIndex2", "PathName", false, true, false}},
            "CdPathIndex1"};
}

TEST(DataPacket, EveryFieldTypeSurvivesASaveAndALoad) {
    TempDir dir;
    // Holds each character an attribute must escape (quote, angle brackets, ampersand, newline,
    // tab) plus a control character and non-ASCII text.
    const std::string tricky = "C:\\Mes \"Disques\" <&> l·été\nligne 2\ttab\x01 ☺";
    const DateTime when{1796997807123};  // 11/12/2026 14:03:27.123 on the local clock
    {
        // The table lives in its own scope, so it is gone before the file is read and reopened by
        // another table.
        Table t(folderDef());
        t.setFileName(dir / "mediaPicturepath.xml");
        t.createDataSet();
        t.insert();
        t.setField("ident", -7);
        t.setField("PathName", tricky);
        t.setField("pathDate", when);
        // The largest 32-bit value, to check that i4 keeps its full range.
        t.setField("pathLevel", 2147483647);
        t.post();
        t.insert();
        t.setField("ident", 2);  // every other field left null
        t.post();
        t.save();
    }
    std::string file = readFile(dir / "mediaPicturepath.xml");
    EXPECT_TRUE(file.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
    // Fragments are searched rather than the whole text compared, so attribute order is not
    // pinned. Only string fields carry a WIDTH; a date is eight date digits, T, the time and three
    // millisecond digits with no separator; null fields are left out of a row.
    for (const char* part :
         {"<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>", "<FIELD attrname=\"ident\" fieldtype=\"i4\"/>",
          "<FIELD attrname=\"PathName\" fieldtype=\"string\" WIDTH=\"252\"/>",
          "<FIELD attrname=\"pathDate\" fieldtype=\"dateTime\"/>", "</FIELDS><PARAMS/></METADATA>",
          "<ROWDATA>", "pathDate=\"20261211T14:03:27123\"", "<ROW ident=\"2\"/>"})
        EXPECT_NE(file.find(part), std::string::npos) << part;

    Table t(folderDef());
    t.setFileName(dir / "mediaPicturepath.xml");
    t.open();
    ASSERT_EQ(t.recordCount(), 2);
    t.first();
    EXPECT_EQ(t.asInteger("ident"), -7);
    // Everything comes back but the control character, which no XML document may hold: it has the
    // private-use form a file name with it has.
    std::string expected = tricky;
    // find locates the one control character and replace swaps that single byte for three; all
    // else must match exactly.
    expected.replace(expected.find('\x01'), 1, "\xEF\x80\x81");
    EXPECT_EQ(t.asString("PathName"), expected);
    EXPECT_EQ(t.asDateTime("pathDate"), when);
    EXPECT_EQ(t.asDateTime("pathDate").format("%d/%m/%Y %H:%M:%S"), "11/12/2026 14:03:27");
    EXPECT_EQ(t.asInteger("pathLevel"), 2147483647);
    t.next();
    // Fields never set come back null, not as empty text or zero.
    EXPECT_TRUE(t.isNull("PathName") && t.isNull("pathDate") && t.isNull("pathLevel"));
}

// Negative stored values reach before the clock's epoch; the three-digit year is written padded to
// four digits, as the search below checks, and each date must load back to the same instant,
// milliseconds included.
TEST(DataPacket, DatesOfEveryYearAFileMayCarrySurviveASaveAndALoad) {
    TempDir dir;
    const std::vector<DateTime> dates = {
        DateTime{-30628713600000},  // 0999-06-01: a year of three digits
        DateTime{-62135596800000},  // 0001-01-01
        DateTime{15000000000123},   // 2445-05-01
    };
    {
        Table t(folderDef());
        t.setFileName(dir / "mediaPicturepath.xml");
        t.createDataSet();
        for (std::size_t i = 0; i < dates.size(); ++i) {
            t.insert();
            t.setField("ident", static_cast<int>(i));
            t.setField("pathDate", dates[i]);
            t.post();
        }
        t.save();
    }
    EXPECT_NE(readFile(dir / "mediaPicturepath.xml").find("pathDate=\"09990601T00:00:00000\""),
              std::string::npos);
    Table t(folderDef());
    t.setFileName(dir / "mediaPicturepath.xml");
    t.open();
    ASSERT_EQ(t.recordCount(), 3);
    t.first();
    for (const DateTime& d : dates) {
        EXPECT_EQ(t.asDateTime("pathDate"), d) << d.stored();
        t.next();
    }
}

TEST(DataPacket, ALegacySingleBytePacketLoads) {
    // As the older engine wrote them: no encoding declared, Windows-1252 bytes, inserted rows marked,
    // a column this table does not have, a plain date. The second form, with a comment and a value
    // holding a carriage return, is read by the general XML path rather than the row scanner.
    const std::string head =
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"ident\" fieldtype=\"i4\"/><FIELD attrname=\"PathName\" fieldtype=\"string\" "
        "WIDTH=\"252\"/><FIELD attrname=\"pathDate\" fieldtype=\"date\"/><FIELD attrname=\"Old\" "
        "fieldtype=\"string\" WIDTH=\"5\"/></FIELDS><PARAMS DEFAULT_ORDER=\"1\" PRIMARY_KEY=\"1\" "
        "LCID=\"1036\"/></METADATA>";
    // The single bytes in the path are Windows-1252 and must load as UTF-8; RowState 4 is
    // accepted, and Old, declared in the packet's FIELDS but absent from folderDef, is ignored.
    const std::string row1 =
        "<ROW RowState=\"4\" ident=\"1\" PathName=\"C:\\Caf\xe9\\l\xb7\xe9t\xe9\\\" pathDate=\"20040119\" "
        "Old=\"x\"/>";
    // Both forms name the second row's field PATHNAME in upper case, so attribute names match
    // fields regardless of case; the second also uses single quotes and a &#13; reference that
    // must load as a carriage return.
    const std::vector<std::pair<std::string, std::string>> forms = {
        {"as written",
         head + "<ROWDATA>" + row1 + "<ROW ident=\"2\" PATHNAME=\"D:\\\"/></ROWDATA></DATAPACKET>"},
        {"unusual", head + "<ROWDATA>\r\n" + row1 +
                        "<!-- kept by hand -->\r\n<ROW ident='2' PATHNAME='D:\\&#13;'/>"
                        "</ROWDATA></DATAPACKET>"},
    };
    for (const auto& [label, content] : forms) {
        SCOPED_TRACE(label);
        TempDir dir;
        writeFile(dir / "legacy.xml", content);
        Table t(folderDef());
        t.setFileName(dir / "legacy.xml");
        t.open();
        ASSERT_EQ(t.recordCount(), 2);
        t.first();
        EXPECT_EQ(t.asString("PathName"), "C:\\Café\\l·été\\");
        // The packet declares pathDate as a plain date, yet it loads into the DateTime field.
        EXPECT_EQ(t.asDateTime("pathDate").format("%Y-%m-%d"), "2004-01-19");
        t.next();
        EXPECT_EQ(t.asString("PathName"), label == "unusual" ? "D:\\\r" : "D:\\");
    }
}

// Each packet differs from an acceptable one in one respect: Extra is refused where Old loads
// because Old is declared in FIELDS, RowState 8 is refused where 4 loads, and 4294967296 is the
// first value that needs more than 32 bits.
TEST(DataPacket, PacketsThatCannotBeTakenWithCertaintyAreRefused) {
    const std::string head =
        "<?xml version=\"1.0\"?><DATAPACKET><METADATA><FIELDS><FIELD attrname=\"ident\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"PathName\" fieldtype=\"string\" WIDTH=\"252\"/><FIELD attrname=\"pathDate\" "
        "fieldtype=\"dateTime\"/></FIELDS><PARAMS/></METADATA><ROWDATA>";
    const std::string tail = "</ROWDATA></DATAPACKET>";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty file", ""},
        {"not XML", "ident;PathName\n1;C:\\\n"},
        {"truncated", head + "<ROW ident=\"1\" PathName=\"C:\\"},
        {"another root", "<?xml version=\"1.0\"?><TABLE/>"},
        {"no fields", "<DATAPACKET><ROWDATA/></DATAPACKET>"},
        {"field without type",
         "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"ident\"/></FIELDS></METADATA></DATAPACKET>"},
        {"unknown field type",
         "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"x\" "
         "fieldtype=\"bin.hex\"/></FIELDS></METADATA></DATAPACKET>"},
        {"field of another type",
         "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"ident\" fieldtype=\"string\" WIDTH=\"5\"/></FIELDS>"
         "</METADATA></DATAPACKET>"},
        {"integer that is text", head + "<ROW ident=\"one\"/>" + tail},
        {"integer beyond 32 bits", head + "<ROW ident=\"4294967296\"/>" + tail},
        {"impossible date", head + "<ROW ident=\"1\" pathDate=\"20041399T25:00:00000\"/>" + tail},
        {"attribute that is no field", head + "<ROW ident=\"1\" Extra=\"1\"/>" + tail},
        {"unmerged change", head + "<ROW RowState=\"8\" ident=\"1\"/>" + tail},
        {"repeated unique key", head + "<ROW ident=\"1\"/><ROW ident=\"1\"/>" + tail},
    };
    for (const auto& [label, content] : cases) {
        TempDir dir;
        writeFile(dir / "t.xml", content);
        Table t(folderDef());
        t.setFileName(dir / "t.xml");
        // An open that succeeds fails the test, and any exception other than TableError escapes
        // the try and fails it too.
        try {
            t.open();
            ADD_FAILURE() << "opened: " << label;
        } catch (const TableError& e) {
            // Every refusal, whatever its cause, reports FileUnreadable and names the file in its
            // message.
            EXPECT_EQ(e.kind, TableError::Kind::FileUnreadable) << label;
            EXPECT_NE(std::string(e.what()).find("t.xml"), std::string::npos) << label << ": " << e.what();
        }
        EXPECT_FALSE(t.active()) << label;
        // Opening never repairs or rewrites a refused file.
        EXPECT_EQ(readFile(dir / "t.xml"), content) << label;
    }
    // A missing file must throw as well; only the exception type is checked here.
    Table missing(folderDef());
    missing.setFileName("/nonexistent/folder/t.xml");
    EXPECT_THROW(missing.open(), TableError);
}

// A file may exceed a declared width: the million-character value is cut to the table's 150 rather
// than refused, and the table fields the packet does not declare are simply absent.
TEST(DataPacket, AnOversizedValueIsCutToItsField) {
    TempDir dir;
    writeFile(dir / "t.xml",
              "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"PathAffName\" fieldtype=\"string\" "
              "WIDTH=\"150\"/></FIELDS></METADATA><ROWDATA><ROW PathAffName=\"" +
                  std::string(1'000'000, 'x') + "\"/></ROWDATA></DATAPACKET>");
    Table t(folderDef());
    t.setFileName(dir / "t.xml");
    t.open();
    t.first();
    EXPECT_EQ(t.asString("PathAffName"), std::string(150, 'x'));
}

}  // namespace
