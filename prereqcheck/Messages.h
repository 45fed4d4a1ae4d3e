#pragma once
// What the checker says, in the installation's language: French (5), German (4), else English.

#include <string>
#include <vector>

namespace vlm::prereq {

enum class Msg {
    Required,       // product, vendor
    Network,        // product, vendor
    MediaFiles,     // product, vendor
    Dvd,            // product, vendor
    DivX,           // none
    Upgrade,        // product, product
    Refused,        // the component's name
    ClickWhenDone,  // the component's name
    Running,        // the component's name
    CopyMedia,      // none
    Restart,        // none
};

enum class Language { English, French, German };

Language languageOf(int code);

// The message with its "%s" filled in order from `arguments` (missing ones left empty, extra ones
// ignored); "\r" is a carriage return, as the installation program's message boxes show it.
std::string message(Language language, Msg id, const std::vector<std::string>& arguments = {});

// Texts that are the same in every language.
inline constexpr const char* kMemoryEnglish = "Memory problems. Please reboot PC.";
inline constexpr const char* kMemoryFrench = "Probl\u00e8me de m\u00e9moire. Red\u00e9marrer le PC.";
inline constexpr const char* kErrorStarting = "Error starting Program:";

}  // namespace vlm::prereq
