// The main window in this process, on the test display: start page, views, tabs, page events and
// the close handshake.

#include "ShellFixture.h"
#include "navigator/library/LibraryQueries.h"
#include "navigator/library/TVlmmediabib.h"
#include "navigator/shell/RemoteCommands.h"
#include "navigator/shell/ShellGeometry.h"
#include "platform/registry/NavigatorKeys.h"
#include "support/Mp3Fixture.h"
#include "support/ScopedEnv.h"

namespace vlm::shell {
namespace {

using namespace testing;

// The menu's actions in the real window: the about action is the navigator page's, an address typed
// in the address dialog opens in a tab.
TEST_F(MainWindow, MenuActionsReachThePageAndTheAddressDialogOpensATab) {
    // The about action is answered by the navigator page's delphiMsg_AboutBox, expected once in
    // the trace.
    start();
    EXPECT_FALSE(form->menuPanelShown());
    form->runMenu("AcAbout");
    EXPECT_EQ(count("execute : delphiMsg_AboutBox()"), 1);
    dialogs::TSaisieUrlForm& dialog = form->addressDialog();
    const std::string address = pages().url("plain.html");
    // runMenu opens the address dialog and returns only after it closes, so a 50 ms timer fills
    // and answers it; returning true keeps the timer polling until the dialog is mapped, false
    // stops it.
    Glib::signal_timeout().connect(
        [&] {
            if (!dialog.get_mapped()) return true;
            dialog.addressBox().get_entry()->set_text(address);
            dialog.response(Gtk::RESPONSE_OK);
            return false;
        },
        50);
    form->runMenu("AcBrowseUrl");
    // The main view is entry 0 of browsers(), so the typed address makes a second entry, view 1.
    ASSERT_EQ(form->browsers().Count(), 2);
    EXPECT_TRUE(waitUntil([&] { return loaded(1) && uri(1) == address; })) << uri(1);
    // The tab strip's "Fermer" closes it.
    auto items = form->tabMenu().get_children();
    // The tab strip's menu holds one item, and activating it closes the current tab, leaving only
    // the main view in the list.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(dynamic_cast<Gtk::MenuItem*>(items[0])->get_label(), "Fermer");
    dynamic_cast<Gtk::MenuItem*>(items[0])->activate();
    EXPECT_TRUE(waitUntil([&] { return form->browsers().Count() == 1; }));
}

// The options dialog from the menu: OK tells the navigator page of each value written, in order, with
// the values as written, and the hot keys follow at once.
TEST_F(MainWindow, TheOptionsDialogTellsTheNavigatorPageOfEachSettingItWrites) {
    // The desktop's files of this test only.
    test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "xdg-config").c_str());
    test::ScopedEnv data("XDG_DATA_HOME", (dir / "xdg-data").c_str());
    // The registry is filled before start so the options dialog opens on known values: a music
    // path with an apostrophe and accented letters, both default players at 0, focus off and hot
    // keys on.
    registry.createKey(platform::RootKey::CurrentUser, kNavigKey);
    registry.createKey(platform::RootKey::CurrentUser, platform::kFolderKey);
    registry.writeString(platform::RootKey::CurrentUser, platform::kFolderKey, "MusicPath", "C:\\L'été\\");
    for (const char* name : {"DefaultCDPlayer", "DefaultDVDPlayer"})
        registry.writeInteger(platform::RootKey::CurrentUser, kNavigatorKey, name, 0);
    registry.writeInteger(platform::RootKey::CurrentUser, kNavigKey, "FocusActive", 0);
    registry.writeInteger(platform::RootKey::CurrentUser, kNavigKey, "HotKeyActive", 1);
    start();
    ASSERT_TRUE(form->settings().HotKeyActive);
    // The page declares itself a navigator page through the VLMINTERFACE meta and pushes each
    // argument of delphiMsg_REModifyRegister into told.
    showOwnNavigatorPage("options.html",
                         "<meta name='VLMINTERFACE' content='IVELMOTV'><script>var told = [];"
                         "function delphiMsg_REModifyRegister(a) { told.push(a); }</script>");
    bool answered = false, hookWhileShown = true;
    Glib::signal_timeout().connect(
        [&] {
            dialogs::TNavigatorOptionForm* options = form->optionsDialog();
            if (options == nullptr || !options->get_mapped()) return true;
            // Sampled while the dialog is up: the key hook must be off then and back on after OK.
            hookWhileShown = form->messageHookOn();
            options->CbHotkey().set_active(false);
            options->BTOK().clicked();
            answered = true;
            return false;
        },
        50);
    // Returns only once the timer has pressed OK, which is why answered can be asserted right
    // after.
    form->runMenu("AcZuzorizIdudoduvoOption");
    ASSERT_TRUE(answered);
    EXPECT_FALSE(hookWhileShown);
    EXPECT_TRUE(form->messageHookOn());
    EXPECT_FALSE(form->settings().HotKeyActive);
    // Seven writes: three folder paths, two default players, focus and hot keys, each traced once
    // on entry and once on exit.
    EXPECT_EQ(count("TNavigatorOptionForm.delphiMsg_REModifyRegister.begin"), 7);
    EXPECT_EQ(count("TNavigatorOptionForm.delphiMsg_REModifyRegister.End"), 7);
    ASSERT_TRUE(waitUntil([&] { return form->mainView().evalSync("told.length") == "7"; }));
    // Each field is prefixed by its length in three digits: HKEY_CURRENT_USER has 17 characters,
    // hence 017.
    const std::string user = "017HKEY_CURRENT_USER";
    // The key paths count 35, 28 and 34 characters; navig is the navigator path plus \navig, so 28
    // + 6 = 34.
    const std::string folder = "035\\Software\\Velmo.tv\\Navigator\\folder";
    const std::string navigator = "028\\Software\\Velmo.tv\\Navigator";
    const std::string navig = "034\\Software\\Velmo.tv\\Navigator\\navig";
    // What the page holds, as its JSON text: each backslash received once.
    auto json = [](std::string text) {
        // A backslash is inserted before each one found, and the search resumes at at + 2 to step
        // over the pair just made, so each original backslash becomes exactly two.
        for (std::size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', at + 2))
            text.insert(at, 1, '\\');
        return '"' + text + '"';
    };
    EXPECT_EQ(form->mainView().evalSync("told.join('|')"),
              json(user + folder + "009MusicPath006REG_SZ009C:\\L'été\\|" + user + folder +
                   "009VideoPath006REG_SZ000|" + user + folder + "011PicturePath006REG_SZ000|" + user +
                   navigator + "015DefaultCDPlayer009REG_DWORD0010|" + user + navigator +
                   "016DefaultDVDPlayer009REG_DWORD0010|" + user + navig + "011FocusActive009REG_DWORD0010|" +
                   user + navig + "012HotKeyActive009REG_DWORD0010"));
}

// The remote works in the dialog as a keyboard would, and the page behind it does not move.
TEST_F(MainWindow, TheRemoteWorksInAModalDialog) {
    // Only the remote drives this dialog: hot keys and focus are off, and the CD player starts at
    // 0 so a saved tick would show in the registry.
    test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "xdg-config").c_str());
    test::ScopedEnv data("XDG_DATA_HOME", (dir / "xdg-data").c_str());
    registry.createKey(platform::RootKey::CurrentUser, kNavigKey);
    for (const char* name : {"DefaultCDPlayer", "DefaultDVDPlayer"})
        registry.writeInteger(platform::RootKey::CurrentUser, kNavigatorKey, name, 0);
    registry.writeInteger(platform::RootKey::CurrentUser, kNavigKey, "FocusActive", 0);
    registry.writeInteger(platform::RootKey::CurrentUser, kNavigKey, "HotKeyActive", 0);
    start();
    bool checkedByRemote = false;
    Glib::signal_timeout().connect(
        [&] {
            dialogs::TNavigatorOptionForm* options = form->optionsDialog();
            if (options == nullptr || !options->get_mapped()) return true;
            // From the page tabs down to the first box, which OK ticks; Back leaves without saving.
            remoteCommand(navigatorwindow::MSG_VLM_LM_DOWN);
            remoteCommand(navigatorwindow::MSG_VLM_LM_ACTION);
            checkedByRemote = options->CheckCd().get_active();
            remoteCommand(navigatorwindow::MSG_VLM_LM_BACK);
            return false;
        },
        50);
    const std::string page = uri(0);
    form->runMenu("AcZuzorizIdudoduvoOption");
    EXPECT_TRUE(checkedByRemote);
    EXPECT_EQ(form->optionsDialog(), nullptr);
    // Still 0: Back closed the dialog without writing the tick.
    EXPECT_EQ(registry.readInteger(platform::RootKey::CurrentUser, kNavigatorKey, "DefaultCDPlayer"), 0);
    EXPECT_EQ(uri(0), page);
    // The remote's DOWN went to the dialog alone: the page's WndProc never traced it, and view 0
    // kept its address.
    EXPECT_EQ(count("TnavForm.WndProc.Msg.LParam = MSG_VLM_LM_DOWN"), 0);  // not the page's
    EXPECT_EQ(count("MSG_VLM_LM_DOWN for the dialog"), 1);
}

