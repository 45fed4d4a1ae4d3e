/*
 * Keeps the window's browser entries as owned pointers in a vector, so an index from Add stays
 * valid only until an earlier entry is removed. Both lookups scan linearly and give -1 for a null
 * key or no match.
 */
#include "navigator/shell/TvlmBrowserList.h"

namespace vlm::shell {

int TvlmBrowserList::Add(std::unique_ptr<TvlmBrowserListItem> item) {
    items_.push_back(std::move(item));
    return Count() - 1;
}

int TvlmBrowserList::IndexOfBrowser(const web::BrowserView* browser) const {
    if (browser == nullptr) return -1;
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<size_t>(i)]->browser.get() == browser) return i;
    return -1;
}

int TvlmBrowserList::IndexOfWebView(const WebKitWebView* view) const {
    for (int i = 0; i < Count(); ++i)
        if (view != nullptr && items_[static_cast<size_t>(i)]->browser->webView() == view) return i;
    return -1;
}

// The index must lie in 0..Count()-1; later entries move down by one, and ownership passes to the
// caller.
std::unique_ptr<TvlmBrowserListItem> TvlmBrowserList::Remove(int index) {
    auto it = items_.begin() + index;
    std::unique_ptr<TvlmBrowserListItem> item = std::move(*it);
    items_.erase(it);
    return item;
}

}  // namespace vlm::shell
