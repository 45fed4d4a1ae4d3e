/*
 * Reads the navigator's launch switches from argument lists into a LaunchState, then turns that
 * state into one action. scan takes the first recognised switch and its argument. ParseCommandLine
 * and scanSecondStart differ only in whether "/IE" keeps an address and in the "/SE" default.
 * takeLaunchAction consumes the state and maps it to a start-page script call or a pop-up address,
 * falling back to the registry's last typed address. The remaining functions split a message's
 * command line, quote text for a script and turn a typed address into one a view can load.
 */
#include "navigator/shell/LaunchSwitch.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "platform/text/Text.h"

namespace vlm::shell {

namespace {

// Words match after trimming and uppercasing, so " /cd " counts as "/CD".
constexpr std::array<std::string_view, 7> kSwitches = {"/CD", "/DVD", "/JB", "/V", "/SE", "/RA", "/IE"};

std::string normalised(std::string_view arg) {
    return text::asciiUpper(text::trim(arg));
}

// The common scan: the first recognised switch ends it.
void scan(const std::vector<std::string>& args, LaunchState& state, bool addressForIe) {
    // The state is reset first, so arguments without any known switch leave pending empty.
    state = {};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string word = normalised(args[i]);
        bool known = false;
        for (std::string_view s : kSwitches) known = known || word == s;
        if (!known) continue;
        state.pending = word;
        const bool hasNext = i + 1 < args.size();
        // "/CD" and "/DVD" need a following argument, which is normalised too (for example "d:"
        // becomes "D:"). Without one, the switch is dropped and pending ends up empty.
        if (word == "/CD" || word == "/DVD") {
            state.argument = hasNext ? normalised(args[i + 1]) : "";
            if (state.argument.empty()) state.pending.clear();
        } else if (word == "/IE" && addressForIe) {
            // The "/IE" address is kept exactly as given, neither trimmed nor uppercased, and only
            // when addressForIe is set.
            state.argument = hasNext ? args[i + 1] : "";
        }
        // Scanning stops at the first recognised switch: for {"/V", "/RA"} only "/V" is pending.
        return;
    }
}

std::string typedAddress(platform::RegistryStore& registry) {
    // A registry read that throws is treated like a missing value: an empty address.
    try {
        auto value = registry.readString(platform::RootKey::CurrentUser,
                                         "Software\\Microsoft\\Internet Explorer\\TypedURLs", "Url1");
        return value ? *value : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

void ParseCommandLine(const std::vector<std::string>& args, LaunchState& state) {
    scan(args, state, true);
}

std::vector<std::string> unknownSwitches(const std::vector<std::string>& args) {
    static constexpr std::array<std::string_view, 8> kOthers = {"/REGSERVER",   "-REGSERVER",  "/UNREGSERVER",
                                                                "-UNREGSERVER", "/AUTOMATION", "-AUTOMATION",
                                                                "/EMBEDDING",   "-EMBEDDING"};
    std::vector<std::string> out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string word = normalised(args[i]);
        // Only words starting with '/' or '-' are considered. Known switches that take an argument
        // skip the next word, so a path such as "/media/cd" after "/CD" is not reported. The
        // original, unnormalised text is returned.
        if (word.empty() || (word[0] != '/' && word[0] != '-')) continue;
        bool known = false;
        for (std::string_view s : kSwitches) known = known || word == s;
        for (std::string_view s : kOthers) known = known || word == s;
        if (known && (word == "/CD" || word == "/DVD" || word == "/IE")) ++i;  // its argument
        if (!known) out.push_back(args[i]);
    }
    return out;
}

void scanSecondStart(const std::vector<std::string>& args, LaunchState& state) {
    scan(args, state, false);
    // A second start with no switch still asks for "/SE".
    if (state.pending.empty()) state.pending = "/SE";
}

LaunchAction takeLaunchAction(LaunchState& state, platform::RegistryStore& registry) {
    using Kind = LaunchAction::Kind;
    // std::exchange empties the caller's state before any return, so one pending switch yields at
    // most one action.
    const LaunchState taken = std::exchange(state, {});
    const std::string& s = taken.pending;
    if (s.empty()) return {};
    if (s == "/PL") return {Kind::MainPageScript, "delphi_LaunchPlaylist()"};
    // The argument goes through doubleQuoted so that a drive or path reaches the script unchanged.
    if (s == "/CD") return {Kind::MainPageScript, "delphi_LaunchCd(" + doubleQuoted(taken.argument) + ")"};
    if (s == "/DVD") return {Kind::MainPageScript, "delphi_LaunchDvd(" + doubleQuoted(taken.argument) + ")"};
    if (s == "/JB") return {Kind::MainPageScript, "delphi_LaunchJukeBox()"};
    if (s == "/V") return {Kind::MainPageScript, "delphi_LaunchVideo()"};
    if (s == "/SE") return {Kind::MainPageScript, "delphi_LaunchVelmotv()"};
    if (s == "/RA") return {Kind::MainPageScript, "delphi_LaunchRadio()"};
    if (s == "/IE") {
        // "/IE" with an address opens it. Without one, the last typed address is used. If that is
        // empty too, the result is None.
        if (!taken.argument.empty()) return {Kind::OpenPopup, taken.argument};
        // No running browser can be asked for its address here: the last typed address is next.
        const std::string typed = typedAddress(registry);
        if (!typed.empty()) return {Kind::OpenPopup, typed};
    }
    return {};
}

std::vector<std::string> argumentsOfCommandLine(std::string_view text) {
    // Starts with one empty argument, and each run of spaces opens a new one. "a  b" gives {"a",
    // "b"}, "" gives {""}, and a leading or trailing space adds an empty argument at that end.
    std::vector<std::string> out(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ' ') {
            out.back() += text[i];
            continue;
        }
        while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
        out.emplace_back();
    }
    return out;
}

std::string doubleQuoted(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        // Only backslash and double quote are escaped. C:\x becomes "C:\\x", and say "hi" becomes
        // "say \"hi\"".
        if (ch == '\\' || ch == '"') out += '\\';
        out += ch;
    }
    return out + "\"";
}

