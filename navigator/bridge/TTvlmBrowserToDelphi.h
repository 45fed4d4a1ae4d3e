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

// The arguments of one call, converted to the kinds the member takes.
class CallArgs {
public:
    // Throws BridgeError when the count or a value does not fit.
    CallArgs(std::string_view member, const std::vector<ArgKind>& kinds, const nlohmann::json& raw);
    const std::string& text(size_t i) const { return texts_.at(i); }
    int num(size_t i) const { return ints_.at(i); }
    bool anyIsOne() const { return anyIsOne_; }

private:
    std::vector<std::string> texts_;
    std::vector<int> ints_;
    bool anyIsOne_ = false;
};

struct CallResult {
    std::optional<std::string> value;     // a property's value
    std::vector<PageCallback> callbacks;  // for the calling page, in order
};

struct Member;

// What a member's handler works with.
struct Call {
    BridgeHost& host;
    const Member& member;
    const CallArgs& a;
    CallResult& r;

    library::TVlmmediabib& lib() const { return host.library(); }
    // The member's callback with the operation's answer as its argument.
    void answer(std::string_view text) const;
    // The member's callback without argument.
    void notify() const;
};

using Handler = void (*)(const Call&);

// One member of the interface, all it is in one row: a row cannot be written without its handler.
struct Member {
    Member(const char* name_, int dispid_, bool property_, std::vector<ArgKind> args_, const char* callback_,
           Handler handler_)
        : name(name_),
          dispid(dispid_),
          property(property_),
          args(std::move(args_)),
          callback(callback_),
          handler(handler_) {}
    const char* name;
    int dispid;
    bool property;
    std::vector<ArgKind> args;
    const char* callback;  // the page function it answers with; nullptr when it answers with none
    Handler handler;
};

// In interface order.
const std::vector<Member>& interfaceMembers();
const Member* findMember(std::string_view name);

// The conversions of the arguments pages pass: text (a number becomes its decimal text) and 32-bit
// integers (from numbers or decimal texts). Anything else is a BridgeError.
std::string argumentText(const nlohmann::json& value);
int argumentInt(const nlohmann::json& value);

class TTvlmBrowserToDelphi {
public:
    explicit TTvlmBrowserToDelphi(BridgeHost& host) : host_(host) {}

    // Throws BridgeError for an unknown member, wrong arguments or a failed operation; then no
    // callback is sent and no end line is traced.
    CallResult invoke(std::string_view member, const nlohmann::json& args);

private:
    BridgeHost& host_;
};

}  // namespace vlm::bridge
