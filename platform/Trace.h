#pragma once
// How code below the shell writes trace lines: the shell hands in its trace log's LogWrite. A write may
// throw (a log file that exists but cannot be opened); that ends the operation that traced.

#include <functional>
#include <string_view>

namespace vlm::platform {

using TraceFn = std::function<void(std::string_view)>;

}  // namespace vlm::platform
