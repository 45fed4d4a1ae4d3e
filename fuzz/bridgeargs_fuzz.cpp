// libFuzzer target: the argument list of a page's call of window.external, as the JSON text the page's
// script sends, converted for every member of the interface as a call of that member converts it. A list
// that does not fit is refused with the bridge's own error and nothing else; one that fits gives texts and
// numbers that agree with each other and with what the page sent. A page's number written as a text reads
// as that number, and a text reads as a number only when it is one.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "navigator/bridge/TTvlmBrowserToDelphi.h"
#include "platform/text/Text.h"

namespace {

using namespace vlm;
using nlohmann::json;

// Blanks (control characters included), an optional sign, decimal digits, blanks: the whole text.
bool isDecimalText(std::string_view s) {
    s = text::trim(s);
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The value of such a text, when it is one and fits in 32 bits.
std::optional<int> decimalValue(std::string_view s) {
    if (!isDecimalText(s)) return std::nullopt;
    s = text::trim(s);
    const bool negative = s.front() == '-';
    if (s.front() == '+' || s.front() == '-') s.remove_prefix(1);
    long long v = 0;
    for (char c : s) {
        v = v * 10 + (c - '0');
        if (v > 1LL << 32) return std::nullopt;
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return static_cast<int>(v);
}

std::optional<int> asInt(const json& value) {
    try {
        return bridge::argumentInt(value);
    } catch (const bridge::BridgeError&) {
        return std::nullopt;
    }
}

void checkValue(const json& value) {
    const std::optional<int> number = asInt(value);
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        FUZZ_CHECK(number == decimalValue(s));
    }
    std::string written;
    try {
        written = bridge::argumentText(value);
    } catch (const bridge::BridgeError&) {
        FUZZ_CHECK(!value.is_string() && !value.is_number() && !value.is_boolean());
        return;
    }
    if (value.is_string()) FUZZ_CHECK(written == value.get_ref<const std::string&>());
    if (value.is_number() && number && text::parseInt32(written))
        FUZZ_CHECK(*text::parseInt32(written) == *number);
    if (value.is_number_integer() && number) FUZZ_CHECK(written == std::to_string(*number));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const json raw = json::parse(fuzz::bytesOf(data, size), nullptr, false);
    if (raw.is_discarded()) return 0;  // the page is told that the call could not be read

    for (const bridge::Member& member : bridge::interfaceMembers()) {
        try {
            const bridge::CallArgs args(member.name, member.args, raw);
            for (std::size_t i = 0; i < member.args.size(); ++i) {
                switch (member.args[i]) {
                    case bridge::ArgKind::Text:
                        if (raw[i].is_string())
                            FUZZ_CHECK(args.text(i) == raw[i].get_ref<const std::string&>());
                        break;
                    case bridge::ArgKind::UInt:
                        FUZZ_CHECK(args.num(i) >= 0);
                        [[fallthrough]];
                    case bridge::ArgKind::Int:
                        FUZZ_CHECK(args.text(i) == std::to_string(args.num(i)));
                        break;
                    case bridge::ArgKind::Any:
                        break;
                }
            }
        } catch (const bridge::BridgeError&) {
        }
    }
    if (raw.is_array())
        for (const json& value : raw) checkValue(value);
    else
        checkValue(raw);
    return 0;
}
