#include "navigator/shell/TnavForm.h"

#include "navigator/shell/BridgeConnection.h"
#include "navigator/shell/ErrorPage.h"
#include "navigator/shell/ShellGeometry.h"
#include "navigator/spatial/Highlight.h"
#include "navigator/web/PageBridge.h"
#include "platform/text/Text.h"

namespace vlm::shell {

namespace {

// The most pop-up views open at once: a page that opens windows in a loop gets no more than this.
constexpr int kMaxPopupViews = 16;

void removeLineBreaks(std::string& text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
}

}  // namespace

void TnavForm::buildLayout() {
    set_title(kMainCaption);
    set_decorated(false);
    override_background_color(Gdk::RGBA("black"));
    topStrip_.set_size_request(-1, 2);
    topStrip_.override_background_color(Gdk::RGBA("black"));
    tabs_.set_scrollable(true);
    tabs_.set_show_border(false);
    status_.set_xalign(0);
    status_.set_ellipsize(Pango::ELLIPSIZE_END);
    statusBar_.pack_start(status_, Gtk::PACK_SHRINK);
    statusBar_.pack_end(progress_, Gtk::PACK_EXPAND_WIDGET);
    progress_.set_valign(Gtk::ALIGN_CENTER);
    root_.pack_start(topStrip_, Gtk::PACK_SHRINK);
    buildMenuPanel();
    root_.pack_start(menuPanel_, Gtk::PACK_SHRINK);
    root_.pack_start(banner_, Gtk::PACK_SHRINK);
    root_.pack_start(tabs_, Gtk::PACK_EXPAND_WIDGET);
    root_.pack_start(mainPanel_, Gtk::PACK_EXPAND_WIDGET);
    root_.pack_start(statusBar_, Gtk::PACK_SHRINK);
    add(root_);
    root_.show_all();
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        "notebook tab { background: white; border: 1px solid white; padding: 0; }"
        ".vlm-tab { background: white; color: black; padding: 4px 12px; }"
        ".vlm-tab label { color: inherit; }"
        ".vlm-tab.vlm-lit-active { background: #EAFAAB; color: red; }"
        ".vlm-tab.vlm-lit-other { background: #EAFAAB; color: blue; }"
        ".vlm-tabpanel { background: black; }"
        ".vlm-menu-title { background-image: linear-gradient(to right, #0a246a, #a6caf0); color: white; }"
        ".vlm-title-button { font-family: Arial, \"Liberation Sans\", sans-serif; font-weight: bold;"
        " color: white; }"
        ".vlm-title-button:hover, .vlm-title-button:active { color: yellow; }");
    get_style_context()->add_provider_for_screen(Gdk::Screen::get_default(), css,
                                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    banner_.onClick = [this](int n) {
        static const char* traces[] = {"",
                                       "",
                                       "",
                                       "TnavForm.btbackClick",
                                       "TnavForm.btnextClick",
                                       "TnavForm.btStopClick",
                                       "TnavForm.btRefreshClick"};
        guarded([&] {
            if (*traces[n] != '\0') LogWrite(traces[n]);
            RunBannerAction(n);
        });
    };
    banner_.onEnter = [this](int n) {
        HighlightTab(-1);
        HighlightCloseButton(false);
        HighlightBannerButton(n);
        focusZone = FocusZone::Banner;
    };
    // A tab chosen with the mouse becomes the highlighted tab.
    tabs_.signal_switch_page().connect([this](Gtk::Widget*, guint page) {
        Glib::signal_idle().connect_once(
            sigc::track_obj([this, page] { HighlightTab(static_cast<int>(page)); }, *this));
    });
}

void TnavForm::registerMainView() {
    auto item = std::make_unique<TvlmBrowserListItem>();
    item->browser = std::make_unique<web::BrowserView>(nullptr, web::BrowserView::Shows::RemotePages);
    // An error page would be a foreign page in the main view; the failure is traced instead.
    item->browser->setShowErrorPages(false);
    item->agent = std::make_unique<web::PageAgent>(*item->browser, web::fileUrlResolver(env_.drives));
    item->list = std::make_unique<spatial::VlmHtmlList>([this](std::string_view l) { LogWrite(l); });
    item->tabIndex = -1;
    // The bridge: only in the main view, only in a top document that was trusted when it was made.
    // Every top document gets a window in the page's world at once (an empty script of ours runs
    // there), so that each one is reported to the bridge as it is made, script or no script.
    item->browser->addUserScript(";", false);
    // A document kept to come back to would return without being made anew, and without its bridge.
    item->browser->setPageCache(false);
    web::PageBridge::existing()->attach(
        item->browser->webView(),
        {[this](const std::string& uri) { return !closing_ && Wb1GetExternal(uri); },
         [this](const std::string& member, const std::string& arguments) {
             return bridge_->onCall(member, arguments);
         },
         [this](const std::string&, bool) { bridge_->documentReplaced(); }, BridgeConnection::membersJson()});
    mainPanel_.pack_start(*Glib::wrap(item->browser->widget()), Gtk::PACK_EXPAND_WIDGET);
    gtk_widget_show(item->browser->widget());
    browsers_.Add(std::move(item));
    connectViewEvents(0);
}

void TnavForm::connectViewEvents(int view) {
    TvlmBrowserListItem& item = browsers_.Get(view);
    web::BrowserView* browser = item.browser.get();
    web::BrowserEvents& ev = browser->events();
    const bool main = view == 0;
    // Download begin and navigate complete only leave their marks in the trace.
    auto traceOnly = [this](const char* event) {
        return [this, event] {
            guarded([&] {
                LogWrite(std::string("TnavForm.") + event + ".Begin");
                LogWrite(std::string("TnavForm.") + event + ".End");
            });
        };
    };
    ev.loadStarted = traceOnly("Wb1DownloadBegin");
    ev.loadCommitted = traceOnly("Wb1NavigateComplete2");
    ev.loadFinished = [this, browser, main] {
        if (closing_) return;
        guarded([&] { main ? VelmoTvDocumentComplete() : Wb1DocumentComplete(browser); });
    };
    ev.beforeNavigate = [this](const std::string& uri) {
        if (!closing_) guarded([&] { Wb1BeforeNavigate2(uri); });
    };
    if (main) {
        // A foreign page never runs in the main view: it goes to a tab before any of it is loaded
        // here, so that it runs (and downloads what it downloads) once, in the tab.
        ev.topDocumentArriving = [this](const std::string& uri) {
            if (closing_ || trustedOrigin(uri)) return true;
            Glib::signal_idle().connect_once(
                sigc::track_obj([this, uri] { guarded([&] { moveArrivingPage(uri); }); }, *this));
            return false;
        };
    }
    ev.progress = [this](double f) {
        if (!closing_) guarded([&] { Wb1ProgressChange(f); });
    };
    ev.titleChanged = [this, browser](const std::string& t) {
        if (!closing_) guarded([&] { Wb1TitleChange(browser, t); });
    };
    ev.newWindow = [this, browser]() -> WebKitWebView* {
        WebKitWebView* created = nullptr;
        if (closing_) return nullptr;
        guarded([&] {
            LogWrite("TnavForm.TnavForm.Wb1NewWindow2.Begin");
            const int opened = OpenPopupView(browser->webView());
            if (opened < 0) return;
            created = browsers_.Get(opened).browser->webView();
            LogWrite("TnavForm.TnavForm.Wb1NewWindow2.End");
        });
        return created;
    };
    ev.scriptDialog = [this](const std::string& kind, const std::string& message) {
        guarded([&] { scriptDialogRefused(kind, message); });
    };
    ev.loadFailed = [this](const std::string& uri, const std::string& message) {
        if (!closing_) guarded([&] { Wb1LoadFailed(uri, message); });
    };
    ev.webProcessEnded = [this, browser, main] {
        if (main) mainProcessEnded_ = true;
        if (!closing_ && !forcedClose_) guarded([&] { webProcessEnded(browser); });
    };
    item.agent->events().scriptError = [this](const web::ScriptErrorInfo& e) {
        guarded([&] { Wb1ScriptError(e); });
    };
    // The clicks on the page's gotoBanner and toggleBanner anchors; the link's own action goes on.
    item.agent->events().anchorClicked = [this](const std::string& name) {
        guarded([&] {
            if (name == "gotoBanner") {
                LogWrite("AnchorEventGoToBannerclick.Begin");
                ActionFocusBandeau();
                LogWrite("AnchorEventGoToBannerclick.End");
            } else if (name == "toggleBanner") {
                TOGGLEBANNER();
            }
        });
    };
}

void TnavForm::execScript(int view, std::string_view text) {
    std::string line(text);
    removeLineBreaks(line);
    runInView(view, std::move(line), nullptr);
}

void TnavForm::CallMainPage(const bridge::PageCallback& callback) {
    runInView(0, callback.scriptText(), &callback);
}

void TnavForm::runInView(int view, std::string line, const bridge::PageCallback* callback) {
    web::BrowserView& browser = *browsers_.Get(view).browser;
    LogWrite("TnavForm.execScript.begin");
    if (browser.readyState() == 0) {
        LogWrite("TnavForm.execScript.end");
        return;
    }
    LogWrite("TnavForm.execScript.execute : " + line);
    if (bridge_->collecting()) {
        // The main page waits in its call: its script goes back with the reply, other views' after it.
        if (view == 0 && callback != nullptr)
            bridge_->collect(*callback);
        else if (view == 0)
            bridge_->collect(line);
        else
            afterBridgeCall_.emplace_back(view, line);
        LogWrite("TnavForm.execScript.end");
        return;
    }
    browser.execScript(line, [this](const std::string& message) {
        guarded([&] { LogWrite("TnavForm.execScript.exception : " + message); });
    });
    LogWrite("TnavForm.execScript.end");
}

void TnavForm::runAfterBridgeCall() {
    if (afterBridgeCall_.empty()) return;
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this] {
            auto pending = std::move(afterBridgeCall_);
            afterBridgeCall_.clear();
            for (const auto& [view, line] : pending)
                if (view < browsers_.Count()) browsers_.Get(view).browser->execScript(line);
        },
        *this));
}