std::optional<std::string> personAddress(std::string_view typed) {
    // As an address bar reads it: tabs and line breaks anywhere are dropped, blanks and control
    // characters around it too, so "java\tscript:" is still javascript:.
    std::string address;
    for (char c : typed)
        if (c != '\t' && c != '\n' && c != '\r') address += c;
    // Any byte up to space counts as outer. The unsigned cast keeps bytes of 0x80 and above from
    // comparing as negative.
    const auto outer = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!address.empty() && outer(address.back())) address.pop_back();
    address.erase(address.begin(), std::find_if_not(address.begin(), address.end(), outer));
    if (address.empty()) return std::nullopt;
    const auto colon = address.find(':');
    std::string scheme = colon == std::string::npos ? std::string() : address.substr(0, colon);
    // A scheme must start with a letter and hold only letters, digits, '+', '-' and '.'.
    const bool schemeSyntax = !scheme.empty() && std::isalpha(static_cast<unsigned char>(scheme[0])) &&
                              std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
                                  return std::isalnum(c) || c == '+' || c == '-' || c == '.';
                              });
    // "host:8080" and "host:8080/page" name a port, not a scheme.
    const std::string_view rest =
        colon == std::string::npos ? "" : std::string_view(address).substr(colon + 1);
    const std::string_view port = rest.substr(0, rest.find('/'));
    const bool isPort = !port.empty() && std::all_of(port.begin(), port.end(),
                                                     [](unsigned char c) { return std::isdigit(c); });
    if (!schemeSyntax || isPort) return "http://" + address;
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // The scheme is compared in lowercase, so "JavaScript:" is refused as well. An accepted
    // address keeps its original case.
    if (scheme == "javascript" || scheme == "vlm-media") return std::nullopt;
    return address;
}

}  // namespace vlm::shell
