#pragma once
// The page operations of the highlight logic, carried out by our agent script inside a browser view.

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "navigator/spatial/DocumentAccess.h"
#include "navigator/web/BrowserView.h"
#include "platform/drives/DriveMap.h"

namespace vlm::web {

struct ScriptErrorInfo {
    std::string message;
    std::string url;
    int line = 0;
    int column = 0;
};

class PageAgent : public spatial::DocumentAccess {
public:
    struct Events {
        std::function<void(const ScriptErrorInfo&)> scriptError;
        std::function<void(const std::string& anchorName)> anchorClicked;
    };

    // Turns a style sheet's file URL into a host path; none when it names no readable place.
    using UrlResolver = std::function<std::optional<std::string>(std::string_view url)>;

    // Installs the agent in the view; pages loaded from then on carry it.
    explicit PageAgent(BrowserView& view, UrlResolver resolver = {});
    ~PageAgent() override;
    PageAgent(const PageAgent&) = delete;
    PageAgent& operator=(const PageAgent&) = delete;

    Events& events() { return events_; }
    // Watches the top document's A element of that name or id for clicks; false when there is none.
    bool bindAnchor(const std::string& name);
    // Lets the page's body scroll (on) or keeps it still (off).
    void setBodyScroll(bool on);

    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    int readyState() override;
    spatial::ControlSize controlSize() override;
    spatial::PageSnapshot snapshot() override;
    spatial::ScrollOffsets scrollOffsets() override;
    void scrollBy(int dx, int dy) override;
    void focusControl() override;
    void createStyleSheet(int frame, std::string_view url) override;
    void highlightLink(std::optional<spatial::ElementRef> previous, spatial::ElementRef link) override;
    std::string replaceFieldStyle(spatial::ElementRef field, std::string_view style) override;
    void setCssText(spatial::ElementRef element, std::string_view style) override;
    void blur(spatial::ElementRef element) override;
    void click(spatial::ElementRef element) override;
    std::string value(spatial::ElementRef field) override;
    std::string setValue(spatial::ElementRef field, std::string_view text) override;

    static constexpr const char* kWorld = "vlmagent";

private:
    // Runs one agent operation with its arguments as a JSON object; returns the answer's JSON text.
    std::string run(const char* operation, const std::string& argsJson);

    BrowserView& view_;
    UrlResolver resolver_;
    std::chrono::milliseconds timeout_ = BrowserView::kDefaultTimeout;
    std::set<std::string> sheets_;
    Events events_;
    gulong messageHandler_ = 0;

    static void onMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
};

// The texts of our scripts compiled into the program, by name ("page-agent.js").
std::string webScript(const std::string& name);
std::string pageAgentScript();

// Resolves "file:///" URLs naming a Windows path (either slash) through the drive map; URLs of host
// paths are taken as they are.
PageAgent::UrlResolver fileUrlResolver(const platform::DriveMap& drives);

}  // namespace vlm::web
