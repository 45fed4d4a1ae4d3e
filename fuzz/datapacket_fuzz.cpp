// libFuzzer target: a table file (an XML data packet) as the library opens it, for the library table whose
// fields it names (the media table when it names no table's fields). A file is either refused with the
// table's own error, leaving the table closed, or opened; an opened table walks in every index's order over
// all its records, and saved and opened again holds the same records (texts XML cannot carry in the forms
// the writer gives them) and saves the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "FuzzSupport.h"
#include "navigator/library/TableDefs.h"
#include "platform/fs/HostFiles.h"

namespace {

using namespace vlm;
using namespace vlm::library;

std::vector<TableDef> tablesNamedIn(std::string_view bytes) {
    std::vector<TableDef> all;
    for (LibraryTable t : kLibraryTables) all.push_back(libraryTableDef(t));
    all.push_back(playListDef());
    all.push_back(fileListDef());
    std::vector<TableDef> named;
    for (TableDef& def : all) {
        bool every = true;
        for (const FieldDef& f : def.fields) every = every && bytes.find(f.name) != std::string_view::npos;
        if (every) named.push_back(std::move(def));
    }
    if (named.empty()) named.push_back(libraryTableDef(LibraryTable::cdmediabib));
    return named;
}

std::vector<std::vector<Value>> recordsOf(Table& t) {
    std::vector<std::vector<Value>> out;
    t.setIndexName("");
    for (t.first(); !t.eof(); t.next()) {
        std::vector<Value>& r = out.emplace_back();
        for (std::size_t f = 0; f < t.def().fields.size(); ++f) r.push_back(t.field(static_cast<int>(f)));
    }
    return out;
}

// Whether the writer keeps a text as it is. What XML cannot carry goes out in forms of its own (control
// characters as U+F000 plus their code, U+FFFE and U+FFFF as U+FFFD), which is what a file holding such a
// text raw reads back as.
bool keptAsItIs(const Value& v) {
    const std::string* s = std::get_if<std::string>(&v);
    if (!s) return true;
    for (std::size_t i = 0; i < s->size(); ++i) {
        const auto c = static_cast<unsigned char>((*s)[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
        if (s->compare(i, 3, "\xEF\xBF\xBE") == 0 || s->compare(i, 3, "\xEF\xBF\xBF") == 0) return false;
    }
    return true;
}

bool sameRecords(const std::vector<std::vector<Value>>& read, const std::vector<std::vector<Value>>& again) {
    if (read.size() != again.size()) return false;
    for (std::size_t r = 0; r < read.size(); ++r)
        for (std::size_t f = 0; f < read[r].size(); ++f)
            if (read[r][f] != again[r][f] && keptAsItIs(read[r][f])) return false;
    return true;
}

void check(const TableDef& def, const std::filesystem::path& file) {
    Table t(def);
    t.setFileName(file);
    try {
        t.open();
    } catch (const TableError& e) {
        FUZZ_CHECK(e.kind == TableError::Kind::FileUnreadable);
        FUZZ_CHECK(!t.active());
        return;
    }
    const int count = t.recordCount();
    for (const IndexDef& index : def.indexes) {
        t.setIndexName(index.name);
        int seen = 0;
        for (t.first(); !t.eof(); t.next()) ++seen;
        FUZZ_CHECK(seen == count);
    }
    const std::vector<std::vector<Value>> records = recordsOf(t);
    FUZZ_CHECK(static_cast<int>(records.size()) == count);

    t.save();
    const std::string saved = fs::readWholeFile(file);
    Table again(def);
    again.setFileName(file);
    again.open();
    FUZZ_CHECK(sameRecords(records, recordsOf(again)));
    again.save();
    FUZZ_CHECK(fs::readWholeFile(file) == saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder folder;
    const std::string_view bytes = fuzz::bytesOf(data, size);
    for (const TableDef& def : tablesNamedIn(bytes)) check(def, folder.write("table.xml", bytes));
    return 0;
}
