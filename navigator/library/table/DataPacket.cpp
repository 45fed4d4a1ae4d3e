// Tables on disk: one XML data packet per table, in the shape of the client-dataset engine's packets
// (DATAPACKET, METADATA/FIELDS/FIELD with attrname, fieldtype and WIDTH, PARAMS, ROWDATA/ROW) so that
// files written by that engine load and files written here look the same.

#include <charconv>
#include <cstdio>
#include <iterator>

#include <pugixml.hpp>

#include "navigator/library/table/TableData.h"
#include "platform/text/Text.h"

namespace vlm::library::detail {

namespace {

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counts the year from March, so that a leap day ends its year: months 1 and 2 belong to the
    // year before. For year 1970, month 1, day 1: y becomes 1969, era 4, yoe 369, doy 306, doe
    // 135080, and 4 × 146097 + 135080 − 719468 = 0.
    y -= m <= 2;
    // Floor division by 400 for negative years too, so that yoe stays within 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // The day within the March-based year: month 3 gives 0, month 4 gives (153 × 1 + 2) / 5 = 31,
    // and month 1 gives 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// "YYYYMMDD", optionally followed by "THH:MM:SS" and milliseconds ("000" or ".000").
bool parseDateTime(std::string_view s, DateTime& out) {
    // Parses exactly len characters starting at at into v; false when they run past the end or are
    // not consumed whole as one number.
    auto num = [&](std::size_t at, std::size_t len, int& v) {
        if (at + len > s.size()) return false;
        auto [p, ec] = std::from_chars(s.data() + at, s.data() + at + len, v);
        return ec == std::errc() && p == s.data() + at + len;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    if (s.size() < 8 || !num(0, 4, y) || !num(4, 2, mo) || !num(6, 2, d)) return false;
    std::size_t at = 8;
    // Anything after the date must be a full time of nine characters: 'T', two digits, ':', two
    // digits, ':', two digits.
    if (at < s.size()) {
        if (s[at] != 'T' || s.size() < at + 9 || s[at + 3] != ':' || s[at + 6] != ':' || !num(at + 1, 2, h) ||
            !num(at + 4, 2, mi) || !num(at + 7, 2, sec))
            return false;
        at += 9;
        if (at < s.size() && s[at] == '.') ++at;
        // The rest, after an optional dot, must be one number of at most three characters:
        // "T12:30:05250" and "T12:30:05.250" both give 250 ms.
        if (at < s.size() && (!num(at, s.size() - at, ms) || s.size() - at > 3)) return false;
    }
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60 || ms < 0) return false;
    std::int64_t days = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    // The fields count as they stand, with no time zone applied, matching what DateTime::stored
    // writes. Example: day count 1 at 01:00:00 gives (1 × 24 + 1) × 60 × 60000 = 90000000 ms.
    out.msec = ((days * 24 + h) * 60 + mi) * 60000LL + sec * 1000LL + ms;
    return true;
}

void appendEscaped(std::string& out, std::string_view s) {
    text::appendXmlEscaped(out, s);
}

// Writes each value in a form the reader takes back: decimal digits, escaped text, or the stored
// date form. A null writes nothing, though writePacket leaves null fields out before they get
// here.
void appendValue(std::string& out, const Value& v) {
    if (auto i = std::get_if<std::int32_t>(&v)) {
        // Sixteen bytes hold any 32-bit integer with its sign, at most eleven characters.
        char buf[16];
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, *i);
        out.append(buf, p);
    } else if (auto s = std::get_if<std::string>(&v)) {
        appendEscaped(out, *s);
    } else if (auto t = std::get_if<DateTime>(&v)) {
        out += t->stored();
    }
}

// The reading side's view of a column, shared by packet types and the table's own field types so
// that the two can be compared.
enum class Kind { Integer, Text, Date, Unknown };

Kind kindOf(std::string_view fieldtype) {
    // Every one of these packet types is read into a 32-bit integer field.
    static constexpr std::string_view kIntegers[] = {"i1", "i2", "i4", "i8", "ui1", "ui2", "ui4"};
    for (auto t : kIntegers)
        if (fieldtype == t) return Kind::Integer;
    if (fieldtype == "string" || fieldtype == "string.uni") return Kind::Text;
    // Both date types are read by parseDateTime, which also takes a bare date.
    if (fieldtype == "dateTime" || fieldtype == "date") return Kind::Date;
    return Kind::Unknown;
}

// Any FieldType that is neither Integer nor Text counts as a date here.
Kind kindOf(FieldType t) {
    return t == FieldType::Integer ? Kind::Integer : t == FieldType::Text ? Kind::Text : Kind::Date;
}

[[noreturn]] void unreadable(const std::string& why) {
    throw TableError(TableError::Kind::FileUnreadable, why);
}

}  // namespace