void TnavForm::NavigateTo(int view, const std::string& address) {
    std::string uri = address;
    const bool hasScheme = uri.find("://") != std::string::npos || uri.rfind("about:", 0) == 0 ||
                           uri.rfind("data:", 0) == 0 || uri.rfind("javascript:", 0) == 0;
    if (!hasScheme && !uri.empty()) uri = "http://" + uri;  // an address typed without its scheme
    // A foreign page sent to the main view goes straight to a tab, without being fetched here first.
    if (view == 0 && !uri.empty() && uri != "about:blank" && !trustedOrigin(uri)) {
        moveArrivingPage(uri);
        return;
    }
    browsers_.Get(view).browser->navigate(uri);
}

int TnavForm::OpenPopupView(WebKitWebView* relatedTo) {
    // Every way to a new tab passes here: a page opening windows, a foreign page moved out of the
    // main view, a launch switch; none of them may pile up views without end.
    if (browsers_.Count() - 1 >= kMaxPopupViews) {
        LogWrite("TnavForm.OpenPopupView: too many pop-up views, no new one is opened");
        return -1;
    }
    tabs_.show();
    ShowMainView(false);
    LogWrite("TnavForm.TnavForm.Wb1NewWindow2.Begin");
    // CreatePopupView: a tab with a black panel carrying the close button, the view below it.
    auto item = std::make_unique<TvlmBrowserListItem>();
    item->browser = std::make_unique<web::BrowserView>(relatedTo);
    item->browser->setErrorPage(&errorPageHtml);
    item->agent = std::make_unique<web::PageAgent>(*item->browser, web::fileUrlResolver(env_.drives));
    item->list = std::make_unique<spatial::VlmHtmlList>([this](std::string_view l) { LogWrite(l); });
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    panel->set_size_request(-1, 30);
    panel->get_style_context()->add_class("vlm-tabpanel");
    auto* close = Gtk::make_managed<ImageButton>();
    close->setPictures(pictures_->LoadInterfacePicture("VLMCLOSEPOPUP_UP"),
                       pictures_->LoadInterfacePicture("VLMCLOSEPOPUP_DOWN"));
    close->setPictureSize(25, 25);
    close->signal_clicked().connect([this] { guarded([&] { actionFocusClosePopUp(); }); });
    panel->pack_end(*close, Gtk::PACK_SHRINK);
    page->pack_start(*panel, Gtk::PACK_SHRINK);
    page->pack_start(*Glib::wrap(item->browser->widget()), Gtk::PACK_EXPAND_WIDGET);
    page->show_all();
    // The tab's caption sits in a box of our own that fills the tab: the tab strip's nodes are no
    // widgets, and the highlight colours must reach the whole tab.
    auto* caption = Gtk::make_managed<Gtk::EventBox>();
    caption->get_style_context()->add_class("vlm-tab");
    caption->add(*Gtk::make_managed<Gtk::Label>("about:blank"));
    caption->show_all();
    const int tab = tabs_.append_page(*page, *caption);
    item->tabIndex = tab;
    item->closeButton = close;
    item->page = page;
    if (relatedTo == nullptr) item->browser->navigate("about:blank");
    const int index = browsers_.Add(std::move(item));
    connectViewEvents(index);
    addHighlightStyleSheet(index);
    tabs_.set_current_page(tab);
    HighlightTab(tab);
    return index;
}

