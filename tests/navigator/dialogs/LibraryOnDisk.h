#pragma once
// The library engine the dialogs work on, over a folder of the test's own as drive C: three tagged
// titles in C:\music, the library's files in C:\lib, and the engine's trace lines kept.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "navigator/library/LibraryEngine.h"
#include "platform/drives/DriveMap.h"
#include "platform/registry/RegistryStore.h"
#include "support/Mp3Fixture.h"
#include "support/TempDir.h"

namespace vlm::dialogs {

struct LibraryOnDisk {
    LibraryOnDisk()
        : drives(platform::DriveMap::parse("C=" + dir.path().string())), registry(dir / "registry") {
        std::filesystem::create_directories(dir / "lib");
        for (int n = 1; n <= 3; ++n)
            test::writeFile(dir / "music" / ("0" + std::to_string(n) + ".mp3"),
                            test::id3v2Tag({{"TIT2", test::textFrame("Titre " + std::to_string(n))}}) +
                                test::mpegFrames(20));
        library::LibraryEngineOptions options;
        options.trace = [this](std::string_view line) { traces.emplace_back(line); };
        engine = std::make_unique<library::LibraryEngine>(
            library::buildLibraryEngine(drives, registry, "C:\\lib\\", options));
    }

    test::TempDir dir;
    platform::DriveMap drives;
    platform::RegistryStore registry;
    std::unique_ptr<library::LibraryEngine> engine;
    std::vector<std::string> traces;
};

}  // namespace vlm::dialogs
