// The main window's life: creation, start-up, launch switches, second starts, the close handshake
// with the page, and the application-wide error handler.
#include <gdk/gdk.h>

#include <filesystem>
#include <fstream>

#include "navigator/library/LibraryEngine.h"
#include "navigator/library/tags/OtherFormats.h"
#include "navigator/shell/BridgeConnection.h"
#include "navigator/shell/Downloads.h"
#include "navigator/shell/ShellGeometry.h"
#include "navigator/shell/TnavForm.h"

#include "navigator/dialogs/TProgressAddMediaForm.h"
#include "navigator/web/MediaScheme.h"
#include "navigator/web/PageBridge.h"
#include "navigator/web/PageBridgeProtocol.h"
#include "platform/fs/HostFiles.h"
#include "platform/text/Text.h"

namespace vlm::shell {

TnavForm::TnavForm(ShellEnvironment env, std::vector<std::string> args) : env_(env), args_(std::move(args)) {
    // Before any view: WebKit must know of the page-bridge module when it starts its first web process.
    web::PageBridge::instance(env_.folders.moduleFolder / web::bridgeprotocol::kExtensionsFolder);
    // The library's files for the program's own page in the main view, and for no other document.
    web::serveMedia(
        env_.drives,
        [this](WebKitWebView* view) -> std::optional<web::MediaDocument> {
            if (browsers_.Count() == 0 || view != mainView().webView()) return std::nullopt;
            const auto document = web::PageBridge::existing()->trustedDocument(view);
            if (!document) return std::nullopt;
            return web::MediaDocument{document->address, document->mediaKey};
        },
        library::embeddedPicture);
    // FormCreate
    readCreateSettings(env_.registry, settings_);
    remoteKeys_ = MediaKeyTable::read(env_.registry, [this](std::string_view line) { LogWrite(line); });
    listenToLirc();
    publishToDesktop();
    createLibrary();
    OpenKeyboard = [this] { openOnScreenKeyboard(); };
    application_.set_title(kApplicationTitle);
    gtk_widget_realize(
        GTK_WIDGET(application_.gobj()));  // an X window with the application's title, never shown
    buildLayout();
    // Full screen also without a window manager to maximise it.
    Gdk::Rectangle screen;
    get_screen()->get_display()->get_primary_monitor()->get_geometry(screen);
    if (screen.get_width() <= 0) get_screen()->get_display()->get_monitor(0)->get_geometry(screen);
    set_default_size(screen.get_width(), screen.get_height());
    move(screen.get_x(), screen.get_y());
    maximize();
    signal_realize().connect([this] { listenForWindowMessages(); });
    signal_show().connect([this] { guarded([&] { FormShow(); }); });
    onTerminate = [] {
        if (Gtk::Main::instance() != nullptr) Gtk::Main::quit();
    };
}

void TnavForm::createLibrary() {
    const platform::TraceFn trace = [this](std::string_view line) { LogWrite(line); };
    library::LibraryEngineOptions options;
    options.trace = trace;
    options.callMainPage = [this](const std::string& script) { CallMainPage(script); };
    options.parseResultInXml = settings_.ParseResultInXml;
    options.langText = langTextFn();
    // A scan asked for with its window ("2") shows it, over this window.
    options.makeProgressWindow = [this]() -> std::unique_ptr<library::ProgressView> {
        auto window = std::make_unique<dialogs::TProgressAddMediaForm>(*library_->mediabib);
        window->set_transient_for(*this);
        return window;
    };
    library_ = std::make_unique<library::LibraryEngine>(library::buildLibraryEngine(
        env_.drives, env_.registry, env_.folders.programFolder, std::move(options)));
    lang_ = std::make_unique<dialogs::TDmLang>(env_.folders.programFolder, *library_->files,
                                               [this](std::string_view why) { LogWrite(why); });
    lang_->DataModuleCreate();
    lang_->SetCurrentLanguage(settings_.languageCode);
    libraryScanning = [this] { return library_->mediabib->ScanRunning(); };
    createSound();
    bridge_ = std::make_unique<BridgeConnection>(*this);
    downloads_ = std::make_unique<Downloads>(
        env_.folders.hostProgramFolder, [this](std::string_view l) { LogWrite(l); },
        [this](const Downloads::Question& q, std::function<void(bool)> answer) {
            askDownload(q, std::move(answer));
        },
        [this] { return downloadLimit(); });
}

void TnavForm::createSound() {
    const platform::TraceFn trace = [this](std::string_view line) { LogWrite(line); };
    mixer_ = platform::makePulseMixer();
    volume_ = std::make_unique<MasterVolume>(*mixer_, trace);
    CdAudioReports::Host host;
    host.trace = trace;
    host.callMainPage = [this](const std::string& function, const std::string& argument) {
        CallMainPage(bridge::PageCallback{function, argument});
    };
    host.setTimer = [this](bool on) {
        if (!on) {
            cdTimer_.disconnect();
        } else if (!cdTimer_.connected()) {
            cdTimer_ = Glib::signal_timeout().connect(
                [this] {
                    guarded([&] { cdReports_->TimerCdAudio(); });
                    return true;
                },
                1000);
        }
    };
    cdReports_ = std::make_unique<CdAudioReports>(library().CdPlayer(), std::move(host));
    // The device reports from its own thread; the handler runs on this one, while the window lives.
    library().CdPlayer().setShellNotify([this] { cdReports_->MediaPlayer1Notify(); },
                                        [alive = alive_](std::function<void()> handler) {
                                            struct Handover {
                                                std::shared_ptr<bool> alive;
                                                std::function<void()> handler;
                                            };
                                            g_idle_add_full(
                                                G_PRIORITY_DEFAULT,
                                                [](gpointer data) -> gboolean {
                                                    std::unique_ptr<Handover> h(static_cast<Handover*>(data));
                                                    if (*h->alive) h->handler();
                                                    return G_SOURCE_REMOVE;
                                                },
                                                new Handover{alive, std::move(handler)}, nullptr);
                                        });
}

library::TVlmmediabib& TnavForm::library() {
    return *library_->mediabib;
}

TnavForm::~TnavForm() {
    // FormDestroy: the views go before the window that holds them.
    closing_ = true;
    *alive_ = false;
    web::stopServingMedia();
    keyboardFree_.disconnect();
    clavier_.reset();
    cdTimer_.disconnect();
    closeWatch_.disconnect();
    removeMessageHook();
    // Nothing of this window may hear the display's events after it.
    gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr, nullptr);
    if (browsers_.Count() > 0) web::PageBridge::existing()->detach(mainView().webView());
    for (int i = browsers_.Count() - 1; i >= 0; --i) browsers_.Get(i).browser->events() = {};
    env_.log.setLineListener({});
}

