// The main window's drop-down menus for mouse users, their actions and the small dialogs they open.
#include "navigator/dialogs/Modal.h"
#include "navigator/dialogs/SmallDialogs.h"
#include "navigator/dialogs/TMediabibForm.h"
#include "navigator/dialogs/TNavigatorOptionForm.h"
#include "navigator/dialogs/TTestMediaBib.h"
#include "navigator/library/LibraryEngine.h"
#include "navigator/library/PlayList.h"
#include "navigator/library/Tdmml.h"
#include "navigator/shell/BridgeConnection.h"
#include "navigator/shell/Downloads.h"
#include "navigator/shell/RemoteCommands.h"
#include "navigator/shell/TnavForm.h"
#include "navigator/web/Thumbnails.h"
#include "platform/drives/ProgramFolder.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <cstdio>

namespace vlm::shell {

// Builds the panel that drops down over the window: a title row with its own minimise, maximise
// and close buttons, then one menu bar entry for each shell menu, filled recursively, and last the
// right-click menu of the tabs. Whether the panel can drop down at all is decided later, in
// applyMenuSettings.
void TnavForm::buildMenuPanel() {
    menuLabel_.set_markup("<b> Velmotv navigator</b>");
    menuLabel_.set_xalign(0);
    menuTitle_.pack_start(menuLabel_, Gtk::PACK_EXPAND_WIDGET);
    // The three title buttons share one flat style class so the theme can style them apart from
    // ordinary buttons. They are packed after the expanding label, which pushes them to the right
    // edge in this order.
    for (auto [button, caption] : {std::pair{&minimiseButton_, "_"}, std::pair{&maximiseButton_, "\u25A1"},
                                   std::pair{&closeButton_, "X"}}) {
        button->set_label(caption);
        button->set_relief(Gtk::RELIEF_NONE);
        button->get_style_context()->add_class("vlm-title-button");
        menuTitle_.pack_start(*button, Gtk::PACK_SHRINK);
    }
    minimiseButton_.signal_clicked().connect([this] { iconify(); });
    maximiseButton_.signal_clicked().connect([this] {
        if (is_maximized())
            unmaximize();
        else
            maximize();
    });
    // Closing runs through guarded, as every menu action does in runMenu, so a failure during
    // close is handled there rather than in the GTK signal.
    closeButton_.signal_clicked().connect([this] { guarded([&] { close(); }); });
    menuTitle_.get_style_context()->add_class("vlm-menu-title");
    for (const Menu& menu : shellMenus()) {
        auto* top = Gtk::make_managed<Gtk::MenuItem>(toolkitCaption(menu.caption), true);
        auto* items = Gtk::make_managed<Gtk::Menu>();
        // The filler is a std::function because a lambda cannot call itself by name. It captures
        // by reference and is used only within this pass of the loop.
        std::function<void(Gtk::Menu&, const std::vector<MenuItem>&)> fill =
            [&](Gtk::Menu& into, const std::vector<MenuItem>& list) {
                for (const MenuItem& item : list) {
                    // An item with neither caption nor action becomes a separator. An item with a
                    // caption but no action and no submenu becomes an entry that does nothing when
                    // chosen.
                    if (item.caption.empty() && item.action.empty()) {
                        into.append(*Gtk::make_managed<Gtk::SeparatorMenuItem>());
                        continue;
                    }
                    auto* entry = Gtk::make_managed<Gtk::MenuItem>(toolkitCaption(item.caption), true);
                    // The built-in caption and the ident are stored on the widget as pointers into
                    // the menu definitions. applyMenuSettings later uses them to look up the
                    // translated text.
                    entry->set_data("vlm-caption", const_cast<char*>(item.caption.data()));
                    entry->set_data("vlm-ident", const_cast<char*>(item.ident.data()));
                    if (!item.submenu.empty()) {
                        auto* sub = Gtk::make_managed<Gtk::Menu>();
                        fill(*sub, item.submenu);
                        entry->set_submenu(*sub);
                    } else if (!item.action.empty()) {
                        // The action is copied into a std::string owned by the handler, because
                        // the loop's reference to item cannot be kept once the loop moves on.
                        const std::string action(item.action);
                        entry->signal_activate().connect([this, action] { runMenu(action); });
                    }
                    into.append(*entry);
                }
            };
        fill(*items, menu.items);
        top->set_submenu(*items);
        top->set_data("vlm-ident", const_cast<char*>(menu.ident.data()));
        top->set_data("vlm-caption", const_cast<char*>(menu.caption.data()));
        // A menu marked invisible is also set no-show-all, so the show_all on the panel below does
        // not reveal it.
        top->set_visible(menu.visible);
        top->set_no_show_all(!menu.visible);
        menuBar_.append(*top);
    }
    menuBox_.pack_start(menuTitle_, Gtk::PACK_SHRINK);
    menuBox_.pack_start(menuBar_, Gtk::PACK_SHRINK);
    menuPanel_.add(menuBox_);
    // A press on the panel or its title drags the window.
    menuPanel_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::LEAVE_NOTIFY_MASK);
    menuPanel_.signal_button_press_event().connect([this](GdkEventButton* press) {
        // Only the left button drags. Other buttons return false, so the event goes on to whatever
        // else handles it.
        if (press->button != 1) return false;
        begin_move_drag(static_cast<int>(press->button), static_cast<int>(press->x_root),
                        static_cast<int>(press->y_root), press->time);
        return true;
    });
    // It goes again once the pointer is below it.
    menuPanel_.signal_leave_notify_event().connect([this](GdkEventCrossing* leave) {
        // Leaving through the bottom edge hides the panel; leaving sideways or upward keeps it
        // open. For example, a panel 50 pixels high hides when the pointer leaves at y = 50 or
        // more.
        if (leave->y >= menuPanel_.get_allocated_height()) menuPanel_.hide();
        return false;
    });
    // show_all first makes every child visible. The panel is then hidden and set no-show-all, so a
    // later show_all of the window leaves it hidden until the top-edge handler calls show.
    menuPanel_.show_all();
    menuPanel_.hide();
    menuPanel_.set_no_show_all(true);

