// The library's small forms on the virtual display: removing kinds, the play list as a list, scanning
// the discs and adding folders, answered as a user would.

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LibraryOnDisk.h"
#include "navigator/dialogs/LibraryForms.h"
#include "navigator/library/LibraryEngine.h"
#include "navigator/library/TableDefs.h"
#include "support/Mp3Fixture.h"
#include "support/TempDir.h"
#include "support/display/DialogSteps.h"

namespace vlm::dialogs {
namespace {

namespace fs = std::filesystem;
using test::when;

// Exercises the library's small forms (delete, play list view, disc scan and folder add) against
// the library held by LibraryOnDisk, whose engine, drive map, directory and trace list this
// fixture uses. Each modal form is built from services() and driven with test::when, which runs a
// step once its condition holds, so the clicks are scripted before run() blocks. The trace
// callback collects every line a form logs, and tests count those lines to see whether progress
// windows started. scanAll fills the library before the delete test, and records reads back the
// outcome per media type.
class LibraryForms : public ::testing::Test, protected LibraryOnDisk {
protected:
    // Gives the picture scan one file to find; its contents are only a short text.
    LibraryForms() { test::writeFile(dir / "pictures" / "photo.jpg", "JPEG"); }

    // Builds a fresh services bundle on each call; the last member appends each logged line to
    // traces, which later assertions count.
    LibraryFormServices services() {
        return {*engine->dm, *engine->mediabib, drives, {}, [this](std::string_view l) {
                    traces.emplace_back(l);
                }};
    }

    // The library with the three songs and the picture.
    void scanAll() {
        // The drive map resolves these C: paths to folders under the test directory.
        engine->mediabib->delphi_MBAddAudio("C:\\music", "1", "0");
        engine->mediabib->delphi_MBAddPicture("C:\\pictures", "1", "0");
    }
    // Walks the whole cdmediabib table from first() to eof(), so the table's cursor is left at its
    // end afterwards.
    int records(std::string_view type) {
        library::Table& media = engine->dm->cdmediabib();
        int n = 0;
        // The comparison yields a bool that adds 1 for each row of the asked type and 0 otherwise.
        for (media.first(); !media.eof(); media.next()) n += media.asString("MediaType") == type;
        return n;
    }