std::filesystem::path TnavForm::startPageFile() const {
    return env_.folders.hostProgramFolder / "main.html";
}

void TnavForm::deleteStartPage() {
    std::error_code ec;
    std::filesystem::remove(startPageFile(), ec);
}

void TnavForm::ExtractStartPage() {
    if (startPageStream_.empty()) {
        const std::filesystem::path bundle = env_.folders.resourceFolder / "resscript.gresource";
        GError* error = nullptr;
        GResource* resource = g_resource_load(bundle.c_str(), &error);
        if (resource == nullptr) {
            const std::string why = error != nullptr ? error->message : "unknown error";
            if (error != nullptr) g_error_free(error);
            throw std::runtime_error("the start page bundle " + bundle.string() + " cannot be read: " + why);
        }
        GBytes* bytes = g_resource_lookup_data(resource, "/MAINHTML", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
        g_resource_unref(resource);
        if (bytes == nullptr) throw std::runtime_error("the start page bundle has no MAINHTML resource");
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        startPageStream_.assign(data, size);
        g_bytes_unref(bytes);
    }
    fs::writeFileAtomically(startPageFile(), startPageStream_);
}

void TnavForm::FormShow() {
    savedScreenSaver_ = env_.screenSaver.active();
    env_.screenSaver.setActive(false);
    readShowSettings(env_.registry, settings_);
    applyMenuSettings();
    logForm_ = std::make_unique<Tlogform>(env_.log);
    pictures_ = std::make_unique<InterfacePictures>(env_.folders.resourceFolder / "ResInterface.gresource");
    LogWrite("AppPath=" + env_.folders.programFolder);
    installMessageHook();
    registerMainView();
    LogWrite("TnavForm.FormShow.begin");
    LogWrite("TnavForm.FormShow: Program Version : " VLM_VERSION);
    LogWrite(std::string("TnavForm.FormShow: sendSpaceToFlash = ") +
             (settings_.sendSpaceToFlash ? "TRUE " : "FALSE "));
    banner_.loadPictures(*pictures_);
    banner_.SizeBanner(get_width(), get_height());
    ShowMainView(true);
    launch_.pending = "/SE";
    if (!args_.empty()) ParseCommandLine(args_, launch_);
    for (const std::string& unknown : unknownSwitches(args_))
        LogWrite("TnavForm.FormShow: unknown switch ignored : " + unknown);
    ExtractStartPage();
    navigateToStartPage();
    applyFontZoom(0);
    status_.set_size_request(roundHalfEven(get_screen()->get_width() * 3.0 / 4.0), -1);
    gtk_widget_grab_focus(mainView().widget());
    volume_->Sound_WaveVolumeMax();
    volume_->Sound_CdVolumeMax();
    LogWrite("TnavForm.FormShow.end");
}

void TnavForm::RunLaunchSwitch() {
    const LaunchAction action = takeLaunchAction(launch_, env_.registry);
    switch (action.kind) {
        case LaunchAction::Kind::None:
            break;
        case LaunchAction::Kind::MainPageScript:
            CallMainPage(action.text);
            if (onLaunchFunctionSent) onLaunchFunctionSent();
            break;
        case LaunchAction::Kind::OpenPopup:
            if (text::trim(action.text).empty())
                OpenPopupView();
            else
                openInNewTab(action.text);
            break;
    }
}

void TnavForm::OneInstance1InstanceStarted(const std::vector<std::string>& args) {
    deiconify();
    present();
    scanSecondStart(args, launch_);
    RunLaunchSwitch();
}

void TnavForm::windowMessage1125(const std::string& commandLine) {
    OneInstance1InstanceStarted(argumentsOfCommandLine(commandLine));
}

bool TnavForm::on_configure_event(GdkEventConfigure* event) {
    const bool result = Gtk::Window::on_configure_event(event);
    if (event->width != lastWidth_ || event->height != lastHeight_) {
        lastWidth_ = event->width;
        lastHeight_ = event->height;
        // While closing, the views are being blanked: nothing is prepared again.
        if (browsers_.Count() > 0 && !closing_) guarded([&] { FormResize(); });
    }
    return result;
}

bool TnavForm::on_delete_event(GdkEventAny*) {
    // FormCloseQuery: the page decides whether the program ends.
    guarded([&] {
        deiconify();
        ShowMainView(true);
        CallMainPage("delphiMsg_SYApplicationClose('')");
        watchCloseRequest();
    });
    return true;
}

void TnavForm::watchCloseRequest() {
    // A page that runs what it is sent has decided, and may well keep the program open. One that does
    // not run it within the close timer hangs (an endless handler, a dialog): it cannot decide, and
    // the program ends without it. Its web process ending meanwhile ends the program at once.
    if (closing_ || closeWatch_.connected()) return;
    auto answered = std::make_shared<bool>(false);
    mainView().execScript("0", {}, [answered] { *answered = true; });
    closeWatch_ = Glib::signal_timeout().connect(
        [this, answered] {
            if (!*answered && !closing_) guarded([&] { forceClose("the page does not answer"); });
            return false;
        },
        static_cast<unsigned>(flashCloseTimeout_.count()));
}

void TnavForm::forceClose(const std::string& why) {
    closeWatch_.disconnect();
    if (closing_) return;
    // Inside the wait of a call into a page (laying out a tab, say), the close would destroy the view
    // that call returns into: it runs once the call is answered (each is bounded by its timeout).
    if (web::BrowserView::SyncCallsWaiting() > 0) {
        whenNoPageCallWaits([this, why] { guarded([&] { forceClose(why); }); });
        return;
    }
    LogWrite("TnavForm.FormCloseQuery : " + why + ", the navigator closes");
    forcedClose_ = true;
    if (!mainProcessEnded_) mainView().terminateWebProcess();
    CloseSequence();
    if (onTerminate) onTerminate();
}

void TnavForm::QuitNavigator() {
    closeWatch_.disconnect();
    // The page is inside its call now; the close sequence waits on the page, so it runs afterwards.
    whenNoPageCallWaits([this] {
        guarded([&] { CloseSequence(); });
        if (onTerminate) onTerminate();
    });
}

void TnavForm::whenNoPageCallWaits(std::function<void()> then) {
    const bool waiting = web::BrowserView::SyncCallsWaiting() > 0;
    Glib::signal_timeout().connect_once(sigc::track_obj(
                                            [this, then] {
                                                if (web::BrowserView::SyncCallsWaiting() > 0)
                                                    whenNoPageCallWaits(then);
                                                else
                                                    then();
                                            },
                                            *this),
                                        waiting ? 20 : 0);
}

void TnavForm::movePointer(int x, int y) {
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (pointer != nullptr) gdk_device_warp(pointer, gdk_display_get_default_screen(display), x, y);
}

void TnavForm::WaitForFlashClosed() {
    LogWrite("TnavForm.WaitForFlashClosed.Begin");
    try {
        flashClosed_ = false;
        CallMainPage("delphiMsg_ApplicationClose()");
        // TimerFlashClose: a page that never answers cannot keep the program from ending, and a page
        // that hangs or is gone is not waited for at all.
        bool timerFired = false;
        auto timer = Glib::signal_timeout().connect(
            [&] {
                timerFired = true;
                flashClosed_ = true;
                return false;
            },
            static_cast<unsigned>(flashCloseTimeout_.count()));
        while (!flashClosed_ && !forcedClose_ && !mainProcessEnded_) g_main_context_iteration(nullptr, TRUE);
        if (!timerFired) timer.disconnect();
    } catch (const std::exception& e) {
        LogWrite(std::string("TnavForm.WaitForFlashClosed.Exception : ") + e.what());
    }
    LogWrite("TnavForm.WaitForFlashClosed.End");
}

void TnavForm::blankViews() {
    // All views at once, with one deadline: however many tabs there are, or however their pages
    // behave, this takes a few seconds at most.
    for (int view = 0; view < browsers_.Count(); ++view) {
        web::BrowserView& browser = *browsers_.Get(view).browser;
        browser.stop();
        browser.events() = {};
        browsers_.Get(view).agent->events() = {};
        browser.navigate("about:blank");
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto allBlank = [this] {
        for (int view = 0; view < browsers_.Count(); ++view)
            if (browsers_.Get(view).browser->readyState() != 4) return false;
        return true;
    };
    auto tick =
        Glib::signal_timeout().connect([] { return true; }, 50);  // wakes the loop to look at the time
    while (!allBlank() && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    tick.disconnect();
}

void TnavForm::CloseSequence() {
    LogWrite("TnavForm.FormClose.Begin");
    // A box a page keeps open (in a bridge call) would hold the program past its end.
    closeDialogs();
    env_.screenSaver.setActive(savedScreenSaver_);
    ShowMainView(true);
    removeMessageHook();
    library().CdPlayer().stopAndClose();
    closing_ = true;  // the views' page events are no longer handled
    int x = 0, y = 0, w = get_width(), h = get_height();
    get_position(x, y);
    const int sw = get_screen()->get_width(), sh = get_screen()->get_height();
    movePointer(x + w + 1, y + h + 1);
    movePointer(roundHalfEven(sw / 2.0), roundHalfEven(sh / 2.0));
    movePointer(roundHalfEven(sw / 2.0) - 1, roundHalfEven(sh / 2.0) - 1);
    WaitForFlashClosed();
    movePointer(x + w + 1, y + h + 1);
    movePointer(roundHalfEven(sw / 2.0) + 10, roundHalfEven(sh / 2.0) + 10);
    ShowMouseCursor();
    blankViews();
    deleteStartPage();
    while (tabs_.get_n_pages() > 0) removePopupEntry(tabs_.get_n_pages() - 1);
    movePointer(sw, sh);
    LogWrite("TnavForm.FormClose.End");
}

void TnavForm::ApplicationEvents1Exception(const std::string& message) {
    try {
        LogWrite("TnavForm.ApplicationEvents1Exception : " + message);
    } catch (const std::exception&) {
        // a log that cannot be written has nowhere else to go
    }
    setProgress(0);
    setStatus("");
    // A failure in a tab must not take the start page away from under the main view's load.
    deleteStartPageUnlessLoading();
}

}  // namespace vlm::shell
