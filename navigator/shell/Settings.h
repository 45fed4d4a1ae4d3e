#pragma once
// The navigator's settings in the registry: what each value decides, its default, and which missing
// values are written back so that people find them to edit.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry/NavigatorKeys.h"
#include "platform/registry/RegistryStore.h"

namespace vlm::shell {

using platform::kNavigatorKey;
using platform::kNavigKey;

struct NavigatorSettings {
    std::string languageCode = "FR";
    bool LogOn = false;
    bool ParseResultInXml = true;
    bool sendSpaceToFlash = true;
    bool HotKeyActive = false;
    bool DebugForm = false;
    bool ShowPcMenu = false;
    std::int32_t FontZoom = 2;
    std::string StartupPage = "DLL";

    // "DLL" in any case names the start page built into the program.
    bool builtInStartPage() const;
};

// The values read while the main window is created: logging, query form, Space handling, language.
void readCreateSettings(platform::RegistryStore& registry, NavigatorSettings& settings);
// The values read when it is first shown: hot keys, developer keys, menu, text zoom, start page.
void readShowSettings(platform::RegistryStore& registry, NavigatorSettings& settings);

// "1" gives "UK", "4" "DE", "5" "FR"; anything else keeps "FR".
std::string languageCodeFromLangue(std::string_view langue);

}  // namespace vlm::shell