// A page's scan with progress mode "2" shows the progress window, which goes when the scan ends.
TEST_F(MainWindow, APagesScanWithItsWindowShowsTheProgressWindow) {
    // Three files with a TIT2 title frame and no artist frame, each followed by twenty MPEG
    // frames.
    for (int n = 1; n <= 3; ++n)
        test::writeFile(
            dir / "music" / ("0" + std::to_string(n) + ".mp3"),
            test::id3v2Tag({{"TIT2", test::textFrame("Titre " + std::to_string(n))}}) + test::mpegFrames(20));
    start();
    showOwnNavigatorPage("scan.html", "<meta name='VLMINTERFACE' content='IVELMOTV'>");
    form->mainView().evalSync("window.external.delphi_MBAddAudio('C:/music', '1', '2'); 0");
    EXPECT_EQ(count("TProgressAddMediaForm.Start.Begin"), 1);
    EXPECT_EQ(count("TProgressAddMediaForm.Start.End"), 1);
    // The answer reads as a length-prefixed field: 001, then the value 1.
    EXPECT_EQ(form->library().Queries().delphi_MBConfigure("ARTIST", "AUDIOFILE"), "0011");
    // Nothing of it is left on the screen.
    for (Gtk::Window* w : Gtk::Window::list_toplevels())
        EXPECT_FALSE(w->get_title() == "Progression" && w->get_mapped());
}

