#pragma once
// What the library's answer-making parts (queries, directory browsing, play list) work with.

#include <functional>
#include <string>

#include "navigator/library/Tdmml.h"
#include "platform/Trace.h"
#include "platform/drives/FileSystem.h"
#include "platform/registry/RegistryStore.h"

namespace vlm::library {

struct LibraryContext {
    Tdmml& dm;
    const platform::FileSystem& files;  // and through it the drive map
    platform::RegistryStore& registry;
    platform::TraceFn trace;
    // Language-table text for an ident, or the fallback (drive browsing names "Poste de travail" …).
    std::function<std::string(std::string_view ident, std::string_view fallback)> langText;
    // The ParseResultInXml setting: the play-list page as a document (on) or inline (off).
    bool parseResultInXml = true;

    void log(std::string_view line) const {
        if (trace) trace(line);
    }
    std::string lang(std::string_view ident, std::string_view fallback) const {
        return langText ? langText(ident, fallback) : std::string(fallback);
    }
};

}  // namespace vlm::library
