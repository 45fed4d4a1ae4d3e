// The library's files served to the program's own page as "vlm-media:" addresses: whole, in byte
// ranges, never outside the drives' folders and never to another document.

#include <nlohmann/json.hpp>

#include "ShellFixture.h"
#include "navigator/web/MediaScheme.h"
#include "navigator/web/Thumbnails.h"
#include "support/ScopedEnv.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace vlm::shell {
namespace {

using namespace testing;

// Runs fetch() inside a chosen view's page and reads back what that page got, so each test sees
// the scheme exactly as a page would.
class Media : public MainWindow {
protected:
    // Fetches the address in the view's page: "status|content-range|body", or "error".
    std::string fetch(int view, const std::string& uri, const std::string& range = "") {
        // Index 0 is the view the tests load the program's own page into; other indexes come from
        // OpenPopupView.
        web::BrowserView& page = *form->browsers().Get(view).browser;
        // The range goes unescaped between single quotes, so it must hold no quote; with
        // "bytes=3-6" the options become {headers: {Range: 'bytes=3-6'}}.
        const std::string headers = range.empty() ? "{}" : "{headers: {Range: '" + range + "'}}";
        // window.fetched is cleared first so an earlier answer is not read back. The address is
        // quoted as a JSON string, which is also a valid script literal. The trailing 0 makes the
        // script's value a plain number rather than the pending promise. "error" means the fetch
        // promise was rejected, not that an HTTP error status came back.
        page.evalSync(
            "window.fetched = undefined; fetch(" + nlohmann::json(uri).dump() + ", " + headers +
            ").then(async r => { window.fetched = r.status + '|' + (r.headers.get('Content-Range') || '') +"
            " '|' + await r.text(); }, () => { window.fetched = 'error'; }); 0");
        std::string result;
        // String(undefined) is "undefined" while the fetch is pending; if the wait times out, that
        // text is what is returned.
        waitUntil([&] {
            result = nlohmann::json::parse(page.evalSync("String(window.fetched)")).get<std::string>();
            return result != "undefined";
        });
        return result;
    }
};

// Audio and video elements play no scheme of ours: the own page is given each file's own address.
TEST_F(Media, PlayersAreGivenTheFilesOwnAddressOnlyOnTheOwnPage) {
    start();
    // The accent and the space check that mediaUri encodes the name and that the scheme decodes it
    // back.
    const fs::path file = dir / "Musique" / "un été.mp3";
    test::writeFile(file, "0123456789");
    showOwnNavigatorPage("media.html", "");
    EXPECT_EQ(fetch(0, web::mediaUri("C:\\Musique\\un été.mp3") + "?play"),
              "200||" + Glib::filename_to_uri(fs::canonical(file).string()));
    EXPECT_EQ(fetch(0, web::mediaUri("C:\\Musique\\missing.mp3") + "?play"), "error");
    // A ".." that climbs out of drive C: is refused.
    EXPECT_EQ(fetch(0, "vlm-media:///C:/../../etc/hostname?play"), "error");
    // A web page in a tab is given nothing.
    const int view = form->OpenPopupView();
    // A plain web page, loaded in a popup view, is the "other document" that must get nothing.
    form->NavigateTo(view, pages().url("plain.html"));
    ASSERT_TRUE(waitUntil([&] { return loaded(view); }));
    // The very address the own page could play is rejected from the web page.
    EXPECT_EQ(fetch(view, web::mediaUri("C:\\Musique\\un été.mp3") + "?play"), "error");
}

// Content-Range is checked against the 10-byte body "0123456789".
TEST_F(Media, TheOwnPageGetsFilesWholeAndInRanges) {
    start();
    // A Linux name with a backslash, which the page knows by its Windows form.
    const std::filesystem::path file = dir / "Musique" / "L'été à Noël" / "01 \\ titre.mp3";
    test::writeFile(file, "0123456789");
    showOwnNavigatorPage("media.html", "");
    // Works only if the file lies under one of the drives' folders.
    const std::optional<std::string> windows = drives.toWindows(file);
    ASSERT_TRUE(windows.has_value());
    const std::string uri = web::mediaUri(*windows);
    // rfind(prefix, 0) == 0 is a starts-with test; the rest of the address is encoded, so only its
    // readable start is compared.
    EXPECT_EQ(uri.rfind("vlm-media:///C:/Musique/L", 0), 0u) << uri;
    EXPECT_EQ(fetch(0, uri), "200||0123456789");
    // Both ends are inclusive: 3 to 6 gives four bytes, "3456".
    EXPECT_EQ(fetch(0, uri, "bytes=3-6"), "206|bytes 3-6/10|3456");
    // An open end runs to the last byte, which is 9 for a 10-byte file.
    EXPECT_EQ(fetch(0, uri, "bytes=7-"), "206|bytes 7-9/10|789");
    // A suffix range counts back from the end: the last 2 bytes are 8 and 9.
    EXPECT_EQ(fetch(0, uri, "bytes=-2"), "206|bytes 8-9/10|89");
    // A start past the end does not come back as a status; the fetch itself fails.
    EXPECT_EQ(fetch(0, uri, "bytes=20-"), "error");
}

TEST_F(Media, NothingOutsideTheDrivesAndNothingForOtherDocuments) {
    start();
    test::writeFile(dir / "in.txt", "inside");
    // A link inside the drive that points outside it; it must be refused even though its path
    // stays under C:.
    std::filesystem::create_symlink("/etc/hostname", dir / "out.txt");
    std::string why;
    // mediaFile fills why whenever it refuses, which the loop below relies on.
    EXPECT_TRUE(web::mediaFile(drives, web::mediaUri("C:\\in.txt"), why).has_value()) << why;
    // Each address is refused for a different reason: a raw "..", a percent-encoded "..", a link
    // out of the drive, an unknown drive letter, a missing file, a host part, and a folder.
    for (const char* address :
         {"vlm-media:///C:/../../etc/hostname", "vlm-media:///C:/%2E%2E/%2E%2E/etc/hostname",
          "vlm-media:///C:/out.txt", "vlm-media:///Q:/in.txt", "vlm-media:///C:/missing.txt",
          "vlm-media://host/C:/in.txt", "vlm-media:///C:/"}) {
        EXPECT_FALSE(web::mediaFile(drives, address, why).has_value()) << address;
        EXPECT_FALSE(why.empty());
    }
    showOwnNavigatorPage("media.html", "");
    EXPECT_EQ(fetch(0, web::mediaUri("C:\\in.txt")), "200||inside");
    // Through the page, too, the link that leaves the drive is refused.
    EXPECT_EQ(fetch(0, "vlm-media:///C:/out.txt"), "error");
    // A web page in a tab, even one the program's page opened, gets nothing.
    const int view = form->OpenPopupView();
    form->NavigateTo(view, pages().url("plain.html"));
    ASSERT_TRUE(waitUntil([&] { return loaded(view); }));
    EXPECT_EQ(fetch(view, web::mediaUri("C:\\in.txt")), "error");
}

TEST_F(Media, PicturesHaveThumbnailsThatOtherProgramsShare) {
    test::ScopedEnv cache("XDG_CACHE_HOME", (dir / "cache").c_str());
    start();
    const std::filesystem::path picture = dir / "Images" / "vacances.png";
    std::filesystem::create_directories(picture.parent_path());
    // 400x300 RGB with no alpha and 8 bits per channel; the 4:3 shape is what makes the thumbnail
    // size telling.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 400, 300);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, picture.c_str(), "png", nullptr, nullptr));
    g_object_unref(pixbuf);
    test::writeFile(dir / "Images" / "notes.txt", "not a picture");
    showOwnNavigatorPage("media.html", "");

    // Decodes the answer as an image and reports "WxH", "status N" for a non-ok answer, or "error"
    // if the fetch is rejected.
    auto size = [&](const std::string& uri) {
        form->mainView().evalSync(
            "window.fetched = undefined; fetch(" + nlohmann::json(uri).dump() +
            ").then(r => r.ok ? r.blob().then(createImageBitmap).then(b => { window.fetched ="
            " b.width + 'x' + b.height; }) : (window.fetched = 'status ' + r.status),"
            " () => { window.fetched = 'error'; }); 0");
        std::string result;
        waitUntil([&] {
            result =
                nlohmann::json::parse(form->mainView().evalSync("String(window.fetched)")).get<std::string>();
            return result != "undefined";
        });
        return result;
    };
    EXPECT_EQ(size(web::mediaUri("C:\\Images\\vacances.png")), "400x300");
    // 400x300 fitted into 128 along its longer side keeps 4:3: 128x96.
    EXPECT_EQ(size(web::mediaUri("C:\\Images\\vacances.png") + "?thumbnail"), "128x96");
    const std::filesystem::path thumbnail = web::thumbnailPath(picture);
    // "normal" is the 128-pixel size folder of the freedesktop thumbnail cache.
    EXPECT_EQ(thumbnail.parent_path(), dir / "cache" / "thumbnails" / "normal");
    ASSERT_TRUE(std::filesystem::exists(thumbnail));
    GdkPixbuf* saved = gdk_pixbuf_new_from_file(thumbnail.c_str(), nullptr);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(std::string(gdk_pixbuf_get_option(saved, "tEXt::Thumb::URI")), "file://" + picture.string());
    g_object_unref(saved);
    // A second look takes the one made; a file that is no picture has none.
    const auto made = std::filesystem::last_write_time(thumbnail);
    EXPECT_EQ(size(web::mediaUri("C:\\Images\\vacances.png") + "?thumbnail"), "128x96");
    EXPECT_EQ(std::filesystem::last_write_time(thumbnail), made);
    EXPECT_EQ(size(web::mediaUri("C:\\Images\\notes.txt") + "?thumbnail"), "error");
}

// A title's thumbnail is its album's cover: the picture it carries (each format's own way, as Debian's
// tools write it), else the folder's; a video's is one of its frames. Sizes tell which source was used.
TEST_F(Media, CoversComeFromTheTitleItsFolderOrAFrame) {
    test::ScopedEnv cache("XDG_CACHE_HOME", (dir / "cache").c_str());
    // Saves as PNG only for ".png"; any other extension, including ".JPG", is saved as JPEG.
    // Returns whether the save worked.
    const auto picture = [&](const std::filesystem::path& file, int width, int height) {
        std::filesystem::create_directories(file.parent_path());
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
        gdk_pixbuf_fill(pixbuf, 0xcc3333ff);
        const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), file.extension() == ".png" ? "png" : "jpeg",
                                           nullptr, nullptr);
        g_object_unref(pixbuf);
        return saved;
    };
    // The command is "folder|command line": it runs from that folder with all output discarded,
    // and is true only on exit status 0.
    const auto run = [](const std::string& command) {
        return std::system(("cd '" + command.substr(0, command.find('|')) + "' && " +
                            command.substr(command.find('|') + 1) + " >/dev/null 2>&1")
                               .c_str()) == 0;
    };
    const std::filesystem::path music = dir / "Music";
    std::filesystem::create_directories(music / "Tagged");
    // Each source gets its own shape, so the thumbnail size tells which one was used: 300x300
    // gives 128x128, 200x100 gives 128x64, 100x200 gives 64x128.
    ASSERT_TRUE(picture(dir / "square.png", 300, 300));
    ASSERT_TRUE(picture(dir / "wide.png", 200, 100));
    ASSERT_TRUE(picture(dir / "tall.png", 100, 200));
    const std::string d = dir.path().string();
    // One second of sine tone, the sound used by every title below.
    ASSERT_TRUE(run(d + "|ffmpeg -loglevel error -f lavfi -i sine=duration=1 base.wav"));
    ASSERT_TRUE(run(d + "|flac --silent --picture=square.png -o Music/Tagged/a.flac base.wav"));
    ASSERT_TRUE(run(d + "|ffmpeg -loglevel error -i base.wav -i wide.png -map 0 -map 1 -c:a libmp3lame "
                        "-id3v2_version 3 -c:v copy Music/Tagged/b.mp3"));
    ASSERT_TRUE(run(d + "|ffmpeg -loglevel error -i base.wav -i tall.png -map 0 -map 1 -c:a aac -c:v copy "
                        "-disposition:v attached_pic Music/Tagged/c.m4a"));
    // Both Ogg files carry no picture; only Folder gets a folder image, so Bare has nothing to
    // show.
    ASSERT_TRUE(run(d +
                    "|mkdir -p Music/Folder Music/Bare Films && oggenc -Q -o Music/Folder/d.ogg base.wav && "
                    "cp Music/Folder/d.ogg Music/Bare/e.ogg"));
    // 400x100 scales to 128x32; the upper-case name checks that the folder image is found
    // regardless of case.
    ASSERT_TRUE(picture(music / "Folder" / "Folder.JPG", 400, 100));
    // A 320x240 video whose frame, fitted into 128, is 128x96.
    ASSERT_TRUE(run(d + "|ffmpeg -loglevel error -f lavfi -i testsrc=duration=2:size=320x240:rate=10 "
                        "-c:v mpeg4 Films/v.mp4"));
    // Started only after all the files exist.
    start();
    showOwnNavigatorPage("media.html", "");
    // Allows 10 seconds, because reading tags or a video frame can take longer than serving a
    // file.
    const auto size = [&](const std::string& windowsPath) {
        form->mainView().evalSync(
            "window.fetched = undefined; fetch(" +
            nlohmann::json(web::mediaUri(windowsPath) + "?thumbnail").dump() +
            ").then(r => r.ok ? r.blob().then(createImageBitmap).then(b => { window.fetched ="
            " b.width + 'x' + b.height; }) : (window.fetched = 'status ' + r.status),"
            " () => { window.fetched = 'error'; }); 0");
        std::string result;
        waitUntil(
            [&] {
                result = nlohmann::json::parse(form->mainView().evalSync("String(window.fetched)"))
                             .get<std::string>();
                return result != "undefined";
            },
            10s);
        return result;
    };
    const struct {
        const char *file, *size;
    } cases[] = {
        {"C:\\Music\\Tagged\\a.flac", "128x128"},  // METADATA_BLOCK_PICTURE
        {"C:\\Music\\Tagged\\b.mp3", "128x64"},    // APIC
        {"C:\\Music\\Tagged\\c.m4a", "64x128"},    // covr
        {"C:\\Music\\Folder\\d.ogg", "128x32"},    // the folder's Folder.JPG
        {"C:\\Music\\Bare\\e.ogg", "error"},       // nothing to show
        {"C:\\Films\\v.mp4", "128x96"},            // a frame
    };
    for (const auto& c : cases) EXPECT_EQ(size(c.file), c.size) << c.file;
    // Kept where other programs find them, naming the title.
    GdkPixbuf* saved =
        gdk_pixbuf_new_from_file(web::thumbnailPath(music / "Tagged" / "b.mp3").c_str(), nullptr);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(std::string(gdk_pixbuf_get_option(saved, "tEXt::Thumb::URI")),
              "file://" + (music / "Tagged" / "b.mp3").string());
    g_object_unref(saved);
}

}  // namespace
}  // namespace vlm::shell
