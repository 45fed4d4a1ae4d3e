#pragma once
// The navigator's main window: a black full-screen window holding the main view (the service's
// pages) or, in pop-up mode, the banner, the tabs of pop-up views and the status bar. It delegates
// to the browser list, the banner, the launch switches and the trace log.

#include <gtkmm.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "navigator/bridge/PageCallback.h"
#include "navigator/dialogs/LibraryForms.h"
#include "navigator/dialogs/SmallDialogs.h"
#include "navigator/dialogs/TDmLang.h"
#include "navigator/dialogs/TMediabibForm.h"
#include "navigator/dialogs/TNavigatorOptionForm.h"
#include "navigator/dialogs/TTestMediaBib.h"
#include "navigator/keyboard/Tclavier.h"
#include "navigator/shell/Banner.h"
#include "navigator/shell/Downloads.h"
#include "navigator/shell/FocusZones.h"
#include "navigator/shell/LaunchSwitch.h"
#include "navigator/shell/LircInput.h"
#include "navigator/shell/MediaKeys.h"
#include "navigator/shell/Mpris.h"
#include "navigator/shell/PlayerReports.h"
#include "navigator/shell/Settings.h"
#include "navigator/shell/ShellMenus.h"
#include "navigator/shell/Tlogform.h"
#include "navigator/shell/TraceLog.h"
#include "navigator/shell/TvlmBrowserList.h"
#include "platform/drives/DriveMap.h"
#include "platform/drives/ProgramFolder.h"
#include "platform/registry/RegistryStore.h"
#include "platform/x11/NavigatorMessages.h"
#include "platform/x11/ScreenSaver.h"

namespace vlm::library {
struct LibraryEngine;
class TVlmmediabib;
}  // namespace vlm::library

namespace vlm::shell {

using navigatorwindow::kApplicationTitle;
using navigatorwindow::kMainCaption;

// What the window works with; owned by the program around it.
struct ShellEnvironment {
    platform::DriveMap& drives;
    platform::RegistryStore& registry;
    platform::ProgramFolders folders;
    TraceLog& log;
    platform::ScreenSaver& screenSaver;
};

class BridgeConnection;

class TnavForm : public Gtk::Window, private CommandHost, private MenuActionHost {
public:
    // FormCreate: settings read, program folder set; nothing shown yet.
    TnavForm(ShellEnvironment env, std::vector<std::string> args);
    ~TnavForm() override;

    // Start-up once the window is on screen: start page written and loaded, launch switch pending.
    void FormShow();

    // --- the drop-down menus for mouse users
    // Runs a menu action by its name, as its menu item does.
    void runMenu(std::string_view action);
    bool menuPanelShown() const { return menuPanel_.get_visible(); }
    // The tab strip's context menu: "Fermer" closes the current tab.
    Gtk::Menu& tabMenu() { return tabMenu_; }
    // The address dialog, made at the first use and used again.
    dialogs::TSaisieUrlForm& addressDialog();
    // Whether the application-wide key hook is on (it is off while a modal dialog is open).
    bool messageHookOn() const { return hookInstalled_; }
    // The library viewer (F8 with DebugForm) while it is shown, else null.
    dialogs::TMediabibForm* libraryViewer() { return libraryViewer_; }
    void showLibraryViewer();
    // The developer console (F3 with DebugForm): made at the first use, then kept.
    dialogs::TTestMediaBib* testConsole() { return testConsole_.get(); }
    void showTestConsole();
    // The options dialog while it is shown, else null.
    dialogs::TNavigatorOptionForm* optionsDialog() { return optionsDialog_; }

    // --- browser views
    TvlmBrowserList& browsers() { return browsers_; }
    web::BrowserView& mainView() { return *browsers_.Get(0).browser; }
    void execScript(int view, std::string_view text);
    void CallMainPage(std::string_view text) { execScript(0, text); }
    // A bridge member's answer for the main page: its value travels as data, its script text is traced.
    void CallMainPage(const bridge::PageCallback& callback);
    void NavigateTo(int view, const std::string& address);
    // The new view's list index, or -1 when the most pop-up views a window may have are open.
    int OpenPopupView(WebKitWebView* relatedTo = nullptr);
    void ShowMainView(bool on);
    bool mainViewMode() const { return mainViewMode_; }
    int ShowPopupViews();
    void CloseAllPopupViews();
    void actionFocusClosePopUp();
    void DiscardPopupViews();
    void ReloadStartPage();
    void Wb1Refresh(int view);
    // Whether a top document the main view makes gets window.external: one from a trusted origin (the
    // program folder's own files or an origin listed in TrustedOrigins), asked once, when the document
    // is created, with the address it is created with. That the page declares the interface is
    // checked where the page reads window.external, so that it holds for its load-time scripts too.
    bool Wb1GetExternal(const std::string& documentUri);
    bool trustedOrigin(const std::string& uri) const;
    // Whether the view's current document has the bridge.
    bool hasBridge(int view) const;

