// The options dialog on the virtual display, driven as a user would: its pages and texts, folders
// chosen with the toolkit's folder chooser, scans started from it, and OK against Cancel.

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LibraryOnDisk.h"
#include "navigator/dialogs/TNavigatorOptionForm.h"
#include "navigator/dialogs/TProgressAddMediaForm.h"
#include "navigator/library/LibraryEngine.h"
#include "platform/registry/NavigatorKeys.h"
#include "support/Mp3Fixture.h"
#include "support/TempDir.h"
#include "support/display/DialogSteps.h"
#include "support/display/Screenshot.h"

namespace vlm::dialogs {
namespace {

namespace fs = std::filesystem;
using platform::RootKey;
using test::when;

// Drives the options dialog as a user would, against the library that LibraryOnDisk provides.
// makeDialog wires the dialog's services to recorders (traces, notices, errors, a count of created
// libraries and the last hot-key switch), so each test can check what the dialog did without a
// desktop. The constructor seeds the registry values the dialog reads on opening. Every modal step
// is registered with test::when before the action that opens its window: choose and showFolder
// answer the folder chooser once it shows the wanted folder, and question dialogs are answered as
// soon as they map. records and count read back the library rows and the trace lines.
class OptionsDialog : public ::testing::Test, protected LibraryOnDisk {
protected:
    // Both disc players on, FocusActive off and HotKeyActive on, the values the first test expects
    // to see checked.
    OptionsDialog() {
        fs::create_directories(dir / "films");
        registry.createKey(RootKey::CurrentUser, platform::kNavigKey);
        for (const char* name : {"DefaultCDPlayer", "DefaultDVDPlayer"})
            registry.writeInteger(RootKey::CurrentUser, platform::kNavigatorKey, name, 1);
        registry.writeInteger(RootKey::CurrentUser, platform::kNavigKey, "FocusActive", 0);
        registry.writeInteger(RootKey::CurrentUser, platform::kNavigKey, "HotKeyActive", 1);
    }

    // An empty langText is passed when a test does not look at translated texts.
    std::unique_ptr<TNavigatorOptionForm> makeDialog(LangText langText = {}) {
        auto dialog = std::make_unique<TNavigatorOptionForm>(TNavigatorOptionForm::Services{
            registry, drives, *engine->dm, *engine->mediabib, std::move(langText),
            [this](std::string_view line) { traces.emplace_back(line); },
            [this](const std::string& counted) { notices.push_back(counted); },
            [this] { ++librariesCreated; }, [this](bool on) { hotKeys = on; },
            [this](const std::string& message) { errors.push_back(message); },
            platform::DesktopFolders{dir / "config", dir / "data"}, dir / "bin" / "cdlauncher"});
        // Made transient for the same window that execute is later given.
        dialog->set_transient_for(parent);
        return dialog;
    }

    // Chooses `folder` in the folder chooser the dialog opens for the group, then answers `then`.
    void choose(TNavigatorOptionForm& dialog, FolderKind kind, const fs::path& folder,
                std::function<void()> then = {}) {
        // Registered before the click below, because the chooser only exists once the group's add
        // handler opens it; folder and then are copied into the step.
        when([&dialog] { return dialog.browseDialog() != nullptr && dialog.browseDialog()->get_mapped(); },
             [&dialog, folder, then] {
                 // The OK response is sent only after the chooser shows the folder; answering
                 // earlier would return whatever folder it had before.
                 showFolder(dialog, folder, [&dialog, then] {
                     dialog.browseDialog()->response(Gtk::RESPONSE_OK);
                     if (then) then();
                 });
             });
        dialog.group(kind).add.clicked();
    }

    // Goes to the folder in the chooser, and once it shows it (the chooser loads it in the background),
    // runs `then`.
    static void showFolder(TNavigatorOptionForm& dialog, const fs::path& folder, std::function<void()> then) {
        // The chooser loads the folder in the background, so the step below waits for its current
        // folder to match exactly.
        dialog.browseDialog()->set_current_folder(folder.string());
        when([&dialog, folder] { return fs::path(dialog.browseDialog()->get_current_folder()) == folder; },
             then);
    }

    // Counts rows of every kind, unlike the per-type count in the forms test.
    int records() { return engine->dm->cdmediabib().recordCount(); }
    // Counts only lines equal to the given one, not lines containing it.
    int count(const std::string& line) {
        return static_cast<int>(std::count(traces.begin(), traces.end(), line));
    }