// The start page opens in the main view, not a tab, with its anchors bound and the bridge on view
// 0, and it is not written out as main.html in the program folder.
TEST_F(MainWindow, TheStartPageStaysInTheMainViewWithItsAnchorsBound) {
    start();
    EXPECT_TRUE(form->mainViewMode());
    EXPECT_EQ(form->tabs().get_n_pages(), 0);
    EXPECT_EQ(count("SinkAnchorEventGoToBanner = true"), 1);
    EXPECT_EQ(count("SinkAnchorEventToggleBanner = true"), 1);
    EXPECT_EQ(count("execute : delphi_LaunchVelmotv()"), 1);
    EXPECT_TRUE(form->hasBridge(0));
    EXPECT_FALSE(fs::exists(dir / "prog" / "main.html"));

    // On a navigator page the banner focus is the page's to show.
    form->mainView().evalSync("document.getElementById('gotoBanner').click(); 1");
    // The click goes through the anchor event handler, awaited by its End trace, then on to the
    // page's delphiMsg_NAVGotoBanner.
    EXPECT_TRUE(waitUntil([&] { return count("AnchorEventGoToBannerclick.End") == 1; }));
    EXPECT_EQ(count("execute : delphiMsg_NAVGotoBanner()"), 1);
}

TEST_F(MainWindow, AForeignPageGoesToATabAndTheStartPageStays) {
    start();
    form->NavigateTo(0, pages().url("plain.html"));
    ASSERT_TRUE(waitUntil([this] { return loaded(1); }));
    EXPECT_EQ(count("execute : delphi_LaunchVelmotv()"), 1);
    EXPECT_EQ(form->browsers().Count(), 2);
    EXPECT_EQ(uri(1), pages().url("plain.html"));
    EXPECT_EQ(uri(0).rfind("file://", 0), 0u) << uri(0);
    // A foreign page gets no bridge.
    EXPECT_FALSE(form->hasBridge(1));
    // The pop-up page got its first highlight: the top-most link.
    ASSERT_NE(form->browsers().Get(1).list->Highlighted, nullptr);
    EXPECT_EQ(form->browsers().Get(1).list->Highlighted->ElementIndex, 0);
}

