// libFuzzer target: a registry hive file (REGEDIT4 or version 5, UTF-16 or single bytes) as the registry
// store reads it at start-up. The lenient reading, which leaves out what it cannot read, and the strict one
// agree: the strict one refuses exactly the files the lenient one left something out of, and otherwise reads
// the same tree. What is read, written back as the store writes it, reads again as the same tree and writes
// again as the same text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/registry/RegFormat.h"

namespace {

using namespace vlm::platform;

constexpr std::string_view kRoot = "HKEY_CURRENT_USER";

bool sameTree(const reg::KeyNode& a, const reg::KeyNode& b) {
    if (a.name != b.name || a.values != b.values || a.children.size() != b.children.size()) return false;
    for (auto i = a.children.begin(), j = b.children.begin(); i != a.children.end(); ++i, ++j)
        if (i->first != j->first || !sameTree(*i->second, *j->second)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = vlm::fuzz::bytesOf(data, size);
    std::vector<reg::FormatError> skipped;
    reg::KeyNode lenient;
    try {
        lenient = reg::parseHive(bytes, kRoot, &skipped);
    } catch (const reg::FormatError&) {
        return 0;  // no registry file at all
    }
    try {
        const reg::KeyNode strict = reg::parseHive(bytes, kRoot);
        FUZZ_CHECK(skipped.empty());
        FUZZ_CHECK(sameTree(strict, lenient));
    } catch (const reg::FormatError&) {
        FUZZ_CHECK(!skipped.empty());
    }

    const std::string written = reg::serializeHive(lenient, kRoot);
    reg::KeyNode again;
    try {
        again = reg::parseHive(written, kRoot);
    } catch (const reg::FormatError& e) {
        std::fprintf(stderr, "the written hive does not read: %s\n%s\n", e.what(), written.c_str());
        FUZZ_CHECK(false);
    }
    FUZZ_CHECK(sameTree(again, lenient));
    FUZZ_CHECK(reg::serializeHive(again, kRoot) == written);
    return 0;
}
