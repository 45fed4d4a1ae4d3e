#pragma once
// What the highlight logic needs from a shown page. The browser adapter implements it over the page
// agent; nothing here knows about GTK or WebKit, so the logic is tested on geometry alone.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vlm::spatial {

// The four collections an element is addressed in, named by the kind texts the list keeps.
enum class Collection { Links, Input, TextArea, Select };

std::string_view kindName(Collection c);
std::optional<Collection> collectionOfKind(std::string_view kind);

// Frame -1 is the top document; n is frame n of the top document.
inline constexpr int kTopDocument = -1;

struct ElementRef {
    int frame = kTopDocument;
    Collection collection = Collection::Links;
    int index = 0;
    bool operator==(const ElementRef&) const = default;
};

// A box as the page reports it, relative to its own document's window at the time of the read.
struct ElementBox {
    double left = 0, top = 0, right = 0, bottom = 0;
};

struct SnapshotLink {
    int index = 0;
    ElementBox box;
    bool hrefHasFragmentMark = false;     // "#" anywhere in href
    bool markupNamesAreaOrShape = false;  // the upper-cased markup contains "AREA" or "SHAPE"
};

struct SnapshotField {
    Collection collection = Collection::Input;
    int index = 0;
    ElementBox box;
    std::string type;   // getAttribute("type"), empty when absent
    std::string value;  // INPUT and TEXTAREA only
};

struct DocumentSnapshot {
    bool readable = true;
    std::string error;  // why a frame could not be read
    std::vector<SnapshotLink> links;
    std::vector<SnapshotField> fields;  // all INPUT, then TEXTAREA, then SELECT, each in document order
};

struct PageSnapshot {
    int framesCount = 0;
    std::vector<std::pair<std::string, std::string>> metas;  // (name, content) in document order
    std::vector<DocumentSnapshot> frames;                    // filled only when framesCount >= 2
    DocumentSnapshot top;
};

struct ScrollOffsets {
    int left = 0;
    int top = 0;
};

struct ControlSize {
    int width = 0;
    int height = 0;
};

// A refused page access: missing element, detached frame, a page that does not answer in time.
class DocumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DocumentAccess {
public:
    virtual ~DocumentAccess() = default;

    virtual int readyState() = 0;  // 4 once the page has completely loaded
    virtual ControlSize controlSize() = 0;
    virtual PageSnapshot snapshot() = 0;
    virtual ScrollOffsets scrollOffsets() = 0;  // 0, 0 without document or body
    virtual void scrollBy(int dx, int dy) = 0;
    virtual void focusControl() = 0;  // the control and its document take the input focus
    virtual void createStyleSheet(int frame, std::string_view url) = 0;

    // Blurs the previous link (when given), focuses the link and fires the three mouse events the
    // page's hover handlers expect. Errors of the page are ignored.
    virtual void highlightLink(std::optional<ElementRef> previous, ElementRef link) = 0;
    // Reads the field's inline style, focuses it and writes style in its place; returns the old style.
    virtual std::string replaceFieldStyle(ElementRef field, std::string_view style) = 0;
    virtual void setCssText(ElementRef element, std::string_view style) = 0;
    virtual void blur(ElementRef element) = 0;
    virtual void click(ElementRef element) = 0;
    virtual std::string value(ElementRef field) = 0;
    // Writes the value and returns it as read back: the page may truncate or filter it.
    virtual std::string setValue(ElementRef field, std::string_view text) = 0;
};

}  // namespace vlm::spatial
