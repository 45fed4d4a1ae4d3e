/*
 * Walks a Windows PE file's headers, section table and resource tree to the fixed file information
 * of its first version resource, and returns the four version numbers. Every read goes through
 * Bytes, whose bounds check turns an out-of-range offset into nothing. read gives up at the first
 * field that is missing or out of shape, and the public functions turn that into 0.0.0.0.
 * peFileVersion reads at most 64 MiB of the file and passes those bytes to peVersionOfBytes.
 */
#include "prereqcheck/FileVersion.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace vlm::prereq {
namespace {

// Every read is checked against the file's end: a damaged file gives no version, never a crash.
class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) {}
    std::optional<std::uint32_t> u16(std::uint64_t at) const { return read(at, 2); }
    std::optional<std::uint32_t> u32(std::uint64_t at) const { return read(at, 4); }
    std::uint64_t size() const { return data_.size(); }

private:
    std::optional<std::uint32_t> read(std::uint64_t at, unsigned width) const {
        // Checking at before the subtraction keeps size minus at from wrapping around. The bytes
        // are assembled little-endian.
        if (at > data_.size() || data_.size() - at < width) return std::nullopt;
        std::uint32_t v = 0;
        for (unsigned i = 0; i < width; ++i)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(data_[at + i])) << (8 * i);
        return v;
    }
    std::string_view data_;
};

constexpr std::uint32_t kResourceTypeVersion = 16;
constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

struct Section {
    std::uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

// The file offset of a relative virtual address, through the section that holds it.
std::optional<std::uint64_t> fileOffset(const std::vector<Section>& sections, std::uint32_t rva) {
    for (const Section& s : sections) {
        // A zero virtual size falls back to the raw size. The offset must also lie inside the raw
        // data, so a tail that exists only in memory maps to nothing. Example: a section at 0x2000
        // whose raw data starts at 0x400 maps 0x2010 to 0x410.
        const std::uint32_t extent = s.virtualSize ? s.virtualSize : s.rawSize;
        if (rva >= s.virtualAddress && rva - s.virtualAddress < extent && rva - s.virtualAddress < s.rawSize)
            return std::uint64_t{s.rawOffset} + (rva - s.virtualAddress);
    }
    return std::nullopt;
}

// The first entry of a resource directory (named or with the id `id` when given): its offset field.
std::optional<std::uint32_t> directoryEntry(const Bytes& b, std::uint64_t directory,
                                            std::optional<std::uint32_t> id) {
    const auto named = b.u16(directory + 12), numbered = b.u16(directory + 14);
    if (!named || !numbered) return std::nullopt;
    const std::uint32_t count = *named + *numbered;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t entry = directory + 16 + std::uint64_t{i} * 8;
        const auto name = b.u32(entry), offset = b.u32(entry + 4);
        if (!name || !offset) return std::nullopt;
        // Named entries carry the high bit in their name field, so with an id only numbered
        // entries can match. Without an id, the first entry of either kind is taken.
        if (!id || (!(*name & 0x80000000u) && *name == *id)) return *offset;
    }
    return std::nullopt;
}

