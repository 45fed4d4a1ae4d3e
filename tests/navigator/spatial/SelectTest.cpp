/*
 * Drives selection, highlighting and the focus commands against GeometryDocument instead of a
 * browser. Page builds a list from kinds and boxes, computes neighbours and then attaches the fake
 * document. Tests then read the highlight and the logged operations. Commands adds a recording
 * shell and a trace sink, bundled with the list and document into a FocusTarget.
 * ReenteringDocument checks that a Rebuild started during another Rebuild's wait leaves one
 * consistent list.
 */
#include <gtest/gtest.h>

#include "GeometryDocument.h"
#include "navigator/spatial/FocusMovement.h"
#include "navigator/spatial/Neighbours.h"
#include "support/RecordingShell.h"

namespace vlm::spatial {
namespace {

using testing::GeometryDocument;

struct Element {
    const char* kind;
    int left, top, width, height;
};

class Page : public ::testing::Test {
protected:
    void build(std::initializer_list<Element> elements) {
        int counts[4] = {};
        for (const Element& e : elements) {
            VlmHtmlListItem item;
            item.Kind = e.kind;
            item.Left = e.left, item.Top = e.top, item.Width = e.width, item.Height = e.height;
            // ElementIndex counts per collection, so the first INPUT and the first TEXTAREA both
            // get 0, matching the labels in the call log.
            item.ElementIndex = counts[static_cast<int>(item.collection())]++;
            list.add(std::move(item));
        }
        ComputeNeighbours(list);
        // build adds to list without clearing it, so a test that reuses the fixture clears the
        // list first.
        list.setDocument(&doc);
    }
    int highlighted() const { return list.Highlighted == nullptr ? -1 : list.Highlighted->ListIndex; }