    auto* closeTab = Gtk::make_managed<Gtk::MenuItem>("Fermer");
    closeTab->signal_activate().connect([this] { guarded([&] { actionFocusClosePopUp(); }); });
    tabMenu_.append(*closeTab);
    tabMenu_.show_all();
    // The tab menu has a single entry, which closes the focused pop-up view.
    dialogs::popupOnRightClick(tabs_, tabMenu_);
}

// Applies the ShowPcMenu setting and the current language to the menus. It can run again at any
// time, because the previous top-edge connection is dropped before a new one is made.
void TnavForm::applyMenuSettings() {
    // Without the setting the top edge has no handler and the menu never drops down.
    topEdge_.disconnect();
    // With the menu on, the strip is 2 pixels high and the panel 50, room for the title and the
    // bar. With it off, the strip is 3 and the panel 25, room for the title row only.
    topStrip_.set_size_request(-1, settings_.ShowPcMenu ? 2 : 3);
    menuPanel_.set_size_request(-1, settings_.ShowPcMenu ? 50 : 25);
    menuBar_.set_visible(settings_.ShowPcMenu);
    if (settings_.ShowPcMenu) {
        topStrip_.add_events(Gdk::ENTER_NOTIFY_MASK);
        // Entering the strip shows the panel only while it is hidden and pointerVisible_ is set.
        // Returning false lets other handlers see the crossing too.
        topEdge_ = topStrip_.signal_enter_notify_event().connect([this](GdkEventCrossing*) {
            if (!menuPanel_.get_visible() && pointerVisible_) menuPanel_.show();
            return false;
        });
    }
    // The captions in the navigator's language.
    for (Gtk::Widget* top : menuBar_.get_children()) {
        auto* item = dynamic_cast<Gtk::MenuItem*>(top);
        if (!item) continue;
        // Relabels an entry from the ident and built-in caption stored by buildMenuPanel, then
        // descends into its submenu. Separators carry no stored data, so the ident check skips
        // them.
        std::function<void(Gtk::MenuItem&)> caption = [&](Gtk::MenuItem& entry) {
            const auto* ident = static_cast<const char*>(entry.get_data("vlm-ident"));
            const auto* builtIn = static_cast<const char*>(entry.get_data("vlm-caption"));
            // An entry with an empty ident keeps its current label. The built-in caption is the
            // fallback GetLangText receives when it has no translation.
            if (ident && *ident && builtIn)
                entry.set_label(toolkitCaption(lang_->GetLangText(ident, builtIn)));
            if (Gtk::Menu* sub = entry.get_submenu())
                for (Gtk::Widget* child : sub->get_children())
                    if (auto* subItem = dynamic_cast<Gtk::MenuItem*>(child)) caption(*subItem);
        };
        caption(*item);
    }
}

