/*
 * Holds one table in memory, read from and saved as a data packet, and gives callers a record
 * cursor to walk, search, filter and change it. Table::Impl adds to the shared TableData (fields,
 * records, text dictionaries) one OrderedIndex per declared index and a natural order by record
 * number; index entries order by a 64-bit prefix first and touch the records only on a tie. Every
 * structural change raises structureVersion, and the cached cursor position, the filter binding
 * and the filtered view each remember what they were built under and are redone when it moves on.
 * Changes pass through one buffer: insert or edit fills it, setField normalises into it, and post
 * interns its texts, checks unique indexes and re-indexes the record.
 */
#include "navigator/library/table/Table.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "navigator/library/table/TableData.h"
#include "platform/fs/HostFiles.h"
#include "platform/text/Text.h"

namespace vlm::library {

using detail::collationKey;
using detail::CompiledFilter;
using detail::Entry;
using detail::FieldInfo;
using detail::OrderedIndex;
using detail::RecId;
using detail::Record;
using detail::TextAtom;

// ---- Shared table data ------------------------------------------------------------------------------

namespace detail {

// Fields keep their definition order; the folded-name map lets findField match any letter case,
// and of two names that fold alike the first keeps the entry. keySlot starts at -1 and is set by
// the Table constructor for text fields that an index uses.
TableData::TableData(TableDef d) : def(std::move(d)) {
    for (const FieldDef& f : def.fields) {
        fieldsByName.emplace(text::foldCase(f.name), static_cast<int>(fields.size()));
        fields.push_back({f, -1});
    }
}

int TableData::findField(std::string_view name) const {
    // Callers nearly always spell names as defined; folding is only needed for the rest.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].def.name == name) return static_cast<int>(i);
    // -1 when no field matches either exactly or after folding.
    auto it = fieldsByName.find(text::foldCase(name));
    return it == fieldsByName.end() ? -1 : it->second;
}

// Returns the value in the form the field stores, or throws BadValue. Null passes for every field
// type. An integer field also takes a decimal text, and a text field takes an integer as its
// decimal digits, cut to the field's size like any other text.
Value TableData::normalise(int field, const Value& value) const {
    const FieldDef& f = fields[static_cast<std::size_t>(field)].def;
    if (std::holds_alternative<std::monostate>(value)) return value;
    auto bad = [&](const std::string& what) -> Value {
        throw TableError(TableError::Kind::BadValue, what + " for field " + f.name);
    };
    switch (f.type) {
        case FieldType::Integer:
            if (auto i = std::get_if<std::int32_t>(&value)) return *i;
            if (auto s = std::get_if<std::string>(&value)) {
                if (auto v = text::parseInt32(*s)) return *v;
                return bad("\"" + *s + "\" is not an integer");
            }
            return bad("a date is not an integer");
        case FieldType::Text:
            if (auto s = std::get_if<std::string>(&value)) {
                // A stored text ends at its first NUL, as tag texts do: no file format carries one.
                if (auto nul = s->find('\0'); nul != std::string::npos)
                    return normalise(field, s->substr(0, nul));
                // Stored texts are always UTF-8, so that a table file is one encoding from end to end.
                if (!text::isValidUtf8(*s)) return normalise(field, text::toValidUtf8(*s));
                // text::utf8Prefix cuts the text to the field's size; when nothing was cut, the
                // caller's value is returned as it came.
                std::string_view cut = text::utf8Prefix(*s, static_cast<std::size_t>(f.size));
                return cut.size() == s->size() ? value : Value(std::string(cut));
            }
            if (auto i = std::get_if<std::int32_t>(&value))
                return std::string(text::utf8Prefix(std::to_string(*i), static_cast<std::size_t>(f.size)));
            return bad("a date is not a text");
        case FieldType::DateTime:
            if (std::holds_alternative<DateTime>(value)) return value;
            return bad("not a date");
    }
    return value;
}

// Used by the file reader: a text that is already valid UTF-8 and within the field's size is moved
// in as it is, and anything else goes through normalise.
Value TableData::normaliseText(int field, std::string&& text) const {
    const FieldDef& f = fields[static_cast<std::size_t>(field)].def;
    if (f.type != FieldType::Text || text.size() > static_cast<std::size_t>(f.size) ||
        !text::isValidUtf8(text))
        return normalise(field, Value(std::move(text)));
    return Value(std::move(text));
}

// Returns the one atom of this text and counts one more reference. A new text takes its place in
// atoms_ by collation key, and its label is chosen between its neighbours' labels, so labels order
// texts the same way atoms_ does and compare in a single step.
const TextAtom* TextDictionary::acquire(const std::string& text) {
    if (auto known = byText_.find(text); known != byText_.end()) {
        ++known->second->refs;
        return known->second;
    }
    auto [it, added] = atoms_.insert(TextAtom{collationKey(text), text, 0, 0});
    if (added) {
        byText_.emplace(it->text, &*it);
        // The neighbours' labels: 0 before the first atom, kLimit after the last.
        std::uint64_t low = it == atoms_.begin() ? 0 : std::prev(it)->label;
        auto after = std::next(it);
        std::uint64_t high = after == atoms_.end() ? kLimit : after->label;
        constexpr std::uint64_t kStep = 1ULL << 32;
        // With room, the new label goes halfway between them, or kStep past the previous label
        // when it is the last. Example, when kLimit leaves room: the first text of an empty
        // dictionary gets kStep, a text after it 2 × kStep, and a text before the first kStep / 2.
        if (high - low > 1) {
            // Texts tend to arrive in order (a folder after another): leave room after the last one.
            it->label =
                after == atoms_.end() && high - low > 2 * kStep ? low + kStep : low + (high - low) / 2;
        } else {
            // No label fits between the neighbours, so every atom is renumbered at equal gaps in
            // atoms_ order (gap, 2 × gap and so on); relabelled tells the table that prefixes
            // built on the old labels must be rewritten.
            std::uint64_t gap = kLimit / (atoms_.size() + 1), label = 0;
            for (const TextAtom& atom : atoms_) atom.label = label += gap;
            relabelled = true;
        }
    }
    ++it->refs;
    return &*it;
}

// A null atom stands for a slot with no text. The atom goes with its last reference, its byText_
// entry first while the atom still exists.
void TextDictionary::release(const TextAtom* atom) {
    if (!atom || --atom->refs > 0) return;
    byText_.erase(atom->text);
    atoms_.erase(*atom);
}

// Gives the record one atom reference per key slot whose field holds text; the other slots stay
// null. Every call must be matched by releaseKeys.
void TableData::internKeys(Record& r) {
    r.atoms.assign(static_cast<std::size_t>(keySlots), nullptr);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        int slot = fields[i].keySlot;
        if (slot < 0) continue;
        if (auto s = std::get_if<std::string>(&r.values[i]))
            r.atoms[static_cast<std::size_t>(slot)] =
                dictionaries[static_cast<std::size_t>(slot)].acquire(*s);
    }
}

void TableData::releaseKeys(Record& r) {
    for (std::size_t slot = 0; slot < r.atoms.size(); ++slot) dictionaries[slot].release(r.atoms[slot]);
    r.atoms.clear();
}

// Like internKeys, but without touching the dictionaries: the atoms live in store with label 0, so
// comparisons against them fall back to key and text. store must outlive every use of r.atoms.
void TableData::probeKeys(Record& r, std::vector<TextAtom>& store) const {
    store.assign(static_cast<std::size_t>(keySlots), TextAtom{});
    r.atoms.assign(static_cast<std::size_t>(keySlots), nullptr);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        int slot = fields[i].keySlot;
        if (slot < 0) continue;
        if (auto s = std::get_if<std::string>(&r.values[i])) {
            TextAtom& atom = store[static_cast<std::size_t>(slot)];
            atom.key = collationKey(*s);
            atom.text = *s;
            r.atoms[static_cast<std::size_t>(slot)] = &atom;
        }
    }
}

}  // namespace detail

