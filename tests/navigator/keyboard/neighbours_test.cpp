// The keyboard's moves, record by record, as the layouts' tables give them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigator/keyboard/KeyNeighbours.h"

namespace vlm::keyboard {
namespace {

// One expected record as plain C strings, in the order key, left, up, right, down that each table
// line below follows.
struct Row {
    const char* key;
    const char* left;
    const char* up;
    const char* right;
    const char* down;
};

// Pairs layout and rows by position, so the right moves in another order still fail. The size
// check is an ASSERT so the loop never indexes past the shorter vector, and SCOPED_TRACE adds the
// expected key to every failure inside it, so a wrong move names its record rather than an index.
void expectRows(const std::vector<KeyNeighbours>& layout, const std::vector<Row>& rows) {
    ASSERT_EQ(layout.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].key);
        EXPECT_EQ(layout[i].key, rows[i].key);
        EXPECT_EQ(layout[i].left, rows[i].left);
        EXPECT_EQ(layout[i].up, rows[i].up);
        EXPECT_EQ(layout[i].right, rows[i].right);
        EXPECT_EQ(layout[i].down, rows[i].down);
    }
}

// Moves wrap around the layout's edges: from bechap, left leads to BF12 at the end of the function
// row and up to bLeftCtrl at the bottom, while down from btvalide returns to bechap and down from
// BtAnnule to BF12. All 99 records are listed, so adding, removing or reordering a key in
// kFullLayout means editing this table at the same place.
TEST(KeyNeighbours, TheFullLayoutInListOrder) {
    const std::vector<Row> rows = {
        {"bechap", "BF12", "bLeftCtrl", "bF1", "Bexposant"},
        {"bF1", "bechap", "btvalide", "BF2", "b2"},
        {"BF2", "bF1", "btvalide", "BF3", "b3"},
        {"BF3", "BF2", "btvalide", "BF4", "b4"},
        {"BF4", "BF3", "btvalide", "BF5", "b5"},
        {"BF5", "BF4", "btvalide", "BF6", "b6"},
        {"BF6", "BF5", "btvalide", "BF7", "b7"},
        {"BF7", "BF6", "btvalide", "BF8", "b8"},
        {"BF8", "BF7", "btvalide", "BF9", "b9"},
        {"BF9", "BF8", "btvalide", "BF10", "b0"},
        {"BF10", "BF9", "btvalide", "BF11", "bdegre"},
        {"BF11", "BF10", "btvalide", "BF12", "bplus"},
        {"BF12", "BF11", "btvalide", "BHome", "bbackspace"},
        {"BHome", "BF12", "Bsuppr", "Bpageup", "BFin"},
        {"Bpageup", "BHome", "BInsert", "BPnDivide", "BpageDown"},
        {"BFin", "bbackspace", "BHome", "Bsuppr", "BpageDown"},
        {"BpageDown", "BFin", "Bpageup", "bPN7", "BInsert"},
        {"Bsuppr", "BEnter", "BFin", "BInsert", "BHome"},
        {"BInsert", "Bsuppr", "BpageDown", "bPN7", "Bpageup"},
        {"BPnDivide", "Bpageup", "BtAnnule", "BPnMultiply", "BpN8"},
        {"BPnMultiply", "BPnDivide", "BtAnnule", "BPnmoins", "BPn9"},
        {"BPnmoins", "BPnMultiply", "BtAnnule", "Bexposant", "BPnplus"},
        {"bPN7", "BInsert", "BPnDivide", "BpN8", "BPN4"},
        {"BpN8", "bPN7", "BPnDivide", "BPn9", "BPN5"},
        {"BPn9", "BpN8", "BPnMultiply", "BPnplus", "BPN6"},
        {"BPnplus", "BPn9", "BPnmoins", "BTab", "BPnEnter"},
        {"BPN4", "BEnter", "bPN7", "BPN5", "BPn1"},
        {"BPN5", "BPN4", "BpN8", "BPN6", "BPn2"},
        {"BPN6", "BPN5", "BPn9", "BPnplus", "BPn3"},
        {"BPn1", "BMode", "BPN4", "BPn2", "BPn0"},
        {"BPn2", "BPn1", "BPN5", "BPn3", "BPn0"},
        {"BPn3", "BPn2", "BPN6", "BPnEnter", "BPnpoint"},
        {"BPnEnter", "BPn3", "BPnplus", "BleftShift", "BtAnnule"},
        {"BPn0", "bRightCtrl", "BPn1", "BPnpoint", "BtAnnule"},
        {"BPnpoint", "BPn0", "BPn3", "BPnEnter", "BtAnnule"},
        {"Bexposant", "BPnmoins", "bechap", "b1", "BTab"},
        {"b1", "Bexposant", "bechap", "b2", "BTab"},
        {"b2", "b1", "bF1", "b3", "BA"},
        {"b3", "b2", "BF2", "b4", "BZ"},
        {"b4", "b3", "BF3", "b5", "BE"},
        {"b5", "b4", "BF4", "b6", "BR"},
        {"b6", "b5", "BF5", "b7", "BT"},
        {"b7", "b6", "BF6", "b8", "BY"},
        {"b8", "b7", "BF7", "b9", "BU"},
        {"b9", "b8", "BF8", "b0", "BI"},
        {"b0", "b9", "BF9", "bdegre", "BO"},
        {"bdegre", "b0", "BF10", "bplus", "BP"},
        {"bplus", "bdegre", "BF11", "bbackspace", "bchapeau"},
        {"bbackspace", "bplus", "BF12", "BFin", "BEnter"},
        {"BTab", "BPnplus", "Bexposant", "BA", "BCapslock"},
        {"BA", "BTab", "b2", "BZ", "BQ"},
        {"BZ", "BA", "b3", "BE", "BS"},
        {"BE", "BZ", "b4", "BR", "BD"},
        {"BR", "BE", "b5", "BT", "BF"},
        {"BT", "BR", "b6", "BY", "BG"},
        {"BY", "BT", "b7", "BU", "BH"},
        {"BU", "BY", "b8", "BI", "BJ"},
        {"BI", "BU", "b9", "BO", "BK"},
        {"BO", "BI", "b0", "BP", "BL"},
        {"BP", "BO", "bdegre", "bchapeau", "BM"},
        {"bchapeau", "BP", "bplus", "bdollard", "bpourcent"},
        {"bdollard", "bchapeau", "bbackspace", "BEnter", "bmultiplier"},
        {"BCapslock", "BPnplus", "BTab", "BQ", "BleftShift"},
        {"BQ", "BCapslock", "BA", "BS", "bsuperieur"},
        {"BS", "BQ", "BZ", "BD", "BW"},
        {"BD", "BS", "BE", "BF", "BX"},
        {"BF", "BD", "BR", "BG", "BC"},
        {"BG", "BF", "BT", "BH", "BV"},
        {"BH", "BG", "BY", "BJ", "BB"},
        {"BJ", "BH", "BU", "BK", "BN"},
        {"BK", "BJ", "BI", "BL", "bvirgule"},
        {"BL", "BK", "BO", "BM", "bpointvirgule"},
        {"BM", "BL", "BP", "bpourcent", "Bdoublepoint"},
        {"bpourcent", "BM", "bchapeau", "bmultiplier", "bpointexclamation"},
        {"bmultiplier", "bpourcent", "bdollard", "BEnter", "BRightShift"},
        {"BleftShift", "BPnEnter", "BCapslock", "bsuperieur", "bLeftCtrl"},
        {"bsuperieur", "BleftShift", "BQ", "BW", "bwindow"},
        {"BW", "bsuperieur", "BS", "BX", "BLeftAlt"},
        {"BX", "BW", "BD", "BC", "BLeftAlt"},
        {"BC", "BX", "BF", "BV", "BESPACE"},
        {"BV", "BC", "BG", "BB", "BESPACE"},
        {"BB", "BV", "BH", "BN", "BESPACE"},
        {"BN", "BB", "BJ", "bvirgule", "BESPACE"},
        {"bvirgule", "BN", "BK", "bpointvirgule", "BESPACE"},
        {"bpointvirgule", "bvirgule", "BL", "Bdoublepoint", "BESPACE"},
        {"Bdoublepoint", "bpointvirgule", "BM", "bpointexclamation", "BESPACE"},
        {"bpointexclamation", "Bdoublepoint", "bpourcent", "BRightShift", "BAltGr"},
        {"BRightShift", "bpointexclamation", "bmultiplier", "BMode", "bmenu"},
        {"BEnter", "bmultiplier", "bbackspace", "Bsuppr", "BMode"},
        {"BMode", "BRightShift", "BEnter", "BPn1", "bRightCtrl"},
        {"bLeftCtrl", "BPnEnter", "BleftShift", "bwindow", "btvalide"},
        {"bwindow", "bLeftCtrl", "bsuperieur", "BLeftAlt", "btvalide"},
        {"BLeftAlt", "bwindow", "BX", "BESPACE", "btvalide"},
        {"BESPACE", "BLeftAlt", "BB", "BAltGr", "btvalide"},
        {"BAltGr", "BESPACE", "Bdoublepoint", "bmenu", "BtAnnule"},
        {"bmenu", "BAltGr", "BRightShift", "bRightCtrl", "BtAnnule"},
        {"bRightCtrl", "bmenu", "BMode", "Bsuppr", "BtAnnule"},
        {"btvalide", "bmenu", "BESPACE", "BtAnnule", "bechap"},
        {"BtAnnule", "bmenu", "BESPACE", "btvalide", "BF12"},
    };
    // expectRows takes a vector, so kFullLayout's records are copied into one through its begin
    // and end.
    expectRows({kFullLayout.begin(), kFullLayout.end()}, rows);
}

