// A remote-control button, end to end: HandleKey in the plug-in posts the command to the navigator's
// window on the X server, the window handles it. Measured in one process holding the real main
// window:
//   - on a plain page in a pop-up view: HandleKey(Down) → the highlight has moved (goal <= 10 ms)
//   - on a navigator page: HandleKey(Down) → delphiMsg_FlashGoDown() has run in the page (<= 10 ms)
// Medians of the runs.
//
// Run: scripts/with-display.sh build/bin/remote_bench [runs]

#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchWindow.h"
#include "navigator/shell/TnavForm.h"
#include "navigator/spatial/Highlight.h"
#include "navigator/spatial/PageMarker.h"

using namespace vlm;
using bench::Clock;
using bench::median;
using bench::waitUntil;
namespace fs = std::filesystem;

namespace {

constexpr int kDownKey = 31;

void write(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

bool gotDown = false;
void onDown(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
    gotDown = true;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    setenv("GDK_BACKEND", "x11", 1);
    Gtk::Main kit(argc, argv);
    const bench::HandleKeyFn HandleKey = bench::pluginHandleKey("remote_bench");
    if (HandleKey == nullptr) return 1;

    bench::BenchEnvironment env("remote_bench");
    const fs::path& dir = env.dir;
    write(dir / "prog" / "plain.html", bench::gridPage());
    write(dir / "prog" / "nav.html",
          bench::gridPage("<meta name='VELMOTV' content='" + std::string(spatial::kNavigatorPageMarker) +
                          "'><script>function delphiMsg_FlashGoDown() { "
                          "window.webkit.messageHandlers.vlmBench.postMessage(1); }</script>"));
    int status = 0;
    {
        shell::TnavForm form(env.shell(), {});
        form.show();
        if (!waitUntil([&] { return form.browsers().Count() > 0 && form.mainView().readyState() == 4; }))
            return 1;

        // A plain page in a pop-up view: the highlight moves down the first column and back.
        const int view = form.OpenPopupView();
        form.NavigateTo(view, env.pageUri("plain.html"));
        waitUntil([&] { return form.browsers().Get(view).list->Highlighted != nullptr; });
        std::vector<double> plain;
        for (int i = 0; i < runs; ++i) {
            auto& list = *form.browsers().Get(view).list;
            if (i % 8 == 0) spatial::HighlightItem(list.Item(0));
            const spatial::VlmHtmlListItem* before = list.Highlighted;
            const auto t0 = Clock::now();
            HandleKey(0, kDownKey, 1);
            if (!waitUntil([&] { return list.Highlighted != before; })) status = 1;
            plain.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        form.actionFocusClosePopUp();

        // A navigator page in the main view: the page's own function runs.
        WebKitUserContentManager* content = form.mainView().contentManager();
        webkit_user_content_manager_register_script_message_handler(content, "vlmBench");
        g_signal_connect(content, "script-message-received::vlmBench", G_CALLBACK(onDown), nullptr);
        form.NavigateTo(0, env.pageUri("nav.html"));
        waitUntil([&] {
            return form.mainView().uri().find("nav.html") != std::string::npos &&
                   form.mainView().readyState() == 4;
        });
        waitUntil([] { return false; }, std::chrono::seconds(1));
        std::vector<double> navigator;
        for (int i = 0; i < runs; ++i) {
            gotDown = false;
            const auto t0 = Clock::now();
            HandleKey(0, kDownKey, 1);
            if (!waitUntil([] { return gotDown; })) status = 1;
            navigator.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        std::printf(
            "HandleKey(Down) to the highlight moved on a plain page, median of %d: %.2f ms (goal <= 10 ms)\n",
            runs, median(plain));
        std::printf(
            "HandleKey(Down) to delphiMsg_FlashGoDown() run on a navigator page, median of %d: %.2f ms "
            "(goal <= 10 ms)\n",
            runs, median(navigator));
        if (status != 0) std::fprintf(stderr, "remote_bench: some commands did not arrive in time\n");
    }
    return status;
}