    GeometryDocument doc;
    VlmHtmlList list;
};

using SelectFn = void (*)(VlmHtmlList&, const VisibleRect&, VlmHtmlListItem*);

TEST_F(Page, SelectWithoutCurrentItemFollowsEachDirectionsRule) {
    build({{"LINKS", 300, 100, 50, 20},
           {"LINKS", 100, 100, 50, 20},
           {"LINKS", 100, 400, 50, 20},
           {"LINKS", 500, 400, 50, 20},
           {"LINKS", 100, 900, 50, 20}});  // out of the rectangle
    const VisibleRect rect{0, 0, 800, 600};
    const std::pair<SelectFn, int> cases[] = {
        {&SelectDown, 1},   // smallest Top, then smallest Left
        {&SelectUp, 2},     // largest Top, then smallest Left
        {&SelectRight, 1},  // smallest Left, then smallest Top
        {&SelectLeft, 3},   // largest Left
    };
    for (auto [op, want] : cases) {
        // Reset so that a highlight left by the previous case cannot pass for this case's result.
        list.Highlighted = nullptr;
        op(list, rect, nullptr);
        EXPECT_EQ(highlighted(), want);
    }
}

TEST_F(Page, AnyCornerInsideTheRectangleCounts) {
    build({{"LINKS", 780, 590, 50, 50}, {"LINKS", 801, 100, 50, 20}});
    SelectDown(list, {0, 0, 800, 600}, nullptr);
    EXPECT_EQ(highlighted(), 0);  // only its top-left corner is in view
    VlmHtmlList empty;
    empty.setDocument(&doc);
    SelectDown(empty, {0, 0, 800, 600}, nullptr);
    // An empty list leaves nothing highlighted.
    EXPECT_EQ(empty.Highlighted, nullptr);
}

TEST_F(Page, FullTieGoesToTheEarlierItem) {
    // Both have the same Top and Left; the different width does not break the tie.
    build({{"LINKS", 10, 10, 50, 20}, {"LINKS", 10, 10, 80, 20}});
    SelectDown(list, {0, 0, 800, 600}, nullptr);
    EXPECT_EQ(highlighted(), 0);
}

TEST_F(Page, SelectWithCurrentItemMovesOnlyToANeighbourInView) {
    build({{"LINKS", 0, 0, 50, 20}, {"LINKS", 0, 700, 50, 20}});
    SelectDown(list, {0, 0, 800, 600}, &list.Item(0));
    // The only neighbour below starts at 700, outside the first rectangle, so nothing is
    // highlighted; the second rectangle, starting at 300, takes it in.
    EXPECT_EQ(highlighted(), -1);
    SelectDown(list, {0, 300, 800, 900}, &list.Item(0));
    EXPECT_EQ(highlighted(), 1);
}

TEST_F(Page, FieldStyleIsRestoredWhenTheHighlightMovesOn) {
    build({{"INPUT", 0, 0, 100, 20}, {"LINKS", 0, 50, 50, 20}, {"TEXTAREA", 0, 100, 100, 40}});
    HighlightItem(list.Item(0));
    HighlightItem(list.Item(1));
    HighlightItem(list.Item(2));
    // On arrival the field's style is replaced. On leaving, the value replaceFieldStyle returned
    // is written back. No blur is logged around the link's hover, so highlightLink is given no
    // previous element when the last highlight was a field.
    const std::vector<std::string> want = {"style INPUT#0 ''",  // focus and inline style removed
                                           "style INPUT#0 'color: red;'", "hover LINKS#0",
                                           "style TEXTAREA#0 ''"};
    EXPECT_EQ(doc.calls, want);
    EXPECT_EQ(list.HighlightedKind, "TEXTAREA");
    EXPECT_EQ(list.SavedFieldIndex, 0);
}

using Shell = test::RecordingShell;

class Commands : public Page {
protected:
    FocusTarget target() { return {list, doc, shell, trace}; }
    Shell shell;
    std::vector<std::string> lines;
    platform::TraceFn trace = [this](std::string_view l) { lines.emplace_back(l); };
};

TEST_F(Commands, UpPastTheTopHandsTheFocusToTheShell) {
    struct Case {
        bool tabs, highlighted;
        const char* zone;
    };
    for (const Case c : {Case{false, true, "ActionFocusBandeau"}, Case{true, true, "CloseButton"},
                         Case{true, false, "Tabs"}}) {
        // The three cases share the fixture, so the list and both logs are cleared and the page is
        // rebuilt each time.
        list.clear();
        shell.calls.clear();
        doc.calls.clear();
        build({{"LINKS", 0, 0, 50, 20}});
        shell.tabs = c.tabs;
        if (c.highlighted) list.Highlighted = &list.Item(0);
        WebBrowserFocusUp(target());
        // Without tabs the shell gets ActionFocusBandeau; with tabs it gets CloseButton if
        // something was highlighted and Tabs if not.
        EXPECT_EQ(shell.calls, std::vector<std::string>{c.zone});
        EXPECT_EQ(list.Highlighted, nullptr);
        EXPECT_EQ(doc.calls,
                  c.highlighted ? std::vector<std::string>{"blur LINKS#0"} : std::vector<std::string>{});
    }
}

TEST_F(Commands, DownBeyondTheWindowScrollsHalfAWindowFirst) {
    build({{"LINKS", 0, 0, 50, 20}, {"LINKS", 0, 500, 50, 20}, {"LINKS", 0, 1000, 50, 20}});
    // 401 has no whole half: 200.5 rounds to the even 200, the amount in the expected scroll.
    doc.size = {800, 401};
    list.Highlighted = &list.Item(0);
    WebBrowserFocusDown(
        target());  // 500 is beyond 401: scroll 200 (half of 401, to even), then the neighbour is in view
    EXPECT_EQ(doc.calls,
              (std::vector<std::string>{"focusControl", "scrollBy 0 200", "blur LINKS#0", "hover LINKS#1"}));
    doc.calls.clear();
    WebBrowserFocusDown(target());  // 1000 stays out of view after scrolling to 400: no move
    // The scroll and focusControl still happen, but the highlight stays on item 1.
    EXPECT_EQ(doc.calls, (std::vector<std::string>{"focusControl", "scrollBy 0 200"}));
    EXPECT_EQ(highlighted(), 1);
    EXPECT_EQ(lines.back(), "TnavForm.WebBrowserFocusDown.end");
}

TEST_F(Commands, DownWhileLoadingStopsWithoutItsEndLine) {
    build({{"LINKS", 0, 0, 50, 20}, {"LINKS", 0, 50, 50, 20}});
    list.Highlighted = &list.Item(0);
    // The command traces its begin line and returns before any page call, even focusControl.
    doc.ready = 3;
    WebBrowserFocusDown(target());
    EXPECT_EQ(lines, std::vector<std::string>{"TnavForm.WebBrowserFocusDown.begin"});
    EXPECT_TRUE(doc.calls.empty());
}

TEST_F(Commands, LeftAtTheLeftEdgeOfAnUnscrolledPageDoesNothing) {
    build({{"LINKS", 0, 0, 50, 20}});
    list.Highlighted = &list.Item(0);
    WebBrowserFocusLeft(target());
    // Item 0 has no left neighbour and scroll.left is 0, so nothing is asked of the page.
    EXPECT_TRUE(doc.calls.empty());
    doc.scroll.left = 100;
    WebBrowserFocusLeft(target());
    // Half of the 800-wide control, to the left; the fake then clamps the offset to 0.
    EXPECT_EQ(doc.calls, std::vector<std::string>{"scrollBy -400 0"});
}

}  // namespace
}  // namespace vlm::spatial

namespace vlm::spatial {
namespace {

// A page whose answer comes while other events run: one of them rebuilds the same list meanwhile.
class ReenteringDocument : public testing::GeometryDocument {
public:
    VlmHtmlList* list = nullptr;
    int nested = 0;
    // The outer call is for the old document (one link), the nested one for the new (three).
    PageSnapshot snapshot() override {
        // The first call rebuilds the list from inside its own wait, which reenters here as the
        // nested call and gets three links; the outer call then answers with the old single link.
        const int links = nested++ == 0 ? (list->Rebuild(), 1) : 3;
        PageSnapshot page;
        for (int i = 0; i < links; ++i)
            page.top.links.push_back({i, {10.0, 100.0 * i, 60.0, 100.0 * i + 20}});
        return page;
    }
};

TEST(Rebuild, ARebuildForANewerDocumentDuringTheWaitWinsWithOneCopyOfEachElement) {
    ReenteringDocument doc;
    VlmHtmlList list;
    doc.list = &list;
    list.setDocument(&doc);
    list.Rebuild();
    // Three items, positions 0 to 2 and the highlight on the first show that the nested rebuild's
    // result stands and the outer answer added nothing.
    ASSERT_EQ(list.Count(), 3);
    ASSERT_NE(list.Highlighted, nullptr);
    EXPECT_EQ(list.Highlighted->ListIndex, 0);
    EXPECT_EQ(list.Item(2).ListIndex, 2);
}

}  // namespace
}  // namespace vlm::spatial