void TnavForm::ShowMainView(bool on) {
    if (on == mainViewMode_ && shown_) return;
    shown_ = true;
    if (on) {
        banner_.hide();
        enterPageZone();
        statusBar_.hide();
        mainPanel_.show();
        tabs_.hide();
    } else {
        mainPanel_.hide();
        tabs_.show();
        banner_.SizeBanner(get_width(), get_height());
        banner_.show();
        statusBar_.show();
    }
    mainViewMode_ = on;
}

Gtk::Label* TnavForm::tabLabel(int tab) {
    Gtk::Widget* page = tabs_.get_nth_page(tab);
    auto* box = page != nullptr ? dynamic_cast<Gtk::EventBox*>(tabs_.get_tab_label(*page)) : nullptr;
    return box != nullptr ? dynamic_cast<Gtk::Label*>(box->get_child()) : nullptr;
}

int TnavForm::ShowPopupViews() {
    if (tabs_.get_n_pages() == 0) return 0;
    ShowMainView(false);
    tabs_.show();
    return 1;
}

void TnavForm::removePopupEntry(int tab) {
    // The list entry of tab k is entry k + 1; the entries after it move down with their tabs.
    // Both go, the entry first: removing the tab lets the notebook run its handlers, which must not
    // find an entry whose tab is gone; and a tab goes even without its entry, so no loop over the tabs
    // can run forever.
    const int index = tab + 1;
    if (index > 0 && index < browsers_.Count()) {
        std::unique_ptr<TvlmBrowserListItem> item = browsers_.Remove(index);
        if (item->browser.get() == heldFor_) {
            held_.clear();
            heldFor_ = nullptr;
        }
        for (int i = index; i < browsers_.Count(); ++i) browsers_.Get(i).tabIndex = i - 1;
        item->browser->events() = {};
    }
    if (tab >= 0 && tab < tabs_.get_n_pages()) tabs_.remove_page(tab);
    // A foreign page moved out of the main view waits there, hidden, until its tab has loaded; a tab
    // closed before that must not bring it back into sight.
    if (reloadStartPage_ && !closing_) {
        reloadStartPage_ = false;
        ReloadStartPage();
    }
}

