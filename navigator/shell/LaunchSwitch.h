#pragma once
// Launch switches: which page function the start page is asked to run once it is shown, from the
// command line, a second start or a command.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegistryStore.h"

namespace vlm::shell {

struct LaunchState {
    std::string pending;   // "/CD", "/DVD", "/JB", "/V", "/SE", "/RA", "/IE", "/PL" or empty
    std::string argument;  // of "/CD", "/DVD" and "/IE"
};

// The program's own arguments (without the program name).
void ParseCommandLine(const std::vector<std::string>& args, LaunchState& state);
// The arguments that look like switches but are none of the navigator's: ignored, as ever, and traced.
std::vector<std::string> unknownSwitches(const std::vector<std::string>& args);
// The arguments of a second start: no address for "/IE", and "/SE" when nothing else is asked.
void scanSecondStart(const std::vector<std::string>& args, LaunchState& state);

struct LaunchAction {
    enum class Kind { None, MainPageScript, OpenPopup };
    Kind kind = Kind::None;
    std::string text;  // the script, or the address to load in the new pop-up view (may be blank)
};

// What RunLaunchSwitch does for the pending switch; the switch and its argument are consumed.
LaunchAction takeLaunchAction(LaunchState& state, platform::RegistryStore& registry);

// A command line carried by a window message: runs of spaces become one, each space a new argument.
std::vector<std::string> argumentsOfCommandLine(std::string_view text);

// A text placed between double quotes in a script so that it arrives exactly as it is.
std::string doubleQuoted(std::string_view text);

// An address a person typed or picked from a list, as a view is to be given it: one without a scheme
// is a web address, as every address bar takes "example.org" or "127.0.0.1:8080/page.html". Nothing
// for an empty address, nor for the schemes that would run script in the view or hand it the
// library's files (javascript:, vlm-media:): nobody types those to see a page.
std::optional<std::string> personAddress(std::string_view typed);

}  // namespace vlm::shell
