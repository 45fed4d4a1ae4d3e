#pragma once
// The page bridge's class and type library as entries of the registry store, written at every start
// and by /regserver, removed by /unregserver.

#include <string>

#include "platform/registry/RegistryStore.h"

namespace vlm::shell {

inline constexpr const char* kTypeLibraryId = "{6C3D2B5E-8F1A-4C7B-9E2D-3A5B7C9D1E01}";
inline constexpr const char* kInterfaceId = "{6C3D2B5E-8F1A-4C7B-9E2D-3A5B7C9D1E02}";
inline constexpr const char* kClassId = "{6C3D2B5E-8F1A-4C7B-9E2D-3A5B7C9D1E03}";
inline constexpr const char* kProgId = "navigatorvlm.TvlmBrowserToDelphi";

// executable: the program in Windows form. Throws RegistryError when the store refuses.
void registerAutomation(platform::RegistryStore& registry, const std::string& executable,
                        const std::string& programFolder);
void unregisterAutomation(platform::RegistryStore& registry);

}  // namespace vlm::shell