// ---- The table --------------------------------------------------------------------------------------

namespace {

// No current record, or no record being edited.
constexpr RecId kNone = std::numeric_limits<RecId>::max();
constexpr RecId kProbe = kNone - 1;  // stands for the edit buffer or a search value in comparisons

// -1, 0 or 1 for two values of one field; null sorts first; texts by order key, then exactly (by
// their labels when both are stored texts).
int compareValues(const Value& a, const Value& b, const TextAtom* ka, const TextAtom* kb) {
    // Two values of different alternatives order by their place in Value, whatever their content.
    // For texts, ka and kb must be the atoms of a and b.
    if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
    if (auto ia = std::get_if<std::int32_t>(&a)) {
        auto ib = std::get<std::int32_t>(b);
        return *ia < ib ? -1 : *ia > ib;
    }
    if (auto da = std::get_if<DateTime>(&a)) {
        auto db = std::get<DateTime>(b);
        return *da < db ? -1 : *da > db;
    }
    if (std::holds_alternative<std::string>(a)) {
        // Only dictionary atoms have non-zero labels; a probe atom has label 0, so a search value
        // compares by key and then by bytes. Example: "Été" and "ete" share the key "ete" and
        // differ only in the byte comparison.
        if (ka->label && kb->label) return ka->label < kb->label ? -1 : ka->label > kb->label;
        if (int c = ka->key.compare(kb->key)) return c < 0 ? -1 : 1;
        int c = ka->text.compare(kb->text);
        return c < 0 ? -1 : c > 0;
    }
    return 0;
}

}  // namespace

struct IndexInfo {
    IndexDef def;
    // Field numbers in the index's own order.
    std::vector<int> fields;
    OrderedIndex order;
    bool wholeInPrefix = false;  // equal prefixes mean equal keys: one integer or one text field
};

// The table's state on top of the shared data: indexes, cursor, edit buffer, filter and the cached
// view. The caches are mutable so that const queries can bring them up to date.
struct Table::Impl : detail::TableData {
    using TableData::TableData;

    std::vector<IndexInfo> indexes;
    int activeIndex = -1;  // -1: the records' own order
    // Live records by record number, each with prefix 0: the order used when no index is active.
    OrderedIndex natural;
    std::string activeName;
    std::filesystem::path file;
    bool isActive = false;
    State state = State::Inactive;

    // The current record's number, or kNone when there is none.
    RecId cur = kNone;
    // Both are true on an empty sequence; goFirst and goLast set one of them while standing on a
    // record, and so do moves cut short at either end.
    bool atBof = true, atEof = true;
    // The position of `cur` in the active order, valid while `posVersion` equals `structureVersion`.
    mutable std::size_t curPos = 0;
    // ~0 is never reached by structureVersion, which starts at 0, so resetting posVersion to it
    // forces positionOf to search.
    mutable std::uint64_t posVersion = ~0ULL;
    std::uint64_t structureVersion = 0;

    Record buffer;                     // the record being inserted or edited; also the probe of searches
    std::vector<TextAtom> probeStore;  // the buffer's atoms while it is compared, outside the dictionaries
    // The record that an Edit replaces; kNone while inserting, so that checkUnique compares
    // against every record.
    RecId editing = kNone;

    std::string filterText;
    bool filterOn = false;
    // Rebound whenever boundVersion lags behind structureVersion.
    mutable CompiledFilter compiled;
    mutable std::uint64_t boundVersion = ~0ULL;
    std::uint64_t filterStamp = 0;  // raised whenever the filter in force changes
    // While the filter is on, navigation runs over the passing records only, in active order.
    mutable OrderedIndex view_;
    mutable std::uint64_t viewVersion = ~0ULL, viewFilterStamp = ~0ULL;
    // -2 matches no activeIndex, so the first call to view builds it.
    mutable int viewIndex = -2;

    std::function<void(Table&)> afterDelete, beforePost;

    // kProbe reads the buffer, which is how searches and uniqueness checks compare a value that is
    // not stored.
    const Record& rec(RecId id) const { return id == kProbe ? buffer : records[id]; }

    // Field-by-field comparison under an index, without the record-number tie-break.
    int compareKey(const IndexInfo& ix, RecId a, RecId b, std::size_t fieldCount) const {
        const Record& ra = rec(a);
        const Record& rb = rec(b);
        for (std::size_t i = 0; i < fieldCount; ++i) {
            auto f = static_cast<std::size_t>(ix.fields[i]);
            int slot = fields[f].keySlot;
            const TextAtom* ka = slot >= 0 ? ra.atoms[static_cast<std::size_t>(slot)] : nullptr;
            const TextAtom* kb = slot >= 0 ? rb.atoms[static_cast<std::size_t>(slot)] : nullptr;
            if (int c = compareValues(ra.values[f], rb.values[f], ka, kb)) return ix.def.descending ? -c : c;
        }
        return 0;
    }

