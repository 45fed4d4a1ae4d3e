/*
 * Carries out the four arrow commands on a shown page. Each public entry calls focusCommand, which
 * traces begin and end and, on a list where IsVelmotv holds, only calls the page's own script
 * function. Otherwise the highlighted item's neighbour in that direction takes the highlight when
 * its corner is in view; if not, the page scrolls by half the control and the list's select
 * operation picks an item. A table indexed by the direction enum ties each direction to its trace
 * name, page call, neighbour member and select operation, so the enum's order must match the
 * table's rows.
 */
#include "navigator/spatial/FocusMovement.h"

#include <string>

#include "navigator/spatial/Neighbours.h"

namespace vlm::spatial {

namespace {

enum class Dir { Up, Down, Left, Right };

struct DirectionInfo {
    const char* name;
    const char* pageCall;
    // A pointer to member that picks which of the item's four neighbour fields to follow.
    VlmHtmlListItem* VlmHtmlListItem::*neighbour;
    void (*selectOp)(VlmHtmlList&, const VisibleRect&, VlmHtmlListItem*);
};

const DirectionInfo& info(Dir d) {
    static const DirectionInfo table[] = {
        {"Up", "delphiMsg_FlashGoUp()", &VlmHtmlListItem::UpNeighbour, &SelectUp},
        {"Down", "delphiMsg_FlashGoDown()", &VlmHtmlListItem::DownNeighbour, &SelectDown},
        {"Left", "delphiMsg_FlashGoLeft()", &VlmHtmlListItem::LeftNeighbour, &SelectLeft},
        {"Right", "delphiMsg_FlashGoRight()", &VlmHtmlListItem::RightNeighbour, &SelectRight},
    };
    return table[static_cast<int>(d)];
}

void trace(const FocusTarget& t, Dir d, const char* what) {
    if (t.trace) t.trace(std::string("TnavForm.WebBrowserFocus") + info(d).name + "." + what);
}

// Only the item's top-left corner is tested, with inclusive bounds: an item whose corner is in
// view counts as visible even when the rest of it is cut off.
bool visible(const VlmHtmlListItem& item, const VisibleRect& r) {
    const bool vertically = r.Top <= item.Top && item.Top <= r.Bottom;
    const bool horizontally = r.Left <= item.Left && item.Left <= r.Right;
    return vertically && horizontally;
}

// Scrolls half the control's size in the direction, then picks a neighbour that came into view.
void scrollAndSelect(const FocusTarget& t, Dir d) {
    if (t.document.readyState() != 4) return;
    const ControlSize size = t.document.controlSize();
    const int dx = halfRoundedToEven(size.width), dy = halfRoundedToEven(size.height);
    switch (d) {
        case Dir::Down:
            t.document.scrollBy(0, dy);
            break;
        case Dir::Up:
            t.document.scrollBy(0, -dy);
            break;
        case Dir::Right:
            t.document.scrollBy(dx, 0);
            break;
        case Dir::Left:
            t.document.scrollBy(-dx, 0);
            break;
    }
    info(d).selectOp(t.list, visibleRectOf(t.document), t.list.Highlighted);
}

VlmHtmlListItem* neighbourOfHighlighted(const FocusTarget& t, Dir d) {
    return t.list.Highlighted != nullptr ? t.list.Highlighted->*info(d).neighbour : nullptr;
}

// Down and Right: returns false when the command stops on a page still loading.
bool moveForward(const FocusTarget& t, Dir d) {
    if (VlmHtmlListItem* n = neighbourOfHighlighted(t, d)) {
        if (t.document.readyState() != 4) return false;
        t.document.focusControl();
        if (visible(*n, visibleRectOf(t.document))) {
            HighlightItem(*n);
            return true;
        }
    }
    scrollAndSelect(t, d);
    return true;
}

void moveUp(const FocusTarget& t) {
    if (VlmHtmlListItem* n = neighbourOfHighlighted(t, Dir::Up)) {
        if (visible(*n, visibleRectOf(t.document)))
            HighlightItem(*n);
        else
            scrollAndSelect(t, Dir::Up);
        return;
    }
    // With nothing above and the page already at its top, the highlight is cleared and focus
    // leaves the page: to the band without pop-up tabs, to the close button if an item was
    // highlighted, otherwise to the tabs.
    if (t.document.scrollOffsets().top > 0) {
        scrollAndSelect(t, Dir::Up);
        return;
    }
    const bool wasHighlighted = t.list.Highlighted != nullptr;
    ClearHighlight(t.list);
    if (!t.shell.popupTabsShown())
        t.shell.ActionFocusBandeau();
    else if (wasHighlighted)
        t.shell.focusCloseButton();
    else
        t.shell.focusTabs();
}

void moveLeft(const FocusTarget& t) {
    if (VlmHtmlListItem* n = neighbourOfHighlighted(t, Dir::Left)) {
        if (visible(*n, visibleRectOf(t.document)))
            HighlightItem(*n);
        else
            scrollAndSelect(t, Dir::Left);
        return;
    }
    // Left at the page's left edge with no neighbour does nothing, and the highlight stays.
    if (t.document.scrollOffsets().left > 0) scrollAndSelect(t, Dir::Left);
}

void focusCommand(const FocusTarget& t, Dir d) {
    trace(t, d, "begin");
    if (t.list.IsVelmotv()) {
        t.shell.execScript(info(d).pageCall);
        trace(t, d, "end");
        return;
    }
    switch (d) {
        case Dir::Down:
        case Dir::Right:
            if (!moveForward(t, d)) return;  // a page still loading: no end line
            break;
        case Dir::Up:
            moveUp(t);
            break;
        case Dir::Left:
            moveLeft(t);
            break;
    }
    trace(t, d, "end");
}

}  // namespace

void WebBrowserFocusUp(const FocusTarget& target) {
    focusCommand(target, Dir::Up);
}
void WebBrowserFocusDown(const FocusTarget& target) {
    focusCommand(target, Dir::Down);
}
void WebBrowserFocusLeft(const FocusTarget& target) {
    focusCommand(target, Dir::Left);
}
void WebBrowserFocusRight(const FocusTarget& target) {
    focusCommand(target, Dir::Right);
}

}  // namespace vlm::spatial
