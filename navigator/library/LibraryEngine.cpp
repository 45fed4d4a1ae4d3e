#include "navigator/library/LibraryEngine.h"

#include "platform/registry/NavigatorKeys.h"

namespace vlm::library {

namespace {

// The person hears of it from the pages, which read it where they read every setting; files set aside
// by earlier starts that no page has shown yet are kept in the list.
void tellWhatWasSetAside(const Tdmml& dm, platform::RegistryStore& registry, const platform::TraceFn& trace) {
    if (dm.SetAsideAtStart().empty()) return;
    using platform::RootKey;
    try {
        std::string files =
            registry
                .readString(RootKey::CurrentUser, platform::kNavigatorKey, platform::kLibrarySetAsideValue)
                .value_or("");
        for (const std::string& file : dm.SetAsideAtStart()) files += (files.empty() ? "" : ";") + file;
        registry.writeString(RootKey::CurrentUser, platform::kNavigatorKey, platform::kLibrarySetAsideValue,
                             files);
    } catch (const std::exception& e) {
        if (trace) trace(std::string("Tdmml.DataModuleCreate: the pages cannot be told: ") + e.what());
    }
}

}  // namespace

LibraryEngine buildLibraryEngine(const platform::DriveMap& drives, platform::RegistryStore& registry,
                                 const std::string& programFolder, LibraryEngineOptions options) {
    LibraryEngine engine;
    engine.files = std::make_unique<platform::FileSystem>(drives);
    engine.dm = std::make_unique<Tdmml>(programFolder, *engine.files, options.trace);
    engine.dm->DataModuleCreate();
    tellWhatWasSetAside(*engine.dm, registry, options.trace);
    engine.cd = platform::makeCdAudioDevice(drives);
    engine.mediabib = std::make_unique<TVlmmediabib>(
        TVlmmediabib::Services{*engine.dm, registry, *engine.files, *engine.cd, std::move(options.langText),
                               std::move(options.trace), std::move(options.callMainPage),
                               std::move(options.makeProgressWindow), options.parseResultInXml});
    return engine;
}

}  // namespace vlm::library
