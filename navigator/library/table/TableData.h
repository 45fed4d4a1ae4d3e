#pragma once
// What the table engine's parts share: the records, the field descriptions, the filter form and the
// persistence entry points.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "navigator/library/table/OrderedIndex.h"
#include "navigator/library/table/Table.h"

namespace vlm::library::detail {

// One distinct text of a field that indexes sort on. Its label orders it among the field's other texts
// (by order key, then exactly), so that index comparisons are comparisons of two integers.
struct TextAtom {
    std::string key;                  // order key: case and accents left out
    std::string text;                 // the text itself
    mutable std::uint64_t label = 0;  // 0: a search value, not part of the dictionary
    mutable std::uint32_t refs = 0;
};

// The distinct texts of one field, in order. Labels leave room between neighbours; when a new text
// finds none, every label of the field is renumbered (in the same order) and `relabelled` is set.
class TextDictionary {
public:
    const TextAtom* acquire(const std::string& text);
    void release(const TextAtom* atom);
    const TextAtom* find(std::string_view text) const {
        auto it = byText_.find(text);
        return it == byText_.end() ? nullptr : it->second;
    }
    void clear() {
        byText_.clear();
        atoms_.clear();
    }
    bool relabelled = false;

    static constexpr std::uint64_t kLimit = 1ULL << 62;  // labels stay below

private:
    struct Less {
        bool operator()(const TextAtom& a, const TextAtom& b) const {
            int c = a.key.compare(b.key);
            return c != 0 ? c < 0 : a.text < b.text;
        }
    };
    std::set<TextAtom, Less> atoms_;  // elements never move, so records may point at them
    // Most texts repeat (a folder, an artist, a media type): those are found without ordering.
    std::unordered_map<std::string_view, const TextAtom*> byText_;
};

struct Record {
    std::vector<Value> values;
    // The atoms of the texts that indexes sort on, one per keyed field (null for a null field).
    std::vector<const TextAtom*> atoms;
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
    // The same for a text arriving from a file, without copying it when it fits.
    Value normaliseText(int field, std::string&& text) const;
    std::vector<TextDictionary> dictionaries;  // one per keyed field

    // Gives a stored record its atoms (the record must not hold any yet); release gives them back.
    void internKeys(Record& r);
    void releaseKeys(Record& r);
    // Atoms for a search value, kept in `store`, outside the dictionaries.
    void probeKeys(Record& r, std::vector<TextAtom>& store) const;
};

// A filter in the form the library uses: comparisons of a field with an integer or a quoted text,
// joined by AND (binding tighter) and OR.
struct Comparison {
    int field;
    Value value;
    int keySlot = -1;                // a text field that indexes sort on: compared through its atom
    const TextAtom* atom = nullptr;  // the value's atom, null when no record holds the value
};
struct CompiledFilter {
    std::vector<std::vector<Comparison>> anyOf;  // OR of ANDs; empty: every record passes
    // Looks the texts up again; needed after the table's texts changed.
    void bind(const TableData& table);
    bool passes(const Record& r) const;
};
CompiledFilter compileFilter(std::string_view text, const TableData& table);

// The whole table as an XML data packet, and back. readPacket replaces the records; it throws
// TableError::FileUnreadable with the reason when the packet cannot be taken with certainty.
std::string writePacket(const TableData& table);
void readPacket(std::string_view bytes, TableData& table);

}  // namespace vlm::library::detail
