#pragma once
// The browser views of the main window: entry 0 is the main view, entry k + 1 the pop-up view on tab k.

#include <gtkmm.h>

#include <memory>
#include <vector>

#include "navigator/spatial/VlmHtmlList.h"
#include "navigator/web/BrowserView.h"
#include "navigator/web/PageAgent.h"

namespace vlm::shell {

struct TvlmBrowserListItem {
    std::unique_ptr<web::BrowserView> browser;
    std::unique_ptr<web::PageAgent> agent;
    std::unique_ptr<spatial::VlmHtmlList> list;
    int tabIndex = -1;
    Gtk::Button* closeButton = nullptr;  // on the view's tab; none for the main view
    Gtk::Widget* page = nullptr;         // the tab's page; none for the main view
};

class TvlmBrowserList {
public:
    int Add(std::unique_ptr<TvlmBrowserListItem> item);
    int IndexOfBrowser(const web::BrowserView* browser) const;
    int IndexOfWebView(const WebKitWebView* view) const;
    TvlmBrowserListItem& Get(int index) { return *items_.at(static_cast<size_t>(index)); }
    const TvlmBrowserListItem& Get(int index) const { return *items_.at(static_cast<size_t>(index)); }
    int Count() const { return static_cast<int>(items_.size()); }
    std::unique_ptr<TvlmBrowserListItem> Remove(int index);

private:
    std::vector<std::unique_ptr<TvlmBrowserListItem>> items_;
};

}  // namespace vlm::shell
