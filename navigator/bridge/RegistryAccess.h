#pragma once
// The registry as pages see it: a value read as one counted field, with the defaults pages rely on
// created on first reading; a value written only into a key that exists.

#include <string>
#include <string_view>

#include "platform/Trace.h"
#include "platform/registry/RegistryStore.h"

namespace vlm::bridge {

std::string GetRegisterValue(platform::RegistryStore& registry, const platform::TraceFn& trace,
                             std::string_view rootName, std::string_view keyPath, std::string_view valueName);

// "0", or "-1" for a key that does not exist. A store that refuses the write throws.
std::string SetRegisterValue(platform::RegistryStore& registry, const platform::TraceFn& trace,
                             std::string_view rootName, std::string_view keyPath, std::string_view valueName,
                             std::string_view typeName, std::string_view data);

}  // namespace vlm::bridge