    auto lessFor(const IndexInfo& ix) const {
        // Entries order by prefix first, and only equal prefixes reach the records. When the
        // prefix holds the whole key, equal prefixes mean equal keys and the record number decides
        // at once. Record numbers end every tie, so no two entries are equal and erase finds the
        // exact one. The lambda holds ix by reference.
        return [this, &ix](const Entry& a, const Entry& b) {
            if (a.prefix != b.prefix) return a.prefix < b.prefix;
            if (ix.wholeInPrefix) return a.id < b.id;
            int c = compareKey(ix, a.id, b.id, ix.fields.size());
            return c ? c < 0 : a.id < b.id;
        };
    }

    // A 64-bit summary of a record's key under an index that never contradicts the full order: the
    // first field (an integer or a stored text whole, a date by its leading part), and after an
    // integer the start of the second field. Only stored records have one; searches compare fully.
    std::uint64_t orderPrefix(const IndexInfo& ix, const Record& r) const {
        // Bit 63 marks a non-null first field, so a null first field (prefix 0) sorts below every
        // value, as compareValues puts it.
        constexpr std::uint64_t kSet = 1ULL << 63;
        // Labels are below 2^62: as 62 bits they are whole, in fewer bits their leading part.
        auto textBits = [&](std::size_t f, int bits) {
            std::uint64_t label = r.atoms[static_cast<std::size_t>(fields[f].keySlot)]->label;
            return bits >= 62 ? label : (label << 2) >> (64 - bits);
        };
        // Flipping the sign bit orders signed numbers as unsigned ones: -1 becomes 0x7FFFFFFF, 0
        // becomes 0x80000000.
        auto intBits = [](std::int32_t v) { return static_cast<std::uint32_t>(v) ^ 0x80000000u; };
        // The same trick for the 64-bit milliseconds, through bit 63.
        auto dateBits = [](DateTime t) { return static_cast<std::uint64_t>(t.msec) ^ kSet; };
        std::uint64_t p = 0;
        if (ix.fields.empty()) return 0;
        auto f0 = static_cast<std::size_t>(ix.fields[0]);
        const Value& v0 = r.values[f0];
        if (auto i = std::get_if<std::int32_t>(&v0)) {
            // The first integer fills bits 62 down to 31, and the leading 31 bits of the second
            // field fill the rest, so the second field only refines ties of the first.
            p = kSet | (static_cast<std::uint64_t>(intBits(*i)) << 31);
            if (ix.fields.size() > 1) {
                auto f1 = static_cast<std::size_t>(ix.fields[1]);
                const Value& v1 = r.values[f1];
                if (auto i1 = std::get_if<std::int32_t>(&v1))
                    p |= intBits(*i1) >> 1;
                else if (std::holds_alternative<std::string>(v1))
                    p |= textBits(f1, 31);
                else if (auto t1 = std::get_if<DateTime>(&v1))
                    p |= dateBits(*t1) >> 33;
            }
        } else if (std::holds_alternative<std::string>(v0)) {
            // A text's label fits whole in the 62 bits below the marker.
            p = kSet | textBits(f0, 62);
        } else if (auto t = std::get_if<DateTime>(&v0)) {
            // A date keeps only its leading 63 bits beside the marker, which is why a date index
            // never counts as whole in its prefix.
            p = kSet | (dateBits(*t) >> 1);
        }
        // Inverting every bit reverses the order for a descending index. A null first field then
        // gets the highest prefix, just as compareKey's reversal puts it last.
        return ix.def.descending ? ~p : p;
    }

    Entry entryOf(const IndexInfo& ix, RecId id) const { return {orderPrefix(ix, rec(id)), id}; }

    // The active index's order, or record order when no index is active.
    const OrderedIndex& order() const {
        return activeIndex < 0 ? natural : indexes[static_cast<std::size_t>(activeIndex)].order;
    }

    // What navigation walks: every record in active order, or with the filter on only those passing.
    const OrderedIndex& seq() const { return filterOn ? view() : order(); }

    // The view is current only for the structure version, index and filter it was built under.
    bool viewValid() const {
        return viewVersion == structureVersion && viewIndex == activeIndex && viewFilterStamp == filterStamp;
    }

    void markViewValid() const {
        viewVersion = structureVersion;
        viewIndex = activeIndex;
        viewFilterStamp = filterStamp;
    }

    // The passing records in active order. When the filter is one group of comparisons and one of them
    // is on the leading field of an index, only that index's run of equal records is looked at.
    const OrderedIndex& view() const {
        // To narrow, the first comparison whose field leads some index is used: that index's run
        // of records equal to the value is read, each record is tested against the whole filter,
        // and the passing ones are sorted into the active order. Without such a comparison, every
        // record of the active order is tested.
        if (viewValid()) return view_;
        bindFilter();
        std::vector<Entry> entries;
        const IndexInfo* active = activeIndex < 0 ? nullptr : &indexes[static_cast<std::size_t>(activeIndex)];
        bool narrowed = false;
        if (compiled.anyOf.size() == 1) {
            for (const detail::Comparison& c : compiled.anyOf[0]) {
                auto ix = std::find_if(indexes.begin(), indexes.end(), [&](const IndexInfo& i) {
                    return !i.fields.empty() && i.fields[0] == c.field;
                });
                if (ix == indexes.end()) continue;
                auto f = static_cast<std::size_t>(c.field);
                auto cmp = [&](RecId id) {
                    const Value& v = records[id].values[f];
                    int r;
                    if (c.keySlot >= 0) {
                        const TextAtom* a = records[id].atoms[static_cast<std::size_t>(c.keySlot)];
                        std::uint64_t la = a ? a->label : 0, lb = c.atom ? c.atom->label : 0;
                        // A record with no text in that slot compares as a null does, below every
                        // text.
                        r = !a ? -1 : la < lb ? -1 : la > lb;
                    } else {
                        r = compareValues(v, c.value, nullptr, nullptr);
                    }
                    return ix->def.descending ? -r : r;
                };
                // A text that no record holds has a null atom; a single group cannot pass then, so
                // no run is read and the view stays empty.
                if (c.keySlot < 0 || c.atom) {
                    std::size_t p = ix->order.lowerBound([&](const Entry& x) { return cmp(x.id) < 0; });
                    for (; p < ix->order.size(); ++p) {
                        RecId id = ix->order.at(p);
                        if (cmp(id) != 0) break;
                        if (compiled.passes(records[id]))
                            entries.push_back(active ? entryOf(*active, id) : Entry{0, id});
                    }
                }
                // The run comes in the narrowing index's order; the view needs the active order,
                // or record numbers when no index is active.
                if (active)
                    std::sort(entries.begin(), entries.end(), lessFor(*active));
                else
                    std::sort(entries.begin(), entries.end(), byId);
                narrowed = true;
                break;
            }
        }
        if (!narrowed)
            order().forEach([&](const Entry& e) {
                if (compiled.passes(records[e.id])) entries.push_back(e);
            });
        view_.assign(entries);
        markViewValid();
        return view_;
    }