std::optional<FileVersion> read(const Bytes& b) {
    if (b.u16(0) != 0x5A4Du) return std::nullopt;  // "MZ"
    const auto peAt = b.u32(0x3C);
    // The header's offset is stored at 0x3C. The COFF header follows the 4-byte signature, with
    // the section count at +2 and the optional header's size at +16.
    if (!peAt || b.u32(*peAt) != 0x00004550u) return std::nullopt;  // "PE\0\0"
    const std::uint64_t coff = std::uint64_t{*peAt} + 4;
    const auto sectionCount = b.u16(coff + 2), optionalSize = b.u16(coff + 16);
    if (!sectionCount || !optionalSize) return std::nullopt;
    const std::uint64_t optional = coff + 20;
    const auto magic = b.u16(optional);
    std::uint64_t directories;
    // The data directories start 96 bytes into a PE32 optional header and 112 bytes into a PE32+
    // one. The directory count is the field just before them.
    if (magic == 0x10Bu)
        directories = optional + 96;  // PE32
    else if (magic == 0x20Bu)
        directories = optional + 112;  // PE32+
    else
        return std::nullopt;
    const auto directoryCount = b.u32(directories - 4);
    // The resource table is directory 2 and each directory takes 8 bytes. So at least 3
    // directories must exist, and the third must end within the optional header.
    if (!directoryCount || *directoryCount < 3 || directories + 3 * 8 > optional + *optionalSize)
        return std::nullopt;
    const auto resourceRva = b.u32(directories + 2 * 8);
    if (!resourceRva || *resourceRva == 0) return std::nullopt;

    std::vector<Section> sections;
    const std::uint64_t table = optional + *optionalSize;
    for (std::uint32_t i = 0; i < *sectionCount; ++i) {
        // Section headers are 40 bytes each and follow the optional header. Virtual size is at +8,
        // virtual address at +12, raw size at +16 and raw offset at +20.
        const std::uint64_t s = table + std::uint64_t{i} * 40;
        const auto vsize = b.u32(s + 8), vaddr = b.u32(s + 12), rsize = b.u32(s + 16), raw = b.u32(s + 20);
        if (!vsize || !vaddr || !rsize || !raw) return std::nullopt;
        sections.push_back({*vaddr, *vsize, *raw, *rsize});
    }
    const auto root = fileOffset(sections, *resourceRva);
    if (!root) return std::nullopt;
    // Type 16 (version), then its first name, then its first language: each a subdirectory.
    std::uint64_t directory = *root;
    for (int level = 0; level < 3; ++level) {
        const auto entry = directoryEntry(
            b, directory, level == 0 ? std::optional<std::uint32_t>(kResourceTypeVersion) : std::nullopt);
        if (!entry) return std::nullopt;
        const bool subdirectory = (*entry & 0x80000000u) != 0;
        if (level < 2 && !subdirectory) return std::nullopt;
        if (level == 2 && subdirectory) return std::nullopt;
        // Entry offsets count from the resource root, with the high bit marking a subdirectory.
        // The third level's entry leads to a data entry that holds the data's address and size.
        directory = *root + (*entry & 0x7FFFFFFFu);
    }
    const auto dataRva = b.u32(directory), dataSize = b.u32(directory + 4);
    if (!dataRva || !dataSize) return std::nullopt;
    const auto data = fileOffset(sections, *dataRva);
    if (!data || *dataSize < 6) return std::nullopt;
    const std::uint64_t end = *data + *dataSize;
    if (end > b.size()) return std::nullopt;  // cut short
    // VS_VERSIONINFO: three words, the key "VS_VERSION_INFO" in UTF-16 with its NUL, padding to 32 bits.
    const auto valueLength = b.u16(*data + 2);
    // 52 is the size of the fixed file information, so a smaller value cannot hold it.
    if (!valueLength || *valueLength < 52) return std::nullopt;
    std::uint64_t at = *data + 6;
    while (true) {
        const auto c = b.u16(at);
        if (!c || at >= end) return std::nullopt;
        at += 2;
        if (*c == 0) break;
    }
    // Rounds up to a multiple of 4, so for example 0x47A becomes 0x47C.
    at = (at + 3) & ~std::uint64_t{3};
    if (at + 52 > end || b.u32(at) != kFixedFileInfoSignature) return std::nullopt;
    // Example: an ms of 0x00060000 and an ls of 0x0AF00452 give 6.0.2800.1106.
    const auto ms = b.u32(at + 8), ls = b.u32(at + 12);
    if (!ms || !ls) return std::nullopt;
    return FileVersion{static_cast<std::uint16_t>(*ms >> 16), static_cast<std::uint16_t>(*ms & 0xFFFF),
                       static_cast<std::uint16_t>(*ls >> 16), static_cast<std::uint16_t>(*ls & 0xFFFF)};
}

}  // namespace

FileVersion peVersionOfBytes(std::string_view bytes) {
    return read(Bytes(bytes)).value_or(FileVersion{});
}

FileVersion peFileVersion(const std::filesystem::path& file) {
    // Version resources sit in the first megabytes of any program file; a huge file is not read whole.
    constexpr std::size_t kMaxBytes = 64u << 20;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) return {};
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(size, kMaxBytes)));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // When fewer bytes arrive than expected, only those that arrived are kept and parsed.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return peVersionOfBytes(bytes);
}

}  // namespace vlm::prereq