// Writes only live records, in record order, so deleted records leave no gap and the next load
// numbers the rows again from 0. The reservation assumes about 24 bytes a value.
std::string writePacket(const TableData& t) {
    std::string out;
    out.reserve(512 + t.liveCount * t.fields.size() * 24);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\">";
    out += "<METADATA><FIELDS>";
    for (const FieldInfo& f : t.fields) {
        out += "<FIELD attrname=\"";
        appendEscaped(out, f.def.name);
        // Integers are always declared as i4, and every text field carries WIDTH, taken from the
        // field's size.
        switch (f.def.type) {
            case FieldType::Integer:
                out += "\" fieldtype=\"i4\"/>";
                break;
            case FieldType::DateTime:
                out += "\" fieldtype=\"dateTime\"/>";
                break;
            case FieldType::Text:
                out += "\" fieldtype=\"string\" WIDTH=\"" + std::to_string(f.def.size) + "\"/>";
                break;
        }
    }
    out += "</FIELDS><PARAMS/></METADATA>\n<ROWDATA>\n";
    for (const Record& r : t.records) {
        // Deleted records stay in the vector, not live, until the table is loaded again.
        if (!r.live) continue;
        out += "<ROW";
        for (std::size_t i = 0; i < t.fields.size(); ++i) {
            if (std::holds_alternative<std::monostate>(r.values[i]))
                continue;  // a null field has no attribute
            out.push_back(' ');
            appendEscaped(out, t.fields[i].def.name);
            out += "=\"";
            appendValue(out, r.values[i]);
            out.push_back('"');
        }
        out += "/>\n";
    }
    out += "</ROWDATA>\n</DATAPACKET>\n";
    return out;
}

namespace {

struct Column {
    int field;  // -1: a column this table does not have; read and dropped
    Kind kind;
};
using Columns = std::unordered_map<std::string, Column>;  // by case-folded name

// Checks the packet's head against the table: every FIELD needs a name and a known type, and a
// field the table also has must be of the same kind, or the file is refused. Fields the table
// lacks are kept with field -1 so their values can be skipped; a name repeated in FIELDS keeps its
// last entry.
Columns readColumns(const pugi::xml_node& root, const TableData& t) {
    if (std::string_view(root.name()) != "DATAPACKET") unreadable("no DATAPACKET element");
    pugi::xml_node fieldsNode = root.child("METADATA").child("FIELDS");
    if (!fieldsNode) unreadable("no METADATA/FIELDS element");
    Columns columns;
    for (pugi::xml_node f : fieldsNode.children("FIELD")) {
        std::string_view name = f.attribute("attrname").value();
        std::string_view type = f.attribute("fieldtype").value();
        if (name.empty() || type.empty()) unreadable("a FIELD without attrname or fieldtype");
        Kind kind = kindOf(type);
        if (kind == Kind::Unknown)
            unreadable("field " + std::string(name) + " has the unknown type \"" + std::string(type) + "\"");
        int ours = t.findField(name);
        if (ours >= 0 && kindOf(t.fields[static_cast<std::size_t>(ours)].def.type) != kind)
            unreadable("field " + std::string(name) + " is stored as \"" + std::string(type) + "\"");
        // The case-folded key lets rows spell attribute names in any letter case.
        columns[text::foldCase(name)] = {ours, kind};
    }
    return columns;
}

// Turns the attributes of one ROW into a record of the table.
class RowReader {
public:
    // For each row the calls run begin, then attribute once per attribute, then end; the row
    // number in messages counts begin calls from 1.
    RowReader(TableData& t, const Columns& columns) : t_(t), columns_(columns) {}

    void begin() {
        ++rowNo_;
        record_ = Record{};
        // Every value starts null, so an attribute a row leaves out, as null fields are written,
        // stays null.
        record_.values.assign(t_.fields.size(), Value{});
        place_ = 0;
    }

