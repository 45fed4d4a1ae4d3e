/*
 * Converts a registry hive between its REGEDIT4 text and a KeyNode tree. parseHive decodes the
 * bytes to UTF-8 and joins continued hex lines through logicalLines. It then reads key lines with
 * descend and value lines with readQuoted and parseData into the tree, either throwing at the
 * first bad line or recording each error and skipping that line. serializeHive walks the tree
 * depth first through appendKey and appendValue, writing texts quoted and other data as hex, in
 * forms parseHive reads back into the same values. Value sizes and key nesting are bounded by
 * kLargestValueBytes and kMaxKeyDepth on the way in.
 */
#include "platform/registry/RegFormat.h"

#include <cstdio>
#include <vector>

#include "platform/text/Text.h"

namespace vlm::platform {

RegValue RegValue::text(std::string name, std::string_view value) {
    return {std::move(name), RegType::Sz, std::string(value)};
}

RegValue RegValue::dword(std::string name, std::uint32_t value) {
    // Little-endian, lowest byte first: 0x12345678 gives the bytes 78 56 34 12, the order
    // dwordValue and the "dword:" writer expect.
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return {std::move(name), RegType::Dword, std::move(bytes)};
}

std::uint32_t RegValue::dwordValue() const {
    if (data.size() != 4) return 0;
    std::uint32_t v = 0;
    // Walks from the last byte to the first, so the bytes 78 56 34 12 rebuild 0x12345678.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>(i)]);
    return v;
}

namespace reg {

KeyNode::KeyNode(const KeyNode& other) : name(other.name), values(other.values) {
    // Each child is copied into a new node of its own, recursively, so the copy shares nothing
    // with other; the depth of this recursion is bounded by kMaxKeyDepth for trees parseHive and
    // the store build.
    for (const auto& [k, child] : other.children) children.emplace(k, std::make_unique<KeyNode>(*child));
}

KeyNode& KeyNode::operator=(const KeyNode& other) {
    // The copy is built first and then moved in, so a copy that throws part way leaves this node
    // as it was.
    if (this != &other) *this = KeyNode(other);
    return *this;
}

namespace {

std::string decode(std::string_view bytes) {
    // A UTF-16LE byte-order mark (FF FE) decides the encoding outright; otherwise a UTF-8 mark is
    // dropped, valid UTF-8 is kept as it is, and anything else is taken as Windows-1252, so the
    // result is UTF-8 in every case.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        return text::utf16leToUtf8(bytes.substr(2));
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (text::isValidUtf8(bytes)) return std::string(bytes);
    return text::cp1252ToUtf8(bytes);
}

// Logical lines: CR LF or LF, hex data continued with a trailing backslash joined into one line.
std::vector<std::pair<std::size_t, std::string>> logicalLines(const std::string& content) {
    std::vector<std::pair<std::size_t, std::string>> lines;
    std::size_t lineNo = 0, pos = 0;
    bool continuing = false;
    // Using <= makes the text after the last newline a line too; content ending in a newline
    // yields a final empty line, which parseHive skips as blank.
    while (pos <= content.size()) {
        std::size_t end = content.find('\n', pos);
        if (end == std::string::npos) end = content.size();
        std::string_view raw(content.data() + pos, end - pos);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        ++lineNo;
        std::string_view trimmed = text::trim(raw);
        // A continuation is appended trimmed, so its indentation disappears: "\"a\"=hex:01,02,\"
        // followed by "  03" becomes "\"a\"=hex:01,02,03", numbered with its first line.
        if (continuing) {
            lines.back().second += trimmed;
        } else {
            lines.emplace_back(lineNo, std::string(raw));
        }
        std::string& cur = lines.back().second;
        // Only hex data continues; a string value ending in a backslash is written as "\\".
        continuing = !cur.empty() && cur.back() == '\\' && cur.find("=hex") != std::string::npos;
        // The backslash is dropped so that parseHexBytes sees only digits, commas and blanks.
        if (continuing) cur.pop_back();
        pos = end + 1;
    }
    return lines;
}

// Reads a quoted text starting at s[i] == '"'; leaves i after the closing quote.
std::string readQuoted(std::string_view s, std::size_t& i, std::size_t lineNo) {
    std::string out;
    for (++i; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            ++i;
            return out;
        }
        if (c == '\\' && i + 1 < s.size()) {
            char e = s[++i];
            out.push_back(e == 'n' ? '\n' : e == 'r' ? '\r' : e);
        } else {
            out.push_back(c);
        }
    }
    throw FormatError(lineNo, "unterminated quoted text");
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Expects two hex digits a byte, separated by commas with optional spaces or tabs: " 01, ff" gives
// the bytes 01 and FF, and a blank text gives no bytes. A single digit, any other separator or a
// trailing comma is an error.
std::string parseHexBytes(std::string_view s, std::size_t lineNo) {
    std::string out;
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    };
    skipBlanks();
    while (i < s.size()) {
        if (i + 1 >= s.size() || hexDigit(s[i]) < 0 || hexDigit(s[i + 1]) < 0)
            throw FormatError(lineNo, "malformed hex data");
        out.push_back(static_cast<char>(hexDigit(s[i]) * 16 + hexDigit(s[i + 1])));
        i += 2;
        skipBlanks();
        if (i < s.size()) {
            if (s[i] != ',') throw FormatError(lineNo, "malformed hex data");
            ++i;
            skipBlanks();
            if (i >= s.size()) throw FormatError(lineNo, "hex data ends with a comma");
        }
    }
    return out;
}

std::uint32_t parseHexNumber(std::string_view s, std::size_t maxDigits, std::size_t lineNo) {
    s = text::trim(s);
    // A maxDigits of 8 keeps the result within 32 bits, so the loop cannot overflow: "0000000a"
    // gives 10, and a ninth digit is refused.
    if (s.empty() || s.size() > maxDigits) throw FormatError(lineNo, "malformed number");
    std::uint32_t v = 0;
    for (char c : s) {
        int d = hexDigit(c);
        if (d < 0) throw FormatError(lineNo, "malformed number");
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return v;
}

// Parses the data after "=": returns false for a deletion ("-").
bool parseData(std::string_view s, RegValue& value, std::size_t lineNo) {
    s = text::trim(s);
    if (s == "-") return false;
    if (!s.empty() && s.front() == '"') {
        std::size_t i = 0;
        value.type = RegType::Sz;
        value.data = readQuoted(s, i, lineNo);
        if (!text::trim(s.substr(i)).empty()) throw FormatError(lineNo, "text after the closing quote");
        return true;
    }
    // Only the first twelve characters are lower-cased, enough for every prefix tested below, so
    // the prefixes match in any case while the data itself is read from s unchanged.
    std::string lower = text::asciiLower(s.substr(0, std::min<std::size_t>(s.size(), 12)));
    if (lower.starts_with("dword:")) {
        value.type = RegType::Dword;
        // A dword is stored as its four little-endian bytes, built by RegValue::dword with the
        // name discarded.
        value.data = RegValue::dword("", parseHexNumber(s.substr(6), 8, lineNo)).data;
        return true;
    }
    if (lower.starts_with("hex:")) {
        value.type = RegType::Binary;
        value.data = parseHexBytes(s.substr(4), lineNo);
        return true;
    }
    // "hex(N):" keeps any type number as given, read from between "hex(" and the first "):", so
    // "hex(2):41,00" is type 2 with the bytes 41 00.
    if (lower.starts_with("hex(")) {
        std::size_t close = s.find("):");
        if (close == std::string_view::npos) throw FormatError(lineNo, "malformed hex type");
        value.type = parseHexNumber(s.substr(4, close - 4), 8, lineNo);
        value.data = parseHexBytes(s.substr(close + 2), lineNo);
        return true;
    }
    throw FormatError(lineNo, "unknown value data");
}

}  // namespace

std::vector<std::string_view> splitPath(std::string_view path) {
    return text::splitNonEmpty(path, '\\');
}

// Each component is looked up by its case-folded form, so "software" finds "Software", while a
// created key keeps the spelling given here. An empty path, or one of only backslashes, returns
// root itself.
KeyNode* descend(KeyNode& root, std::string_view relPath, bool create) {
    KeyNode* node = &root;
    for (std::string_view part : splitPath(relPath)) {
        std::string folded = text::foldCase(part);
        auto it = node->children.find(folded);
        if (it == node->children.end()) {
            if (!create) return nullptr;
            it = node->children.emplace(folded, std::make_unique<KeyNode>(std::string(part))).first;
        }
        node = it->second.get();
    }
    return node;
}

KeyNode parseHive(std::string_view fileBytes, std::string_view rootName, std::vector<FormatError>* skipped) {
    std::string content = decode(fileBytes);
    KeyNode root{std::string(rootName)};
    KeyNode* current = nullptr;
    bool sawHeader = false;
    bool inUnreadableKey = false;  // the values of a key line that could not be read are not theirs to take
    for (auto& [lineNo, line] : logicalLines(content)) {
        std::string_view t = text::trim(line);
        // Blank lines and lines starting with ';' are skipped wherever they appear, before the
        // header too.
        if (t.empty() || t.front() == ';') continue;
        if (!sawHeader) {
            // Without its header this is no registry file at all: nothing of it is taken.
            if (t != "REGEDIT4" && t != "Windows Registry Editor Version 5.00")
                throw FormatError(lineNo, "not a registry file (no REGEDIT4 header)");
            sawHeader = true;
            continue;
        }
        // The header check above lies outside this try, so a missing header throws even when
        // skipped is given; the FormatError of any later line is either rethrown or recorded
        // below.
        try {
            if (t.front() == '[') {
                // Set before any check and cleared only once the key line has been handled whole,
                // so a key line that throws leaves the value lines after it unread until the next
                // key line; current is cleared for the same reason.
                inUnreadableKey = true;
                current = nullptr;
                if (t.back() != ']') throw FormatError(lineNo, "key line without closing bracket");
                std::string_view path = t.substr(1, t.size() - 2);
                bool remove = !path.empty() && path.front() == '-';
                if (remove) path.remove_prefix(1);
                // The path must be the root name, in any case, alone or followed by a backslash:
                // with rootName "HKEY_CURRENT_USER", "[HKEY_CURRENT_USER\Software]" gives rel
                // "\Software", while "[HKEY_CURRENT_USERX]" is refused.
                std::string_view head = path.substr(0, std::min(path.size(), rootName.size()));
                if (!text::iequals(head, rootName) ||
                    (path.size() > rootName.size() && path[rootName.size()] != '\\'))
                    throw FormatError(lineNo, "key outside " + std::string(rootName));
                std::string_view rel = path.substr(rootName.size());
                if (splitPath(rel).size() > kMaxKeyDepth)
                    throw FormatError(lineNo, "key deeper than " + std::to_string(kMaxKeyDepth) + " levels");
                // "[-HKEY_CURRENT_USER\A\B]" removes B and everything below it from A, and a
                // missing A or B leaves the tree unchanged. current stays null afterwards, so
                // later value lines reach no key until the next key line.
                if (remove) {
                    auto parts = splitPath(rel);
                    if (parts.empty()) throw FormatError(lineNo, "cannot delete the root key");
                    std::string parentPath;
                    for (std::size_t k = 0; k + 1 < parts.size(); ++k)
                        parentPath.append(parts[k]).push_back('\\');
                    if (KeyNode* parent = descend(root, parentPath, false))
                        parent->children.erase(text::foldCase(parts.back()));
                } else {
                    // The bare root name gives an empty rel, so its values go on root itself.
                    current = descend(root, rel, true);
                }
                inUnreadableKey = false;
                continue;
            }
            if (inUnreadableKey) continue;
            // Hex text takes three characters a byte: a line this long holds no value that is kept.
            if (t.size() > 3 * kLargestValueBytes + 64 * 1024)
                throw FormatError(lineNo, "a value larger than the registry's 1 MB");
            RegValue value;
            std::size_t i = 0;
            // "@" names the default value, whose name is empty; a quoted name is read with the
            // same escapes as texts.
            if (t.front() == '@') {
                i = 1;
            } else if (t.front() == '"') {
                value.name = readQuoted(t, i, lineNo);
            } else {
                throw FormatError(lineNo, "unrecognised line");
            }
            while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
            if (i >= t.size() || t[i] != '=') throw FormatError(lineNo, "missing '=' after the value name");
            bool keep = parseData(t.substr(i + 1), value, lineNo);
            // Checked again after parsing, since a line within the length limit can still hold a
            // quoted text longer than kLargestValueBytes.
            if (value.data.size() > kLargestValueBytes)
                throw FormatError(lineNo, "a value larger than the registry's 1 MB");
            // A deletion entry outside a key (after a deleted key) deletes nothing; data there is an error.
            if (!current) {
                if (keep) throw FormatError(lineNo, "value outside any key");
                continue;
            }
            // Values are keyed by folded name, so a later line for the same name, in any case,
            // replaces the earlier value along with its spelling, and "-" removes it.
            std::string folded = text::foldCase(value.name);
            if (keep) {
                current->values.insert_or_assign(folded, std::move(value));
            } else {
                current->values.erase(folded);
            }
        } catch (const FormatError& e) {
            if (!skipped) throw;
            skipped->push_back(e);
        }
    }
    // Reached without a header only when every line was blank or a comment: a file of nothing but
    // whitespace gives an empty tree, while one holding only comments is refused.
    if (!sawHeader && !text::trim(content).empty()) throw FormatError(1, "not a registry file");
    return root;
}

namespace {

// Escapes exactly the characters readQuoted gives a meaning to, so any text, one with newlines
// included, reads back unchanged.
void appendQuoted(std::string& out, std::string_view s) {
    out.push_back('"');
    for (char c : s) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out.push_back(c);
        }
    }
    out.push_back('"');
}

void appendHex(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // Two lowercase digits a byte, comma separated, all on one line: the bytes 0A FF give "0a,ff".
    // With no continuation lines, a value of kLargestValueBytes makes a line of about three times
    // that, which parseHive's line-length limit still admits.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out.push_back(',');
        auto b = static_cast<unsigned char>(bytes[i]);
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
}

void appendValue(std::string& out, const RegValue& v) {
    if (v.name.empty()) {
        out.push_back('@');
    } else {
        appendQuoted(out, v.name);
    }
    out.push_back('=');
    // A dword goes out as "dword:" only when it holds exactly four bytes; one of another length
    // falls through to "hex(4):", so parseHive restores both its type and its bytes.
    if (v.type == RegType::Sz && text::isValidUtf8(v.data)) {
        appendQuoted(out, v.data);
    } else if (v.type == RegType::Dword && v.data.size() == 4) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", v.dwordValue());
        out += buf;
    } else {
        // Texts that are not UTF-8 go out as bytes so that the file stays one encoding and nothing changes.
        if (v.type == RegType::Binary) {
            out += "hex:";
        } else {
            char buf[24];
            // The type goes out in hex without padding, so type 7 gives "hex(7):" and type 0x20
            // gives "hex(20):", the form parseData reads back through parseHexNumber.
            std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
            out += buf;
        }
        appendHex(out, v.data);
    }
    out.push_back('\n');
}

void appendKey(std::string& out, const KeyNode& node, const std::string& path, bool isRoot) {
    // The root gets a header only when it has values, while every other key gets one even when
    // empty, so empty keys survive a save and reload.
    if (!isRoot || !node.values.empty()) {
        out += '[' + path + "]\n";
        for (const auto& [folded, value] : node.values) appendValue(out, value);
        out.push_back('\n');
    }
    // Children come in folded-name order from the map, and each path uses the child's stored
    // spelling; the recursion goes one level per key.
    for (const auto& [folded, child] : node.children)
        appendKey(out, *child, path + '\\' + child->name, false);
}

}  // namespace

std::string serializeHive(const KeyNode& root, std::string_view rootName) {
    // parseHive requires this header as the first line that is neither blank nor a comment; the
    // blank line after it is skipped.
    std::string out = "REGEDIT4\n\n";
    appendKey(out, root, std::string(rootName), true);
    return out;
}

}  // namespace reg
}  // namespace vlm::platform
