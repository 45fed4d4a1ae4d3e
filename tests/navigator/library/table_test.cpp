/*
 * Tests the Table class against a six-record media table. A fixture builds the table from a
 * definition of fields and indexes, opens it, and fills it through insert, setField and post. Each
 * test then drives one area: filters, unique keys, index order, cursor movement, locate and
 * findKey, deletion, value conversion, and the open and post lifecycle. Steps within a test depend
 * on the cursor, index and filter left by earlier steps. Results are mostly checked as the list of
 * idents met while walking the current order.
 */
#include "navigator/library/table/Table.h"
#include "navigator/library/table/TableData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vlm::library;

namespace {

// Going by the tests below, ixIdent and ixAlbum refuse duplicate values and ixTitleDown orders
// descending. The index on "title" shows that field names are matched without case. Title holds at
// most 10 characters.
TableDef mediaDef() {
    return {"Media",
            {{"Ident", FieldType::Integer, 0},
             {"Title", FieldType::Text, 10},
             {"Artist", FieldType::Integer, 0},
             {"Album", FieldType::Text, 20},
             {"MediaType", FieldType::Text, 20},
             {"Added", FieldType::DateTime, 0}},
            {{"ixIdent", "Ident", true, true, false},
             {"ixTitle", "Title", false, false, false},
             {"ixTitleDown", "title", false, false, true},
             {"ixArtistTitle", "Artist;Title", false, false, false},
             {"ixAlbum", "Album", false, true, false}},
            "ixIdent"};
}

// One seed record; a null album leaves the Album field unset.
struct Row {
    int ident;
    const char* title;
    int artist;
    const char* album;
    const char* type;
};

// Key checks and the before-post handler run in post, so their errors surface from this call with
// the record left unposted.
void add(Table& t, const Row& r) {
    t.insert();
    t.setField("Ident", r.ident);
    t.setField("Title", std::string(r.title));
    t.setField("Artist", r.artist);
    // Rows 3 and 6 both leave Album null, and the unique ixAlbum still accepts them both.
    if (r.album) t.setField("Album", std::string(r.album));
    t.setField("MediaType", std::string(r.type));
    t.post();
}

class TableTest : public ::testing::Test {
protected:
    // createDataSet must come first, because a table that was never opened throws on navigation.
    // Titles mix case and accents to exercise collation, and albums "rock" and "Rock" differ only
    // in case.
    TableTest() : t(mediaDef()) {
        t.createDataSet();
        for (const Row& r : std::vector<Row>{{1, "zebra", 2, "A", "Audio"},
                                             {2, "Eagle", 1, "B", "Audio"},
                                             {3, "élan", 2, nullptr, "Video"},
                                             {4, "apple", 1, "rock", "Audio"},
                                             {5, "eagle", 3, "Rock", "Picture"},
                                             {6, "Zoo", 2, nullptr, "Audio"}})
            add(t, r);
    }

    // Walks the active index under any active filter and leaves the cursor at eof. The lowercase
    // "ident" relies on case-blind field names.
    std::vector<int> identsInOrder() {
        std::vector<int> out;
        for (t.first(); !t.eof(); t.next()) out.push_back(t.asInteger("ident"));
        return out;
    }