    test::GtkmmReady toolkit;  // before the first window member
};

TEST_F(LibraryForms, TheDeleteFormRemovesTheCheckedKindsOnlyOnceConfirmed) {
    scanAll();
    // Stops the test if the scan did not give three songs, since every later count is measured
    // against that.
    ASSERT_EQ(records(library::AudioFileWMedia), 3);
    // Nothing checked: closes without asking.
    {
        TDeleteBibForm form(services());
        // With every kind unchecked there is nothing to delete, so no question dialog should
        // appear.
        for (auto* box : {&form.CBMp3, &form.CBVideo, &form.CBImage}) box->set_active(false);
        // The click is queued before run() because run() blocks until the form answers.
        when([&] { return form.get_mapped(); }, [&] { form.Button1().clicked(); });
        EXPECT_EQ(form.run(), Gtk::RESPONSE_OK);
        EXPECT_EQ(records(library::AudioFileWMedia), 3);
    }
    // The music checked: No leaves everything, Yes takes the music only.
    for (int answer : {Gtk::RESPONSE_NO, Gtk::RESPONSE_YES}) {
        // A new form each pass, so the check boxes start from their defaults; only the image box
        // is cleared, and the music box keeps its default.
        TDeleteBibForm form(services());
        form.CBImage.set_active(false);
        std::string asked;
        when([&] { return form.get_mapped(); },
             [&] {
                 // Registered inside the outer step and before the click, because the question
                 // dialog only exists once Button1's handler opens it.
                 when([&] { return form.questionDialog() != nullptr && form.questionDialog()->get_mapped(); },
                      [&, answer] {
                          asked = form.questionDialog()->property_text().get_value();
                          form.questionDialog()->response(answer);
                      });
                 form.Button1().clicked();
             });
        form.run();
        EXPECT_EQ(asked, "Voulez vous vraiment vider la bibliothèque ?");
        EXPECT_EQ(form.get_title(), "Vider la bibliothèque");
        // Yes empties the three songs, No keeps all three.
        EXPECT_EQ(records(library::AudioFileWMedia), answer == Gtk::RESPONSE_YES ? 0 : 3);
        // The unchecked image kind survives either answer.
        EXPECT_EQ(records(library::PictureFileWMedia), 1);
    }
}

TEST_F(LibraryForms, ThePlayListViewShowsOneLineAnEntryAndTakesSomeOut) {
    // Entries go straight into the play list, with no scan behind them.
    library::PlayList& list = engine->mediabib->Playlist();
    list.delphi_PLAddMedia(0, 1, "http://a.example/1.mp3", "", library::AudioFileWMedia, "Un", "Quelqu'un",
                           "", "");
    list.delphi_PLAddMedia(0, 1, "http://a.example/p.jpg", "", library::PictureFileWMedia, "Photo", "x", "",
                           "");
    // An artist of blanks only: the expected third line has no "par" part, so blank artists are
    // treated as none.
    list.delphi_PLAddMedia(0, 1, "http://a.example/3.mp3", "", library::AudioFileWMedia, "Song", "  ", "",
                           "");
    list.delphi_PLAddMedia(0, 1, "http://a.example/v.avi", "", library::VideoFileWMedia, "Film", "", "", "");
    TViewMediaPlayListForm view(*engine->dm, list);
    view.show();
    // Audio shows the quoted title and "par" artist when there is one; the picture's artist "x"
    // and the video's empty artist leave the bare title.
    EXPECT_EQ(view.lines(), (std::vector<std::string>{"[1]  \"Un\" par Quelqu'un", "[2]  Photo",
                                                      "[3]  \"Song\"", "[4]  Film"}));
    int width = 0, height = 0;
    view.get_size(width, height);
    EXPECT_EQ(width, TViewMediaPlayListForm::kWidth);
    // The first and the third taken out: the others stay, renumbered.
    view.TR1.get_selection()->select(Gtk::TreePath("0"));
    view.TR1.get_selection()->select(Gtk::TreePath("2"));
    view.DeleteSelected();
    // The two left rows are renumbered from 1, not kept as [2] and [4].
    EXPECT_EQ(view.lines(), (std::vector<std::string>{"[1]  Photo", "[2]  Film"}));
}

TEST_F(LibraryForms, TheDiscFormWithoutADriveOffersAllDrivesAndScansNothing) {
    TAddFileInMediaBibAmoForm form(services());
    // With no disc drive to list, the combo holds only the all-drives entry.
    EXPECT_EQ(form.ComboBox1.get_active_text(), "<Tous les CD Rom>");
    EXPECT_EQ(form.ComboBox1.get_model()->children().size(), 1u);
    when([&] { return form.get_mapped(); }, [&] { form.BTOK().clicked(); });
    EXPECT_EQ(form.run(), Gtk::RESPONSE_OK);
    // Choosing all drives queues no folder; the form records the choice through RemovableSelected
    // instead.
    EXPECT_EQ(engine->mediabib->FolderList(), "");
    EXPECT_TRUE(engine->dm->RemovableSelected());
    // The progress window still starts and ends once, even with nothing to scan.
    EXPECT_EQ(std::count(traces.begin(), traces.end(), "TProgressAddMediaForm.Start.End"), 1);
}

TEST_F(LibraryForms, TheAddFormScansTheListedFoldersOfEachKind) {
    TAddFileInMediaBibForm form(services());
    // List 0 takes the music folders and list 2 the pictures; list 1, the video tab, stays empty.
    form.list(0).setFolders({"C:\\music\\"});
    form.list(2).setFolders({"C:\\pictures\\"});
    when([&] { return form.get_mapped(); }, [&] { form.Button1().clicked(); });
    EXPECT_EQ(form.run(), Gtk::RESPONSE_OK);
    EXPECT_EQ(records(library::AudioFileWMedia), 3);
    EXPECT_EQ(records(library::PictureFileWMedia), 1);
    EXPECT_EQ(form.pages().get_tab_label_text(form.list(1)), "Vidéo");
    // Two starts, one for each filled list; the empty video list starts none.
    EXPECT_EQ(std::count(traces.begin(), traces.end(), "TProgressAddMediaForm.Start.Begin"), 2);
}

}  // namespace
}  // namespace vlm::dialogs
