// libFuzzer target: filter texts over a media table of a few records, as the library's queries set them.
// A text is either refused with the filter error, leaving the table as it was, or it shows a part of the
// records in the index's order. And any text, quoted as the filter language quotes (apostrophes doubled),
// finds exactly the records whose field holds that text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "navigator/library/TableDefs.h"
#include "platform/text/Text.h"

namespace {

using namespace vlm;
using namespace vlm::library;

std::string inQuotes(std::string_view s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out.push_back('\'');
        out.push_back(c);
    }
    return out + "'";
}

// The records visited, by ident, in the active index's order.
std::vector<std::int32_t> visited(Table& t) {
    std::vector<std::int32_t> out;
    for (t.first(); !t.eof(); t.next()) out.push_back(t.asInteger("Ident"));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Table t(libraryTableDef(LibraryTable::cdmediabib));
    const std::string_view bytes = fuzz::bytesOf(data, size);
    // The input's text as a title too, so that quoting it has a record to find; texts are cut to the field's
    // size as a scan cuts them.
    const std::string title = text::toValidUtf8(bytes);
    t.createDataSet();
    int ident = 0;
    for (const std::string& s : {std::string("Abba"), std::string("l'été"), std::string("it''s"),
                                 std::string(" x "), title, std::string("ABBA")}) {
        t.insert();
        t.setField("Ident", ++ident);
        t.setField("MediaTitle", s);
        t.setField("MediaType", std::string(AudioFileWMedia));
        t.setField("MediaArtistIdent", ident % 3);
        t.post();
    }
    t.setIndexName("cdmediabibIndex10");
    const std::vector<std::int32_t> all = visited(t);
    FUZZ_CHECK(all.size() == 6);

    try {
        t.setFilter(std::string(bytes));
        t.setFiltered(true);
        std::vector<std::int32_t> shown = visited(t);
        FUZZ_CHECK(static_cast<int>(shown.size()) == t.recordCount());
        // A part of the records, in the same order.
        std::size_t at = 0;
        for (std::int32_t id : shown) {
            while (at < all.size() && all[at] != id) ++at;
            FUZZ_CHECK(at < all.size());
            ++at;
        }
    } catch (const TableError& e) {
        FUZZ_CHECK(e.kind == TableError::Kind::BadFilter);
        FUZZ_CHECK(!t.filtered());
    }
    t.setFiltered(false);

    // The title as stored, cut to the field's size, and the records holding exactly that text.
    FUZZ_CHECK(t.locate("Ident", 5));
    const std::string stored = t.asString("MediaTitle");
    std::vector<std::int32_t> holding;
    for (t.first(); !t.eof(); t.next())
        if (t.asString("MediaTitle") == stored) holding.push_back(t.asInteger("Ident"));
    t.setFilter("MediaTitle = " + inQuotes(stored));
    t.setFiltered(true);
    FUZZ_CHECK(visited(t) == holding);
    t.setFiltered(false);
    return 0;
}