    // --- launch switches and second starts
    LaunchState& launch() { return launch_; }
    void RunLaunchSwitch();
    void OneInstance1InstanceStarted(const std::vector<std::string>& args);
    void windowMessage1125(const std::string& commandLine);
    std::function<void()> onLaunchFunctionSent;  // a launch function was sent to the main page

    // --- closing
    // The page's consent to quit: the close sequence runs once the current call has returned.
    void QuitNavigator();
    void CloseSequence();
    // A close request the page cannot answer (it hangs, or its web process ended) ends the program
    // anyway once the close timer has run out.
    bool closeRequestPending() const { return closeWatch_.connected(); }
    void ApplicationClosed() { flashClosed_ = true; }  // the page has finished closing
    void setFlashCloseTimeout(std::chrono::milliseconds t) { flashCloseTimeout_ = t; }
    std::function<void()> onTerminate;  // ends the program; the default quits the main loop

    // --- errors: every event handler runs inside this
    void ApplicationEvents1Exception(const std::string& message);
    template <typename F>
    void guarded(F&& handler) {
        try {
            handler();
        } catch (const std::exception& e) {
            ApplicationEvents1Exception(e.what());
        }
    }

    // --- remote commands, focus zones and the key map
    // A window message for the main window (remote commands, command lines).
    void windowMessage(long message, long wParam, long lParam);
    // A remote command, wherever it comes from: to a dialog in front, the keyboard, or the window.
    void remoteCommand(int code);
    // The window manager asks to close while a modal dialog is in front: false when none is.
    bool closeRequestOverDialogs();
    // A key of a remote or a media keyboard, given the command of its table: false for any other key.
    bool remoteKey(const GdkEventKey& key);
    void RunCommand(int code);  // a command as received, handled before it returns
    int CurrentView();          // list index of the view commands act on
    spatial::VlmHtmlList& CurrentList() { return *browsers_.Get(CurrentView()).list; }
    bool navigatorPage() { return CurrentList().IsVelmotv(); }
    void ActionFocusAction();
    void ActionFocusBandeau();
    void ActionFocusBrowser();
    void RunBannerAction(int n);
    void TOGGLEBANNER();
    void HitSpace();
    void HideMouseCursor();
    void ShowMouseCursor();
    bool pointerVisible() const { return pointerVisible_; }
    bool bannerToggled() const { return bannerToggled_; }
    // Keys and pointer of every window of the program pass here before their widgets see them.
    bool MyMessageHandler(GdkEvent* event);
    void installMessageHook();
    void listenForWindowMessages();
    void removeMessageHook();
    bool keyboardOpen = false;              // the on-screen keyboard takes the commands while it is open
    std::function<bool()> libraryScanning;  // the library engine's busy mark
    std::function<void()> OpenKeyboard;     // the on-screen keyboard, when there is one
    keyboard::Tclavier* onScreenKeyboard() { return clavier_.get(); }

    // --- shell state used by the commands
    FocusZones zones_{*this};
    FocusZone& focusZone = zones_.zone;
    void HighlightBannerButton(int n) { zones_.highlightButton(n); }
    int highlightedButton() const { return zones_.highlightedButton(); }
    void HighlightTab(int tab) { zones_.highlightTab(tab); }
    void HighlightCloseButton(bool on) { zones_.highlightCloseButton(on); }
    int highlightedTab() const { return zones_.highlightedTab(); }
    Banner& banner() { return banner_; }
    Gtk::Notebook& tabs() { return tabs_; }
    Gtk::Label* tabLabel(int tab);  // the caption of a tab
    Tlogform& logForm() { return *logForm_; }
    const NavigatorSettings& settings() const { return settings_; }
    const platform::ProgramFolders& folders() const { return env_.folders; }
    platform::RegistryStore& registry() { return env_.registry; }
    platform::ScreenSaver& screenSaver() { return env_.screenSaver; }
    library::TVlmmediabib& library();
    BridgeConnection& bridge() { return *bridge_; }
    MasterVolume& masterVolume() { return *volume_; }
    CdAudioReports& cdAudioReports() { return *cdReports_; }
    // What the main page plays, for the desktop's media controls.
    void nowPlaying(const bridge::NowPlaying& now);
    MprisService* mpris() { return mpris_.get(); }
    // Script for other views produced during a bridge call runs once the call has returned.
    void runAfterBridgeCall();
    std::string statusText() const { return status_.get_text(); }
    double progress() const { return progress_.get_fraction(); }
    void LogWrite(std::string_view text) { env_.log.LogWrite(text); }

private:
    bool on_delete_event(GdkEventAny* event) override;  // FormCloseQuery
    bool on_configure_event(GdkEventConfigure* event) override;

