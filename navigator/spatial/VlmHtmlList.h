#pragma once
// The focusable elements of one browser view's page, with their boxes, neighbours and the highlight.

#include <memory>
#include <string>
#include <vector>

#include "navigator/spatial/DocumentAccess.h"
#include "platform/Trace.h"

namespace vlm::spatial {

class VlmHtmlList;

class VlmHtmlListItem {
public:
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    std::string Kind;
    int ElementIndex = 0;
    int ListIndex = 0;
    std::string Value;
    int Document = kTopDocument;  // the frame the element belongs to
    VlmHtmlList* Owner = nullptr;
    VlmHtmlListItem* LeftNeighbour = nullptr;
    VlmHtmlListItem* RightNeighbour = nullptr;
    VlmHtmlListItem* UpNeighbour = nullptr;
    VlmHtmlListItem* DownNeighbour = nullptr;

    Collection collection() const;
    ElementRef ref() const { return {Document, collection(), ElementIndex}; }
    bool isLink() const { return Kind == "LINKS"; }
};

class VlmHtmlList {
public:
    explicit VlmHtmlList(platform::TraceFn trace = {});
    VlmHtmlList(const VlmHtmlList&) = delete;
    VlmHtmlList& operator=(const VlmHtmlList&) = delete;

    bool IsVelmotv() const { return isVelmotv_; }
    const std::string& strInterface() const { return strInterface_; }

    // The view's page; one object stands for the document, its typed interface and the control.
    void setDocument(DocumentAccess* document) { document_ = document; }
    DocumentAccess* document() const { return document_; }

    void Rebuild();

    int Count() const { return static_cast<int>(Items.size()); }
    VlmHtmlListItem& Item(int position) { return *Items.at(static_cast<size_t>(position)); }
    // Appends an item as Rebuild does (ListIndex, Owner); for building lists from geometry.
    VlmHtmlListItem& add(VlmHtmlListItem item);
    void clear();

    std::string StyleSheetUrl;
    std::vector<std::unique_ptr<VlmHtmlListItem>> Items;
    VlmHtmlListItem* Highlighted = nullptr;
    std::string HighlightedKind;
    int SavedFieldIndex = -1;
    // The frame of the saved field, so its style goes back to the field it was taken from.
    int SavedFieldDocument = kTopDocument;
    std::string SavedFieldStyle;
    std::string HighlightStyle;

private:
    void scanMarkers(const PageSnapshot& page);
    void collect(int frame, const DocumentSnapshot& doc);

    platform::TraceFn trace_;
    DocumentAccess* document_ = nullptr;
    unsigned rebuilds_ = 0;
    bool isVelmotv_ = false;
    std::string strInterface_;
};

}  // namespace vlm::spatial
