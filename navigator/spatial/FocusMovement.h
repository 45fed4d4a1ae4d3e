#pragma once
// The four direction commands on the page's focus zone.

#include <string_view>

#include "navigator/spatial/Highlight.h"
#include "platform/Trace.h"

namespace vlm::spatial {

// What the main window offers the direction commands: its script execution, and the hand-over of the
// focus when the user moves up past the top of the page.
class ShellFocus {
public:
    virtual ~ShellFocus() = default;
    virtual void execScript(std::string_view script) = 0;
    virtual bool popupTabsShown() = 0;
    virtual void focusCloseButton() = 0;  // the current tab's close button, highlighted
    virtual void focusTabs() = 0;         // the tab strip, with the active tab highlighted
    virtual void ActionFocusBandeau() = 0;
};

// The view a command acts on: its element list, its page and the shell around it.
struct FocusTarget {
    VlmHtmlList& list;
    DocumentAccess& document;
    ShellFocus& shell;
    const platform::TraceFn& trace;
};

void WebBrowserFocusUp(const FocusTarget& target);
void WebBrowserFocusDown(const FocusTarget& target);
void WebBrowserFocusLeft(const FocusTarget& target);
void WebBrowserFocusRight(const FocusTarget& target);

}  // namespace vlm::spatial
