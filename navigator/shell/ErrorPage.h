#pragma once
// The page a tab shows when its page could not be loaded: made to be read from the sofa, saying
// where, why and what the remote can do.

#include <string>
#include <string_view>

#include "navigator/web/LoadFailure.h"

namespace vlm::shell {

// The reason in words.
std::string_view loadFailureReason(web::LoadFailure kind);
// The whole page; its title is the address, so the tab is captioned with it.
std::string errorPageHtml(std::string_view address, web::LoadFailure kind, std::string_view engineMessage);

}  // namespace vlm::shell