TEST_F(MainWindow, AWindowOpenedByAPageGetsATabWithAShortenedCaption) {
    start();
    // opener.html opens a window of its own, making a third view whose tab caption is the page
    // title cut to 28 characters followed by three dots.
    form->NavigateTo(form->OpenPopupView(), pages().url("opener.html"));
    ASSERT_TRUE(waitUntil([this] { return form->browsers().Count() == 3 && loaded(2); }));
    // The caption reads about:blank until the new page's title arrives.
    ASSERT_TRUE(waitUntil([&] { return form->tabLabel(1)->get_text() != "about:blank"; }));
    EXPECT_EQ(form->tabLabel(1)->get_text(), "Une page au titre vraiment b...");
}

TEST_F(MainWindow, ClosingTabsKeepsTheListInStepWithThem) {
    start();
    // Views 1 to 3 sit in tabs 0 to 2; tab 1, holding view 2, is made current and then closed.
    for (int i = 0; i < 3; ++i) form->OpenPopupView();
    form->tabs().set_current_page(1);
    WebKitWebView* third = form->browsers().Get(3).browser->webView();
    form->actionFocusClosePopUp();
    EXPECT_EQ(form->tabs().get_n_pages(), 2);
    EXPECT_EQ(form->browsers().Count(), 3);
    EXPECT_EQ(form->highlightedTab(), 0);
    EXPECT_EQ(form->focusZone, FocusZone::Tabs);
    // Entries after the closed one move down: the third pop-up's view goes from index 3 to 2 and
    // its tab from 2 to 1.
    EXPECT_EQ(form->browsers().IndexOfWebView(third), 2);
    EXPECT_EQ(form->browsers().Get(2).tabIndex, 1);
    // Closing the only remaining pop-up returns the window to main view mode with focus on the
    // page.
    form->CloseAllPopupViews();
    form->OpenPopupView();
    form->actionFocusClosePopUp();
    EXPECT_TRUE(form->mainViewMode());
    EXPECT_EQ(form->focusZone, FocusZone::Page);
    EXPECT_EQ(form->browsers().Count(), 1);
}

TEST_F(MainWindow, ScriptErrorsAreTracedAndScriptsRunAsOneLine) {
    start();
    form->NavigateTo(form->OpenPopupView(), pages().url("throws.html"));
    // throws.html raises a script error whose URL, character, code and message are each traced
    // once.
    ASSERT_TRUE(waitUntil([this] { return count("TnavForm.Wb1ScriptError:ErrorUrl") == 1; }));
    EXPECT_EQ(count("TnavForm.Wb1ScriptError:ErrorCharacter"), 1);
    EXPECT_EQ(count("TnavForm.Wb1ScriptError:ErrorCode"), 1);
    EXPECT_EQ(count("TnavForm.Wb1ScriptError:ErrorMessage"), 1);

    // CallMainPage drops the CR LF between the statements, so the traced script is one line, and
    // it still runs as two statements, leaving 2.
    form->CallMainPage("window.vlmLines = 1;\r\nwindow.vlmLines += 1;");
    EXPECT_EQ(count("TnavForm.execScript.execute : window.vlmLines = 1;window.vlmLines += 1;"), 1);
    EXPECT_EQ(form->mainView().evalSync("window.vlmLines"), "2");
}

