#pragma once
// The library engine as the program and its tests use it: the file system over the drive map, the
// tables in the program folder, the CD device and the operations on them, made in one place and in
// the one order they depend on each other.

#include <functional>
#include <memory>
#include <string>

#include "navigator/library/TVlmmediabib.h"
#include "platform/cdaudio/CdAudioDevice.h"
#include "platform/drives/FileSystem.h"

namespace vlm::library {

struct LibraryEngineOptions {
    platform::TraceFn trace;
    std::function<void(const std::string& script)> callMainPage;
    std::function<std::string(std::string_view ident, std::string_view fallback)> langText;
    std::function<std::unique_ptr<ProgressView>()> makeProgressWindow;
    bool parseResultInXml = true;
};

// Members are destroyed from the last one up: the operations before what they use. An assignment
// would replace them from the first one down, so there is none.
struct LibraryEngine {
    LibraryEngine() = default;
    LibraryEngine(LibraryEngine&&) = default;
    LibraryEngine& operator=(LibraryEngine&&) = delete;

    std::unique_ptr<platform::FileSystem> files;
    std::unique_ptr<Tdmml> dm;
    std::unique_ptr<platform::CdAudioDevice> cd;
    std::unique_ptr<TVlmmediabib> mediabib;
};

// Opens (or creates) the tables in programFolder (Windows form). `drives` and `registry` must outlive
// the engine.
LibraryEngine buildLibraryEngine(const platform::DriveMap& drives, platform::RegistryStore& registry,
                                 const std::string& programFolder, LibraryEngineOptions options = {});

}  // namespace vlm::library
