#pragma once
// The page bridge: every member of the interface pages reach as window.external, with its dispatch
// identifier and argument kinds, and the common steps of a call (trace, conversion, operation,
// callback, trace).

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "navigator/bridge/BridgeHost.h"
#include "navigator/bridge/PageCallback.h"

namespace vlm::bridge {

// A call the page made wrongly, or an operation that failed: the page's script gets an error.
class BridgeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ArgKind { Text, Int, UInt, Any };

struct Member {
    const char* name;
    int dispid;
    bool property;
    std::vector<ArgKind> args;
};

// In interface order.
const std::vector<Member>& interfaceMembers();
const Member* findMember(std::string_view name);

// The conversions of the arguments pages pass: text (a number becomes its decimal text) and 32-bit
// integers (from numbers or decimal texts). Anything else is a BridgeError.
std::string argumentText(const nlohmann::json& value);
int argumentInt(const nlohmann::json& value);

struct CallResult {
    std::optional<std::string> value;      // a property's value
    std::vector<PageCallback> callbacks;   // for the calling page, in order
};

class TTvlmBrowserToDelphi {
public:
    explicit TTvlmBrowserToDelphi(BridgeHost& host) : host_(host) {}

    // Throws BridgeError for an unknown member, wrong arguments or a failed operation; then no
    // callback is sent and no end line is traced.
    CallResult invoke(std::string_view member, const nlohmann::json& args);

private:
    void call(const Member& m, const nlohmann::json& args, CallResult& result);
    BridgeHost& host_;
};

}  // namespace vlm::bridge
