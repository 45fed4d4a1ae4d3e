// A stand-in for DirectX's setup library on a setup medium: writes down what it was called with, into
// the file named by PREREQ_DSETUP_RECORD, and asks for a restart as the real one does after installing.

#include <cstdint>
#include <cstdlib>
#include <fstream>

extern "C" __attribute__((visibility("default"))) int DirectXSetupA(unsigned long window, const char* folder,
                                                                    std::uint32_t flags) {
    if (const char* record = std::getenv("PREREQ_DSETUP_RECORD"))
        std::ofstream(record) << window << "|" << folder << "|" << flags << "\n";
    return 1;
}
