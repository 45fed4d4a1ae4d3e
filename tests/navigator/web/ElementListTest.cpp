/*
 * Runs VlmHtmlList and the focus commands on real pages in a BrowserWindow, either served from
 * VLM_TEST_PAGES or given as inline HTML. RealPage attaches the list to the window's agent and
 * rebuilds it after each load. items renders the list as kind, element index and frame, with -1
 * meaning the top document. Results on the page are read back through evalSync, which answers with
 * script literals; hence the quoted strings and doubled backslashes in the expectations.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "navigator/spatial/FocusMovement.h"
#include "navigator/spatial/PageMarker.h"
#include "support/RecordingShell.h"
#include "support/TempDir.h"
#include "support/display/BrowserWindow.h"
#include "support/display/PageServer.h"

namespace vlm::spatial {
namespace {

// One server serves every test in the binary and is created on first use.
testing::PageServer& pages() {
    static testing::PageServer server(VLM_TEST_PAGES);
    return server;
}

class RealPage : public ::testing::Test {
protected:
    // window and lines are declared before list, so both exist when list is constructed with a
    // trace that appends to lines and is attached to the agent.
    RealPage() : list([this](std::string_view l) { lines.emplace_back(l); }) {
        list.setDocument(&window.agent);
    }

    void open(const char* page) {
        // An ASSERT here ends only open, so a failed load skips the Rebuild while the test goes
        // on.
        ASSERT_TRUE(window.load(pages().url(page))) << page;
        list.Rebuild();
    }
    void openHtml(const std::string& html) {
        ASSERT_TRUE(window.loadHtml(html));
        list.Rebuild();
    }
    std::string eval(const std::string& script) { return window.view.evalSync(script); }

    // Each item as "KIND#index@frame".
    std::vector<std::string> items() {
        std::vector<std::string> out;
        for (int n = 0; n < list.Count(); ++n) {
            const VlmHtmlListItem& it = list.Item(n);
            out.push_back(it.Kind + "#" + std::to_string(it.ElementIndex) + "@" +
                          std::to_string(it.Document));
        }
        return out;
    }

    testing::BrowserWindow window;
    std::vector<std::string> lines;
    VlmHtmlList list;
};

TEST_F(RealPage, MarkerMakesANavigatorPageOnlyWhenExact) {
    struct Case {
        std::string name, content;
        bool marked;
    };
    const std::string marker(kNavigatorPageMarker);
    // Only the exact name VELMOTV with the exact marker content counts; a trailing character, a
    // lowercase name or a leading space each leave the page ordinary.
    for (const Case& c : {Case{"VELMOTV", marker, true}, Case{"VELMOTV", marker + "0", false},
                          Case{"velmotv", marker, false}, Case{"VELMOTV", " " + marker, false}}) {
        openHtml("<meta name='" + c.name + "' content='" + c.content +
                 "'><meta name='VLMINTERFACE' content='IVELMOTV'><a href='a.html'>a</a><input>");
        EXPECT_EQ(list.IsVelmotv(), c.marked) << c.name << " " << c.content;
        // A navigator page lists and highlights nothing; an ordinary one lists its link and its
        // input.
        EXPECT_EQ(list.Count(), c.marked ? 0 : 2);
        EXPECT_EQ(list.Highlighted == nullptr, c.marked);
        // The interface name is read whether or not the page is marked.
        EXPECT_EQ(list.strInterface(), "IVELMOTV");
    }
    openHtml("<meta name='VLMINTERFACE' content='ivelmotv'><a href='a.html'>a</a>");
    // A lowercase interface value is not recognised, leaving the name empty.
    EXPECT_EQ(list.strInterface(), "");
}

TEST_F(RealPage, LinksComeFirstThenFieldsByTagAndHiddenInputsAreSkipped) {
    open("fields.html");
    const std::vector<std::string> want = {"LINKS#0@-1", "LINKS#1@-1",  "INPUT#0@-1",    "INPUT#4@-1",
                                           "INPUT#5@-1", "INPUT#6@-1",  "INPUT#7@-1",    "INPUT#8@-1",
                                           "INPUT#9@-1", "INPUT#10@-1", "TEXTAREA#0@-1", "SELECT#0@-1"};
    // Element indices keep the page's own numbering, so the skipped hidden inputs show as the gap
    // between INPUT#0 and INPUT#4.
    EXPECT_EQ(items(), want);
    EXPECT_EQ(list.Item(2).Value, "first");
    EXPECT_EQ(list.Item(3).Value, "pw");
    EXPECT_EQ(list.Item(10).Value, "notes");
    EXPECT_EQ(list.Item(11).Value, "");
    // After Rebuild the first item is highlighted and has a box with positive width and height.
    EXPECT_EQ(list.Highlighted, &list.Item(0));
    EXPECT_GT(list.Item(0).Width, 0);
    EXPECT_GT(list.Item(0).Height, 0);
}

TEST_F(RealPage, AreaShapeAndFragmentLinksAreNotListed) {
    open("links.html");
    // plain, the script link and last; "TextArea" and "ShApE" in the markup (text, attribute,
    // comment, nested element), # in href and the image-map area are skipped.
    EXPECT_EQ(items(), (std::vector<std::string>{"LINKS#0@-1", "LINKS#4@-1", "LINKS#9@-1"}));
}

TEST_F(RealPage, FramesComeBeforeTheTopDocumentOnlyFromTwoFramesOn) {
    open("one-frame.html");
    // With one frame, only the top document is listed.
    EXPECT_EQ(items(), std::vector<std::string>{"LINKS#0@-1"});
    open("two-frames.html");
    EXPECT_EQ(items(),
              (std::vector<std::string>{"LINKS#0@0", "INPUT#0@0", "LINKS#0@1", "LINKS#1@1", "LINKS#0@-1"}));
}

TEST_F(RealPage, AForeignFrameIsSkippedWithATrace) {
    open("foreign-frame.html");
    EXPECT_EQ(items(), (std::vector<std::string>{"LINKS#0@1", "LINKS#1@1", "LINKS#0@-1"}));
    // Exactly one trace line is written, and rfind at position 0 checks that it begins with the
    // prefix.
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("VlmHtmlList.Rebuild : frame 0 skipped : ", 0), 0u) << lines[0];
}

TEST(StyleSheet, TheNavigatorSheetNamedByItsWindowsPathReachesEveryFrame) {
    vlm::test::TempDir folder;
    vlm::test::writeFile(folder.path() / "VlmCss.bin", "a:focus, a { outline: 7px solid rgb(1, 2, 3); }");
    // Drive C maps to the temporary folder, and the window resolves file URLs through that map, so
    // the Windows path in StyleSheetUrl reaches the file written above.
    const auto drives = platform::DriveMap::parse("C=" + folder.path().string());
    testing::BrowserWindow window(web::fileUrlResolver(drives));
    VlmHtmlList list;
    list.setDocument(&window.agent);
    list.StyleSheetUrl = "file:///C:\\VlmCss.bin";
    ASSERT_TRUE(window.load(pages().url("two-frames.html")));
    list.Rebuild();
    const std::string outline = "getComputedStyle(frames[1].document.links[0]).outlineWidth";
    // The sheet's 7px outline showing up in the second frame's link is the proof that the sheet
    // reached that frame.
    EXPECT_EQ(window.view.evalSync(outline), "\"7px\"");
}

TEST_F(RealPage, APageWhoseScriptsThrowIsStillListed) {
    open("throwing.html");
    // Rebuild still finds the link despite the page's failing scripts.
    EXPECT_EQ(items(), std::vector<std::string>{"LINKS#0@-1"});
}

using Shell = test::RecordingShell;

class Navigation : public RealPage {
protected:
    FocusTarget target() { return {list, window.agent, shell, trace}; }
    Shell shell;
    platform::TraceFn trace = [this](std::string_view l) { lines.emplace_back(l); };
};

TEST_F(Navigation, FirstHighlightAfterLoadHoversTheTopMostLink) {
    open("styled.html");
    list.Highlighted = nullptr;
    // Without a current item, SelectDown highlights the input here; the next Down moves to the
    // link, gives it focus and leaves window.hovered at 1.
    SelectDown(list, visibleRectOf(window.agent), nullptr);
    ASSERT_NE(list.Highlighted, nullptr);
    EXPECT_EQ(list.Highlighted->Kind, "INPUT");
    WebBrowserFocusDown(target());
    EXPECT_EQ(list.Highlighted->Kind, "LINKS");
    EXPECT_EQ(eval("document.activeElement.id"), "\"go\"");
    EXPECT_EQ(eval("window.hovered"), "1");
}

TEST_F(Navigation, MovingFromATextFieldToALinkRestoresTheFieldsOwnStyle) {
    open("styled.html");
    // The field's own inline style, kept for comparison after the highlight leaves.
    const std::string own = eval("document.getElementById('name').style.cssText");
    HighlightItem(list.Item(1));  // the field: its inline style gives way to the focus style
    EXPECT_EQ(eval("document.getElementById('name').style.cssText"), "\"\"");
    EXPECT_EQ(eval("document.activeElement.id"), "\"name\"");
    HighlightItem(list.Item(0));
    EXPECT_EQ(eval("document.getElementById('name').style.cssText"), own);
    EXPECT_EQ(eval("document.activeElement.id"), "\"go\"");
}

TEST_F(Navigation, DownBeyondTheWindowScrollsHalfAWindow) {
    open("long.html");
    const ControlSize size = window.agent.controlSize();
    ASSERT_LT(size.height, 1000 - 10);
    WebBrowserFocusDown(target());
    // The plain integer half of the control height.
    const int half = size.height / 2;
    EXPECT_EQ(window.agent.scrollOffsets().top, half);
    // The neighbour came into view after one or two half windows, and only then took the highlight.
    if (half + size.height < 1000) {
        EXPECT_EQ(list.Highlighted, &list.Item(0));
        WebBrowserFocusDown(target());
    }
    EXPECT_EQ(list.Highlighted, &list.Item(1));
    EXPECT_EQ(eval("document.activeElement.textContent"), "\"b\"");
    EXPECT_EQ(lines.back(), "TnavForm.WebBrowserFocusDown.end");
}

TEST_F(Navigation, NavigatorPageGetsOnePageCallPerDirection) {
    openHtml("<meta name='VELMOTV' content='" + std::string(kNavigatorPageMarker) +
             "'><a href='a.html'>a</a>");
    WebBrowserFocusDown(target());
    WebBrowserFocusUp(target());
    // On a navigator page each direction is one shell message, and the page's focus stays on the
    // body.
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"delphiMsg_FlashGoDown()", "delphiMsg_FlashGoUp()"}));
    EXPECT_EQ(eval("document.activeElement === document.body"), "true");
}

TEST_F(Navigation, FieldValuesAreReadAndWrittenAsThePageKeepsThem) {
    open("styled.html");
    VlmHtmlListItem& field = list.Item(1);
    eval("document.getElementById('name').value = 'typed'");
    RefreshFieldValue(field);
    EXPECT_EQ(field.Value, "typed");
    // The text holds an apostrophe, a backslash, a double quote, accented letters and a line
    // break; only the line break is dropped.
    SetFieldValue(field, "l'été\\\"\nx");  // a one-line field drops the line break
    EXPECT_EQ(field.Value, "l'été\\\"x");
    // evalSync's literal escapes the backslash and quote once more.
    EXPECT_EQ(eval("document.getElementById('name').value"), "\"l'été\\\\\\\"x\"");
}

TEST_F(Navigation, ActivatingALinkFollowsIt) {
    open("styled.html");
    ActivateHighlighted(list.Item(0));
    window.view.waitLoaded();
    // Polls up to 50 times at 20 ms each, flushing window events between tries, about one second
    // in all.
    for (int i = 0; i < 50 && window.view.uri().find("target.html") == std::string::npos; ++i) {
        g_usleep(20000);
        testing::BrowserWindow::flush();
    }
    EXPECT_NE(window.view.uri().find("target.html"), std::string::npos) << window.view.uri();
}

TEST_F(Navigation, AFieldRemovedSinceTheRebuildEndsTheCommandWithAnError) {
    open("styled.html");
    eval("document.getElementById('name').remove()");
    // Highlighting a field that no longer exists throws DocumentError, which ends the command.
    EXPECT_THROW(HighlightItem(list.Item(1)), DocumentError);
    // A vanished link is only skipped over.
    eval("document.getElementById('go').remove()");
    EXPECT_NO_THROW(HighlightItem(list.Item(0)));
}

TEST_F(Navigation, APageThatHangsEndsTheCallAtTheTimeLimit) {
    open("styled.html");
    // The endless loop starts only after this call returns, and from then on it blocks every later
    // call into the page.
    window.view.execScript("setTimeout(() => { for (;;) {} }, 0)");
    window.agent.setTimeout(std::chrono::milliseconds(300));
    EXPECT_THROW(window.agent.scrollOffsets(), DocumentError);
    EXPECT_THROW(list.Rebuild(), DocumentError);
    // A Rebuild that times out leaves the list empty.
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace vlm::spatial
