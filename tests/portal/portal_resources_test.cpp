/*
 * Checks the portal files the build puts in VLM_PORTAL_DIR. The interface bundle must hold exactly
 * fifteen named pictures, each a PNG of a fixed pixel size. The script bundle must hold only the
 * start page, whose HTML carries the navigator's page marker and every script function the
 * navigator calls, and refers to nothing outside itself. The style sheet must mark focus and use
 * no layout property. The helpers load a bundle, list its root entries, read one entry into a
 * string and decode PNG bytes; each reports problems through ADD_FAILURE, so a test goes on and
 * its later expectations still show what else differs.
 */
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "navigator/spatial/PageMarker.h"

namespace {

// Folder the build names through a macro, fixed at compile time.
const std::filesystem::path kPortal = VLM_PORTAL_DIR;

// Deleter through which a Resource drops its GResource with g_resource_unref when it goes out of
// scope.
struct ResourceUnref {
    void operator()(GResource* r) const { g_resource_unref(r); }
};
using Resource = std::unique_ptr<GResource, ResourceUnref>;

Resource load(const char* bundle) {
    GError* error = nullptr;
    // On failure g_resource_load gives null; that empty Resource is still returned, and each
    // caller asserts on it.
    Resource resource(g_resource_load((kPortal / bundle).c_str(), &error));
    if (error != nullptr) {
        ADD_FAILURE() << bundle << ": " << error->message;
        g_error_free(error);
    }
    return resource;
}

std::set<std::string> entries(GResource* resource) {
    std::set<std::string> names;
    // Only the root's children are listed, each name without the leading slash; a null list from a
    // failed enumeration leaves the set empty.
    char** children = g_resource_enumerate_children(resource, "/", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    for (char** child = children; child != nullptr && *child != nullptr; ++child) names.insert(*child);
    g_strfreev(children);
    return names;
}

std::string lookup(GResource* resource, const char* path) {
    GBytes* bytes = g_resource_lookup_data(resource, path, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    // A missing entry counts as a failure and yields an empty string, which the later decode or
    // search then also fails on.
    if (bytes == nullptr) {
        ADD_FAILURE() << path << " is missing";
        return {};
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // The bytes are copied into the string before the GBytes reference is dropped, because data
    // points into it.
    std::string content(data, size);
    g_bytes_unref(bytes);
    return content;
}

struct PngSize {
    int width = 0, height = 0;
};

// Decoded with the PNG loader only, so that any other format fails.
PngSize decodePng(const std::string& data) {
    PngSize size;
    GError* error = nullptr;
    // The && chain stops at the first step that fails, leaving the size at 0 by 0; whatever GError
    // that step set is reported below.
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", &error);
    if (loader != nullptr &&
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(data.data()), data.size(), &error) &&
        gdk_pixbuf_loader_close(loader, &error)) {
        GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        // The pixbuf belongs to the loader, so only the loader is unreferenced afterwards.
        size = {gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf)};
    }
    if (error != nullptr) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
    }
    if (loader != nullptr) g_object_unref(loader);
    return size;
}

// Each listed picture must be present, decode as PNG and match its size; comparing the whole entry
// set at the end then rejects any extra entry.
TEST(InterfacePictures, AreExactlyTheNamedPngsAtTheirSizes) {
    struct Picture {
        const char* path;
        int width, height;
    };
    const Picture pictures[] = {
        {"/VLMHOME_UP", 256, 172},       {"/VLMHOME_DOWN", 256, 172},       {"/VLMPLAYLIST_UP", 256, 172},
        {"/VLMPLAYLIST_DOWN", 256, 172}, {"/FLECHE_GAUCHE_UP", 256, 172},   {"/FLECHE_GAUCHE_DOWN", 256, 172},
        {"/FLECHE_DROITE_UP", 256, 172}, {"/FLECHE_DROITE_DOWN", 256, 172}, {"/STOP_UP", 256, 172},
        {"/STOP_DOWN", 256, 172},        {"/RELOAD_UP", 256, 172},          {"/RELOAD_DOWN", 256, 172},
        {"/LOGOVLM_UP", 400, 100},       {"/VLMCLOSEPOPUP_UP", 64, 64},     {"/VLMCLOSEPOPUP_DOWN", 64, 64},
    };
    const Resource bundle = load("ResInterface.gresource");
    ASSERT_TRUE(bundle);
    std::set<std::string> expected;
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.path);
        // Skipping the first character drops the '/', so the name matches what entries() lists.
        expected.insert(p.path + 1);
        const PngSize size = decodePng(lookup(bundle.get(), p.path));
        EXPECT_EQ(size.width, p.width);
        EXPECT_EQ(size.height, p.height);
    }
    EXPECT_EQ(entries(bundle.get()), expected);
}

// Fixture that loads the script bundle before each test, requires it to hold MAINHTML alone, and
// keeps that page's text; a failed ASSERT in SetUp makes gtest skip the test body.
class StartPage : public ::testing::Test {
protected:
    void SetUp() override {
        const Resource bundle = load("resscript.gresource");
        ASSERT_TRUE(bundle);
        EXPECT_EQ(entries(bundle.get()), std::set<std::string>{"MAINHTML"});
        html = lookup(bundle.get(), "/MAINHTML");
    }
    std::string html;
};

