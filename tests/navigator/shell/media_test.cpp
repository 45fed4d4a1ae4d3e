// The library's files served to the program's own page as "vlm-media:" addresses: whole, in byte
// ranges, never outside the drives' folders and never to another document.

#include <nlohmann/json.hpp>

#include "ShellFixture.h"
#include "navigator/web/MediaScheme.h"

namespace vlm::shell {
namespace {

using namespace testing;

class Media : public MainWindow {
protected:
    // Fetches the address in the view's page: "status|content-range|body", or "error".
    std::string fetch(int view, const std::string& uri, const std::string& range = "") {
        web::BrowserView& page = *form->browsers().Get(view).browser;
        const std::string headers = range.empty() ? "{}" : "{headers: {Range: '" + range + "'}}";
        page.evalSync(
            "window.fetched = undefined; fetch(" + nlohmann::json(uri).dump() + ", " + headers +
            ").then(async r => { window.fetched = r.status + '|' + (r.headers.get('Content-Range') || '') +"
            " '|' + await r.text(); }, () => { window.fetched = 'error'; }); 0");
        std::string result;
        waitUntil([&] {
            result = nlohmann::json::parse(page.evalSync("String(window.fetched)")).get<std::string>();
            return result != "undefined";
        });
        return result;
    }
};

TEST_F(Media, TheOwnPageGetsFilesWholeAndInRanges) {
    start();
    // A Linux name with a backslash, which the page knows by its Windows form.
    const std::filesystem::path file = dir / "Musique" / "L'été à Noël" / "01 \\ titre.mp3";
    test::writeFile(file, "0123456789");
    showOwnNavigatorPage("media.html", "");
    const std::optional<std::string> windows = drives.toWindows(file);
    ASSERT_TRUE(windows.has_value());
    const std::string uri = web::mediaUri(*windows);
    EXPECT_EQ(uri.rfind("vlm-media:///C:/Musique/L", 0), 0u) << uri;
    EXPECT_EQ(fetch(0, uri), "200||0123456789");
    EXPECT_EQ(fetch(0, uri, "bytes=3-6"), "206|bytes 3-6/10|3456");
    EXPECT_EQ(fetch(0, uri, "bytes=7-"), "206|bytes 7-9/10|789");
    EXPECT_EQ(fetch(0, uri, "bytes=-2"), "206|bytes 8-9/10|89");
    EXPECT_EQ(fetch(0, uri, "bytes=20-"), "error");
}

TEST_F(Media, NothingOutsideTheDrivesAndNothingForOtherDocuments) {
    start();
    test::writeFile(dir / "in.txt", "inside");
    std::filesystem::create_symlink("/etc/hostname", dir / "out.txt");
    std::string why;
    EXPECT_TRUE(web::mediaFile(drives, web::mediaUri("C:\\in.txt"), why).has_value()) << why;
    for (const char* address :
         {"vlm-media:///C:/../../etc/hostname", "vlm-media:///C:/%2E%2E/%2E%2E/etc/hostname",
          "vlm-media:///C:/out.txt", "vlm-media:///Q:/in.txt", "vlm-media:///C:/missing.txt",
          "vlm-media://host/C:/in.txt", "vlm-media:///C:/"}) {
        EXPECT_FALSE(web::mediaFile(drives, address, why).has_value()) << address;
        EXPECT_FALSE(why.empty());
    }
    showOwnNavigatorPage("media.html", "");
    EXPECT_EQ(fetch(0, web::mediaUri("C:\\in.txt")), "200||inside");
    EXPECT_EQ(fetch(0, "vlm-media:///C:/out.txt"), "error");
    // A web page in a tab, even one the program's page opened, gets nothing.
    const int view = form->OpenPopupView();
    form->NavigateTo(view, pages().url("plain.html"));
    ASSERT_TRUE(waitUntil([&] { return loaded(view); }));
    EXPECT_EQ(fetch(view, web::mediaUri("C:\\in.txt")), "error");
}

}  // namespace
}  // namespace vlm::shell
