// The address dialog and the about box on the virtual display.

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>
#include <vector>

#include "navigator/dialogs/SmallDialogs.h"
#include "platform/registry/TypedUrls.h"
#include "support/TempDir.h"

namespace vlm::dialogs {
namespace {

// Each test gets its own registry stored under a temporary folder, and a parent window to pass to
// ask.
class SmallDialogs : public ::testing::Test {
protected:
    // gtkmm's wrappers are set up before any widget is built, including the parent member.
    SmallDialogs() : registry(dir / "registry") { Gtk::Main::init_gtkmm_internals(); }

    // Answers the dialog as the user would, once it is up.
    void whenShown(Gtk::Dialog& dialog, std::function<void()> answer) {
        // Fires once, 100 ms later, from the main loop that the dialog's run spins. If the dialog
        // is not mapped by then, the answer is never given. The dialog is held by reference, so it
        // must outlive the timeout.
        Glib::signal_timeout().connect_once(
            [&dialog, answer] {
                if (dialog.get_mapped()) answer();
            },
            100);
    }

    test::TempDir dir;
    platform::RegistryStore registry;
    Gtk::Window parent;
};

TEST_F(SmallDialogs, TheAddressDialogOffersTheTypedAddressesAndAnswersOnlyWithOk) {
    // Url1 and Url3 are written with no Url2 between them; the box still lists both, in that
    // order.
    registry.createKey(platform::RootKey::CurrentUser, platform::kTypedUrlsKey);
    registry.writeString(platform::RootKey::CurrentUser, platform::kTypedUrlsKey, "Url1",
                         "https://un.example/");
    registry.writeString(platform::RootKey::CurrentUser, platform::kTypedUrlsKey, "Url3",
                         "https://trois.example/");
    // Only K00016 and K00028 get their own text; every other ident answers with its fallback. The
    // title and the Cancel label are read from this lookup.
    TSaisieUrlForm dialog(registry, [](std::string_view ident, std::string_view fallback) {
        return ident == "K00016"   ? std::string("Open an address")
               : ident == "K00028" ? "Cancel"
                                   : std::string(fallback);
    });
    whenShown(dialog, [&] {
        // Index 1 is the second entry, the Url3 address, because the missing Url2 leaves no gap in
        // the list.
        dialog.addressBox().set_active(1);
        dialog.response(Gtk::RESPONSE_OK);
    });
    EXPECT_EQ(dialog.ask(parent), "https://trois.example/");
    EXPECT_EQ(dialog.get_title(), "Open an address");
    EXPECT_EQ(dialog.cancelButton().get_label(), "Cancel");
    int width = 0, height = 0;
    dialog.get_size(width, height);
    EXPECT_EQ(width, TSaisieUrlForm::kWidth);
    // Used again: typed by hand, then Cancel gives nothing; the list is never written.
    whenShown(dialog, [&] {
        dialog.addressBox().get_entry()->set_text("https://typed.example/");
        dialog.response(Gtk::RESPONSE_CANCEL);
    });
    EXPECT_EQ(dialog.ask(parent), std::nullopt);
    EXPECT_EQ(platform::readTypedUrls(registry),
              (std::vector<std::string>{"https://un.example/", "https://trois.example/"}));
}

TEST_F(SmallDialogs, TheAboutBoxOpensTheHomePageAndAMailToTheWebmaster) {
    std::vector<std::string> opened;
    // The last argument receives every address the box opens; the webmaster's address gets the
    // mailto: prefix.
    TAboutBox about(Glib::RefPtr<Gdk::Pixbuf>(), "https://velmo.example/", "webmaster@velmo.example",
                    [&](const std::string& address) { opened.push_back(address); });
    about.openHomePage();
    about.writeToWebmaster();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://velmo.example/", "mailto:webmaster@velmo.example"}));
    EXPECT_EQ(about.get_title(), "A propos");
    // The version text is "Version " followed by the optional fifth argument, which is empty when
    // left out.
    EXPECT_EQ(about.versionText(), "Version ");  // no installation recorded one
    EXPECT_EQ(TAboutBox({}, "", "", {}, "2.1.0.7").versionText(), "Version 2.1.0.7");
    // run returns whatever response the timeout gives once the box is shown.
    whenShown(about, [&] { about.response(Gtk::RESPONSE_CANCEL); });
    EXPECT_EQ(about.run(), Gtk::RESPONSE_CANCEL);
}

}  // namespace
}  // namespace vlm::dialogs