TEST_F(MainWindow, ResizingPreparesEveryPopupViewAgain) {
    start();
    for (const char* page : {"plain.html", "long-title.html"})
        form->NavigateTo(form->OpenPopupView(), pages().url(page));
    ASSERT_TRUE(waitUntil([this] { return loaded(1) && loaded(2); }));
    // Highlights are cleared first so that only the resize can give them back.
    for (int v : {1, 2}) form->browsers().Get(v).list->Highlighted = nullptr;
    const int before = count("TnavForm.Wb1DownloadCompleteAfterResize.Begin");
    form->resize(900, 700);
    // At least one AfterResize pass per pop-up view; before is read first so earlier passes do not
    // count.
    ASSERT_TRUE(
        waitUntil([&] { return count("TnavForm.Wb1DownloadCompleteAfterResize.Begin") >= before + 2; }));
    for (int v : {1, 2}) EXPECT_NE(form->browsers().Get(v).list->Highlighted, nullptr) << v;
}

TEST_F(MainWindow, AnEndedWebProcessIsReloaded) {
    start();
    // Ending the web process makes the main view load its start page again, so
    // delphi_LaunchVelmotv is expected a second time.
    webkit_web_view_terminate_web_process(form->mainView().webView());
    EXPECT_TRUE(waitUntil([this] { return count("execute : delphi_LaunchVelmotv()") == 2; }));
    EXPECT_EQ(count("TnavForm.WebProcessTerminated"), 1);
}

TEST_F(MainWindow, WebPagesInTabsWearTheNavigatorsHighlightAndHiddenLinksAreNoCandidates) {
    start();
    const int view = form->OpenPopupView();
    form->NavigateTo(view, pages().url("hidden-menu.html"));
    ASSERT_TRUE(
        waitUntil([&] { return loaded(view) && form->browsers().Get(view).list->Highlighted != nullptr; }));
    spatial::VlmHtmlList& list = *form->browsers().Get(view).list;
    EXPECT_EQ(list.Count(), 3);  // the menus hidden with display:none are not there
    web::BrowserView& page = *form->browsers().Get(view).browser;
    EXPECT_EQ(page.evalSync("document.activeElement.textContent"), "\"First\"");
    // Without the keyboard (no window manager gave it), the highlighted link still shows its ring.
    ASSERT_EQ(page.evalSync("document.hasFocus()"), "false");
    EXPECT_EQ(page.evalSync("document.querySelector('[data-vlm-highlight]').textContent"), "\"First\"");
    EXPECT_EQ(page.evalSync("getComputedStyle(document.querySelector('[data-vlm-highlight]')).outlineWidth"),
              "\"4px\"");
    // As on a screen where the navigator has the keyboard: its window active, the page focused.
    form->present();
    gtk_widget_grab_focus(page.widget());
    // No window manager gives focus here, so a focus-in event is built by hand for the window
    // before waiting for the page to report focus.
    GdkEventFocus focusIn{GDK_FOCUS_CHANGE, form->get_window()->gobj(), TRUE, TRUE};
    gtk_widget_send_focus_change(GTK_WIDGET(form->gobj()), reinterpret_cast<GdkEvent*>(&focusIn));
    ASSERT_TRUE(waitUntil([&] { return page.evalSync("document.hasFocus()") == "true"; }, 5s));
    // The navigator's style sheet: a wide amber ring, not the engine's thin one.
    EXPECT_EQ(page.evalSync("getComputedStyle(document.activeElement).outlineColor"), "\"rgb(255, 176, 0)\"");
    EXPECT_EQ(page.evalSync("getComputedStyle(document.activeElement).outlineWidth"), "\"4px\"");
    // A remote DOWN moves focus to the next link, and the highlight attribute moves with it,
    // leaving exactly one marked element.
    form->RunCommand(MSG_VLM_LM_DOWN);
    EXPECT_TRUE(
        waitUntil([&] { return page.evalSync("document.activeElement.textContent") == "\"Second\""; }));
    EXPECT_EQ(
        page.evalSync("Array.from(document.querySelectorAll('[data-vlm-highlight]'), e => e.textContent)"),
        "[\"Second\"]");
}