// Returns the topmost visible modal window other than the main one, or nullptr when none is shown.
Gtk::Window* TnavForm::modalDialog() {
    // The one in front: a modal window over which no other modal window stands.
    std::vector<Gtk::Window*> shown;
    for (Gtk::Window* window : Gtk::Window::list_toplevels())
        if (window != this && window->get_visible() && window->get_modal()) shown.push_back(window);
    // A window that is the transient parent of another shown modal window lies under it, so the
    // first window that no other is transient for is returned. With the options form open and an
    // error box transient for it, the error box is chosen. With two unrelated modal windows, the
    // one listed first wins.
    for (Gtk::Window* window : shown)
        if (std::none_of(shown.begin(), shown.end(),
                         [&](Gtk::Window* other) { return other->get_transient_for() == window; }))
            return window;
    return nullptr;
}

// Turns a remote-control command into a key press for the dialog in front. It returns false when
// no modal dialog is shown and for the volume keys, so the caller handles those as usual, and true
// when the dialog took the command.
bool TnavForm::commandToDialog(int code) {
    Gtk::Window* dialog = modalDialog();
    if (dialog == nullptr) return false;
    // Nobody on the sofa has a keyboard: the remote's arrows, OK and Back work in the dialog as the
    // keyboard's arrows, Enter and Escape would. The volume keys still work; nothing else reaches the
    // page behind it.
    guint key = 0;
    switch (code) {
        case MSG_VLM_LM_LEFT:
            key = GDK_KEY_Left;
            break;
        case MSG_VLM_LM_UP:
            key = GDK_KEY_Up;
            break;
        case MSG_VLM_LM_RIGHT:
            key = GDK_KEY_Right;
            break;
        case MSG_VLM_LM_DOWN:
            key = GDK_KEY_Down;
            break;
        case MSG_VLM_LM_ACTION:
            key = GDK_KEY_Return;
            break;
        case MSG_VLM_LM_BACK:
        case MSG_VLM_LM_CLOSE_POPUP:
            key = GDK_KEY_Escape;
            break;
        case MSG_VLM_LM_VOLUMEUP:
        case MSG_VLM_LM_VOLUMEDOWN:
        case MSG_VLM_LM_MUTE:
            return false;
        default:
            break;
    }
    LogWrite("TnavForm.WndProc : " + std::string(commandName(code)) + " for the dialog");
    // Commands with no key mapping are swallowed: they return true without reaching either the
    // dialog or the page.
    if (key == 0) return true;
    // OK acts on what has the focus (a box is ticked, a button pressed) as the space bar would; what
    // cannot be activated so (a list) gets Enter.
    if (key == GDK_KEY_Return) {
        Gtk::Widget* focus = dialog->get_focus();
        // A focused button is clicked directly, and any other focused widget is asked to activate.
        // Return is typed into the dialog only if that activation fails or nothing has focus.
        if (auto* button = dynamic_cast<Gtk::Button*>(focus)) {
            button->clicked();
            return true;
        }
        if (focus != nullptr && focus->activate()) return true;
    }
    // The key goes to the dialog window as a whole, and GTK passes it on to the widget with the
    // focus.
    web::typeKeyIn(GTK_WIDGET(dialog->gobj()), key);
    return true;
}

