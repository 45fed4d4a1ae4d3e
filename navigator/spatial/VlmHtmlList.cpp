/*
 * Builds the list of focusable items from a snapshot of the view's page. Rebuild takes the
 * snapshot and reads the page's meta markers. Unless the page carries the navigator's own marker,
 * it collects items from each readable frame (when there are two or more frames) and then from the
 * top document. Links come before visible fields, and boxes are rounded to whole pixels. It then
 * computes the neighbours and points Highlighted at the first item. A counter of rebuild requests
 * drops snapshots that arrive after a newer rebuild began.
 */
#include "navigator/spatial/VlmHtmlList.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "navigator/spatial/Neighbours.h"
#include "navigator/spatial/PageMarker.h"
#include "platform/text/Text.h"

namespace vlm::spatial {

namespace {

// Infinities and NaN give 0; other values are clamped to int range and rounded with halves away
// from zero, for example 10.5 to 11 and -10.5 to -11.
int wholePixels(double v) {
    if (!std::isfinite(v)) return 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::lround(std::clamp(v, lo, hi)));
}

void setBox(VlmHtmlListItem& item, const ElementBox& box) {
    item.Left = wholePixels(box.left);
    item.Top = wholePixels(box.top);
    // Differences of whole-pixel edges, so that a box keeps touching its neighbour after rounding.
    item.Width = static_cast<int>(static_cast<long long>(wholePixels(box.right)) - item.Left);
    item.Height = static_cast<int>(static_cast<long long>(wholePixels(box.bottom)) - item.Top);
}

bool linkIsListed(const SnapshotLink& link) {
    // Image-map areas and in-page anchors never take the highlight.
    return !link.markupNamesAreaOrShape && !link.hrefHasFragmentMark;
}

bool fieldIsHidden(const SnapshotField& field) {
    return text::asciiUpper(text::trim(field.type)) == "HIDDEN";
}

}  // namespace

// These names are the Kind strings stored on items and in HighlightedKind.
std::string_view kindName(Collection c) {
    switch (c) {
        case Collection::Links:
            return "LINKS";
        case Collection::Input:
            return "INPUT";
        case Collection::TextArea:
            return "TEXTAREA";
        case Collection::Select:
            return "SELECT";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

std::optional<Collection> collectionOfKind(std::string_view kind) {
    for (Collection c : {Collection::Links, Collection::Input, Collection::TextArea, Collection::Select})
        if (kindName(c) == kind) return c;
    return std::nullopt;
}

Collection VlmHtmlListItem::collection() const {
    // An unknown Kind counts as a link.
    return collectionOfKind(Kind).value_or(Collection::Links);
}

VlmHtmlList::VlmHtmlList(platform::TraceFn trace) : trace_(std::move(trace)) {}

VlmHtmlListItem& VlmHtmlList::add(VlmHtmlListItem item) {
    // ListIndex is the item's position at insertion, and Owner lets HighlightItem reach the list
    // and its document. Items are held by pointer, so Highlighted and the neighbour pointers stay
    // valid as the vector grows.
    item.ListIndex = Count();
    item.Owner = this;
    Items.push_back(std::make_unique<VlmHtmlListItem>(std::move(item)));
    return *Items.back();
}

void VlmHtmlList::clear() {
    SavedFieldIndex = -1;
    SavedFieldDocument = kTopDocument;
    HighlightedKind.clear();
    SavedFieldStyle.clear();
    Highlighted = nullptr;
    // Destroys the items, so Highlighted is reset above to avoid pointing into freed items.
    Items.clear();
    isVelmotv_ = false;
}

void VlmHtmlList::Rebuild() {
    if (document_ == nullptr) {
        // Emptied before throwing so that no items from an earlier page remain.
        clear();
        throw DocumentError("the view has no document");
    }
    // The page answers while other events are handled, and one of them may rebuild this list for a
    // newer document meanwhile: that rebuild, asked later, wins, and this older answer is dropped.
    const unsigned mine = ++rebuilds_;
    PageSnapshot page;
    try {
        page = document_->snapshot();
    } catch (...) {
        if (rebuilds_ != mine) return;  // the old document's failure, and a newer list stands
        clear();
        throw;
    }
    if (rebuilds_ != mine) return;
    // Cleared only once the snapshot is current, so a dropped older answer leaves the newer list
    // untouched.
    clear();
    scanMarkers(page);
    // The navigator's own marked page gets no items, no neighbours and no highlight.
    if (isVelmotv_) return;
    // Frame items precede the top document's items, so the first readable frame's first item
    // receives Highlighted.
    if (page.framesCount >= 2) {
        for (size_t i = 0; i < page.frames.size(); ++i) {
            const int frame = static_cast<int>(i);
            const DocumentSnapshot& doc = page.frames[i];
            if (!doc.readable) {
                // Another origin's frame cannot be read; its elements are simply not reachable.
                if (trace_)
                    trace_("VlmHtmlList.Rebuild : frame " + std::to_string(frame) +
                           " skipped : " + doc.error);
                continue;
            }
            // The style sheet goes into each readable frame before its elements are collected.
            document_->createStyleSheet(frame, StyleSheetUrl);
            collect(frame, doc);
        }
    }
    collect(kTopDocument, page.top);
    ComputeNeighbours(*this);
    // Only the pointer is set; HighlightItem is not called, so no style or link highlight is
    // applied yet.
    Highlighted = Items.empty() ? nullptr : Items.front().get();
}

void VlmHtmlList::scanMarkers(const PageSnapshot& page) {
    // Reset first, so a page without the interface marker leaves it empty; isVelmotv_ was already
    // reset by clear.
    strInterface_.clear();
    for (const auto& [name, content] : page.metas) {
        if (name == "VELMOTV" && content == kNavigatorPageMarker) isVelmotv_ = true;
        if (name == "VLMINTERFACE" && content == "IVELMOTV") strInterface_ = "IVELMOTV";
    }
}

void VlmHtmlList::collect(int frame, const DocumentSnapshot& doc) {
    for (const SnapshotLink& link : doc.links) {
        // Links that are not listed and hidden fields get no item, so ListIndex counts only the
        // listed elements.
        if (!linkIsListed(link)) continue;
        VlmHtmlListItem item;
        setBox(item, link.box);
        item.Kind = "LINKS";
        item.ElementIndex = link.index;
        item.Document = frame;
        add(std::move(item));
    }
    for (const SnapshotField& field : doc.fields) {
        if (fieldIsHidden(field)) continue;
        VlmHtmlListItem item;
        setBox(item, field.box);
        item.Kind = std::string(kindName(field.collection));
        item.ElementIndex = field.index;
        item.Document = frame;
        // SELECT items keep an empty Value; the snapshot's value is not copied for them.
        if (field.collection != Collection::Select) item.Value = field.value;
        add(std::move(item));
    }
}

}  // namespace vlm::spatial