    bool passes(RecId id) const {
        if (!filterOn) return true;
        bindFilter();
        return compiled.passes(records[id]);
    }

    // The filter compares texts by their atoms, which come and go with the records.
    void bindFilter() const {
        // Texts compare by atom pointers, and atoms come and go with the records, so every
        // structural change requires a new binding.
        if (boundVersion == structureVersion) return;
        compiled.bind(*this);
        boundVersion = structureVersion;
    }

    void requireActive() const {
        if (!isActive) throw TableError(TableError::Kind::Closed, "table " + def.name + " is not open");
    }

    // Navigation and searches drop an unposted insert or edit without a word.
    void requireBrowse() {
        requireActive();
        if (state == State::Edit || state == State::Insert) cancelEdit();
    }

    // Leaves Insert or Edit for Browse and empties the buffer; the current record stays as it was.
    void cancelEdit() {
        state = State::Browse;
        editing = kNone;
        buffer = Record{};
    }

    // Every cache keyed on structureVersion (position, binding, view) goes stale here.
    void changed() { ++structureVersion; }

    // Finds where the record stands in the navigated sequence: by number in record order, by its
    // full index entry otherwise. A record missing from the sequence, for example one the filter
    // hides, gets the position it would take. Only the current record's position is cached.
    std::size_t positionOf(RecId id) const {
        if (id == cur && posVersion == structureVersion) return curPos;
        std::size_t pos;
        const OrderedIndex& s = seq();
        if (activeIndex < 0) {
            pos = s.lowerBound([id](const Entry& x) { return x.id < id; });
        } else {
            const IndexInfo& ix = indexes[static_cast<std::size_t>(activeIndex)];
            pos = s.lowerBound(
                [&, less = lessFor(ix), e = entryOf(ix, id)](const Entry& x) { return less(x, e); });
        }
        if (id == cur) curPos = pos, posVersion = structureVersion;
        return pos;
    }

    void setCurrent(RecId id, std::size_t pos) {
        cur = id;
        curPos = pos;
        posVersion = structureVersion;
    }

    // `from` when it is a position of the navigated sequence; npos otherwise.
    std::size_t scan(std::size_t from) const { return from < seq().size() ? from : std::string::npos; }

    // bof is set on the first record itself, not only before it; an empty sequence leaves no
    // current record and sets both flags.
    void goFirst() {
        std::size_t p = scan(0);
        if (p == std::string::npos) {
            cur = kNone;
            atBof = atEof = true;
            return;
        }
        setCurrent(seq().at(p), p);
        atBof = true;
        atEof = false;
    }

    // eof is set on the last record itself; an empty sequence clears the cursor as goFirst does.
    void goLast() {
        const OrderedIndex& o = seq();
        std::size_t p = o.size() ? o.size() - 1 : std::string::npos;
        if (p == std::string::npos) {
            cur = kNone;
            atBof = atEof = true;
            return;
        }
        setCurrent(o.at(p), p);
        atEof = true;
        atBof = false;
    }

    // Moves by distance within the navigated sequence and returns how far it got; a move cut short
    // at an end sets eof or bof. Example: 5 records, current at position 3, step(4) clamps the
    // target to 4, so moved is 1, eof is set and bof cleared.
    int step(int distance) {
        if (cur == kNone) {
            atBof = atEof = true;
            return 0;
        }
        std::size_t pos = positionOf(cur);
        const OrderedIndex& o = seq();
        if (o.size() == 0) {
            cur = kNone;
            atBof = atEof = true;
            return 0;
        }
        const int dir = distance > 0 ? 1 : -1;
        // Every position of the sequence counts: jump straight there. A current record that is not in
        // it (posted while filtered) stands just before the position it would have.
        long long from = static_cast<long long>(pos);
        // Example: a hidden current record would stand at position 2; next lands on position 2,
        // and prior on position 1.
        if (pos >= o.size() || o.at(pos) != cur) from -= dir > 0 ? 1 : 0;
        long long target = std::clamp<long long>(from + distance, 0, static_cast<long long>(o.size()) - 1);
        int moved = static_cast<int>(target - from);
        setCurrent(o.at(static_cast<std::size_t>(target)), static_cast<std::size_t>(target));
        if (moved != distance) {
            (dir > 0 ? atEof : atBof) = true;
        } else if (distance != 0) {
            atBof = atEof = false;
        }
        if (moved != 0) (dir > 0 ? atBof : atEof) = false;
        return moved;
    }

    // Rebuilds record order and every index from the live records after a load. relabelled is
    // cleared first because all prefixes are computed afresh from the current labels.
    void rebuildIndexes() {
        for (auto& dict : dictionaries) dict.relabelled = false;
        std::vector<Entry> sorted;
        sorted.reserve(liveCount);
        for (RecId i = 0; i < records.size(); ++i)
            if (records[i].live) sorted.push_back({0, i});
        natural.assign(sorted);
        for (IndexInfo& ix : indexes) {
            for (Entry& e : sorted) e.prefix = orderPrefix(ix, records[e.id]);
            std::sort(sorted.begin(), sorted.end(), lessFor(ix));
            if (ix.def.unique || ix.def.primary) {
                // Equal keys sort next to each other, with ties broken by record number, so
                // checking neighbours is enough; the prefix test only saves calls. A violation
                // throws with the indexes partly rebuilt, and open then clears the table.
                for (std::size_t i = 1; i < sorted.size(); ++i)
                    if (sorted[i - 1].prefix == sorted[i].prefix &&
                        compareKey(ix, sorted[i - 1].id, sorted[i].id, ix.fields.size()) == 0 &&
                        exactlyEqual(ix, sorted[i - 1].id, sorted[i].id))
                        throw TableError(TableError::Kind::KeyViolation,
                                         "key violation in index " + ix.def.name + " of table " + def.name);
            }
            ix.order.assign(sorted);
        }
        // Raises the version so that every cache built before the load is redone.
        changed();
    }

