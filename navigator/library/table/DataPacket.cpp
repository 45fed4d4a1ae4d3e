// Tables on disk: one XML data packet per table, in the shape of the client-dataset engine's packets
// (DATAPACKET, METADATA/FIELDS/FIELD with attrname, fieldtype and WIDTH, PARAMS, ROWDATA/ROW) so that
// files written by that engine load and files written here look the same.

#include <charconv>
#include <cstdio>

#include <pugixml.hpp>

#include "navigator/library/table/TableData.h"
#include "platform/text/Text.h"

namespace vlm::library::detail {

namespace {

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// "YYYYMMDD", optionally followed by "THH:MM:SS" and milliseconds ("000" or ".000").
bool parseDateTime(std::string_view s, DateTime& out) {
    auto num = [&](std::size_t at, std::size_t len, int& v) {
        if (at + len > s.size()) return false;
        auto [p, ec] = std::from_chars(s.data() + at, s.data() + at + len, v);
        return ec == std::errc() && p == s.data() + at + len;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    if (s.size() < 8 || !num(0, 4, y) || !num(4, 2, mo) || !num(6, 2, d)) return false;
    std::size_t at = 8;
    if (at < s.size()) {
        if (s[at] != 'T' || s.size() < at + 9 || s[at + 3] != ':' || s[at + 6] != ':' || !num(at + 1, 2, h) ||
            !num(at + 4, 2, mi) || !num(at + 7, 2, sec))
            return false;
        at += 9;
        if (at < s.size() && s[at] == '.') ++at;
        if (at < s.size() && (!num(at, s.size() - at, ms) || s.size() - at > 3)) return false;
    }
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60 || ms < 0) return false;
    std::int64_t days = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    out.msec = ((days * 24 + h) * 60 + mi) * 60000LL + sec * 1000LL + ms;
    return true;
}

void appendEscaped(std::string& out, std::string_view s) {
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "&#%u;", c);
                    out += buf;
                } else {
                    out.push_back(ch);
                }
        }
    }
}

void appendValue(std::string& out, const Value& v) {
    if (auto i = std::get_if<std::int32_t>(&v)) {
        char buf[16];
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, *i);
        out.append(buf, p);
    } else if (auto s = std::get_if<std::string>(&v)) {
        appendEscaped(out, *s);
    } else if (auto t = std::get_if<DateTime>(&v)) {
        char ms[4];
        std::snprintf(ms, sizeof ms, "%03d", static_cast<int>(((t->msec % 1000) + 1000) % 1000));
        out += t->format("%Y%m%dT%H:%M:%S");
        out += ms;
    }
}

enum class Kind { Integer, Text, Date, Unknown };

Kind kindOf(std::string_view fieldtype) {
    static constexpr std::string_view kIntegers[] = {"i1", "i2", "i4", "i8", "ui1", "ui2", "ui4"};
    for (auto t : kIntegers)
        if (fieldtype == t) return Kind::Integer;
    if (fieldtype == "string" || fieldtype == "string.uni") return Kind::Text;
    if (fieldtype == "dateTime" || fieldtype == "date") return Kind::Date;
    return Kind::Unknown;
}

Kind kindOf(FieldType t) {
    return t == FieldType::Integer ? Kind::Integer : t == FieldType::Text ? Kind::Text : Kind::Date;
}

[[noreturn]] void unreadable(const std::string& why) { throw TableError(TableError::Kind::FileUnreadable, why); }

}  // namespace

std::string writePacket(const TableData& t) {
    std::string out;
    out.reserve(512 + t.liveCount * t.fields.size() * 24);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\">";
    out += "<METADATA><FIELDS>";
    for (const FieldInfo& f : t.fields) {
        out += "<FIELD attrname=\"";
        appendEscaped(out, f.def.name);
        switch (f.def.type) {
            case FieldType::Integer: out += "\" fieldtype=\"i4\"/>"; break;
            case FieldType::DateTime: out += "\" fieldtype=\"dateTime\"/>"; break;
            case FieldType::Text:
                out += "\" fieldtype=\"string\" WIDTH=\"" + std::to_string(f.def.size) + "\"/>";
                break;
        }
    }
    out += "</FIELDS><PARAMS/></METADATA>\n<ROWDATA>\n";
    for (const Record& r : t.records) {
        if (!r.live) continue;
        out += "<ROW";
        for (std::size_t i = 0; i < t.fields.size(); ++i) {
            if (std::holds_alternative<std::monostate>(r.values[i])) continue;  // a null field has no attribute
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

void readPacket(std::string_view bytes, TableData& t) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // The engine that wrote the older files wrote single-byte text without saying so.
    std::string content = text::isValidUtf8(bytes) ? std::string(bytes) : text::cp1252ToUtf8(bytes);
    pugi::xml_document doc;
    // Line breaks inside values must stay line breaks, not become blanks.
    unsigned flags = pugi::parse_default & ~pugi::parse_wconv_attribute;
    pugi::xml_parse_result parsed = doc.load_buffer(content.data(), content.size(), flags, pugi::encoding_utf8);
    if (!parsed)
        unreadable(std::string("not well-formed XML (") + parsed.description() + " at byte " +
                   std::to_string(parsed.offset) + ")");
    pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "DATAPACKET") unreadable("no DATAPACKET element");
    pugi::xml_node fieldsNode = root.child("METADATA").child("FIELDS");
    if (!fieldsNode) unreadable("no METADATA/FIELDS element");

    struct Column {
        int field;  // -1: a column this table does not have; read and dropped
        Kind kind;
    };
    std::unordered_map<std::string, Column> columns;  // by case-folded name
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
        columns[text::foldCase(name)] = {ours, kind};
    }

    std::size_t rowNo = 0;
    for (pugi::xml_node row : root.child("ROWDATA").children("ROW")) {
        ++rowNo;
        Record r;
        r.values.assign(t.fields.size(), Value{});
        for (pugi::xml_attribute a : row.attributes()) {
            std::string_view name = a.name();
            std::string_view value = a.value();
            if (name == "RowState") {
                // Inserted rows are plain rows; anything else is an unmerged change log we cannot replay.
                if (value != "0" && value != "4") unreadable("row " + std::to_string(rowNo) + " holds an unmerged change");
                continue;
            }
            auto col = columns.find(text::foldCase(name));
            if (col == columns.end())
                unreadable("row " + std::to_string(rowNo) + " has the attribute " + std::string(name) +
                           ", which is no field");
            if (col->second.field < 0) continue;
            auto f = static_cast<std::size_t>(col->second.field);
            auto bad = [&](const char* what) {
                unreadable("row " + std::to_string(rowNo) + ", field " + t.fields[f].def.name + ": \"" +
                           std::string(value.substr(0, 40)) + "\" is not " + what);
            };
            switch (col->second.kind) {
                case Kind::Integer: {
                    std::int32_t v;
                    if (!parseInt32(value, v)) bad("a 32-bit integer");
                    r.values[f] = v;
                    break;
                }
                case Kind::Date: {
                    DateTime d;
                    if (!parseDateTime(value, d)) bad("a date");
                    r.values[f] = d;
                    break;
                }
                default:
                    r.values[f] = t.normalise(static_cast<int>(f), std::string(value));
            }
        }
        t.refreshKeys(r);
        t.records.push_back(std::move(r));
    }
    t.liveCount = t.records.size();
}

}  // namespace vlm::library::detail