    void buildLayout();
    void createLibrary();
    void createSound();
    void openOnScreenKeyboard();
    void registerMainView();
    void connectViewEvents(int view);
    std::filesystem::path startPageFile() const;
    void ExtractStartPage();
    void deleteStartPage();
    void deleteStartPageUnlessLoading();
    void setProgress(double fraction);
    void setStatus(const std::string& text);

    // page events
    void VelmoTvDocumentComplete();
    void Wb1DocumentComplete(web::BrowserView* browser);
    void PreparePopupPage(int view);
    void addHighlightStyleSheet(int view);
    void prepareList(int view);
    void SinkAnchorEvents(int view);
    void Wb1BeforeNavigate2(const std::string& address);
    void Wb1ProgressChange(double fraction);
    void Wb1TitleChange(web::BrowserView* browser, const std::string& title);
    void Wb1ScriptError(const web::ScriptErrorInfo& error);
    void scriptDialogRefused(const std::string& kind, const std::string& message);
    bool mainDocumentTrusted(const std::string& address);
    void moveForeignPage(const std::string& address);
    void moveArrivingPage(const std::string& address);
    // True once, when the start page being loaded turns out to be a foreign one.
    bool foundForeignStartPage();
    void askDownload(const Downloads::Question& question, std::function<void(bool)> answer);
    std::uint64_t downloadLimit();
    void navigateToStartPage();
    void Wb1LoadFailed(const std::string& address, const std::string& message);
    void webProcessEnded(web::BrowserView* browser);
    void SetBodyScroll(int view, bool on);
    void applyFontZoom(int view);
    void FormResize();
    void removePopupEntry(int tab);

    // commands
    void runQueued();
    // Direction commands for a page still loading wait for it, and run once it is complete.
    void holdCommand(int view, int code);
    void releaseHeldCommands();
    void focusCurrentView();
    void enterPageZone() { zones_.enterPageZone(); }
    void paintTabs();
    void runInView(int view, std::string line, const bridge::PageCallback* callback);
    // What the focus zones ask of the window.
    void trace(std::string_view line) override { LogWrite(line); }
    void pageCall(std::string_view script) override { execScript(CurrentView(), script); }
    void pageDirection(int code) override;
    void clearPageHighlight() override;
    bool pageReady() override;
    void focusPage() override { focusCurrentView(); }
    void selectFirstOnPage() override;
    void focusBrowser() override { ActionFocusBrowser(); }
    void stepListBox(int code) override;
    bool tabsShown() override { return tabs_.get_visible(); }
    int tabCount() override { return tabs_.get_n_pages(); }
    int currentTab() override { return tabs_.get_current_page(); }
    void showTab(int tab) override { tabs_.set_current_page(tab); }
    void closeCurrentTab() override { actionFocusClosePopUp(); }
    void paintBannerButton(int n, bool lit) override { banner_.button(n).setHighlighted(lit); }
    void paintTabs(int) override { paintTabs(); }
    void paintCloseButton(bool lit) override;
    void runBannerAction(int n) override { RunBannerAction(n); }
    void toggleBanner() override { TOGGLEBANNER(); }
    bool openKeyboard() override;
    void showLogoMessage() override;
    bool keyDown(GdkEventKey* key);
    void pointerMoved(int x, int y);

    // closing
    void watchCloseRequest();
    void forceClose(const std::string& why);
    void WaitForFlashClosed();
    void blankViews();
    void movePointer(int x, int y);