    // Equal keys for a unique index: every field exactly equal and none null (a key that is not
    // filled in yet repeats nothing).
    bool exactlyEqual(const IndexInfo& ix, RecId a, RecId b) const {
        for (int f : ix.fields) {
            const Value& va = rec(a).values[static_cast<std::size_t>(f)];
            if (std::holds_alternative<std::monostate>(va) ||
                va != rec(b).values[static_cast<std::size_t>(f)])
                return false;
        }
        return true;
    }

    // The record (other than `self`) that already holds the probe's key in a unique index.
    void checkUnique(RecId self) const {
        for (const IndexInfo& ix : indexes) {
            if (!ix.def.unique && !ix.def.primary) continue;
            std::size_t pos = ix.order.lowerBound(
                [&](const Entry& x) { return compareKey(ix, x.id, kProbe, ix.fields.size()) < 0; });
            for (; pos < ix.order.size(); ++pos) {
                RecId other = ix.order.at(pos);
                if (compareKey(ix, other, kProbe, ix.fields.size()) != 0) break;
                if (other != self && exactlyEqual(ix, other, kProbe))
                    throw TableError(TableError::Kind::KeyViolation,
                                     "key violation in index " + ix.def.name + " of table " + def.name);
            }
        }
    }

    // The order of record order and of unindexed views: by record number alone.
    static bool byId(const Entry& a, const Entry& b) { return a.id < b.id; }

    // After a field's texts were renumbered, the prefixes that summarise them are rewritten; the
    // order itself is unchanged, so nothing moves.
    void adoptRelabels() {
        bool any = false;
        for (auto& dict : dictionaries) any |= std::exchange(dict.relabelled, false);
        if (!any) return;
        for (IndexInfo& ix : indexes)
            ix.order.rewrite([&](Entry& e) { e.prefix = orderPrefix(ix, records[e.id]); });
    }

    // Adds the record to record order and to every index, building each entry from the record's
    // current values.
    void indexRecord(RecId id) {
        natural.insert({0, id}, byId);
        for (IndexInfo& ix : indexes) ix.order.insert(entryOf(ix, id), lessFor(ix));
    }

    // The entries to remove are rebuilt from the record as it stands now, so this must run before
    // its values change or its keys are released; otherwise erase misses them.
    void unindexRecord(RecId id) {
        natural.erase({0, id}, byId);
        for (IndexInfo& ix : indexes) ix.order.erase(entryOf(ix, id), lessFor(ix));
    }

    // Dropping the dictionaries together with the records removes every atom at once.
    void clearRecords() {
        records.clear();
        for (auto& dict : dictionaries) dict.clear();
        liveCount = 0;
        natural.clear();
        for (IndexInfo& ix : indexes) ix.order.clear();
        cur = kNone;
        atBof = atEof = true;
        changed();
    }

    int fieldOrThrow(std::string_view name) const {
        int f = findField(name);
        if (f < 0)
            throw TableError(TableError::Kind::NoSuchField,
                             "table " + def.name + " has no field " + std::string(name));
        return f;
    }

    // During an insert or edit, fields are read from the buffer, so callers see what they have
    // set.
    const Record* shownRecord() const {
        if (state == State::Edit || state == State::Insert) return &buffer;
        return cur == kNone ? nullptr : &records[cur];
    }

    bool locate(int field, const Value& wanted, bool caseInsensitive);
};

// Resolves each index's field list, names separated by ';' and trimmed, into field numbers; a name
// the table lacks throws NoSuchField. A text field gets one key slot, and with it one dictionary,
// the first time any index names it; every index on that field shares the slot.
Table::Table(TableDef def) : d_(std::make_unique<Impl>(std::move(def))) {
    Impl& d = *d_;
    for (const IndexDef& idef : d.def.indexes) {
        IndexInfo ix{idef, {}, {}};
        std::string_view list = idef.fields;
        while (!list.empty()) {
            std::size_t semi = list.find(';');
            std::string_view name = text::trim(list.substr(0, semi));
            int f = d.findField(name);
            if (f < 0)
                throw TableError(TableError::Kind::NoSuchField,
                                 "index " + idef.name + " names the unknown field " + std::string(name));
            ix.fields.push_back(f);
            FieldInfo& info = d.fields[static_cast<std::size_t>(f)];
            // Recomputed at each field, so it stays true only for a single integer or text field.
            ix.wholeInPrefix = ix.fields.size() == 1 && info.def.type != FieldType::DateTime;
            if (info.def.type == FieldType::Text && info.keySlot < 0) info.keySlot = d.keySlots++;
            list = semi == std::string_view::npos ? std::string_view() : list.substr(semi + 1);
        }
        d.indexes.push_back(std::move(ix));
    }
    d.dictionaries.resize(static_cast<std::size_t>(d.keySlots));
    if (!d.def.activeIndex.empty()) {
        d.isActive = true;  // only so that the name can be checked here
        setIndexName(d.def.activeIndex);
        d.isActive = false;
    }
}

Table::~Table() = default;

const TableDef& Table::def() const {
    return d_->def;
}
const std::string& Table::name() const {
    return d_->def.name;
}
void Table::setFileName(std::filesystem::path file) {
    d_->file = std::move(file);
}
const std::filesystem::path& Table::fileName() const {
    return d_->file;
}
bool Table::active() const {
    return d_->isActive;
}
Table::State Table::state() const {
    return d_->state;
}

// Starts an empty, active table in Browse without reading any file; the indexes and dictionaries
// are emptied.
void Table::createDataSet() {
    d_->clearRecords();
    d_->isActive = true;
    d_->state = State::Browse;
    d_->cancelEdit();
}

