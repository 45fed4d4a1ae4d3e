/*
 * Keeps one list's highlight and moves it. Each Select function follows the current item's stored
 * neighbour in its direction and takes it only if one of its corners lies in the given rectangle.
 * With no current item, it scans the list for the best visible item. HighlightItem first gives the
 * previous highlighted field its saved style back. It then either hands a link to the document's
 * link highlight or swaps a field's style for HighlightStyle, keeping the old style, index and
 * frame so that the next call can restore them. Reading and writing values touches only INPUT and
 * TEXTAREA items.
 */
#include "navigator/spatial/Highlight.h"

#include <cstdint>
#include <optional>

namespace vlm::spatial {

namespace {

// Throws DocumentError when the item has no owner or the owner has no document; every caller below
// lets it propagate.
DocumentAccess& documentOf(const VlmHtmlListItem& item) {
    DocumentAccess* doc = item.Owner != nullptr ? item.Owner->document() : nullptr;
    if (doc == nullptr) throw DocumentError("the item's view has no document");
    return *doc;
}

bool isField(std::string_view kind) {
    return kind == "INPUT" || kind == "TEXTAREA" || kind == "SELECT";
}

// First key compared one way, ties on the second key going to the smaller one, full ties to the earlier.
enum class Order { Smallest, Largest };

// Example for SelectDown: two visible items with Top 40 and Lefts 10 and 5, and one with Top 90;
// the Left 5 item wins. Returns null when no item has a corner in the rectangle.
VlmHtmlListItem* chooseInRect(VlmHtmlList& list, const VisibleRect& rect, int VlmHtmlListItem::*first,
                              Order order, int VlmHtmlListItem::*second) {
    VlmHtmlListItem* best = nullptr;
    for (int n = 0; n < list.Count(); ++n) {
        VlmHtmlListItem& it = list.Item(n);
        if (!cornerInRect(it, rect)) continue;
        if (best == nullptr) {
            best = &it;
            continue;
        }
        const int a = it.*first, b = best->*first;
        const bool better = order == Order::Smallest ? a < b : a > b;
        if (better || (a == b && it.*second < best->*second)) best = &it;
    }
    return best;
}

void select(VlmHtmlList& list, const VisibleRect& rect, VlmHtmlListItem* current,
            VlmHtmlListItem* VlmHtmlListItem::*neighbour, int VlmHtmlListItem::*first, Order order,
            int VlmHtmlListItem::*second) {
    VlmHtmlListItem* target = nullptr;
    // With a current item only its neighbour is tried; a missing or off-screen neighbour means no
    // move, and the list is not scanned.
    if (current != nullptr) {
        VlmHtmlListItem* n = current->*neighbour;
        if (n != nullptr && cornerInRect(*n, rect)) target = n;
    } else {
        target = chooseInRect(list, rect, first, order, second);
    }
    if (target != nullptr) HighlightItem(*target);
}

}  // namespace

VisibleRect visibleRectOf(DocumentAccess& doc) {
    const ScrollOffsets s = doc.scrollOffsets();
    const ControlSize size = doc.controlSize();
    // Example: scrolled to left 0, top 300 in an 800x600 control gives {0, 300, 800, 900}.
    return {s.left, s.top, s.left + size.width, s.top + size.height};
}

bool cornerInRect(const VlmHtmlListItem& item, const VisibleRect& rect) {
    auto inside = [&rect](std::int64_t x, std::int64_t y) {
        return x >= rect.Left && x <= rect.Right && y >= rect.Top && y <= rect.Bottom;
    };
    // Widened to 64 bits so that Left + Width cannot overflow int.
    const std::int64_t l = item.Left, t = item.Top, r = l + item.Width, b = t + item.Height;
    // Only corners count: with rect {0,300,800,900}, an item with Top 200 and Height 800 has
    // corners at y 200 and 1000 and is not inside.
    return inside(l, t) || inside(r, t) || inside(r, b) || inside(l, b);
}

void HighlightItem(VlmHtmlListItem& item) {
    VlmHtmlList& list = *item.Owner;
    DocumentAccess& doc = documentOf(item);
    // The dereference holds because isField admits only kinds that collectionOfKind maps; an index
    // of -1 means no style is saved.
    if (list.SavedFieldIndex != -1 && isField(list.HighlightedKind)) {
        doc.setCssText(
            {list.SavedFieldDocument, *collectionOfKind(list.HighlightedKind), list.SavedFieldIndex},
            list.SavedFieldStyle);
    }
    if (item.isLink()) {
        list.HighlightedKind = "LINKS";
        std::optional<ElementRef> previous;
        // A previous link is passed only when the highlight was on a link, so the document can
        // take its highlight off; a previous field got its style back above.
        if (list.Highlighted != nullptr && list.Highlighted->isLink()) previous = list.Highlighted->ref();
        doc.highlightLink(previous, item.ref());
        list.Highlighted = &item;
        return;
    }
    list.HighlightedKind = item.Kind;
    // replaceFieldStyle returns the field's old style, which the next HighlightItem restores
    // through the saved index and frame.
    list.SavedFieldStyle = doc.replaceFieldStyle(item.ref(), list.HighlightStyle);
    list.SavedFieldIndex = item.ElementIndex;
    list.SavedFieldDocument = item.Document;
    list.Highlighted = &item;
}

void ClearHighlight(VlmHtmlList& list) {
    // Only a link highlight is blurred here; a field keeps HighlightStyle and its saved index
    // until the next HighlightItem restores it.
    if (list.Highlighted != nullptr && list.Highlighted->isLink()) {
        list.HighlightedKind.clear();
        try {
            if (list.document() != nullptr) list.document()->blur(list.Highlighted->ref());
        } catch (const DocumentError&) {
            // the link may be gone with its page; the highlight is forgotten all the same
        }
    }
    list.Highlighted = nullptr;
}

void ActivateHighlighted(VlmHtmlListItem& item) {
    DocumentAccess& doc = documentOf(item);
    // Errors clicking a field propagate; only link clicks are absorbed below.
    if (!item.isLink()) {
        doc.click(item.ref());
        return;
    }
    try {
        doc.click(item.ref());
    } catch (const DocumentError&) {
        // a link that cannot be clicked any more leaves the page as it is
    }
}

void SelectDown(VlmHtmlList& list, const VisibleRect& rect, VlmHtmlListItem* current) {
    select(list, rect, current, &VlmHtmlListItem::DownNeighbour, &VlmHtmlListItem::Top, Order::Smallest,
           &VlmHtmlListItem::Left);
}

void SelectUp(VlmHtmlList& list, const VisibleRect& rect, VlmHtmlListItem* current) {
    select(list, rect, current, &VlmHtmlListItem::UpNeighbour, &VlmHtmlListItem::Top, Order::Largest,
           &VlmHtmlListItem::Left);
}

void SelectRight(VlmHtmlList& list, const VisibleRect& rect, VlmHtmlListItem* current) {
    select(list, rect, current, &VlmHtmlListItem::RightNeighbour, &VlmHtmlListItem::Left, Order::Smallest,
           &VlmHtmlListItem::Top);
}

void SelectLeft(VlmHtmlList& list, const VisibleRect& rect, VlmHtmlListItem* current) {
    select(list, rect, current, &VlmHtmlListItem::LeftNeighbour, &VlmHtmlListItem::Left, Order::Largest,
           &VlmHtmlListItem::Top);
}

bool hasValue(const VlmHtmlListItem& item) {
    return item.Kind == "INPUT" || item.Kind == "TEXTAREA";
}

void RefreshFieldValue(VlmHtmlListItem& item) {
    // SELECT items and links keep their Value unchanged.
    if (hasValue(item)) item.Value = documentOf(item).value(item.ref());
}

void SetFieldValue(VlmHtmlListItem& item, std::string_view text) {
    // Value becomes what setValue returns, not the text as given.
    if (hasValue(item)) item.Value = documentOf(item).setValue(item.ref(), text);
}

}  // namespace vlm::spatial
