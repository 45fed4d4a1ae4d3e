#pragma once
// A page callback: one page function called with no argument or with one text. It travels to the page
// as data (function name and argument) so that pages that forbid eval still receive it; its script
// text is what the trace log shows.

#include <optional>
#include <string>
#include <string_view>

namespace vlm::bridge {

struct PageCallback {
    std::string fn;
    std::optional<std::string> arg;  // the text the page function receives

    // fn() or fn('...') with the argument encoded so that it arrives exactly; line breaks removed.
    std::string scriptText() const;
};

// The callback for an operation's answer. Answers made for a quoted script string (counted fields,
// whose apostrophes and backslashes carry a backslash) are decoded to what the page receives; an XML
// document is passed as it is. Line breaks never reach the page.
PageCallback answerCallback(std::string_view fn, std::string_view answer);

// Text between apostrophes in a script: backslashes doubled, apostrophes escaped.
std::string quotedForScript(std::string_view text);

}  // namespace vlm::bridge
