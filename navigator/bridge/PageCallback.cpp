#include "navigator/bridge/PageCallback.h"

#include <algorithm>

namespace vlm::bridge {

namespace {

std::string withoutLineBreaks(std::string_view text) {
    std::string out(text);
    std::erase_if(out, [](char c) { return c == '\r' || c == '\n'; });
    return out;
}

// Undoes the escaping of a script string's producer: \\ and \' become \ and '; any other backslash
// is left alone.
std::string decodedScriptString(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '\'')) ++i;
        out += text[i];
    }
    return out;
}

}  // namespace

std::string quotedForScript(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    return out;
}

std::string PageCallback::scriptText() const {
    if (!arg) return fn + "()";
    return fn + "('" + quotedForScript(withoutLineBreaks(*arg)) + "')";
}

// Answers are made as script string literals would carry them (an apostrophe after a backslash);
// the page gets the text such a literal stands for, documents as much as counted fields.
PageCallback answerCallback(std::string_view fn, std::string_view answer) {
    return {std::string(fn), decodedScriptString(withoutLineBreaks(answer))};
}

}  // namespace vlm::bridge