TEST_F(StartPage, IsMarkedAndAnswersEveryNavigatorCall) {
    // The page must be valid UTF-8 before the literal searches below mean anything.
    ASSERT_TRUE(g_utf8_validate(html.data(), static_cast<gssize>(html.size()), nullptr));
    // The VELMOTV meta tag must carry exactly the marker the navigator looks for; every element is
    // a std::string so the braced list has one element type.
    const std::string marker(vlm::spatial::kNavigatorPageMarker);
    for (const std::string& piece : {
             "<meta name=\"VELMOTV\" content=\"" + marker + "\">",
             std::string("<meta name=\"VLMINTERFACE\" content=\"IVELMOTV\">"),
             std::string("function delphi_LaunchPlaylist()"),
             std::string("function delphi_LaunchCd(drive)"),
             std::string("function delphi_LaunchDvd(drive)"),
             std::string("function delphi_LaunchJukeBox()"),
             std::string("function delphi_LaunchVideo()"),
             std::string("function delphi_LaunchVelmotv()"),
             std::string("function delphi_LaunchRadio()"),
             std::string("function delphiMsg_FlashGoUp()"),
             std::string("function delphiMsg_FlashGoDown()"),
             std::string("function delphiMsg_FlashGoLeft()"),
             std::string("function delphiMsg_FlashGoRight()"),
             std::string("function delphiMsg_FlashAction()"),
             std::string("function delphiMsg_SYApplicationClose("),
             std::string("function delphiMsg_ApplicationClose()"),
             std::string("function delphiMsg_NAVGotoBanner()"),
             std::string("function delphiMsg_NAVIncreasePlayerVolume()"),
             std::string("function delphiMsg_NAVDecreasePlayerVolume()"),
             std::string("function delphiMsg_NAVToggleMute()"),
             std::string("function delphiMSG_NAVPlayPlayer()"),
             std::string("function delphiMSG_NAVPausePlayer()"),
             std::string("function delphiMSG_NAVStopPlayer()"),
             std::string("function delphiMsg_NAVForwardPlayer()"),
             std::string("function delphiMsg_NAVRewindPlayer()"),
             std::string("function delphiMsg_NAVPlaylistNext()"),
             std::string("function delphiMsg_NAVPlaylistPrevious()"),
             std::string("function delphiMsg_NAVToggleInfo()"),
             std::string("function delphiMsg_NAVToggleFullScreen()"),
             std::string("function delphiMsg_MouseRightButton()"),
             std::string("<a id=\"gotoBanner\" name=\"gotoBanner\""),
             std::string("<a id=\"toggleBanner\" name=\"toggleBanner\""),
         }) {
        // Each piece is matched literally, so spacing, quotes and parameter names in the page must
        // be exactly these.
        EXPECT_NE(html.find(piece), std::string::npos) << piece;
    }
}

// Opened from a file with no network: nothing may point outside the page but the library's files,
// which the navigator serves as its own media addresses. The script may name the web's schemes (a radio
// station's address is typed from "http://"), never an address of its own.
TEST_F(StartPage, NeedsNothingOutsideItself) {
    // Only the first script block counts; the page outside it is formed by cutting that block out
    // while keeping its closing tag.
    const std::size_t scriptAt = html.find("<script>"), scriptEnd = html.find("</script>");
    ASSERT_NE(scriptAt, std::string::npos);
    ASSERT_NE(scriptEnd, std::string::npos);
    const std::string page = html.substr(0, scriptAt) + html.substr(scriptEnd);
    // Outside the script no web scheme may appear at all.
    for (const char* outside : {"http:", "https:"})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    // These are searched in the whole page, script included, since any of them loads something.
    for (const char* outside : {"src=\"", "url(", "<link", "@import"})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    for (std::size_t at = html.find("://"); at != std::string::npos; at = html.find("://", at + 1)) {
        if (html.compare(at < 9 ? 0 : at - 9, 13, "vlm-media:///") == 0) continue;
        const bool inScript = at > scriptAt && at < scriptEnd;
        // '\0' marks the end of the page, which is not among the allowed followers.
        const char after = at + 3 < html.size() ? html[at + 3] : '\0';
        // Any other "://" must be inside the script and followed by a quote, space, dot or comma,
        // that is a bare scheme with no host after it.
        EXPECT_TRUE(inScript && std::string_view("\"' .,").find(after) != std::string_view::npos)
            << html.substr(at - 20, 40);
    }
}

// The sheet is read straight from its file, not from a bundle; the search matches inside longer
// names too, so "border-color" or "min-width" would also fail.
TEST(StyleSheet, ShowsFocusWithoutMovingAnything) {
    std::ifstream file(kPortal / "VlmCss.bin");
    ASSERT_TRUE(file) << "VlmCss.bin is missing";
    std::ostringstream text;
    text << file.rdbuf();
    const std::string css = text.str();
    EXPECT_NE(css.find(":focus"), std::string::npos);
    for (const char* layout :
         {"margin", "padding", "border", "width", "height", "position", "display", "transform"}) {
        EXPECT_EQ(css.find(layout), std::string::npos) << layout;
    }
}

}  // namespace