    void attribute(std::string_view name, std::string&& value) {
        // Rows list their attributes in the same order as a rule: remember which column each place held.
        const Column* column = nullptr;
        // A hit needs exactly the same name at the same place as the row that filled it, which
        // skips the case folding and the hash lookup; on a miss the name is looked up and
        // remembered for later rows.
        if (place_ < byPlace_.size() && byPlace_[place_].first == name) {
            column = byPlace_[place_].second;
        } else if (name != "RowState") {
            auto found = columns_.find(text::foldCase(name));
            if (found != columns_.end()) column = &found->second;
            if (place_ >= byPlace_.size()) byPlace_.resize(place_ + 1);
            byPlace_[place_] = {std::string(name), column};
        }
        ++place_;
        // RowState is never remembered by place, yet it still takes one, so the places after it
        // line up from row to row.
        if (name == "RowState") {
            // Inserted rows are plain rows; anything else is an unmerged change log we cannot replay.
            if (value != "0" && value != "4")
                unreadable("row " + std::to_string(rowNo_) + " holds an unmerged change");
            return;
        }
        if (!column)
            unreadable("row " + std::to_string(rowNo_) + " has the attribute " + std::string(name) +
                       ", which is no field");
        // A column the table lacks is read and dropped.
        if (column->field < 0) return;
        auto f = static_cast<std::size_t>(column->field);
        // bad throws through unreadable, so a failed value is never stored; the message shows at
        // most 40 characters of it.
        auto bad = [&](const char* what) {
            unreadable("row " + std::to_string(rowNo_) + ", field " + t_.fields[f].def.name + ": \"" +
                       value.substr(0, 40) + "\" is not " + what);
        };
        switch (column->kind) {
            case Kind::Integer: {
                auto v = text::parseInt32(value);
                if (!v) bad("a 32-bit integer");
                record_.values[f] = *v;
                break;
            }
            case Kind::Date: {
                DateTime d;
                if (!parseDateTime(value, d)) bad("a date");
                record_.values[f] = d;
                break;
            }
            default:
                // Texts are fitted to the field's size and made valid UTF-8, as values set through
                // the table are.
                record_.values[f] = t_.normaliseText(static_cast<int>(f), std::move(value));
        }
    }

    void end() {
        // The row's text keys are interned before it is stored; readUsual gives these references
        // back when it falls back to the full reader.
        t_.internKeys(record_);
        t_.records.push_back(std::move(record_));
    }

private:
    TableData& t_;
    const Columns& columns_;
    // For each attribute place, the name last seen there and its column.
    std::vector<std::pair<std::string, const Column*>> byPlace_;
    std::size_t rowNo_ = 0, place_ = 0;
    Record record_;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Reads the rows as the engine writes them, straight from the text: "<ROWDATA>", then "<ROW a="v" .../>"
// elements, then "</ROWDATA></DATAPACKET>". Anything else (comments, a raw carriage return in a value,
// an unknown entity, text between the rows) makes it give up, and the full XML reader takes over.
class RowScanner {
public:
    RowScanner(std::string_view s, RowReader& reader) : s_(s), reader_(reader) {}

