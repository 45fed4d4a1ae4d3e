#pragma once
// Moving the highlight between the items of a list and working on the highlighted element.

#include <string_view>

#include "navigator/spatial/VlmHtmlList.h"

namespace vlm::spatial {

// A rectangle of the page in document pixels, bounds included.
struct VisibleRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The part of the page the view shows now.
VisibleRect visibleRectOf(DocumentAccess& doc);
// At least one corner of the item lies in the rectangle.
bool cornerInRect(const VlmHtmlListItem& item, const VisibleRect& rect);

void HighlightItem(VlmHtmlListItem& item);
void ClearHighlight(VlmHtmlList& list);
void ActivateHighlighted(VlmHtmlListItem& item);

void SelectUp(VlmHtmlList& list, const VisibleRect& rect, VlmHtmlListItem* current);
void SelectDown(VlmHtmlList& list, const VisibleRect& rect, VlmHtmlListItem* current);
void SelectLeft(VlmHtmlList& list, const VisibleRect& rect, VlmHtmlListItem* current);
void SelectRight(VlmHtmlList& list, const VisibleRect& rect, VlmHtmlListItem* current);

// A field with a text value (INPUT, TEXTAREA), which the two below read and write.
bool hasValue(const VlmHtmlListItem& item);
void RefreshFieldValue(VlmHtmlListItem& item);
void SetFieldValue(VlmHtmlListItem& item, std::string_view text);

}  // namespace vlm::spatial