    ShellEnvironment env_;
    std::vector<std::string> args_;
    std::unique_ptr<library::LibraryEngine> library_;
    // The language table: after the library, whose files it reads through.
    std::unique_ptr<dialogs::TDmLang> lang_;
    // A language-table reader for the parts that keep one.
    std::function<std::string(std::string_view, std::string_view)> langTextFn();
    std::unique_ptr<BridgeConnection> bridge_;
    std::unique_ptr<Downloads> downloads_;
    bool keyboardReady_ = true;         // false while the keyboard is being opened
    std::vector<int> keyboardWaiting_;  // commands that came meanwhile
    std::unique_ptr<Gtk::Dialog> downloadQuestion_;
    // The sound: after the library, whose CD player the reports read, so that they go first.
    std::unique_ptr<platform::SystemMixer> mixer_;
    std::unique_ptr<MasterVolume> volume_;
    std::unique_ptr<CdAudioReports> cdReports_;
    sigc::connection cdTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The on-screen keyboard while it is open, and one that closed, freed once its handler is done.
    std::unique_ptr<keyboard::Tclavier> clavier_;
    std::unique_ptr<keyboard::Tclavier> closedKeyboard_;
    sigc::connection keyboardFree_;  // for reports handed over from other threads
    std::vector<std::pair<int, std::string>> afterBridgeCall_;
    NavigatorSettings settings_;
    MediaKeyTable remoteKeys_;
    std::unique_ptr<LircInput> lirc_;
    void listenToLirc();
    std::unique_ptr<MprisService> mpris_;
    void publishToDesktop();
    LaunchState launch_;
    bool savedScreenSaver_ = true;
    std::string startPageStream_;
    std::unique_ptr<InterfacePictures> pictures_;
    TvlmBrowserList browsers_;
    std::unique_ptr<Tlogform> logForm_;
    Gtk::Window application_;  // hidden, stands for the application

    Gtk::Box root_{Gtk::ORIENTATION_VERTICAL};
    Gtk::EventBox topStrip_;
    // The drop-down menu panel: a title bar with its buttons, and the menu bar.
    void buildMenuPanel();
    void applyMenuSettings();
    dialogs::LibraryFormServices libraryForms();
    // A modal dialog of ours in front, if one is up, and a remote command given to it as keys.
    Gtk::Window* modalDialog();
    void closeDialogs();
    bool commandToDialog(int code);
    Gtk::EventBox menuPanel_;
    Gtk::Box menuBox_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box menuTitle_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label menuLabel_;
    Gtk::Button minimiseButton_, maximiseButton_, closeButton_;
    Gtk::MenuBar menuBar_;
    Gtk::Menu tabMenu_;
    sigc::connection topEdge_;
    std::unique_ptr<dialogs::TSaisieUrlForm> addressDialog_;
    dialogs::TNavigatorOptionForm* optionsDialog_ = nullptr;
    dialogs::TMediabibForm* libraryViewer_ = nullptr;
    std::unique_ptr<dialogs::TTestMediaBib> testConsole_;
    // MenuActionHost
    void setHook(bool on) override;
    std::optional<std::string> askAddress() override;
    void showAboutBox() override;
    void showOptions() override;
    void showAddToLibrary() override;
    void showClearLibrary() override;
    std::optional<std::string> chooseListToOpen() override;
    std::optional<std::string> chooseListToSave() override;
    void loadPlayList(const std::string& file) override;
    void savePlayList(const std::string& file) override;
    void selectMainTableSet() override;
    void openInNewTab(const std::string& address) override;
    void closeMainWindow() override;
    bool currentPageIsNavigatorPage() override;
    void callMainPage(const std::string& script) override;
    std::optional<std::string> chooseList(bool save);
    Banner banner_;
    Gtk::Notebook tabs_;
    Gtk::Box mainPanel_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box statusBar_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label status_;
    Gtk::ProgressBar progress_;

    bool mainViewMode_ = false;
    bool refreshPending_ = false;
    bool reloadStartPage_ = false;
    bool flashClosed_ = false;
    bool closing_ = false;
    // Runs `then` on the main loop once no synchronous call into a page waits for its answer: what
    // destroys views must not run inside such a wait.
    void whenNoPageCallWaits(std::function<void()> then);
    bool forcedClose_ = false;
    bool mainProcessEnded_ = false;
    sigc::connection closeWatch_;
    bool startPageLoading_ = false;    // the main view loads the start page
    bool foreignStartupPage_ = false;  // StartupPage is not a page the main view keeps
    bool shown_ = false;
    bool bannerToggled_ = false;
    bool hitSpace_ = false;
    bool pointerVisible_ = true;
    bool movingPointer_ = false;
    bool hookInstalled_ = false;
    int commandDepth_ = 0;
    std::deque<int> queued_;
    std::deque<int> held_;
    const web::BrowserView* heldFor_ = nullptr;
    int savedX_ = 0, savedY_ = 0, lastX_ = -1, lastY_ = -1;
    int lastWidth_ = 0, lastHeight_ = 0;
    std::chrono::milliseconds flashCloseTimeout_{35000};
};

}  // namespace vlm::shell