    // True only when everything from "<ROWDATA" to the end has the expected shape. Rows read
    // before a failure are already in the table, and the caller removes them.
    bool scan() {
        if (!take("<ROWDATA")) return false;
        skipBlanks();
        if (!take("/>")) {
            if (!take(">")) return false;
            for (;;) {
                skipBlanks();
                // The closing tag is tried before a row, since both begin with '<'.
                if (take("</ROWDATA")) {
                    skipBlanks();
                    if (!take(">")) return false;
                    break;
                }
                if (!row()) return false;
            }
        }
        skipBlanks();
        if (!take("</DATAPACKET")) return false;
        skipBlanks();
        if (!take(">")) return false;
        skipBlanks();
        // Only blanks may follow the closing tag.
        return pos_ == s_.size();
    }

private:
    bool take(std::string_view word) {
        if (s_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    void skipBlanks() {
        while (pos_ < s_.size() && isBlank(s_[pos_])) ++pos_;
    }

    bool row() {
        // "<ROW" must be followed by a blank or '/', so an element such as "<ROWX" is not taken
        // for a row.
        if (!take("<ROW") || pos_ >= s_.size() || !(isBlank(s_[pos_]) || s_[pos_] == '/')) return false;
        reader_.begin();
        for (;;) {
            skipBlanks();
            if (take("/>")) break;
            std::size_t start = pos_;
            // An attribute name runs up to a blank, '=', '/', '>' or '<'.
            while (pos_ < s_.size() && !isBlank(s_[pos_]) && s_[pos_] != '=' && s_[pos_] != '/' &&
                   s_[pos_] != '>' && s_[pos_] != '<')
                ++pos_;
            std::string_view name = s_.substr(start, pos_ - start);
            skipBlanks();
            if (name.empty() || !take("=")) return false;
            skipBlanks();
            if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) return false;
            char quote = s_[pos_++];
            // The value ends at the next quote of the same kind, so the other kind may appear
            // inside it.
            std::size_t close = s_.find(quote, pos_);
            if (close == std::string_view::npos) return false;
            std::string value;
            if (!decode(s_.substr(pos_, close - pos_), value)) return false;
            pos_ = close + 1;
            reader_.attribute(name, std::move(value));
        }
        reader_.end();
        return true;
    }

    // Resolves the five named entities and decimal or hex character references into out; any other
    // reference makes it give up.
    static bool decode(std::string_view raw, std::string& out) {
        out.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            char c = raw[i];
            if (c == '<' || c == '\r') return false;
            if (c != '&') {
                out.push_back(c);
                continue;
            }
            std::size_t semi = raw.find(';', i);
            if (semi == std::string_view::npos) return false;
            std::string_view ref = raw.substr(i + 1, semi - i - 1);
            if (ref == "amp")
                out.push_back('&');
            else if (ref == "lt")
                out.push_back('<');
            else if (ref == "gt")
                out.push_back('>');
            else if (ref == "quot")
                out.push_back('"');
            else if (ref == "apos")
                out.push_back('\'');
            else if (ref.size() > 1 && ref[0] == '#') {
                // Only a lower-case 'x' marks hex; "&#X41;" fails the digit parse, and the full
                // reader takes over.
                bool hex = ref[1] == 'x';
                std::uint32_t cp = 0;
                auto digits = ref.substr(hex ? 2 : 1);
                auto [p, ec] =
                    std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
                // Refuses code points that UTF-8 text cannot hold: 0, anything beyond U+10FFFF,
                // and the surrogate range.
                if (digits.empty() || ec != std::errc() || p != digits.data() + digits.size() || cp == 0 ||
                    cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                    return false;
                text::appendUtf8(out, cp);
            } else {
                return false;
            }
            // Continues after the ';', since the loop's ++i steps past it.
            i = semi;
        }
        return true;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    RowReader& reader_;
};

// Line breaks inside values must stay line breaks, not become blanks.
constexpr unsigned kParseFlags = pugi::parse_default & ~pugi::parse_wconv_attribute;

// The packet as the engine writes it: the short head read as XML, the rows scanned. False when the
// packet has another shape; the table is then left without records.
bool readUsual(std::string_view content, TableData& t) {
    // Everything before the first "<ROWDATA" is the head; closing it with "</DATAPACKET>" makes it
    // a whole document that the XML reader parses on its own.
    std::size_t rows = content.find("<ROWDATA");
    if (rows == std::string_view::npos) return false;
    std::string head = std::string(content.substr(0, rows)) + "</DATAPACKET>";
    pugi::xml_document doc;
    // A head that does not parse sends the whole content to the full reader.
    if (!doc.load_buffer_inplace(head.data(), head.size(), kParseFlags, pugi::encoding_utf8)) return false;
    // A bad head throws here rather than returning false, since the full reader would refuse the
    // same head.
    Columns columns = readColumns(doc.document_element(), t);
    RowReader reader(t, columns);
    if (RowScanner(content.substr(rows), reader).scan()) return true;
    // Rows read before the scan gave up hold dictionary references; these are given back before
    // the records go, so the full reader starts from an empty table.
    for (Record& r : t.records) t.releaseKeys(r);
    t.records.clear();
    return false;
}

}  // namespace

// Reads content into t, whose records the caller has cleared, and throws TableError on a file it
// cannot read. The quick path is tried first; a full XML parse runs only when it fails.
void readPacket(std::string_view content, TableData& t) {
    // Three leading bytes are dropped when present, before the encoding check.
    if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
    // The engine that wrote the older files wrote single-byte text without saying so.
    std::string converted;
    // converted holds the re-encoded text for as long as content views it, up to the end of this
    // function.
    if (!text::isValidUtf8(content)) content = converted = text::cp1252ToUtf8(content);
    if (!readUsual(content, t)) {
        pugi::xml_document doc;
        pugi::xml_parse_result parsed =
            doc.load_buffer(content.data(), content.size(), kParseFlags, pugi::encoding_utf8);
        // The error names the parser's description and the byte offset of the fault.
        if (!parsed)
            unreadable(std::string("not well-formed XML (") + parsed.description() + " at byte " +
                       std::to_string(parsed.offset) + ")");
        Columns columns = readColumns(doc.document_element(), t);
        RowReader reader(t, columns);
        // A packet without ROWDATA yields an empty table.
        for (pugi::xml_node row : doc.document_element().child("ROWDATA").children("ROW")) {
            reader.begin();
            for (pugi::xml_attribute a : row.attributes()) reader.attribute(a.name(), a.value());
            reader.end();
        }
    }
    // Every record read is live, so liveCount is simply their number.
    t.liveCount = t.records.size();
}

}  // namespace vlm::library::detail