void TnavForm::actionFocusClosePopUp() {
    LogWrite("actionFocusClosePopUp.Begin");
    const int a = currentTab();
    LogWrite("actionFocusClosePopUp.NumberToClose=" + std::to_string(a));
    if (a >= 0 && a + 1 < browsers_.Count()) {
        browsers_.Get(a + 1).browser->navigate("about:blank");
        removePopupEntry(a);
    }
    if (tabs_.get_n_pages() > 0) {
        focusZone = FocusZone::Tabs;
        HighlightTab(std::max(a - 1, 0));
    } else {
        ShowMainView(true);
        focusZone = FocusZone::Page;
    }
    LogWrite("actionFocusClosePopUp.End");
}

void TnavForm::CloseAllPopupViews() {
    for (int tab = tabs_.get_n_pages() - 1; tab >= 0; --tab) {
        if (tab + 1 < browsers_.Count()) browsers_.Get(tab + 1).browser->navigate("about:blank");
        removePopupEntry(tab);
    }
}

void TnavForm::DiscardPopupViews() {
    // The tabs after the first one go; the first stays and becomes the highlighted tab.
    for (int tab = tabs_.get_n_pages() - 1; tab >= 1; --tab) removePopupEntry(tab);
    HighlightTab(0);
}

bool TnavForm::trustedOrigin(const std::string& uri) const {
    const std::string folderUri = Glib::filename_to_uri(env_.folders.hostProgramFolder.string());
    const std::string prefix = folderUri.back() == '/' ? folderUri : folderUri + "/";
    if (uri.rfind(prefix, 0) == 0 && uri.find("/../") == std::string::npos) return true;
    const auto listed =
        env_.registry.readString(platform::RootKey::CurrentUser, kNavigatorKey, "TrustedOrigins")
            .value_or("");
    GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (parsed == nullptr) return false;
    std::string origin = std::string(g_uri_get_scheme(parsed)) + "://" +
                         (g_uri_get_host(parsed) != nullptr ? g_uri_get_host(parsed) : "");
    if (g_uri_get_port(parsed) != -1) origin += ":" + std::to_string(g_uri_get_port(parsed));
    g_uri_unref(parsed);
    for (std::string_view entry : text::splitNonEmpty(listed, ';'))
        if (text::iequals(text::trim(entry), origin)) return true;
    return false;
}

bool TnavForm::Wb1GetExternal(const std::string& documentUri) {
    LogWrite("TnavForm.Wb1GetExternal");
    return trustedOrigin(documentUri);
}

bool TnavForm::hasBridge(int view) const {
    if (view != 0 || browsers_.Count() == 0) return false;
    return web::PageBridge::existing()->documentTrusted(browsers_.Get(0).browser->webView()).value_or(false);
}

}  // namespace vlm::shell