// The full table's records from the main block on, with the compact layout's own moves; the two moves
// that would lead to hidden keys lead to shown ones.
TEST(KeyNeighbours, TheCompactLayoutInListOrder) {
    // Expected rows are derived from kFullLayout instead of written out, so a change to a shared
    // record in the full table is expected in the compact one too.
    std::vector<Row> rows;
    // Turns true at the first record keyed Bexposant and stays true through the or, so every
    // record listed before it is skipped and every one from it on is kept.
    bool mainBlock = false;
    // Whole-record replacements found by key; each keeps the position its key has in the full
    // table. Up from the number row leads to btvalide here, where the full table leads to the
    // dropped function row.
    const std::vector<Row> own = {
        {"Bexposant", "bbackspace", "btvalide", "b1", "BTab"},
        {"b1", "Bexposant", "btvalide", "b2", "BTab"},
        {"b2", "b1", "btvalide", "b3", "BA"},
        {"b3", "b2", "btvalide", "b4", "BZ"},
        {"b4", "b3", "btvalide", "b5", "BE"},
        {"b5", "b4", "btvalide", "b6", "BR"},
        {"b6", "b5", "btvalide", "b7", "BT"},
        {"b7", "b6", "btvalide", "b8", "BY"},
        {"b8", "b7", "btvalide", "b9", "BU"},
        {"b9", "b8", "btvalide", "b0", "BI"},
        {"b0", "b9", "btvalide", "bdegre", "BO"},
        {"bdegre", "b0", "btvalide", "bplus", "BP"},
        {"bplus", "bdegre", "btvalide", "bbackspace", "bchapeau"},
        {"bbackspace", "bplus", "btvalide", "BMode", "BEnter"},
        {"BTab", "BEnter", "Bexposant", "BA", "BCapslock"},
        {"BCapslock", "BEnter", "BTab", "BQ", "BleftShift"},
        {"BleftShift", "BMode", "BCapslock", "bsuperieur", "bLeftCtrl"},
        {"BEnter", "bmultiplier", "bbackspace", "BMode", "BRightShift"},
        {"BMode", "BRightShift", "BEnter", "BleftShift", "bRightCtrl"},
        {"bLeftCtrl", "bRightCtrl", "BleftShift", "bwindow", "btvalide"},
        {"BAltGr", "BESPACE", "Bdoublepoint", "bmenu", "btvalide"},
        {"bmenu", "BAltGr", "BRightShift", "bRightCtrl", "btvalide"},
        {"bRightCtrl", "bmenu", "BMode", "BPn0", "btvalide"},
        {"btvalide", "bmenu", "BESPACE", "BtAnnule", "Bexposant"},
    };
    for (const KeyNeighbours& k : kFullLayout) {
        mainBlock = mainBlock || k.key == "Bexposant";
        if (!mainBlock) continue;
        // Starts from the full table's record; the Row only points at the layout's strings.
        Row r{k.key.data(), k.left.data(), k.up.data(), k.right.data(), k.down.data()};
        // Swaps in the own entry with the same key, if any; with unique keys at most one matches.
        for (const Row& o : own)
            if (std::string(o.key) == r.key) r = o;
        // Runs after the replacement, so it wins over it: own gives bRightCtrl a right move to
        // BPn0, a numeric-pad key listed before Bexposant and so not in the compact layout, and
        // this turns it into BMode.
        if (std::string(r.key) == "bRightCtrl") r.right = "BMode";
        // BtAnnule has no own entry, so it keeps the full record whose down move is BF12, a
        // function key the compact layout drops; here it leads to bbackspace.
        if (std::string(r.key) == "BtAnnule") r.down = "bbackspace";
        rows.push_back(r);
    }
    // The full table has 99 records and 35 come before Bexposant, leaving 64.
    EXPECT_EQ(rows.size(), 64u);
    expectRows(compactLayout(), rows);
    // Independent of the rows built above: each of the four moves of every compact record must
    // name a key the compact layout holds, so a move into a dropped key fails here even if the
    // expected rows carry the same mistake.
    for (const KeyNeighbours& k : compactLayout()) {
        for (std::string_view to : {k.left, k.up, k.right, k.down}) {
            bool shown = false;
            for (const KeyNeighbours& other : compactLayout()) shown = shown || other.key == to;
            EXPECT_TRUE(shown) << k.key << " leads to " << to << ", which the compact layout does not show";
        }
    }
}

}  // namespace
}  // namespace vlm::keyboard
