// The main window's handling of page events: documents completed in the main view and in pop-up
// views, navigation, progress, titles, script errors, failed loads and ended web processes.
#include <gdk/gdk.h>

#include <algorithm>

#include "navigator/shell/BridgeConnection.h"
#include "navigator/shell/ShellGeometry.h"
#include "navigator/shell/TnavForm.h"
#include "navigator/spatial/Highlight.h"
#include "navigator/web/PageBridge.h"

namespace vlm::shell {

void TnavForm::setProgress(double fraction) {
    progress_.set_fraction(std::clamp(fraction, 0.0, 1.0));
}

void TnavForm::setStatus(const std::string& text) {
    status_.set_text(text);
}

void TnavForm::prepareList(int view) {
    TvlmBrowserListItem& item = browsers_.Get(view);
    item.list->setDocument(item.agent.get());
    item.list->StyleSheetUrl = "file:///" + env_.folders.programFolder + "VlmCss.bin";
    item.list->Rebuild();
}

void TnavForm::SetBodyScroll(int view, bool on) {
    browsers_.Get(view).agent->setBodyScroll(on);
}

void TnavForm::applyFontZoom(int view) {
    if (settings_.FontZoom != -1) browsers_.Get(view).browser->setTextZoom(fontZoomLevel(settings_.FontZoom));
}

void TnavForm::SinkAnchorEvents(int view) {
    web::PageAgent& agent = *browsers_.Get(view).agent;
    for (const char* name : {"GoToBanner", "ToggleBanner"}) {
        const std::string sink = std::string("SinkAnchorEvent") + name;
        LogWrite(sink + ".Begin");
        bool bound = false;
        try {
            bound = agent.bindAnchor(name == std::string("GoToBanner") ? "gotoBanner" : "toggleBanner");
        } catch (const std::exception&) {
            bound = false;
        }
        LogWrite(sink + (bound ? " = true" : " = false"));
        LogWrite(sink + ".End");
    }
}

void TnavForm::VelmoTvDocumentComplete() {
    LogWrite("VelmoTvDocumentComplete.Begin");
    reloadStartPage_ = false;
    web::BrowserView& main = mainView();
    const std::string address = main.uri();
    if (address.empty()) return;
    setProgress(0);
    setStatus("");
    ShowMainView(true);
    tabs_.hide();
    // Only the service's own pages stay in the main view; everything else moves to a tab. Whether a
    // page may stay is settled before anything is asked of it: a foreign page that is busy, or that
    // waits in a dialog, must not keep its place by not answering. A load that failed has been
    // reported already: its error page goes nowhere.
    const bool failed = main.lastLoadFailed();
    if (!failed && address != "about:blank" && !mainDocumentTrusted(address)) {
        moveForeignPage(address);
    } else {
        SetBodyScroll(0, false);
        prepareList(0);
        if (!failed && browsers_.Get(0).list->IsVelmotv()) {
            SinkAnchorEvents(0);
            if (!launch_.pending.empty()) RunLaunchSwitch();
        } else if (!failed && address != "about:blank") {
            moveForeignPage(address);
        }
    }
    startPageLoading_ = false;
    enterPageZone();
    setProgress(0);
    setStatus("");
    deleteStartPageUnlessLoading();
    refreshPending_ = false;
    releaseHeldCommands();
    LogWrite("VelmoTvDocumentComplete.Begin");
}

bool TnavForm::mainDocumentTrusted(const std::string& address) {
    // The bridge knows what the document was when it was made; only without its module in the web
    // process (nothing can use the bridge then) does the address decide.
    const std::optional<bool> trusted = web::PageBridge::existing()->documentTrusted(mainView().webView());
    return trusted.value_or(trustedOrigin(address));
}

void TnavForm::moveForeignPage(const std::string& address) {
    foundForeignStartPage();
    const int view = OpenPopupView();
    if (view < 0) {
        // No room for another tab: the page is dropped, and the main view shows the start page again.
        ReloadStartPage();
        return;
    }
    NavigateTo(view, address);
    reloadStartPage_ = true;
}

bool TnavForm::foundForeignStartPage() {
    if (!startPageLoading_ || settings_.builtInStartPage() || foreignStartupPage_) return false;
    // The start page itself is foreign: reloaded after every move, it would open a tab each time.
    foreignStartupPage_ = true;
    LogWrite("TnavForm.StartupPage : " + settings_.StartupPage +
             " is not a page of the navigator; it opens in a tab and the built-in start page is shown");
    return true;
}

void TnavForm::moveArrivingPage(const std::string& address) {
    if (closing_) return;
    // The main view keeps the page it has; only a foreign start page leaves it with none.
    const bool foreignStartPage = foundForeignStartPage();
    const int view = OpenPopupView();
    if (view >= 0) browsers_.Get(view).browser->navigate(address);
    if (foreignStartPage) ReloadStartPage();
}

void TnavForm::deleteStartPageUnlessLoading() {
    // The start page file lives only while the main view loads it; pages completing in other views
    // meanwhile must not take it away from under that load.
    if (mainView().readyState() == 4) deleteStartPage();
}

void TnavForm::addHighlightStyleSheet(int view) {
    // The navigator's highlight on pages of the web: its style sheet, from the resources (the program
    // folder's copy is only there once a start has put it there). Given to the view once, when it is
    // made: added while a page completes, it holds that page's next answers up for seconds.
    browsers_.Get(view).agent->createStyleSheet(
        spatial::kTopDocument,
        Glib::filename_to_uri((env_.folders.resourceFolder / "VlmCss.bin").string()).raw());
}

void TnavForm::PreparePopupPage(int view) {
    SetBodyScroll(view, true);
    setProgress(0);
    setStatus("");
    prepareList(view);
}

void TnavForm::Wb1DocumentComplete(web::BrowserView* browser) {
    LogWrite("TnavForm.Wb1DocumentComplete.Begin");
    gtk_widget_show(browser->widget());
    const int view = browsers_.IndexOfBrowser(browser);
    if (view < 0) {
        setProgress(0);
        return;
    }
    PreparePopupPage(view);
    ShowMainView(false);
    TvlmBrowserListItem& item = browsers_.Get(view);
    const bool navigatorPage = item.list->IsVelmotv();
    navigatorPage ? tabs_.hide() : tabs_.show();
    item.list->Highlighted = nullptr;
    spatial::SelectDown(*item.list, spatial::visibleRectOf(*item.agent), nullptr);
    if (navigatorPage) {
        SinkAnchorEvents(view);
        SetBodyScroll(view, false);
        if (!launch_.pending.empty()) RunLaunchSwitch();
    } else {
        SetBodyScroll(view, true);
    }
    enterPageZone();
    applyFontZoom(view);
    setProgress(0);
    setStatus("");
    deleteStartPageUnlessLoading();
    refreshPending_ = false;
    // The blank page every new tab starts with is not the page the main view waits for.
    if (reloadStartPage_ && browser->uri() != "about:blank") {
        reloadStartPage_ = false;
        ReloadStartPage();
    }
    releaseHeldCommands();
    LogWrite("TnavForm.Wb1DocumentComplete.Begin");
}

void TnavForm::Wb1Refresh(int view) {
    LogWrite("TnavForm.Wb1Refresh.begin");
    refreshPending_ = true;
    browsers_.Get(view).browser->reload();
    LogWrite("TnavForm.Wb1Refresh.end");
}

void TnavForm::FormResize() {
    LogWrite("TnavForm.FormResize");
    if (!mainViewMode_) banner_.SizeBanner(get_width(), get_height());
    for (int view = 1; view < browsers_.Count(); ++view) {
        LogWrite("TnavForm.Wb1DownloadCompleteAfterResize.Begin");
        TvlmBrowserListItem& item = browsers_.Get(view);
        if (item.browser->readyState() == 4) {
            PreparePopupPage(view);
            item.list->Highlighted = nullptr;
            spatial::SelectDown(*item.list, spatial::visibleRectOf(*item.agent), nullptr);
            SetBodyScroll(view, true);
            enterPageZone();
            applyFontZoom(view);
            refreshPending_ = false;
        }
        LogWrite("TnavForm.Wb1DownloadCompleteAfterResize.End");
    }
}

void TnavForm::ReloadStartPage() {
    ExtractStartPage();
    launch_.pending = "/SE";
    navigateToStartPage();
}

void TnavForm::navigateToStartPage() {
    const bool builtIn = settings_.builtInStartPage() || foreignStartupPage_;
    if (!builtIn && settings_.StartupPage.empty()) return;
    // Set first: a foreign start page is sent to a tab at once, and the built-in one loaded instead.
    startPageLoading_ = true;
    NavigateTo(0, builtIn ? Glib::filename_to_uri(startPageFile().string()).raw() : settings_.StartupPage);
}

void TnavForm::Wb1BeforeNavigate2(const std::string& address) {
    LogWrite("TnavForm.Wb1BeforeNavigate2.begin");
    setProgress(0);
    setStatus(address);
    LogWrite("TnavForm.Wb1BeforeNavigate2.End");
}

void TnavForm::Wb1ProgressChange(double fraction) {
    LogWrite("TnavForm.Wb1ProgressChange");
    setProgress(fraction);
}

void TnavForm::Wb1TitleChange(web::BrowserView* browser, const std::string& title) {
    LogWrite("TnavForm.Wb1TitleChange");
    const int view = browsers_.IndexOfBrowser(browser);
    if (view <= 0) return;  // the main view's title is not shown
    TvlmBrowserListItem& item = browsers_.Get(view);
    if (Gtk::Label* label = item.page != nullptr ? tabLabel(tabs_.page_num(*item.page)) : nullptr)
        label->set_text(tabCaption(title));
}

void TnavForm::Wb1ScriptError(const web::ScriptErrorInfo& error) {
    LogWrite("TnavForm.Wb1ScriptError:ErrorCharacter" + std::to_string(error.column));
    LogWrite("TnavForm.Wb1ScriptError:ErrorCode0");
    LogWrite("TnavForm.Wb1ScriptError:ErrorMessage" + error.message);
    LogWrite("TnavForm.Wb1ScriptError:ErrorUrl" + error.url);
}

void TnavForm::Wb1LoadFailed(const std::string& address, const std::string& message) {
    gdk_display_beep(gdk_display_get_default());
    ApplicationEvents1Exception("Unable to navigate to " + address + ". " + message + ".");
}

void TnavForm::webProcessEnded(web::BrowserView* browser) {
    const int view = browsers_.IndexOfBrowser(browser);
    if (view == 0 && closeRequestPending()) {
        forceClose("the page's web process ended");
        return;
    }
    LogWrite("TnavForm.WebProcessTerminated : view " + std::to_string(view) + ", reloaded");
    if (view == 0) {
        // A call the page was making when it went is over for it; the new page must not wait on it.
        bridge_->documentReplaced();
        ReloadStartPage();
    } else if (view > 0) {
        browser->reload();
    }
}

void TnavForm::scriptDialogRefused(const std::string& kind, const std::string& message) {
    LogWrite("TnavForm.ScriptDialog : " + kind + " refused : " + message);
}

}  // namespace vlm::shell