void TnavForm::runMenu(std::string_view action) {
    guarded([&] { runMenuAction(action, *this); });
}

// Returns a lookup that reads lang_ at each call. Before the table exists it answers with the
// fallback text.
std::function<std::string(std::string_view, std::string_view)> TnavForm::langTextFn() {
    // The table is made after the library, whose options ask for it: read it when a text is needed.
    return [this](std::string_view ident, std::string_view fallback) {
        return lang_ ? lang_->GetLangText(ident, fallback) : std::string(fallback);
    };
}

// The address dialog is created on first use and kept, so later calls reuse the same instance.
dialogs::TSaisieUrlForm& TnavForm::addressDialog() {
    if (!addressDialog_)
        addressDialog_ = std::make_unique<dialogs::TSaisieUrlForm>(env_.registry, langTextFn());
    return *addressDialog_;
}

void TnavForm::setHook(bool on) {
    if (on)
        installMessageHook();
    else
        removeMessageHook();
}

std::optional<std::string> TnavForm::askAddress() {
    return addressDialog().ask(*this);
}

void TnavForm::showAboutBox() {
    // Reads a string from the navigator's registry key under the given root. The fallback is used
    // when the key or the value is missing, or when the text is empty.
    auto read = [this](platform::RootKey root, const char* name, const char* fallback) {
        const auto key = platform::RegKey::open(env_.registry, root, kNavigatorKey, false);
        const std::optional<std::string> value = key ? key->readString(name) : std::nullopt;
        return value && !value->empty() ? *value : std::string(fallback);
    };
    using platform::RootKey;
    // The installation records its version beside the machine's settings; without it the line is empty.
    dialogs::TAboutBox about(
        pictures_ ? pictures_->LoadInterfacePicture("LOGOVLM_UP") : Glib::RefPtr<Gdk::Pixbuf>(),
        read(RootKey::CurrentUser, "HomePage", "https://www.velmo.tv/"),
        read(RootKey::CurrentUser, "Webmaster", "webmaster@velmo.tv"),
        [](const std::string& address) { dialogs::openWithDesktop(address); },
        read(RootKey::LocalMachine, "Version", ""));
    dialogs::runModal(about, *this);
}

