/*
 * Stands in for the page behind DocumentAccess, so the geometry rules can run without a browser.
 * Readiness, control size and scroll offsets are public fields that tests set directly, and the
 * snapshot is empty. Every element operation appends one readable line to calls, so a test can
 * compare the exact order of blurs, hovers, style changes, scrolls and clicks.
 */
#pragma once
// A page reduced to what the highlight logic asks of it: a scroll position, a control size and a log
// of the element operations, for checking the geometry rules without a browser.

#include <string>
#include <vector>

#include "navigator/spatial/DocumentAccess.h"

namespace vlm::spatial::testing {

class GeometryDocument : public DocumentAccess {
public:
    // Tests lower this to 3 to make a command stop before it touches the page.
    int ready = 4;
    ControlSize size{800, 600};
    ScrollOffsets scroll;
    std::vector<std::string> calls;
    // Returned by replaceFieldStyle as the field's previous style; moving the highlight away is
    // expected to write it back.
    std::string fieldStyle = "color: red;";

    int readyState() override { return ready; }
    ControlSize controlSize() override { return size; }
    PageSnapshot snapshot() override { return {}; }
    ScrollOffsets scrollOffsets() override { return scroll; }
    // Each offset is clamped at zero, so a scroll left from 0 stays at 0, but the request is still
    // logged with its full amounts.
    void scrollBy(int dx, int dy) override {
        scroll.left = std::max(0, scroll.left + dx);
        scroll.top = std::max(0, scroll.top + dy);
        calls.push_back("scrollBy " + std::to_string(dx) + " " + std::to_string(dy));
    }
    void focusControl() override { calls.push_back("focusControl"); }
    void createStyleSheet(int, std::string_view) override {}
    void highlightLink(std::optional<ElementRef> previous, ElementRef link) override {
        if (previous) calls.push_back("blur " + name(*previous));
        calls.push_back("hover " + name(link));
    }
    std::string replaceFieldStyle(ElementRef field, std::string_view style) override {
        calls.push_back("style " + name(field) + " '" + std::string(style) + "'");
        return fieldStyle;
    }
    void setCssText(ElementRef element, std::string_view style) override {
        calls.push_back("style " + name(element) + " '" + std::string(style) + "'");
    }
    void blur(ElementRef element) override { calls.push_back("blur " + name(element)); }
    void click(ElementRef element) override { calls.push_back("click " + name(element)); }
    std::string value(ElementRef) override { return {}; }
    std::string setValue(ElementRef, std::string_view text) override { return std::string(text); }

    // Gives labels such as "LINKS#0" from the collection's kind name and the element index.
    static std::string name(ElementRef r) {
        return std::string(kindName(r.collection)) + "#" + std::to_string(r.index);
    }
};

}  // namespace vlm::spatial::testing
