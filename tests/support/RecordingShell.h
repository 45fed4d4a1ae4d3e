#pragma once
// The shell around a page as the direction commands see it, recording what they ask of it.

#include <string>
#include <string_view>
#include <vector>

#include "navigator/spatial/FocusMovement.h"

namespace vlm::test {

class RecordingShell : public spatial::ShellFocus {
public:
    bool tabs = false;  // whether the tab strip of pop-up views is shown
    std::vector<std::string> calls;
    void execScript(std::string_view script) override { calls.emplace_back(script); }
    bool popupTabsShown() override { return tabs; }
    void focusCloseButton() override { calls.emplace_back("CloseButton"); }
    void focusTabs() override { calls.emplace_back("Tabs"); }
    void ActionFocusBandeau() override { calls.emplace_back("ActionFocusBandeau"); }
};

}  // namespace vlm::test
