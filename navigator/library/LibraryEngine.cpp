#include "navigator/library/LibraryEngine.h"

namespace vlm::library {

LibraryEngine buildLibraryEngine(const platform::DriveMap& drives, platform::RegistryStore& registry,
                                 const std::string& programFolder, LibraryEngineOptions options) {
    LibraryEngine engine;
    engine.files = std::make_unique<platform::FileSystem>(drives);
    engine.dm = std::make_unique<Tdmml>(programFolder, *engine.files, options.trace);
    engine.dm->DataModuleCreate();
    engine.cd = platform::makeCdAudioDevice(drives);
    engine.mediabib = std::make_unique<TVlmmediabib>(
        TVlmmediabib::Services{*engine.dm, registry, *engine.files, *engine.cd, std::move(options.langText),
                               std::move(options.trace), std::move(options.callMainPage),
                               std::move(options.makeProgressWindow), options.parseResultInXml});
    return engine;
}

}  // namespace vlm::library
