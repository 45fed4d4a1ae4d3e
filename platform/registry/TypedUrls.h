#pragma once
// The addresses the user has typed, as Internet Explorer keeps them for the account: the text values
// Url1 to Url25 of one key, the most recent first. The on-screen keyboard and the address dialog offer
// them.

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegistryStore.h"

namespace vlm::platform {

inline constexpr std::string_view kTypedUrlsKey = "\\Software\\Microsoft\\Internet Explorer\\TypedURLs";
inline constexpr int kTypedUrlsMax = 25;

// Url1 to Url25 in order, missing and empty ones left out; a missing key is an empty list.
inline std::vector<std::string> readTypedUrls(RegistryStore& registry) {
    std::vector<std::string> urls;
    const auto key = RegKey::open(registry, RootKey::CurrentUser, kTypedUrlsKey, false);
    for (int n = 1; key && n <= kTypedUrlsMax; ++n) {
        const std::optional<std::string> url = key->readString("Url" + std::to_string(n));
        if (url && !url->empty()) urls.push_back(*url);
    }
    return urls;
}

}  // namespace vlm::platform
