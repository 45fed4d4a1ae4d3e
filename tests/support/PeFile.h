#pragma once
// Program files as Windows linkers write them, reduced to what a version check reads: the headers, one
// resource section, and a version resource with its fixed file information.

#include <cstdint>
#include <string>

namespace vlm::test {

inline void putLe(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
    if (bytes.size() < at + static_cast<std::size_t>(width))
        bytes.resize(at + static_cast<std::size_t>(width), '\0');
    for (int i = 0; i < width; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// A PE file (PE32, or PE32+ when `wide`) whose version resource says a.b.c.d.
inline std::string peWithVersion(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d,
                                 bool wide = false) {
    std::string f(0x200, '\0');
    f[0] = 'M', f[1] = 'Z';
    putLe(f, 0x3C, 0x40, 4);
    putLe(f, 0x40, 0x00004550, 4);  // "PE\0\0"
    const std::size_t coff = 0x44;
    putLe(f, coff, wide ? 0x8664 : 0x14C, 2);           // machine
    putLe(f, coff + 2, 1, 2);                           // one section
    const std::size_t optionalSize = wide ? 240 : 224;  // with sixteen data directories
    putLe(f, coff + 16, optionalSize, 2);
    const std::size_t optional = coff + 20;
    putLe(f, optional, wide ? 0x20B : 0x10B, 2);
    const std::size_t directories = optional + (wide ? 112 : 96);
    putLe(f, directories - 4, 16, 4);

    // The resource section at 0x200 in the file, 0x1000 in memory: three directory levels (type 16,
    // name 1, language 1033), the data entry, then VS_VERSIONINFO.
    const std::size_t rsrc = 0x200;
    std::string r(88, '\0');
    putLe(r, 14, 1, 2), putLe(r, 16, 16, 4), putLe(r, 20, 0x80000000u | 24, 4);
    putLe(r, 24 + 14, 1, 2), putLe(r, 24 + 16, 1, 4), putLe(r, 24 + 20, 0x80000000u | 48, 4);
    putLe(r, 48 + 14, 1, 2), putLe(r, 48 + 16, 1033, 4), putLe(r, 48 + 20, 72, 4);
    std::string info(40 + 52, '\0');
    putLe(info, 0, info.size(), 2);
    putLe(info, 2, 52, 2);
    const std::string key = "VS_VERSION_INFO";
    for (std::size_t i = 0; i < key.size(); ++i)
        putLe(info, 6 + 2 * i, static_cast<unsigned char>(key[i]), 2);
    putLe(info, 40, 0xFEEF04BD, 4);
    putLe(info, 44, 0x00010000, 4);
    putLe(info, 48, std::uint32_t{a} << 16 | b, 4);
    putLe(info, 52, std::uint32_t{c} << 16 | d, 4);
    putLe(info, 56, std::uint32_t{a} << 16 | b, 4);
    putLe(info, 60, std::uint32_t{c} << 16 | d, 4);
    putLe(r, 72, 0x1000 + 88, 4), putLe(r, 76, info.size(), 4);
    r += info;

    putLe(f, directories + 2 * 8, 0x1000, 4);
    putLe(f, directories + 2 * 8 + 4, r.size(), 4);
    const std::size_t section = optional + optionalSize;
    f.replace(section, 6, ".rsrc\0", 6);
    putLe(f, section + 8, r.size(), 4);
    putLe(f, section + 12, 0x1000, 4);
    putLe(f, section + 16, r.size(), 4);
    putLe(f, section + 20, rsrc, 4);
    f.resize(rsrc, '\0');
    return f + r;
}

}  // namespace vlm::test
