#pragma once
// The in-memory tree of one registry hive and its REGEDIT4 text form.

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vlm::platform {

namespace RegType {
inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t Sz = 1;
inline constexpr std::uint32_t ExpandSz = 2;
inline constexpr std::uint32_t Binary = 3;
inline constexpr std::uint32_t Dword = 4;
inline constexpr std::uint32_t MultiSz = 7;
}  // namespace RegType

// A named value. For REG_SZ the data is the UTF-8 text, for REG_DWORD four little-endian bytes,
// for any other type the bytes as stored.
struct RegValue {
    std::string name;
    std::uint32_t type = RegType::None;
    std::string data;

    static RegValue text(std::string name, std::string_view value);
    static RegValue dword(std::string name, std::uint32_t value);
    std::uint32_t dwordValue() const;  // 0 unless four bytes are stored
    bool operator==(const RegValue&) const = default;
};

namespace reg {

// The largest value data kept: the registry's own limit for a value in its standard format. Nothing
// the navigator stores comes near it; a larger one in a file is left out rather than held and
// rewritten with every change of a setting.
inline constexpr std::size_t kLargestValueBytes = 1 << 20;

// Children and values are keyed by their case-folded names; each keeps the spelling it was created with.
struct KeyNode {
    std::string name;
    std::map<std::string, std::unique_ptr<KeyNode>> children;
    std::map<std::string, RegValue> values;

    KeyNode() = default;
    explicit KeyNode(std::string n) : name(std::move(n)) {}
    KeyNode(const KeyNode& other);
    KeyNode& operator=(const KeyNode& other);
    KeyNode(KeyNode&&) = default;
    KeyNode& operator=(KeyNode&&) = default;
};

// Keys lie at most this many levels below their hive, as on the system whose files these are; a deeper key
// is refused, which also keeps the work on a tree (copying, writing, freeing it: each goes down it level by
// level) within the stack.
inline constexpr std::size_t kMaxKeyDepth = 512;

class FormatError : public std::runtime_error {
public:
    FormatError(std::size_t line, const std::string& what)
        : std::runtime_error("line " + std::to_string(line) + ": " + what), lineNumber(line) {}
    std::size_t lineNumber;
};

// The non-empty components of a key path ("\\Software\\Velmo.tv" gives two).
std::vector<std::string_view> splitPath(std::string_view path);
// The key at `relPath` below `root`, created with the given spellings when `create` is set.
KeyNode* descend(KeyNode& root, std::string_view relPath, bool create);

// Reads a hive file. Accepts what regedit writes (REGEDIT4 or version 5 headers, UTF-16 with a
// byte-order mark, Windows-1252 text, continued hex lines, comments, deletion entries) so that
// people can seed the store with exported files. Every key must lie under `rootName`.
// Throws FormatError for anything it cannot read with certainty (a key deeper than kMaxKeyDepth too); with
// `skipped`, a line it cannot read (and the values of a key line it cannot read) is left out and its error
// added there instead, and only a file that is no registry file at all (no header) throws.
KeyNode parseHive(std::string_view fileBytes, std::string_view rootName,
                  std::vector<FormatError>* skipped = nullptr);

// The REGEDIT4 text of a hive (UTF-8), keys and values in case-insensitive name order.
std::string serializeHive(const KeyNode& root, std::string_view rootName);

}  // namespace reg
}  // namespace vlm::platform