// The file is mapped before anything is cleared, so a missing file leaves the table as it was. On
// a bad file the table ends empty and inactive, and the error names the file. On success the
// cursor stands on the first record.
void Table::open() {
    Impl& d = *d_;
    std::optional<fs::MappedFile> file;
    try {
        file.emplace(d.file);
    } catch (const fs::FileError& e) {
        throw TableError(TableError::Kind::FileUnreadable, e.what());
    }
    // readPacket appends to records, and its quick path removes everything it read when it gives
    // up, so it must start from an empty table.
    d.clearRecords();
    try {
        detail::readPacket(file->bytes(), d);
        // Loading fills only the records; the orders and the uniqueness check come from this
        // rebuild.
        d.rebuildIndexes();
    } catch (const TableError& e) {
        d.clearRecords();
        d.isActive = false;
        d.state = State::Inactive;
        throw TableError(TableError::Kind::FileUnreadable,
                         "the table file \"" + d.file.string() + "\" cannot be read: " + e.what());
    }
    d.isActive = true;
    d.state = State::Browse;
    d.cancelEdit();
    d.goFirst();
}

// Drops the records and any edit; the definition, file name, active index and filter settings
// stay.
void Table::close() {
    d_->clearRecords();
    d_->cancelEdit();
    d_->isActive = false;
    d_->state = State::Inactive;
}

// Only live records are written, so record numbers close up at the next open.
void Table::save() {
    d_->requireActive();
    try {
        fs::writeFileAtomically(d_->file, detail::writePacket(*d_));
    } catch (const fs::FileError& e) {
        throw TableError(TableError::Kind::FileWrite, e.what());
    }
}

// Writes the same packet through fs::writeTemporaryBeside and returns the path it gives.
std::filesystem::path Table::stage() {
    d_->requireActive();
    try {
        return fs::writeTemporaryBeside(d_->file, detail::writePacket(*d_));
    } catch (const fs::FileError& e) {
        throw TableError(TableError::Kind::FileWrite, e.what());
    }
}

// A blank name goes back to record order. Names match in any letter case, and when several match
// the last one wins. The current record stays; only its cached position is dropped, and the
// filtered view notices the change through viewIndex.
void Table::setIndexName(std::string_view name) {
    Impl& d = *d_;
    int found = -1;
    if (!text::trim(name).empty()) {
        for (std::size_t i = 0; i < d.indexes.size(); ++i)
            if (text::iequals(d.indexes[i].def.name, name)) found = static_cast<int>(i);
        if (found < 0)
            throw TableError(TableError::Kind::NoSuchIndex,
                             "table " + d.def.name + " has no index " + std::string(name));
    }
    d.activeIndex = found;
    d.activeName = found < 0 ? std::string() : d.indexes[static_cast<std::size_t>(found)].def.name;
    d.posVersion = ~0ULL;
}

const std::string& Table::indexName() const {
    return d_->activeName;
}

// requireBrowse drops any pending insert or edit before the move, as it does for every move below.
void Table::first() {
    d_->requireBrowse();
    d_->goFirst();
}

void Table::last() {
    d_->requireBrowse();
    d_->goLast();
}

void Table::next() {
    d_->requireBrowse();
    d_->step(1);
}

void Table::prior() {
    d_->requireBrowse();
    d_->step(-1);
}

// Zero moves nothing and leaves bof and eof as they were.
int Table::moveBy(int distance) {
    d_->requireBrowse();
    if (distance == 0) return 0;
    return d_->step(distance);
}

bool Table::eof() const {
    return d_->atEof;
}
bool Table::bof() const {
    return d_->atBof;
}

int Table::recordCount() const {
    const Impl& d = *d_;
    d.requireActive();
    // With the filter on, the view is built if needed and its size is the count.
    return static_cast<int>(d.filterOn ? d.view().size() : d.liveCount);
}

bool Table::isEmpty() const {
    return recordCount() == 0;
}

int Table::recNo() const {
    const Impl& d = *d_;
    d.requireActive();
    if (d.cur == kNone) return 0;
    // The 1-based position in the navigated sequence; 0 when there is no current record.
    return static_cast<int>(d.positionOf(d.cur)) + 1;
}

// Counts from the first record: numbers up to 1 stay on it, and a number past the end stops on the
// last record with eof set.
void Table::setRecNo(int recNo) {
    d_->requireBrowse();
    d_->goFirst();
    if (recNo > 1) d_->step(recNo - 1);
}

// While the filter is on, the text is compiled at once, and a bad text throws before anything
// changes. While it is off, the text is only stored and compiled later by setFiltered.
void Table::setFilter(std::string text) {
    Impl& d = *d_;
    if (d.filterOn) {
        d.compiled = detail::compileFilter(text, d);
        d.boundVersion = ~0ULL;
        ++d.filterStamp;
        d.posVersion = ~0ULL;  // positions count in the filtered view, which has just changed
    }
    d.filterText = std::move(text);
}

const std::string& Table::filter() const {
    return d_->filterText;
}

void Table::setFiltered(bool on) {
    Impl& d = *d_;
    // Turning the filter on compiles the stored text, which throws BadFilter before anything
    // changes. Every call drops the binding, view and positions, and a browsing table goes back to
    // its first record.
    if (on && !d.filterOn) d.compiled = detail::compileFilter(d.filterText, d);
    d.boundVersion = ~0ULL;
    ++d.filterStamp;
    d.posVersion = ~0ULL;
    d.filterOn = on;
    if (d.isActive && d.state == State::Browse) d.goFirst();
}

bool Table::filtered() const {
    return d_->filterOn;
}

