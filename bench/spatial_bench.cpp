// Spatial navigation on a generated page of 2,000 focusable elements in a grid (links, every tenth
// a text field), in a real WebKitGTK view:
//   - Rebuild (page snapshot + neighbours), median of repeated runs; goal <= 30 ms
//   - a Down command to a neighbour in view, from the command to the highlight applied; goal <= 3 ms
//   - WebKit's own spatial navigation on the same page: a synthesized Down key to the focus change
//     reaching the native side; the ratio of our Down to it (goal <= 1.0)
//
// Run: scripts/with-display.sh build/bin/spatial_bench [runs]

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "navigator/spatial/FocusMovement.h"
#include "navigator/spatial/Neighbours.h"
#include "navigator/web/BrowserView.h"
#include "navigator/web/PageAgent.h"

using namespace vlm;
using Clock = std::chrono::steady_clock;

namespace {

// The grid is 40 columns by 50 rows, 2,000 cells, and measureOurs requires the rebuilt list to
// hold exactly that many items.
constexpr int kColumns = 40;
constexpr int kRows = 50;

// Every element is placed absolutely on a 30 px by 24 px pitch from a 4 px margin, so the geometry
// alone decides the neighbours. For example, n = 45 is row 1, column 5, at left 154 px and top 28
// px. Cells with n % 10 == 9 become text fields, and the rest become links to p<n>.html labelled
// with n.
std::string gridPage() {
    std::string html =
        "<!DOCTYPE html><html><head><style>body{margin:0;font:12px sans-serif}"
        "a,input{position:absolute;width:26px;height:18px;box-sizing:border-box;margin:0;padding:0}"
        "</style></head><body>";
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const int n = r * kColumns + c;
            const std::string pos =
                "style='left:" + std::to_string(4 + c * 30) + "px;top:" + std::to_string(4 + r * 24) + "px'";
            if (n % 10 == 9)
                html += "<input type='text' " + pos + ">";
            else
                html += "<a href='p" + std::to_string(n) + ".html' " + pos + ">" + std::to_string(n) + "</a>";
        }
    }
    return html + "</body></html>";
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// For an even count this takes the upper of the two middle values rather than their mean: 1, 2, 3,
// 4 gives 3. An empty vector gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs the default main context without blocking until nothing is pending, so queued load and
// layout work is finished before any timing starts.
void flush() {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

// A 1280x720 toplevel that holds the view's widget.
struct Window {
    Window() {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
        gtk_container_add(GTK_CONTAINER(window), view.widget());
        gtk_widget_show_all(window);
    }
    // The widget is taken out first, so destroying the window does not also destroy the widget
    // that the view member still holds.
    ~Window() {
        gtk_container_remove(GTK_CONTAINER(window), view.widget());
        gtk_widget_destroy(window);
    }
    // Loads the page against a fixed base URI, lets pending events run even when the load failed,
    // and returns waitLoaded's answer.
    bool load(const std::string& html) {
        view.loadHtml(html, "http://bench.invalid/");
        const bool ok = view.waitLoaded();
        flush();
        return ok;
    }
    web::BrowserView view;
    GtkWidget* window = nullptr;
};

// Every override does nothing or answers false, so the focus movement measured below runs without
// a shell around the view.
class NoShell : public spatial::ShellFocus {
public:
    void execScript(std::string_view) override {}
    bool popupTabsShown() override { return false; }
    void focusCloseButton() override {}
    void focusTabs() override {}
    void ActionFocusBandeau() override {}
};

struct Ours {
    double rebuild = 0, snapshot = 0, neighbours = 0, down = 0;
};

// Takes three sets of samples, each run `runs` times: the whole Rebuild; then the snapshot and
// ComputeNeighbours timed separately; then Down steps. Each figure reported is the median of its
// samples.
Ours measureOurs(const std::string& page, int runs) {
    Ours out;
    Window w;
    web::PageAgent agent(w.view);
    if (!w.load(page)) throw std::runtime_error("the page did not load");
    spatial::VlmHtmlList list;
    list.setDocument(&agent);
    std::vector<double> rebuilds;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        list.Rebuild();
        rebuilds.push_back(ms(Clock::now() - t0));
    }
    if (list.Count() != kRows * kColumns) throw std::runtime_error("unexpected element count");
    out.rebuild = median(rebuilds);
    std::vector<double> snapshots, neighbours;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        // The snapshot is discarded once it is taken, so only its cost is recorded.
        const spatial::PageSnapshot snap = agent.snapshot();
        snapshots.push_back(ms(Clock::now() - t0));
        t0 = Clock::now();
        spatial::ComputeNeighbours(list);
        neighbours.push_back(ms(Clock::now() - t0));
    }
    out.snapshot = median(snapshots);
    out.neighbours = median(neighbours);

    NoShell shell;
    platform::TraceFn trace = [](std::string_view) {};
    const spatial::FocusTarget target{list, agent, shell, trace};
    std::vector<double> downs;
    for (int i = 0; i < runs; ++i) {
        // Each run starts from item i % 40 in the first row and takes 20 Down steps. With the
        // default 30 runs that gives 600 samples. Row 20's top is 4 + 20 × 24 = 484 px, which is
        // inside the 720 px window.
        spatial::HighlightItem(list.Item(i % kColumns));
        for (int step = 0; step < 20; ++step) {  // rows 1..20 are all in view
            spatial::VlmHtmlListItem* before = list.Highlighted;
            const auto t0 = Clock::now();
            spatial::WebBrowserFocusDown(target);
            downs.push_back(ms(Clock::now() - t0));
            // A step that leaves the highlight where it was ends the benchmark, so every sample
            // counted is a real move.
            if (list.Highlighted == before) throw std::runtime_error("Down did not move");
        }
    }
    out.down = median(downs);
    return out;
}