    Table t;
};

TEST_F(TableTest, FiltersTakeTheLibrarysFormsAndRefuseAnythingElse) {
    // Worked case for precedence: "Audio AND Artist = 2" gives {1, 6}, and OR with Video adds 3,
    // giving {1, 3, 6}. A blank filter passes every record.
    const std::vector<std::pair<std::string, std::vector<int>>> valid = {
        {"MediaType = 'Audio'", {1, 2, 4, 6}},
        {"mediatype='Audio' AND artist=1", {2, 4}},
        {"MEDIATYPE = 'Video' OR MediaType = 'Audio' AND Artist = 2", {1, 3, 6}},  // AND binds tighter
        {"MediaType = 'audio'", {}},                                               // texts compare exactly
        {"Artist = -1", {}},
        {"Title = 'élan'", {3}},
        {"   ", {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& [filter, idents] : valid) {
        t.setFilter(filter);
        t.setFiltered(true);
        EXPECT_EQ(identsInOrder(), idents) << filter;
        // recordCount counts only records passing the filter.
        EXPECT_EQ(t.recordCount(), static_cast<int>(idents.size())) << filter;
        t.setFiltered(false);
    }
    // Covers missing operands, a text literal for an integer field and the reverse, an unknown
    // field, an integer overflow, trailing garbage, an unknown operator and a DateTime field.
    const std::vector<std::string> invalid = {
        "Artist = ",
        "Artist",
        "Artist = 'x'",
        "MediaType = 5",
        "Nope = 1",
        "Artist = 1 AND",
        "Title = 'open",
        "Artist = 1 XOR Artist = 2",
        "Artist = 99999999999",
        "Artist = 1a",
        "Artist == 1",
        "= 1",
        "Artist = 1 Artist = 2",
        "Added = 1",
    };
    // Each bad text is rejected when filtering is switched on, with kind BadFilter, and filtering
    // stays off.
    for (const auto& filter : invalid) {
        t.setFilter(filter);  // not checked while the filter is off
        try {
            t.setFiltered(true);
            ADD_FAILURE() << "accepted: " << filter;
        } catch (const TableError& e) {
            EXPECT_EQ(e.kind, TableError::Kind::BadFilter) << filter;
        }
        EXPECT_FALSE(t.filtered()) << filter;
    }
    // While filtering is on, setFilter parses at once, so a bad text throws and Artist = 2 stays
    // in force with records 1, 3 and 6.
    t.setFilter("Artist = 2");
    t.setFiltered(true);
    EXPECT_THROW(t.setFilter("Artist ="), TableError);
    EXPECT_EQ(t.filter(), "Artist = 2") << "a refused text must not replace the one in force";
    EXPECT_EQ(t.recordCount(), 3);
}

// A duplicate Ident gives KeyViolation but keeps the record in Insert, so the caller must cancel
// it; afterwards the count is back to 6.
TEST_F(TableTest, UniqueKeysAreExactAndAViolationLeavesTheRecordToCancel) {
    t.insert();
    t.setField("Ident", 3);
    try {
        t.post();
        FAIL() << "duplicate ident posted";
    } catch (const TableError& e) {
        EXPECT_EQ(e.kind, TableError::Kind::KeyViolation);
    }
    EXPECT_EQ(t.state(), Table::State::Insert);
    t.cancel();
    EXPECT_EQ(t.recordCount(), 6);

    // Album uniqueness is exact. Record 5 already holds "Rock", so record 4 cannot take it.
    // Keeping its own "rock" is not a conflict, and a new "ROCK" is accepted.
    ASSERT_TRUE(t.locate("Ident", 4));
    t.edit();
    t.setField("Album", std::string("Rock"));  // another record holds exactly this album
    EXPECT_THROW(t.post(), TableError);
    t.cancel();
    t.edit();
    t.setField("Album", std::string("rock"));  // its own key
    t.setField("Title", std::string("apple2"));
    t.post();
    EXPECT_EQ(t.asString("Title"), "apple2");
    add(t, {7, "x", 0, "ROCK", "Audio"});  // differs only in case: allowed
    EXPECT_EQ(t.recordCount(), 7);
}

TEST_F(TableTest, IndexesOrderTextsWithoutCaseOrAccentsAndTieDeterministically) {
    // Index names are matched without case and reported under their defined spelling.
    t.setIndexName("IXTITLE");
    EXPECT_EQ(t.indexName(), "ixTitle");
    // Eagle (2) and eagle (5) tie once case is ignored; they come out 2 then 5 here, and exactly
    // reversed in the descending index.
    EXPECT_EQ(identsInOrder(), (std::vector<int>{4, 2, 5, 3, 1, 6}));  // apple Eagle eagle élan zebra Zoo
    t.setIndexName("ixTitleDown");
    EXPECT_EQ(identsInOrder(), (std::vector<int>{6, 1, 3, 5, 2, 4}));
    t.setIndexName("ixArtistTitle");
    // Artist 1 gives apple, Eagle; Artist 2 gives élan, zebra, Zoo; Artist 3 gives eagle.
    EXPECT_EQ(identsInOrder(), (std::vector<int>{4, 2, 3, 1, 6, 5}));
    // An empty name drops the index and walks the records in insertion order.
    t.setIndexName("");
    EXPECT_EQ(identsInOrder(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_THROW(t.setIndexName("nope"), TableError);
    // Letters of Central European names beside their base letters; accents written as marks after the
    // letter count for as little as composed ones.
    using detail::collationKey;
    // The key lowercases and strips accents. Ł therefore files as l, between "lucas" and "lyon".
    EXPECT_LT(collationKey("Lucas"), collationKey("\xC5\x81ukasz"));  // Łukasz
    EXPECT_LT(collationKey("\xC5\x81ukasz"), collationKey("Lyon"));
    EXPECT_EQ(collationKey("\xC5\xA0koda \xC5\x91r"), "skoda or");  // Škoda őr
    EXPECT_EQ(collationKey("E\xCC\x81lan"), collationKey("\xC3\xA9lan"));
}

// moveBy returns the steps actually taken. From record 3, a move of 10 stops after 3 at the last
// record, setting eof while record 6 stays current. From 6, a move of -10 goes back 5 to record 1.
TEST_F(TableTest, MovingStopsAtBothEndsAndSaysHowFarItWent) {
    t.first();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.moveBy(2), 2);
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_EQ(t.moveBy(10), 3);
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.asInteger("Ident"), 6);
    EXPECT_EQ(t.moveBy(-10), -5);
    EXPECT_TRUE(t.bof());
    EXPECT_FALSE(t.eof());
    EXPECT_EQ(t.asInteger("Ident"), 1);
    EXPECT_EQ(t.moveBy(0), 0);

    t.setFilter("MediaType = 'Audio'");
    t.setFiltered(true);
    t.first();
    // Audio passes 1, 2, 4 and 6. Moving 2 from ident 1 reaches 4, at position 3. A move of 5 then
    // manages only 1 step.
    EXPECT_EQ(t.moveBy(2), 2);
    EXPECT_EQ(t.asInteger("Ident"), 4);
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_EQ(t.moveBy(5), 1);
    EXPECT_TRUE(t.eof());
    t.setRecNo(2);
    EXPECT_EQ(t.asInteger("Ident"), 2);
    // Another filter in force: the current record keeps its place among the records that now pass.
    t.setRecNo(3);
    t.setFilter("Artist = 1 OR Artist = 3");  // 2, 4, 5 pass; the current record is 4
    // Record 4 passes the new filter too, so it stays current and becomes second of 2, 4, 5.
    EXPECT_EQ(t.recNo(), 2);
    t.next();
    EXPECT_EQ(t.asInteger("Ident"), 5);
    t.setFilter("MediaType = 'Audio'");
    t.last();
    // next past the last record sets eof but keeps that record current.
    t.next();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.asInteger("Ident"), 6);
}

TEST_F(TableTest, LocateFindsTheFirstMatchInActiveOrderWithOrWithoutCase) {
    struct Case {
        const char* index;
        const char* field;
        Value value;
        bool ignoreCase;
        int expected;  // 0: not found
    };
    // Before each search the cursor returns to first, and locate reports the first match in the
    // active order. Ignoring case does not ignore accents. A field without an index can still be
    // searched.
    const std::vector<Case> cases = {
        {"ixIdent", "Ident", 5, false, 5},
        {"ixIdent", "ident", 42, false, 0},
        {"ixTitle", "Title", std::string("eagle"), false, 5},
        {"ixTitle", "Title", std::string("EAGLE"), false, 0},
        {"ixTitle", "Title", std::string("EAGLE"), true, 2},      // active index: Eagle before eagle
        {"ixTitleDown", "Title", std::string("EAGLE"), true, 5},  // descending: eagle first
        {"ixIdent", "Title", std::string("ÉLAN"), true, 3},       // found through another index
        {"ixIdent", "Title", std::string("elan"), true, 0},       // accents are not letter case
        {"ixTitle", "MediaType", std::string("audio"), true, 4},  // no index on the field
        {"ixArtistTitle", "Artist", 2, false, 3},
    };
    for (const Case& c : cases) {
        t.setIndexName(c.index);
        t.first();
        bool found = t.locate(c.field, c.value, c.ignoreCase);
        EXPECT_EQ(found, c.expected != 0) << c.index << " " << c.field;
        if (c.expected) {
            EXPECT_EQ(t.asInteger("Ident"), c.expected) << c.index << " " << c.field;
        }
    }
    t.setFilter("Artist = 3");
    t.setFiltered(true);
    t.setIndexName("ixTitle");
    // With only record 5 passing Artist = 3, the case-blind search can no longer reach Eagle (2).
    EXPECT_TRUE(t.locate("Title", std::string("EAGLE"), true));
    EXPECT_EQ(t.asInteger("Ident"), 5) << "locate keeps to the filtered records";
    t.setIndexName("ixArtistTitle");
    // findKey takes values for the active index's fields in their order, here Artist then Title.
    EXPECT_TRUE(t.findKey({3, std::string("eagle")}));
    EXPECT_FALSE(t.findKey({2}));
}

TEST_F(TableTest, DeleteMakesTheNextRecordCurrentAndRunsTheHandler) {
    std::vector<int> seen;
    // The handler runs after the record is gone, so it sees counts 5 and then 4.
    t.setAfterDelete([&](Table& table) { seen.push_back(table.recordCount()); });
    t.setIndexName("ixTitle");
    ASSERT_TRUE(t.locate("Ident", 5));
    t.deleteRecord();
    EXPECT_EQ(t.asInteger("Ident"), 3);  // élan follows eagle
    t.last();
    t.deleteRecord();
    EXPECT_EQ(t.asInteger("Ident"), 1);  // the last one went: zebra is last now
    EXPECT_EQ(seen, (std::vector<int>{5, 4}));
    // The loop the library uses to delete what a filter shows.
    t.setFilter("MediaType = 'Audio'");
    t.setFiltered(true);
    // deleteRecord makes the next record current, so this loop needs no next() and ends when the
    // filtered view is empty. Of the remaining 1 to 4, only record 3 is not Audio.
    for (t.first(); !t.isEmpty();) t.deleteRecord();
    t.setFiltered(false);
    EXPECT_EQ(t.recordCount(), 1);
    t.first();
    EXPECT_EQ(t.asInteger("Ident"), 3);
    // After emptying, eof and bof are both true and deleting throws.
    t.emptyTable();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(t.eof() && t.bof());
    EXPECT_THROW(t.deleteRecord(), TableError);
}

// Title is cut by characters, not bytes: each é takes two bytes. A failed conversion throws but
// leaves the insert open, so post still succeeds.
TEST_F(TableTest, ValuesAreConvertedOrCutToTheirFields) {
    t.insert();
    t.setField("Ident", std::string(" 77 "));
    t.setField("Title", std::string("ééééééééééxyz"));  // 13 characters into 10
    t.setField("Artist", std::string("-3"));
    t.setField("Album", 1234);
    EXPECT_EQ(t.asString("Album"), "1234");
    t.setField("MediaType", std::string("caf\xe9"));  // stray single-byte text becomes UTF-8
    // An embedded NUL ends the text.
    t.setField("Album", std::string("Best\0garbage", 12));
    EXPECT_THROW(t.setField("Artist", std::string("abc")), TableError);
    EXPECT_THROW(t.setField("Added", std::string("today")), TableError);
    EXPECT_THROW(t.setField("Nope", 1), TableError);
    t.post();
    EXPECT_EQ(t.asInteger("Ident"), 77);
    EXPECT_EQ(t.asString("Title"), "éééééééééé");
    EXPECT_EQ(t.asInteger("Artist"), -3);
    EXPECT_EQ(t.asString("Album"), "Best");
    EXPECT_EQ(t.asString("MediaType"), "café");
    // An unset DateTime reads as null, with msec 0.
    EXPECT_TRUE(t.isNull("Added"));
    EXPECT_EQ(t.asDateTime("Added").msec, 0);
    // After post the table is back in browse, where fields cannot change.
    EXPECT_THROW(t.setField("Title", std::string("x")), TableError) << "fields change only in insert or edit";
}

TEST(TableLifecycle, AClosedTableRefusesWorkAndAPostCanBeRefused) {
    Table t(mediaDef());
    EXPECT_THROW(t.first(), TableError);
    EXPECT_THROW(t.recordCount(), TableError);
    t.createDataSet();
    // An exception from the before-post handler becomes a TableError of kind PostAborted carrying
    // its message. Unlike a key violation, the record is dropped and the table returns to Browse.
    t.setBeforePost([](Table& table) {
        if (table.asString("MediaType") == "Bad") throw std::runtime_error("Erreur, type Incorrect ");
    });
    add(t, {1, "a", 0, nullptr, "Audio"});
    try {
        add(t, {2, "b", 0, nullptr, "Bad"});
        FAIL();
    } catch (const TableError& e) {
        EXPECT_EQ(e.kind, TableError::Kind::PostAborted);
        EXPECT_STREQ(e.what(), "Erreur, type Incorrect ");
    }
    EXPECT_EQ(t.state(), Table::State::Browse);
    EXPECT_EQ(t.recordCount(), 1);
}

}  // namespace