// Makes current the first record, in navigated order, whose field equals wanted; false leaves the
// cursor as it was. An index led by the field narrows the search to one run of records; without
// such an index the whole sequence is scanned.
bool Table::Impl::locate(int field, const Value& wanted, bool caseInsensitive) {
    const auto f = static_cast<std::size_t>(field);
    const auto* wantedText = std::get_if<std::string>(&wanted);
    auto matches = [&](RecId id) {
        const Value& v = records[id].values[f];
        if (caseInsensitive && wantedText) {
            auto s = std::get_if<std::string>(&v);
            return s && text::iequals(*s, *wantedText);
        }
        return v == wanted;
    };
    // Within an index whose first field is the sought one, every match lies in one run: the records
    // whose value sorts with the sought value (texts by their order key, so any letter case is in it).
    const std::string wantedKey = wantedText ? collationKey(*wantedText) : std::string();
    auto runOrder = [&](const IndexInfo& ix, RecId id) {
        const Value& v = records[id].values[f];
        int c;
        if (wantedText && std::holds_alternative<std::string>(v)) {
            // Compares keys, not labels, so the wanted text need not be in any dictionary.
            int k = records[id].atoms[static_cast<std::size_t>(fields[f].keySlot)]->key.compare(wantedKey);
            c = k < 0 ? -1 : k > 0;
        } else {
            c = compareValues(v, wanted, nullptr, nullptr);
        }
        return ix.def.descending ? -c : c;
    };
    auto scanRun = [&](const IndexInfo& ix, auto&& onMatch) {
        std::size_t p = ix.order.lowerBound([&](const Entry& x) { return runOrder(ix, x.id) < 0; });
        for (; p < ix.order.size(); ++p) {
            RecId id = ix.order.at(p);
            if (runOrder(ix, id) != 0) break;
            // onMatch returns false to stop at this match, true to go on through the run.
            if (matches(id) && passes(id) && !onMatch(id, p)) return;
        }
    };
    auto firstFieldIs = [&](const IndexInfo& ix) { return !ix.fields.empty() && ix.fields[0] == field; };
    RecId found = kNone;
    std::size_t foundPos = 0;
    // In the active index the run's first passing match is also the first in navigated order.
    if (activeIndex >= 0 && firstFieldIs(indexes[static_cast<std::size_t>(activeIndex)])) {
        scanRun(indexes[static_cast<std::size_t>(activeIndex)], [&](RecId id, std::size_t p) {
            found = id, foundPos = p;
            return false;
        });
        // That position is in the whole index; a filtered table counts its own.
        if (found != kNone && filterOn) foundPos = positionOf(found);
    } else if (auto other = std::find_if(indexes.begin(), indexes.end(), firstFieldIs);
               other != indexes.end()) {
        // Another index finds the candidates; the active order decides which comes first.
        scanRun(*other, [&](RecId id, std::size_t) {
            // Each candidate's position in the navigated order is looked up, and the smallest one
            // wins.
            std::size_t p = positionOf(id);
            if (found == kNone || p < foundPos) found = id, foundPos = p;
            return true;
        });
    } else {
        // No index helps: walk the navigated sequence, which already holds only passing records.
        const OrderedIndex& o = seq();
        for (std::size_t p = 0; p < o.size(); ++p) {
            if (RecId id = o.at(p); matches(id)) {
                found = id, foundPos = p;
                break;
            }
        }
    }
    if (found == kNone) return false;
    setCurrent(found, foundPos);
    atBof = atEof = false;
    return true;
}

bool Table::locate(std::string_view field, const Value& value, bool caseInsensitive) {
    Impl& d = *d_;
    d.requireBrowse();
    int f = d.fieldOrThrow(field);
    // The value is first brought to the field's type, so "12" finds the integer 12 and an overlong
    // text is cut as stored texts are.
    return d.locate(f, d.normalise(f, value), caseInsensitive);
}

// Searches the active index for a whole key or its leading part: key[i] goes to the index's i-th
// field, and extra values are ignored. The key is built in the buffer as a probe with atoms
// outside the dictionaries, and the first record of the equal run that matches exactly and passes
// the filter becomes current.
bool Table::findKey(const std::vector<Value>& key) {
    Impl& d = *d_;
    d.requireBrowse();
    if (d.activeIndex < 0)
        throw TableError(TableError::Kind::NoSuchIndex, "table " + d.def.name + " has no active index");
    const IndexInfo& ix = d.indexes[static_cast<std::size_t>(d.activeIndex)];
    std::size_t n = std::min(key.size(), ix.fields.size());
    // The buffer is free to use: requireBrowse has just dropped any edit.
    d.buffer.values.assign(d.fields.size(), Value{});
    for (std::size_t i = 0; i < n; ++i)
        d.buffer.values[static_cast<std::size_t>(ix.fields[i])] = d.normalise(ix.fields[i], key[i]);
    d.probeKeys(d.buffer, d.probeStore);
    std::size_t p =
        ix.order.lowerBound([&](const Entry& x) { return d.compareKey(ix, x.id, kProbe, n) < 0; });
    RecId found = kNone;
    for (; p < ix.order.size(); ++p) {
        RecId id = ix.order.at(p);
        if (d.compareKey(ix, id, kProbe, n) != 0) break;
        bool exact = true;
        for (std::size_t i = 0; i < n && exact; ++i) {
            auto f = static_cast<std::size_t>(ix.fields[i]);
            exact = d.records[id].values[f] == d.buffer.values[f];
        }
        if (exact && d.passes(id)) {
            found = id;
            break;
        }
    }
    // The probe's values and atoms are dropped whether or not a record was found.
    d.buffer = Record{};
    if (found == kNone) return false;
    // p counts in the whole index; a filtered table needs its own position.
    d.setCurrent(found, d.filterOn ? d.positionOf(found) : p);
    d.atBof = d.atEof = false;
    return true;
}

Value Table::field(int index) const {
    const Impl& d = *d_;
    d.requireActive();
    if (index < 0 || static_cast<std::size_t>(index) >= d.fields.size())
        throw TableError(TableError::Kind::NoSuchField,
                         "no field number " + std::to_string(index) + " in " + d.def.name);
    // Without a current record and outside an edit, NoRecord is thrown.
    const Record* r = d.shownRecord();
    if (!r) throw TableError(TableError::Kind::NoRecord, "table " + d.def.name + " has no current record");
    return r->values[static_cast<std::size_t>(index)];
}

Value Table::field(std::string_view name) const {
    return field(d_->fieldOrThrow(name));
}

bool Table::isNull(std::string_view name) const {
    return std::holds_alternative<std::monostate>(field(name));
}

// A null reads as 0, a text is parsed, and a date throws.
std::int32_t Table::asInteger(std::string_view name) const {
    Value v = field(name);
    if (auto i = std::get_if<std::int32_t>(&v)) return *i;
    if (std::holds_alternative<DateTime>(v))
        throw TableError(TableError::Kind::BadValue, "field " + std::string(name) + " holds a date");
    auto s = std::get_if<std::string>(&v);
    if (!s) return 0;  // null
    if (auto parsed = text::parseInt32(*s)) return *parsed;
    throw TableError(TableError::Kind::BadValue,
                     "\"" + *s + "\" in field " + std::string(name) + " is not an integer");
}

