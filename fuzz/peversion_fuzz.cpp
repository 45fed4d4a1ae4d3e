// libFuzzer target: any bytes as a program file whose version the setup companion reads (a damaged or
// hostile EXE or DLL on setup media). Every read is bounded by the file; the file read from disk gives the
// same version as its bytes in memory.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "prereqcheck/FileVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vlm::fuzz::MemoryFile file;
    const std::string_view bytes = vlm::fuzz::bytesOf(data, size);
    const vlm::prereq::FileVersion version = vlm::prereq::peVersionOfBytes(bytes);
    FUZZ_CHECK(vlm::prereq::peFileVersion(file.write(bytes)) == version);
    return 0;
}