    test::GtkmmReady toolkit;  // before the first window member
    // The owner window for the dialogs; execute runs against it.
    Gtk::Window parent;
    std::vector<std::string> notices, errors;
    int librariesCreated = 0;
    // Stays empty until the dialog calls the hot-key callback, so a test can tell "never called"
    // from "called with false".
    std::optional<bool> hotKeys;
};

TEST_F(OptionsDialog, OpensOnItsFirstPageWithTheStoredValuesAndCancelWritesNothing) {
    registry.createKey(RootKey::CurrentUser, platform::kFolderKey);
    // Two music folders stored as one ';'-joined text.
    registry.writeString(RootKey::CurrentUser, platform::kFolderKey, "MusicPath", "C:\\music\\;C:\\films\\");
    registry.writeInteger(RootKey::CurrentUser, platform::kNavigatorKey, "DefaultDVDPlayer", 0);
    // A byte copy of the hive file, compared after Cancel to show nothing was written.
    const std::string stored = test::readFile(registry.hiveFile(RootKey::CurrentUser));
    // Only two idents are translated; every other text falls back to the dialog's own.
    auto dialog = makeDialog([](std::string_view ident, std::string_view fallback) {
        return ident == "K00030"   ? std::string("General")
               : ident == "K00024" ? "Music"
                                   : std::string(fallback);
    });
    bool shown = false;
    int width = 0, height = 0;
    // All checks and clicks happen inside this step, while execute is still running the dialog.
    when([&] { return dialog->get_mapped(); },
         [&] {
             shown = true;
             dialog->get_size(width, height);
             EXPECT_EQ(dialog->PageControl1().get_current_page(), 0);
             EXPECT_EQ(dialog->PageControl1().get_tab_label_text(*dialog->PageControl1().get_nth_page(0)),
                       "General");
             EXPECT_EQ(dialog->group(MusicFolders).get_label(), "Music");
             EXPECT_TRUE(dialog->CheckCd().get_active());
             EXPECT_FALSE(dialog->CheckDVD().get_active());
             EXPECT_TRUE(dialog->CbHotkey().get_active());
             EXPECT_EQ(dialog->folders(MusicFolders),
                       (std::vector<std::string>{"C:\\music\\", "C:\\films\\"}));
             // The folders page for the record (build/screenshots/), then changes that Cancel drops.
             dialog->PageControl1().set_current_page(1);
             // Selecting the first folder is what gives remove something to take.
             dialog->group(MusicFolders)
                 .list.get_selection()
                 ->select(dialog->group(MusicFolders).store->children().begin());
             EXPECT_TRUE(test::saveWindowPicture(*dialog, VLM_SCREENSHOT_DIR "/options-dialog.png"));
             dialog->group(MusicFolders).remove.clicked();
             dialog->CheckCd().set_active(false);
             dialog->BTCancel().clicked();
         });
    // Cancel makes execute return false.
    EXPECT_FALSE(dialog->execute(parent));
    EXPECT_TRUE(shown);
    EXPECT_EQ(width, TNavigatorOptionForm::kWidth);
    EXPECT_EQ(height, TNavigatorOptionForm::kHeight);
    // The removal stays visible in the dialog's own list after Cancel, while the registry copy
    // below is unchanged.
    EXPECT_EQ(dialog->folders(MusicFolders), (std::vector<std::string>{"C:\\films\\"}));
    EXPECT_EQ(test::readFile(registry.hiveFile(RootKey::CurrentUser)), stored);
    EXPECT_TRUE(notices.empty());
    // Cancel never calls the hot-key callback.
    EXPECT_FALSE(hotKeys);
}

TEST_F(OptionsDialog, AValueThatCannotBeReadIsReportedAndTheDialogStillOpens) {
    // With DefaultDVDPlayer gone, reading fails there; HotKeyActive, read after it, is left
    // unread.
    registry.deleteValue(RootKey::CurrentUser, platform::kNavigatorKey, "DefaultDVDPlayer");
    auto dialog = makeDialog([](std::string_view, std::string_view) { return std::string("translated"); });
    when([&] { return dialog->get_mapped(); }, [&] { dialog->BTCancel().clicked(); });
    EXPECT_FALSE(dialog->execute(parent));
    ASSERT_EQ(errors.size(), 1u);
    // The reported error names the value that failed.
    EXPECT_NE(errors[0].find("DefaultDVDPlayer"), std::string::npos) << errors[0];
    EXPECT_FALSE(dialog->CbHotkey().get_active());         // not read
    EXPECT_EQ(dialog->BTCancel().get_label(), "Annuler");  // the texts stay built in
}

TEST_F(OptionsDialog, FoldersAreChosenInWindowsFormOnceEachAndAMissingOneOnlyWhenConfirmed) {
    auto dialog = makeDialog();
    dialog->show();
    choose(*dialog, MusicFolders, dir / "music");
    // The drive's root becomes "C:\" rather than an empty path.
    choose(*dialog, VideoFolders, dir.path());  // the drive's root
    EXPECT_EQ(dialog->folders(MusicFolders), (std::vector<std::string>{"C:\\music\\"}));
    EXPECT_EQ(dialog->folders(VideoFolders), (std::vector<std::string>{"C:\\"}));

    // The same folder spelt another way adds nothing and asks nothing.
    fs::create_directories(dir / "Upper");
    choose(*dialog, PictureFolders, dir / "Upper");
    EXPECT_EQ(dialog->folders(PictureFolders), (std::vector<std::string>{"C:\\Upper\\"}));
    // Rewrites the stored entry in capitals, so the next choice of the same folder differs only in
    // case.
    dialog->group(PictureFolders).store->children().begin()->set_value(0, Glib::ustring("C:\\UPPER\\"));
    choose(*dialog, PictureFolders, dir / "Upper");
    // Entries are compared without case: choosing the folder again keeps the single entry with its
    // stored spelling.
    EXPECT_EQ(dialog->folders(PictureFolders), (std::vector<std::string>{"C:\\UPPER\\"}));

    // A folder on no drive cannot be chosen: the chooser says why and stays open.
    std::string said;
    // "/" lies outside the directory mapped to C:, so it belongs to no drive.
    choose(*dialog, MusicFolders, "/", [&] {
        when([&] { return dialog->browseDialog() != nullptr; },
             [&] {
                 // The reason is shown in the chooser's extra widget, read here before cancelling.
                 said = dynamic_cast<Gtk::Label*>(dialog->browseDialog()->get_extra_widget())->get_text();
                 dialog->browseDialog()->response(Gtk::RESPONSE_CANCEL);
             });
    });
    EXPECT_NE(said.find("aucun lecteur"), std::string::npos) << said;
    // The refused folder adds nothing, leaving only the music folder.
    EXPECT_EQ(dialog->folders(MusicFolders).size(), 1u);

    // A folder gone once chosen: asked about, added only on Yes.
    for (int answer : {Gtk::RESPONSE_NO, Gtk::RESPONSE_YES}) {
        // Made afresh on each pass because the step below deletes it.
        fs::create_directories(dir / "gone");
        std::string question;
        when([&] { return dialog->browseDialog() != nullptr && dialog->browseDialog()->get_mapped(); },
             [&] {
                 showFolder(*dialog, dir / "gone", [&] {
                     // Deleted after the chooser shows it but before OK, so the dialog finds the
                     // chosen folder missing and asks.
                     fs::remove(dir / "gone");
                     dialog->browseDialog()->response(Gtk::RESPONSE_OK);
                     when(
                         [&] {
                             return dialog->questionDialog() != nullptr &&
                                    dialog->questionDialog()->get_mapped();
                         },
                         [&, answer] {
                             question = dialog->questionDialog()->property_text().get_value();
                             dialog->questionDialog()->response(answer);
                         });
                 });
             });
        // The click comes after the whole chain is registered, as the chooser and the question
        // only open inside it.
        dialog->group(MusicFolders).add.clicked();
        EXPECT_EQ(question, "Ce répertoire n'existe pas, voullez vous quand même l'ajouter ?");
    }
    EXPECT_EQ(dialog->folders(MusicFolders), (std::vector<std::string>{"C:\\music\\", "C:\\gone\\"}));
}

TEST_F(OptionsDialog, ScansStartedHereAddWhatTheirListsHold) {
    auto dialog = makeDialog();
    dialog->show();
    // Nothing listed: the whole-library search scans nothing and tells no page.
    dialog->Button1().clicked();
    EXPECT_EQ(count("TProgressAddMediaForm.Start.Begin"), 0);
    EXPECT_EQ(librariesCreated, 0);
    // A kind with an empty list still opens and closes its progress window.
    dialog->group(VideoFolders).scan.clicked();
    EXPECT_EQ(count("TProgressAddMediaForm.Start.Begin"), 1);
    EXPECT_EQ(count("TProgressAddMediaForm.Start.End"), 1);
    // A folder listed once and gone since, then the music.
    dialog->group(MusicFolders).store->append()->set_value(0, Glib::ustring("C:\\vanished\\"));
    choose(*dialog, MusicFolders, dir / "music");
    dialog->group(MusicFolders).scan.clicked();
    EXPECT_EQ(records(), 3);
    // The missing folder is skipped: no trace line mentions an exception.
    EXPECT_EQ(
        std::count_if(traces.begin(), traces.end(),
                      [](const std::string& line) { return line.find("EXCEPTION") != std::string::npos; }),
        0);
    // Neither the empty video scan nor the music scan turns the video kind on.
    EXPECT_FALSE(engine->mediabib->KindOn(library::TVlmmediabib::Video));
    // The whole library: the music again (not cleared, nothing new), the films' folder, no pictures.
    choose(*dialog, VideoFolders, dir / "films");
    // The film file is written after the folder is chosen, before the scan that should find it.
    test::writeFile(dir / "films" / "film.avi", "RIFF");
    dialog->Button1().clicked();
    // Four starts: one from the empty video scan, one from the music scan, then two from the
    // whole-library scan for music and video; the empty pictures list starts none.
    EXPECT_EQ(count("TProgressAddMediaForm.Start.Begin"), 4);
    // Three songs plus the film; rescanning the music adds no duplicate rows.
    EXPECT_EQ(records(), 4);
    // The whole-library scan that found listed folders calls the library-created callback once.
    EXPECT_EQ(librariesCreated, 1);
    // No progress window is left behind.
    for (Gtk::Window* window : Gtk::Window::list_toplevels())
        EXPECT_FALSE(dynamic_cast<TProgressAddMediaForm*>(window) != nullptr && window->get_visible());
}

TEST_F(OptionsDialog, OkWritesTheSettingsSetsTheHotKeysAndTheDesktopsDiscPlayer) {
    // The audio CD verb key is created so the CD player choice has somewhere to be written; the
    // DVD key is left absent.
    registry.createKey(RootKey::ClassesRoot, "\\AudioCd\\Shell");
    auto dialog = makeDialog();
    when([&] { return dialog->get_mapped(); },
         [&] {
             dialog->CheckDVD().set_active(false);
             dialog->CbHotkey().set_active(false);
             dialog->CBZavurUdave().set_active(true);
             // The default music file types, shown before any change.
             EXPECT_EQ(dialog->fileTypes(MusicFolders).get_text(), "mp3;flac;ogg;oga;opus;m4a;aac;wav;wma");
             // The blanks around the text are trimmed: the video types read back below are only
             // MKV and MP4.
             dialog->fileTypes(VideoFolders).set_text(" mkv;mp4 ");
             dialog->BTOK().clicked();
         });
    EXPECT_TRUE(dialog->execute(parent));
    // Only the file types that changed are written, each with its notice.
    ASSERT_EQ(notices.size(), 8u);
    // Index 3 follows the three folder notices; each field is a three-digit length then its text,
    // as "Extension_video" has 15 characters, hence "015".
    EXPECT_NE(notices[3].find("015Extension_video006REG_SZ007mkv;mp4"), std::string::npos) << notices[3];
    engine->mediabib->CountFiles();  // the next scan reads them
    // Stored types come back upper-cased with a leading dot.
    EXPECT_EQ(engine->mediabib->Extensions(library::TVlmmediabib::Video),
              (std::vector<std::string>{".MKV", ".MP4"}));
    // The value "0" is one character long, so it is written as "001" followed by "0".
    EXPECT_NE(notices[5].find("016DefaultDVDPlayer009REG_DWORD0010"), std::string::npos) << notices[5];
    // The seeded FocusActive of 0 is now 1, the only switch the CBZavurUdave box changed.
    EXPECT_EQ(registry.readInteger(RootKey::CurrentUser, platform::kNavigKey, "FocusActive"), 1);
    // The CD player stayed checked, so the audio CD verb is set.
    EXPECT_EQ(registry.readString(RootKey::ClassesRoot, "\\AudioCd\\Shell", ""), "PlayWithVelmotv");
    // Compared with false, unlike the Cancel test: here the callback was called, with the box's
    // unchecked state.
    EXPECT_EQ(hotKeys, false);
    const platform::DesktopFolders desktop{dir / "config", dir / "data"};
    // The desktop disc handler is registered for audio CDs only, following the two player boxes.
    EXPECT_TRUE(platform::isDiscHandler(desktop, platform::kAudioCdContent));
    EXPECT_FALSE(platform::isDiscHandler(desktop, platform::kDvdContent));
}

}  // namespace
}  // namespace vlm::dialogs