TEST_F(MainWindow, AFailedLoadInATabShowsAPageToReadFromTheSofa) {
    start();
    struct Case {
        std::string address, reason;
    };
    // A port with nothing listening gives a refused connection; the second case is a file address
    // that does not exist.
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(vlm::testing::closedPort()) + "/nothing-here";
    const Case cases[] = {
        {refused, "Le site refuse la connexion."},
        {Glib::filename_to_uri((dir / "prog" / "missing.html").string()),
         "Ce fichier n'existe pas sur cet ordinateur."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const int view = form->OpenPopupView();
        form->NavigateTo(view, c.address);
        web::BrowserView& page = *form->browsers().Get(view).browser;
        // The error page counts as loaded and gets a highlight, so the wait covers both.
        ASSERT_TRUE(waitUntil(
            [&] { return loaded(view) && form->browsers().Get(view).list->Highlighted != nullptr; }));
        EXPECT_EQ(page.uri(), c.address);  // Back and Refresh work on the address that failed
        EXPECT_EQ(form->tabLabel(view - 1)->get_text(), tabCaption(c.address));
        // The page states the reason, focuses its Réessayer button and uses a heading of at least
        // 30 pixels.
        EXPECT_NE(page.evalSync("document.body.innerText").find(c.reason), std::string::npos);
        EXPECT_EQ(page.evalSync("document.activeElement.textContent"), "\"Réessayer\"");
        const double size =
            std::stod(page.evalSync("parseFloat(getComputedStyle(document.querySelector('h1')).fontSize)"));
        EXPECT_GE(size, 30.0);  // readable across a room, not the engine's 16-pixel text
    }
    // Only the refused address is traced as an exception, and only once.
    EXPECT_EQ(count("TnavForm.ApplicationEvents1Exception : Unable to navigate to " + refused), 1);
}

TEST_F(MainWindow, TheHighlightedTabIsDrawnLit) {
    start();
    for (int i = 0; i < 3; ++i) form->OpenPopupView();
    auto colour = [&](int tab) { return form->tabLabel(tab)->get_style_context()->get_color().to_string(); };
    form->tabs().set_current_page(1);
    // HighlightTab(-1) highlights none; the highlighted tab that is also current is drawn red,
    // another highlighted tab blue, the rest black.
    form->HighlightTab(-1);
    EXPECT_EQ(colour(1), "rgb(0,0,0)");  // nothing highlighted: black on white
    form->HighlightTab(1);
    EXPECT_EQ(colour(1), "rgb(255,0,0)");  // the active tab: red on light green
    form->HighlightTab(2);
    EXPECT_EQ(colour(2), "rgb(0,0,255)");  // another highlighted tab: blue
    EXPECT_EQ(colour(0), "rgb(0,0,0)");
}

// Three rounds with 0, 1 and 3 loaded tabs; each starts a new window and must end with the tabs
// gone and only the main view left.
TEST_F(MainWindow, ClosingWithTabsOpenEndsCleanly) {
    for (int tabs : {0, 1, 3}) {
        SCOPED_TRACE(tabs);
        start();
        for (int i = 0; i < tabs; ++i) form->NavigateTo(form->OpenPopupView(), pages().url("plain.html"));
        ASSERT_TRUE(waitUntil([&] {
            for (int view = 1; view <= tabs; ++view)
                if (!loaded(view) || form->browsers().Get(view).list->Highlighted == nullptr) return false;
            return true;
        }));
        terminated = false;
        // A short wait for the page's close answer keeps each round quick when the page never
        // answers.
        form->setFlashCloseTimeout(200ms);
        // Errors are counted from here so only the close sequence's own would show.
        const int errorsBefore = count("ApplicationEvents1Exception");
        form->QuitNavigator();
        ASSERT_TRUE(waitUntil([this] { return terminated; }, 15s));
        EXPECT_EQ(count("ApplicationEvents1Exception"), errorsBefore);  // none from the close sequence
        EXPECT_EQ(form->tabs().get_n_pages(), 0);
        EXPECT_EQ(form->browsers().Count(), 1);
        // The window is destroyed and the trace cleared so the next round starts from nothing.
        form.reset();
        log.clear();
    }
}

TEST_F(MainWindow, QuittingClosesWhenThePageHasClosedOrTheTimeIsUp) {
    start();
    // With a 30 s timeout and a 10 s wait, only ApplicationClosed after 300 ms can end this first
    // close in time.
    form->setFlashCloseTimeout(30s);
    // The page may well have closed by then, and the window gone with the test: only a window there is told.
    Glib::signal_timeout().connect_once(
        [this] {
            if (form) form->ApplicationClosed();
        },
        300);
    form->QuitNavigator();
    ASSERT_TRUE(waitUntil([this] { return terminated; }, 10s));
    EXPECT_EQ(count("execute : delphiMsg_ApplicationClose()"), 1);
    EXPECT_EQ(count("TnavForm.WaitForFlashClosed.End"), 1);
    EXPECT_EQ(count("TnavForm.FormClose.End"), 1);
    // After closing, the main view shows about:blank.
    EXPECT_EQ(uri(0), "about:blank");

    // A page that never answers: the close timer ends the wait.
    terminated = false;
    // The second close gets no answer, so the 200 ms timeout ends the wait.
    form->setFlashCloseTimeout(200ms);
    form->QuitNavigator();
    EXPECT_TRUE(waitUntil([this] { return terminated; }, 10s));
}

TEST_F(MainWindow, APageOpeningWindowsInALoopGetsNoMoreThanItsShare) {
    start();
    // flood.html keeps opening windows; the cap stops at 16 tabs, so with the main view browsers()
    // holds 17.
    form->NavigateTo(form->OpenPopupView(), pages().url("flood.html"));
    ASSERT_TRUE(waitUntil([this] { return count("too many pop-up views") > 0; }, 90s));
    EXPECT_EQ(form->browsers().Count(), 17);
    EXPECT_EQ(form->tabs().get_n_pages(), 16);
}

TEST_F(MainWindow, AnUnreachableForeignStartupPageIsTracedInItsTab) {
    // The startup page is set before the window is built here, with the shared environment and no
    // command-line arguments.
    registry.createKey(platform::RootKey::CurrentUser, kNavigKey);
    registry.writeString(platform::RootKey::CurrentUser, kNavigKey, "StartupPage", "http://127.0.0.1:59999/");
    platform::ProgramFolders folders{"C:\\prog\\", dir / "prog", VLM_BUILT_RESOURCES, VLM_BUILT_RESOURCES};
    form = std::make_unique<TnavForm>(ShellEnvironment{drives, registry, folders, log, screenSaver},
                                      std::vector<std::string>{});
    form->show();
    EXPECT_TRUE(waitUntil([this] { return count("Unable to navigate to http://127.0.0.1:59999/") == 1; }))
        << ::testing::PrintToString(log.lines());
    // The page of the web was never the main view's: the built-in start page is.
    EXPECT_TRUE(waitUntil([this] { return count("delphi_LaunchVelmotv") == 1; }));
    // The foreign startup page went to view 1, in a tab, beside the built-in start page in view 0.
    EXPECT_EQ(form->browsers().Count(), 2);
    EXPECT_EQ(uri(1), "http://127.0.0.1:59999/");
}

// With DebugForm, F8 shows the library viewer over the window, the key hook off while it is up; the
// remote's Back closes it.
TEST_F(MainWindow, F8ShowsTheLibraryViewer) {
    registry.createKey(platform::RootKey::CurrentUser, kNavigatorKey);
    registry.writeInteger(platform::RootKey::CurrentUser, kNavigatorKey, "DebugForm", 1);
    start();
    GdkEvent* f8 = gdk_event_new(GDK_KEY_PRESS);
    // gdk_event_free releases the event's window, so the window is referenced first to keep its
    // count balanced.
    f8->key.window = GDK_WINDOW(g_object_ref(form->get_window()->gobj()));
    f8->key.keyval = GDK_KEY_F8;
    // The viewer runs a loop of its own: what it shows is looked at from a timer.
    bool seen = false, hookWhileShown = true;
    // Starts as Pictures so the Music check shows the viewer set it.
    dialogs::TMediabibForm::Kind kind = dialogs::TMediabibForm::Pictures;
    Glib::signal_timeout().connect(
        [&] {
            dialogs::TMediabibForm* viewer = form->libraryViewer();
            if (viewer == nullptr || !viewer->get_mapped()) return true;
            seen = true;
            hookWhileShown = form->messageHookOn();
            kind = viewer->kind();
            remoteCommand(navigatorwindow::MSG_VLM_LM_BACK);
            return false;
        },
        50);
    // The key goes straight to the message handler, as a real key press would.
    form->MyMessageHandler(f8);
    gdk_event_free(f8);
    ASSERT_TRUE(waitUntil([&] { return seen && form->libraryViewer() == nullptr; }));
    EXPECT_EQ(count("TnavForm.MyMessageHandler.MediaBib.show"), 1);
    EXPECT_FALSE(hookWhileShown);
    EXPECT_EQ(kind, dialogs::TMediabibForm::Music);
    EXPECT_TRUE(form->messageHookOn());
}

// With DebugForm, F3 shows the developer console, which calls the operations pages call.
TEST_F(MainWindow, F3ShowsTheConsoleAndItsButtonsCallThePagesOperations) {
    // Three tagged files, two by the same artist, so the library should hold three media and two
    // artists.
    for (auto [file, artist] : {std::pair{"1.mp3", "Abba"}, {"2.mp3", "Zed"}, {"3.mp3", "Zed"}})
        test::writeFile(dir / "music" / file,
                        test::id3v2Tag({{"TIT2", test::textFrame(file)}, {"TPE1", test::textFrame(artist)}}) +
                            test::mpegFrames(20));
    registry.createKey(platform::RootKey::CurrentUser, kNavigatorKey);
    registry.writeInteger(platform::RootKey::CurrentUser, kNavigatorKey, "DebugForm", 1);
    start();
    GdkEvent* f3 = gdk_event_new(GDK_KEY_PRESS);
    f3->key.window = GDK_WINDOW(g_object_ref(form->get_window()->gobj()));
    f3->key.keyval = GDK_KEY_F3;
    // The console exists as soon as the handler returns, unlike the F8 viewer, which is watched
    // from a timer.
    form->MyMessageHandler(f3);
    gdk_event_free(f3);
    dialogs::TTestMediaBib* console = form->testConsole();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->get_title(), "TestMediaBib");

    console->setField("AddFile", "Dossier", "C:\\music");
    console->press("MBAddAudio");
    EXPECT_EQ(console->gridRows("MediaBib"), 3);
    EXPECT_EQ(console->gridRows("Artiste"), 2);

    // DB_Configure answers in a message box.
    console->setField("Configure", "Media", "AudioFile");
    console->setField("Configure", "Attribut", "Artist");
    // Answers the message box DB_Configure opens, polling every 20 ms until it appears.
    Glib::signal_timeout().connect(
        [console] {
            if (console->messageBox() == nullptr) return true;
            console->messageBox()->response(Gtk::RESPONSE_OK);
            return false;
        },
        20);
    console->press("DB_Configure");
    // Two artists, so the field is 001, then 2.
    EXPECT_EQ(console->lastMessage(), "0012 items ");  // the count as a counted field

    // A count that is no integer counts as 8.
    console->press("DB_LoadParent");
    const std::string eight = console->result();
    EXPECT_FALSE(eight.empty());
    console->setField("LoadParent", "Nombre", "huit");
    console->press("DB_LoadParent");
    EXPECT_EQ(console->result(), eight);

    // Activate and Deactivate switch the screen saver, and Status reports its state as text.
    console->press("Activate");
    console->press("Status");
    EXPECT_EQ(console->result(), "screensaver is active ");
    console->press("Deactivate");
    console->press("Status");
    EXPECT_EQ(console->result(), "screensaver is not active ");
}

// Clearing from the trace window clears the trace itself: the next line written is numbered 1
// again, and the window shows it.
TEST_F(MainWindow, TheTraceLogWindowShowsTheLinesAndClearsThem) {
    start();
    Tlogform& window = form->logForm();
    EXPECT_NE(window.text().find("TnavForm.FormShow.begin"), std::string::npos);
    window.clearClicked();
    EXPECT_EQ(window.text(), "");
    form->LogWrite("after clearing");
    EXPECT_EQ(log.lines().back().rfind("[1] ", 0), 0u) << log.lines().back();
    EXPECT_NE(window.text().find("after clearing"), std::string::npos);
}

}  // namespace
}  // namespace vlm::shell
