#pragma once
// What the table engine's parts share: the records, the field descriptions, the filter form and the
// persistence entry points.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "navigator/library/table/OrderedIndex.h"
#include "navigator/library/table/Table.h"

namespace vlm::library::detail {

struct Record {
    std::vector<Value> values;
    // Order keys of the texts that indexes sort on, one per keyed field.
    std::vector<std::string> keys;
    bool live = true;
};

struct FieldInfo {
    FieldDef def;
    int keySlot = -1;  // where the field's order key lives in Record::keys, -1 when no index sorts on it
};

// The order of texts in indexes: letter case and accents ignored (é with e, Œ with oe), so that a
// library lists "Édith", "eagles" and "Elvis" together.
std::string collationKey(std::string_view text);

struct TableData {
    TableDef def;
    std::vector<FieldInfo> fields;
    std::unordered_map<std::string, int> fieldsByName;  // case-folded name
    int keySlots = 0;
    std::vector<Record> records;  // record ids are positions here; deleted records stay as holes
    std::size_t liveCount = 0;

    explicit TableData(TableDef d);
    int findField(std::string_view name) const;  // -1 when unknown
    // The value converted to the field's type, texts cut to its size; TableError::BadValue otherwise.
    Value normalise(int field, const Value& value) const;
    void refreshKeys(Record& r) const;
};

// A decimal integer with optional sign and surrounding blanks, within 32 bits.
bool parseInt32(std::string_view s, std::int32_t& out);

// A filter in the form the library uses: comparisons of a field with an integer or a quoted text,
// joined by AND (binding tighter) and OR.
struct Comparison {
    int field;
    Value value;
};
struct CompiledFilter {
    std::vector<std::vector<Comparison>> anyOf;  // OR of ANDs; empty: every record passes
    bool passes(const Record& r) const;
};
CompiledFilter compileFilter(std::string_view text, const TableData& table);

// The whole table as an XML data packet, and back. readPacket replaces the records; it throws
// TableError::FileUnreadable with the reason when the packet cannot be taken with certainty.
std::string writePacket(const TableData& table);
void readPacket(std::string_view bytes, TableData& table);

}  // namespace vlm::library::detail