// Shared by the key loop and the signal handler. The loop clears arrived before each key, and the
// handler stamps the time and sets it.
struct FocusProbe {
    Clock::time_point received;
    bool arrived = false;
};

void onFocusMessage(WebKitUserContentManager*, JSCValue*, gpointer data) {
    auto* probe = static_cast<FocusProbe*>(data);
    probe->received = Clock::now();
    probe->arrived = true;
}

// Turns on WebKit's own spatial navigation and injects a script that posts to vlmFocus on every
// focusin. Each sample therefore spans from the synthesized key press to the message reaching the
// native side.
double measureWebKit(const std::string& page, int runs) {
    Window w;
    webkit_settings_set_enable_spatial_navigation(webkit_web_view_get_settings(w.view.webView()), TRUE);
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(w.view.webView());
    FocusProbe probe;
    webkit_user_content_manager_register_script_message_handler(content, "vlmFocus");
    g_signal_connect(content, "script-message-received::vlmFocus", G_CALLBACK(onFocusMessage), &probe);
    w.view.addUserScript(
        "document.addEventListener('focusin', () => window.webkit.messageHandlers.vlmFocus.postMessage(1));",
        false);
    if (!w.load(page)) throw std::runtime_error("the page did not load");
    gtk_window_present(GTK_WINDOW(w.window));
    gtk_widget_grab_focus(w.view.widget());
    flush();
    std::vector<double> downs;
    for (int i = 0; i < runs; ++i) {
        // Scrolling back to the top puts every run's 20 steps on the same visible rows.
        w.view.evalSync("document.links[" + std::to_string(i % kColumns) +
                        "].focus(); window.scrollTo(0, 0); 1");
        flush();
        for (int step = 0; step < 20; ++step) {
            probe.arrived = false;
            const auto t0 = Clock::now();
            w.view.sendKey(GDK_KEY_Down, GDK_KEY_PRESS);
            const auto deadline = t0 + std::chrono::seconds(2);
            while (!probe.arrived && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
            // The release is sent only after the wait, so the time covers the press alone.
            w.view.sendKey(GDK_KEY_Down, GDK_KEY_RELEASE);
            if (!probe.arrived)
                throw std::runtime_error("WebKit's spatial navigation did not move the focus");
            // Uses the handler's own time stamp, not the moment the wait loop ends.
            downs.push_back(ms(probe.received - t0));
            flush();
        }
    }
    return median(downs);
}

}  // namespace

int main(int argc, char** argv) {
    // At least one run; without an argument, 30.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    gtk_init(&argc, &argv);
    const std::string page = gridPage();
    try {
        // Each measurement uses its own window, and ours runs first. Any failure in either one
        // ends the program with status 1.
        const Ours ours = measureOurs(page, runs);
        const double webkitDown = measureWebKit(page, runs);
        std::printf("page: %d focusable elements in a %dx%d grid, %d runs\n", kRows * kColumns, kColumns,
                    kRows, runs);
        std::printf("Rebuild (snapshot + neighbours) median: %.2f ms (goal <= 30 ms)\n", ours.rebuild);
        std::printf("  page snapshot alone: %.2f ms, neighbours alone: %.2f ms\n", ours.snapshot,
                    ours.neighbours);
        std::printf("Down to a neighbour in view, median:    %.3f ms (goal <= 3 ms)\n", ours.down);
        std::printf("WebKit spatial navigation Down, median:  %.3f ms\n", webkitDown);
        std::printf("ratio ours / WebKit: %.2f (goal <= 1.0)\n", ours.down / webkitDown);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "spatial_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