void TnavForm::showOptions() {
    const platform::TraceFn trace = [this](std::string_view line) { LogWrite(line); };
    // The launcher path is passed only if it exists beside the executable; otherwise the options
    // form receives an empty path.
    std::filesystem::path launcher = platform::currentExecutable().parent_path() / "cdlauncher";
    if (!std::filesystem::exists(launcher)) launcher.clear();
    // The options form gets its services as callbacks: registry and drives, the library tables,
    // language lookup, tracing, notices for the main page, the hot-key switch and an error box.
    dialogs::TNavigatorOptionForm options(dialogs::TNavigatorOptionForm::Services{
        env_.registry, env_.drives, *library_->dm, *library_->mediabib,
        [this](std::string_view ident, std::string_view fallback) {
            return lang_->GetLangText(ident, fallback);
        },
        trace,
        // An open navigator page hears of each setting written, so that what it shows stays true.
        [this](const std::string& counted) {
            // Notices of written settings reach the main page only while the current list is a
            // navigator page; otherwise they are dropped.
            if (!CurrentList().IsVelmotv()) return;
            LogWrite("TNavigatorOptionForm.delphiMsg_REModifyRegister.begin");
            CallMainPage(bridge::answerCallback("delphiMsg_REModifyRegister", counted));
            LogWrite("TNavigatorOptionForm.delphiMsg_REModifyRegister.End");
        },
        [this] { CallMainPage(std::string_view("delphiMsg_MBHardDiskParsing()")); },
        [this](bool on) { settings_.HotKeyActive = on; },
        [this, trace](const std::string& message) {
            trace("TNavigatorOptionForm : " + message);
            Gtk::MessageDialog box(message, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
            // Errors raised while the form runs are shown over it, through optionsDialog_.
            if (optionsDialog_ != nullptr) box.set_transient_for(*optionsDialog_);
            box.run();
        },
        platform::DesktopFolders::live(), launcher});
    // optionsDialog_ points at this local form only for the duration of execute and is cleared
    // right after.
    optionsDialog_ = &options;
    options.execute(*this);
    optionsDialog_ = nullptr;
}

// Bundles the library tables, drives, language lookup and logging that the library forms take.
dialogs::LibraryFormServices TnavForm::libraryForms() {
    return {*library_->dm, *library_->mediabib, env_.drives,
            [this](std::string_view ident, std::string_view fallback) {
                return lang_->GetLangText(ident, fallback);
            },
            [this](std::string_view line) { LogWrite(line); }};
}

void TnavForm::showLibraryViewer() {
    // A second request while the viewer is open does nothing, since libraryViewer_ is non-null
    // only while runModal runs.
    if (libraryViewer_ != nullptr) return;
    // The HookOff guard lives until this method returns, which is after the viewer has closed.
    HookOff off(*this);
    dialogs::TMediabibForm viewer(
        {libraryForms(), library_->mediabib->Playlist(), web::pictureThumbnailAsync});
    libraryViewer_ = &viewer;
    dialogs::runModal(viewer, *this);
    libraryViewer_ = nullptr;
}

void TnavForm::showTestConsole() {
    // Made at the first use, kept, and shown again later.
    if (!testConsole_)
        testConsole_ = std::make_unique<dialogs::TTestMediaBib>(dialogs::TTestMediaBib::Services{
            *library_->dm, *library_->mediabib, library_->mediabib->CdPlayer(),
            [this](const std::string& member, const std::vector<std::string>& arguments) {
                return bridge_->callByHand(member, arguments);
            }});
    // present after show raises the console and gives it focus, even when it was already on
    // screen.
    testConsole_->show();
    testConsole_->present();
}

void TnavForm::showAddToLibrary() {
    dialogs::TAddFileInMediaBibForm form(libraryForms());
    dialogs::runModal(form, *this);
}

void TnavForm::showClearLibrary() {
    dialogs::TDeleteBibForm form(libraryForms());
    dialogs::runModal(form, *this);
}

// Shows an open or save dialog limited to .m3u files. It returns the chosen file as a path on a
// drive the drive table knows, or nothing when the dialog is cancelled or the file lies on no
// known drive.
std::optional<std::string> TnavForm::chooseList(bool save) {
    Gtk::FileChooserDialog chooser(*this, save ? "Enregistrer" : "Ouvrir",
                                   save ? Gtk::FILE_CHOOSER_ACTION_SAVE : Gtk::FILE_CHOOSER_ACTION_OPEN);
    chooser.add_button("Annuler", Gtk::RESPONSE_CANCEL);
    chooser.add_button(save ? "Enregistrer" : "Ouvrir", Gtk::RESPONSE_OK);
    auto filter = Gtk::FileFilter::create();
    filter->set_name("fichier m3u (*.m3u)");
    filter->add_pattern("*.m3u");
    chooser.add_filter(filter);
    if (save) {
        chooser.set_current_name("newlist.m3u");
        chooser.set_do_overwrite_confirmation(true);
    }
    if (chooser.run() != Gtk::RESPONSE_OK) return std::nullopt;
    std::filesystem::path file = chooser.get_filename();
    // A name typed without an extension gets .m3u: "mylist" becomes "mylist.m3u", while
    // "mylist.txt" is left as it is.
    if (file.extension().empty()) file += ".m3u";
    // The playlist functions take the drive form of the path, so a file outside every drive is
    // logged and refused.
    std::optional<std::string> windows = env_.drives.toWindows(file);
    if (!windows) LogWrite("TnavForm.chooseList : " + file.string() + " is on no drive");
    return windows;
}

std::optional<std::string> TnavForm::chooseListToOpen() {
    return chooseList(false);
}

std::optional<std::string> TnavForm::chooseListToSave() {
    return chooseList(true);
}

void TnavForm::loadPlayList(const std::string& file) {
    library().Playlist().delphi_PLLoadPlaylist(file, true);
}

void TnavForm::savePlayList(const std::string& file) {
    library().Playlist().delphi_PLSavePlaylist(file);
}

void TnavForm::selectMainTableSet() {
    library_->dm->SelectTableSet(false);
}

namespace {

// Formats a byte count in decimal units, in French or English. For example, 1 234 567 bytes is
// divided twice to 1.234567, giving "1.2 MB" in English and "1,2 Mo" in French. Below 1000 bytes
// no decimal is shown, as in "999 o".
std::string sizeText(std::uint64_t bytes, bool english) {
    static const char* const kUnits[2][4] = {{"o", "Ko", "Mo", "Go"}, {"B", "KB", "MB", "GB"}};
    double value = static_cast<double>(bytes);
    int unit = 0;
    // Units stop at gigabytes, so 5 000 000 000 000 bytes becomes "5000.0 GB".
    while (value >= 1000 && unit < 3) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, kUnits[english][unit]);
    std::string out = text;
    // French text turns the decimal point into a comma.
    if (!english) std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

}  // namespace

// Asks on screen whether to save a download, in English when the language code is "UK" and in
// French otherwise, and passes the choice to answer.
void TnavForm::askDownload(const Downloads::Question& question, std::function<void(bool)> answer) {
    const bool english = settings_.languageCode == "UK";
    const std::string size =
        question.size ? sizeText(*question.size, english) : (english ? "size unknown" : "taille inconnue");
    const std::string text = std::string(english ? "Save this file?" : "Enregistrer ce fichier\u00a0?") +
                             "\n\n" + question.file + "\n" + size + "\n" + (english ? "from " : "depuis ") +
                             question.site;
    // downloadQuestion_ keeps the on-screen dialog alive until it is answered; a new question
    // replaces the one held.
    downloadQuestion_ = dialogs::askOnScreen(
        *this, text, english ? "Save" : "Enregistrer", english ? "Cancel" : "Annuler",
        [this, answer = std::move(answer)](bool save) {
            // The dialog goes once the signal that closed it is over.
            Glib::signal_idle().connect_once(sigc::track_obj([this] { downloadQuestion_.reset(); }, *this));
            answer(save);
        });
}

// Reads DownloadLimitMB from the user's navigator key, or 1024 when absent, and converts megabytes
// to bytes in steps of 1024. Negative values count as 0, and the default 1024 gives 1 073 741 824
// bytes.
std::uint64_t TnavForm::downloadLimit() {
    constexpr std::int32_t kDefaultMegabytes = 1024;
    const std::int32_t megabytes =
        env_.registry.readInteger(platform::RootKey::CurrentUser, kNavigatorKey, "DownloadLimitMB")
            .value_or(kDefaultMegabytes);
    // The value is widened to 64 bits before multiplying, so even the largest int32 still fits.
    return static_cast<std::uint64_t>(std::max(megabytes, 0)) * 1024 * 1024;
}

void TnavForm::openInNewTab(const std::string& address) {
    // Whatever a person types or picks opens in a tab of its own, where it is seen at once, and never
    // in the main view, whose page has the bridge.
    const std::optional<std::string> uri = personAddress(address);
    // An address that personAddress turns down opens nothing, and it is logged unless it was
    // blank.
    if (!uri) {
        if (!text::trim(address).empty()) LogWrite("TnavForm.OpenAddress : " + address + " refused");
        return;
    }
    // OpenPopupView gives a negative index when no tab can be opened, and the address is then
    // dropped.
    const int view = OpenPopupView();
    if (view >= 0) browsers_.Get(view).browser->navigate(*uri);
}

void TnavForm::closeMainWindow() {
    close();
}

bool TnavForm::currentPageIsNavigatorPage() {
    return CurrentList().IsVelmotv();
}

void TnavForm::callMainPage(const std::string& script) {
    CallMainPage(std::string_view(script));
}

}  // namespace vlm::shell