// Dates come out as day/month/year with the time, and a null as an empty text.
std::string Table::asString(std::string_view name) const {
    Value v = field(name);
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
    if (auto t = std::get_if<DateTime>(&v)) return t->format("%d/%m/%Y %H:%M:%S");
    return {};
}

// Anything but a date, null included, gives a default DateTime.
DateTime Table::asDateTime(std::string_view name) const {
    Value v = field(name);
    if (auto t = std::get_if<DateTime>(&v)) return *t;
    return {};
}

// Starts from an all-null buffer; nothing joins the table until post.
void Table::insert() {
    Impl& d = *d_;
    d.requireBrowse();
    d.buffer = Record{};
    d.buffer.values.assign(d.fields.size(), Value{});
    d.editing = kNone;
    d.state = State::Insert;
}

// A second call while inserting or editing keeps the buffer as it is. The buffer starts as a copy
// of the current record.
void Table::edit() {
    Impl& d = *d_;
    d.requireActive();
    if (d.state == State::Edit || d.state == State::Insert) return;
    if (d.cur == kNone)
        throw TableError(TableError::Kind::NoRecord, "table " + d.def.name + " has no record to edit");
    d.buffer = d.records[d.cur];
    d.editing = d.cur;
    d.state = State::Edit;
}

void Table::setField(int index, const Value& value) {
    Impl& d = *d_;
    if (d.state != State::Edit && d.state != State::Insert)
        throw TableError(TableError::Kind::NotEditing, "table " + d.def.name + " is not being edited");
    if (index < 0 || static_cast<std::size_t>(index) >= d.fields.size())
        throw TableError(TableError::Kind::NoSuchField,
                         "no field number " + std::to_string(index) + " in " + d.def.name);
    // Values are normalised on the way in, so type and size errors show up here rather than at
    // post.
    d.buffer.values[static_cast<std::size_t>(index)] = d.normalise(index, value);
}

void Table::setField(std::string_view name, const Value& value) {
    setField(d_->fieldOrThrow(name), value);
}

void Table::clearField(std::string_view name) {
    setField(name, Value{});
}

// The order matters: beforePost may still change the buffer, the keys are interned and relabels
// adopted before any index is searched, and uniqueness is checked before the table changes.
void Table::post() {
    Impl& d = *d_;
    if (d.state != State::Edit && d.state != State::Insert)
        throw TableError(TableError::Kind::NotEditing, "table " + d.def.name + " is not being edited");
    if (d.beforePost) {
        try {
            d.beforePost(*this);
        } catch (const std::exception& e) {
            // A failing handler cancels the edit and is reported as PostAborted.
            cancel();
            throw TableError(TableError::Kind::PostAborted, e.what());
        }
    }
    d.internKeys(d.buffer);
    d.adoptRelabels();
    try {
        d.checkUnique(d.editing);
    } catch (...) {
        // On a key violation the buffer gives back its references and stays in Insert or Edit, so
        // the caller can correct it and post again.
        d.releaseKeys(d.buffer);
        throw;
    }
    RecId id;
    if (d.state == State::Insert) {
        // Record numbers are never reused: a new record goes at the end, after any deleted ones.
        id = static_cast<RecId>(d.records.size());
        d.records.push_back(std::move(d.buffer));
        ++d.liveCount;
    } else {
        id = d.editing;
        // The old entries are found from the old values, so unindexing comes before the record is
        // replaced.
        d.unindexRecord(id);
        d.releaseKeys(d.records[id]);
        d.records[id] = std::move(d.buffer);
    }
    d.indexRecord(id);
    d.changed();
    d.cancelEdit();
    // The posted record becomes current even when the filter would hide it; step then treats it as
    // standing where it would sort.
    d.cur = id;
    d.atBof = d.atEof = false;
}

void Table::cancel() {
    d_->cancelEdit();
}

// The record stays in the vector, emptied and not live, so no other record number changes.
void Table::deleteRecord() {
    Impl& d = *d_;
    d.requireBrowse();
    if (d.cur == kNone)
        throw TableError(TableError::Kind::NoRecord, "table " + d.def.name + " has no record to delete");
    // The position is taken before removal; afterwards the record that followed stands there.
    std::size_t pos = d.positionOf(d.cur);
    RecId gone = d.cur;
    // A filtered view stays valid: the record leaves it too, so that deleting what a filter shows,
    // record after record, costs no new view each time.
    const bool keepView = d.filterOn && d.viewValid();
    if (keepView) {
        if (d.activeIndex < 0) {
            d.view_.erase({0, gone}, Impl::byId);
        } else {
            const IndexInfo& ix = d.indexes[static_cast<std::size_t>(d.activeIndex)];
            // The view entry is rebuilt from the record's values, so it is erased before they are
            // cleared.
            d.view_.erase(d.entryOf(ix, gone), d.lessFor(ix));
        }
    }
    d.unindexRecord(gone);
    d.records[gone].live = false;
    d.releaseKeys(d.records[gone]);
    d.records[gone].values.clear();
    --d.liveCount;
    d.changed();
    // Re-stamps the adjusted view as current despite the version bump.
    if (keepView) d.markViewValid();
    // The next current record is the one now at the old position, or the last one when the deleted
    // record was last; afterDelete runs once the cursor has moved.
    std::size_t p = d.scan(pos);
    if (p != std::string::npos) {
        d.setCurrent(d.seq().at(p), p);
        d.atBof = d.atEof = false;
    } else {
        d.goLast();
    }
    if (d.afterDelete) d.afterDelete(*this);
}

// Removes every record from memory; the file changes only on save.
void Table::emptyTable() {
    d_->requireBrowse();
    d_->clearRecords();
}

void Table::setAfterDelete(std::function<void(Table&)> handler) {
    d_->afterDelete = std::move(handler);
}
// Runs at the start of post; throwing from it cancels the edit.
void Table::setBeforePost(std::function<void(Table&)> handler) {
    d_->beforePost = std::move(handler);
}

}  // namespace vlm::library
