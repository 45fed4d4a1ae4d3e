// The filter language of the library's queries: `Field = 12`, `Field = 'text'`, joined by AND and OR
// (AND binds tighter), field names in any letter case, blanks optional. Anything else is refused
// rather than guessed at, since filter texts are built from what pages send.

#include <algorithm>
#include <cctype>

#include "navigator/library/table/TableData.h"
#include "platform/text/Text.h"

namespace vlm::library::detail {

namespace {

class Parser {
public:
    Parser(std::string_view src, const TableData& table) : s_(src), table_(table) {}

    // Builds anyOf as groups joined by OR, each a list of comparisons joined by AND. An empty or
    // blank text gives no groups, which passes every record.
    CompiledFilter parse() {
        CompiledFilter out;
        skipBlanks();
        if (pos_ == s_.size()) return out;
        for (;;) {
            out.anyOf.emplace_back();
            for (;;) {
                out.anyOf.back().push_back(comparison());
                // keyword reads the next identifier whole, so "ANDX" is not AND; the position goes
                // back and the leftover text is refused below.
                if (!keyword("AND")) break;
            }
            // Integers first: they decide most records at the least cost.
            std::stable_partition(out.anyOf.back().begin(), out.anyOf.back().end(), [](const Comparison& c) {
                return std::holds_alternative<std::int32_t>(c.value);
            });
            if (!keyword("OR")) break;
        }
        skipBlanks();
        if (pos_ != s_.size()) fail("unexpected \"" + std::string(s_.substr(pos_)) + "\"");
        return out;
    }

private:
    [[noreturn]] void fail(const std::string& why) const {
        throw TableError(TableError::Kind::BadFilter,
                         "filter \"" + std::string(s_) + "\" of table " + table_.def.name + ": " + why);
    }

    void skipBlanks() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n'))
            ++pos_;
    }

    static bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    std::string_view identifier() {
        skipBlanks();
        std::size_t start = pos_;
        while (pos_ < s_.size() && identChar(s_[pos_])) ++pos_;
        return s_.substr(start, pos_ - start);
    }

    // Compares in any letter case and restores the position on a miss, so the caller can try
    // another word.
    bool keyword(std::string_view word) {
        std::size_t save = pos_;
        if (text::iequals(identifier(), word)) return true;
        pos_ = save;
        return false;
    }

    // Parses one `Field = value`: a quoted value needs a text field and a number needs an integer
    // field, so a date field cannot be compared at all. A text comparison carries its field's key
    // slot; a text field that no index uses has slot -1 and compares by value.
    Comparison comparison() {
        std::string_view name = identifier();
        if (name.empty()) fail(pos_ == s_.size() ? "incomplete" : "a field name is expected");
        int field = table_.findField(name);
        if (field < 0) fail("no field " + std::string(name));
        skipBlanks();
        if (pos_ >= s_.size() || s_[pos_] != '=') fail("\"=\" is expected after " + std::string(name));
        ++pos_;
        skipBlanks();
        if (pos_ == s_.size()) fail("incomplete: no value after \"" + std::string(name) + " =\"");
        FieldType type = table_.fields[static_cast<std::size_t>(field)].def.type;
        if (s_[pos_] == '\'') {
            if (type != FieldType::Text) fail(std::string(name) + " is not a text field");
            return {field, quoted(), table_.fields[static_cast<std::size_t>(field)].keySlot};
        }
        if (type != FieldType::Integer) fail(std::string(name) + " is not an integer field");
        std::size_t start = pos_;
        if (s_[pos_] == '-' || s_[pos_] == '+') ++pos_;
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        auto v = text::parseInt32(s_.substr(start, pos_ - start));
        // The message shows at least one character, so a sign or letter with no digits after it is
        // still quoted.
        if (!v)
            fail("\"" + std::string(s_.substr(start, std::max<std::size_t>(pos_ - start, 1))) +
                 "\" is not a 32-bit integer");
        // "Id = 12AND" is refused rather than read as 12 followed by AND.
        if (pos_ < s_.size() && identChar(s_[pos_])) fail("a blank is expected after the number");
        return {field, *v};
    }

    // Two quotes in a row stand for one: 'it''s' gives it's.
    std::string quoted() {
        std::string out;
        for (++pos_; pos_ < s_.size(); ++pos_) {
            if (s_[pos_] == '\'') {
                if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                    out.push_back('\'');
                    ++pos_;
                    continue;
                }
                ++pos_;
                return out;
            }
            out.push_back(s_[pos_]);
        }
        fail("incomplete: unterminated text");
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    const TableData& table_;
};

}  // namespace

CompiledFilter compileFilter(std::string_view text, const TableData& table) {
    return Parser(text, table).parse();
}

// Turns each text value into the dictionary atom that holds it, or null when no record holds that
// text; it must run again after records change, since atoms come and go with them.
void CompiledFilter::bind(const TableData& table) {
    for (auto& all : anyOf)
        for (Comparison& c : all)
            if (c.keySlot >= 0)
                c.atom = table.dictionaries[static_cast<std::size_t>(c.keySlot)].find(
                    std::get<std::string>(c.value));
}

// Stored texts are the same exactly when their atoms are the same pointer, since a dictionary
// keeps one atom per text; a null atom matches nothing. Other values compare with ==.
bool CompiledFilter::passes(const Record& r) const {
    if (anyOf.empty()) return true;
    for (const auto& all : anyOf) {
        bool ok = true;
        for (const Comparison& c : all) {
            bool equal = c.keySlot >= 0 ? c.atom && r.atoms[static_cast<std::size_t>(c.keySlot)] == c.atom
                                        : r.values[static_cast<std::size_t>(c.field)] == c.value;
            if (!equal) {
                ok = false;
                break;
            }
        }
        if (ok) return true;
    }
    return false;
}

}  // namespace vlm::library::detail
