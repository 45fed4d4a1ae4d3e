// The four entry points the installation program calls, in this order: the language, the checks, an
// unused step, the final step. Each returns 1 whatever happens inside.

#include <cstdint>
#include <exception>

#include "platform/drives/DriveMap.h"
#include "platform/registry/RegistryStore.h"
#include "prereqcheck/DesktopServices.h"
#include "prereqcheck/PrereqCheck.h"

namespace {

using namespace vlm;

prereq::PrereqChecker& module() {
    static prereq::PrereqChecker checker;
    return checker;
}

// The program that loaded the library, whose folder holds the setup medium's components.
std::filesystem::path hostProgram() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

template <typename Step>
std::int32_t withSetting(Step step) {
    try {
        platform::RegistryStore registry(platform::RegistryStore::defaultFolder());
        const platform::DriveMap drives = platform::DriveMap::fromEnvironment();
        prereq::DesktopServices desktop;
        const prereq::Setting setting{registry, drives, hostProgram(), desktop};
        step(setting);
    } catch (const std::exception&) {
        // Nothing that fails stops the installation.
    }
    return 1;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t EntryPoint1_5(std::int32_t, std::int32_t language) {
    module().setLanguage(language);
    return 1;
}

__attribute__((visibility("default"))) std::int32_t EntryPoint11(unsigned long window) {
    return withSetting([window](const prereq::Setting& s) { module().run(s, window); });
}

__attribute__((visibility("default"))) std::int32_t EntryPoint12(std::int32_t) {
    return 1;
}

__attribute__((visibility("default"))) std::int32_t EntryPoint13(unsigned long window) {
    return withSetting([window](const prereq::Setting& s) { module().finish(s, window); });
}
}
