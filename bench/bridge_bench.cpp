// The page bridge, timed from the page, in one process holding the real main window with a library of
// 100,000 media records:
//   - window.external.delphi_PLGetNbItems() with its callback run (goal: median <= 0.5 ms)
//   - window.external.delphi_MBLoadFolderData() of 20 titles, page to callback run (goal: <= 8 ms)
// The yardstick is WebKit's own synchronous way from a page to the program and back: prompt()
// answered by a script-dialog handler with a reply of the same size, on a bare view of the same
// process. Pages time themselves; the engine's clock is coarse, so each figure is the median of batch
// averages.
//
// Run: scripts/with-display.sh build/bin/bridge_bench [batches]

#include <gtkmm.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchLibrary.h"
#include "BenchWindow.h"
#include "navigator/shell/TnavForm.h"
#include "navigator/spatial/PageMarker.h"
#include "platform/drives/FileSystem.h"

using namespace vlm;
using bench::median;
using bench::waitUntil;
namespace fs = std::filesystem;

namespace {

constexpr int kCallsPerBatch = 50, kFolderCallsPerBatch = 10;

// Script that runs `call` in batches and returns each batch's average time per call in ms.
std::string batches(int count, int perBatch, const std::string& call) {
    return "(() => { const out = []; for (let b = 0; b < " + std::to_string(count) +
           "; ++b) { const s = performance.now(); for (let i = 0; i < " + std::to_string(perBatch) +
           "; ++i) { " + call + " } out.push((performance.now() - s) / " + std::to_string(perBatch) +
           "); } return out; })()";
}

std::vector<double> run(web::BrowserView& view, const std::string& script) {
    return nlohmann::json::parse(view.evalSync(script, {}, std::chrono::minutes(5)))
        .get<std::vector<double>>();
}

// The yardstick's page gets this as the answer to each prompt.
std::string gReply;

gboolean answerPrompt(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_PROMPT) return FALSE;
    webkit_script_dialog_prompt_set_text(dialog, gReply.c_str());
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(3, std::atoi(argv[1])) : 41;
    setenv("GDK_BACKEND", "x11", 1);
    Gtk::Main kit(argc, argv);
    bench::BenchEnvironment env("bridge_bench");
    bench::fillLibraryIn(env.drives, env.folders.programFolder);
    const std::string head = "<meta name='VELMOTV' content='" + std::string(spatial::kNavigatorPageMarker) +
                             "'><meta name='VLMINTERFACE' content='IVELMOTV'><script>let got = 0;"
                             "function delphiMsg_PLNbItems(n) { got += n.length; }"
                             "function delphiMsg_MBFolderDataLoaded(d) { got += d.length; }</script>";
    std::ofstream(env.dir / "prog" / "bench.html")
        << "<!DOCTYPE html><html><head>" << head << "</head><body></body></html>";
    int status = 0;
    {
        shell::TnavForm form(env.shell(), {});
        form.show();
        if (!waitUntil([&] { return form.browsers().Count() > 0 && form.mainView().readyState() == 4; }))
            return 1;
        form.NavigateTo(0, env.pageUri("bench.html"));
        if (!waitUntil([&] {
                return form.mainView().uri().find("bench.html") != std::string::npos &&
                       form.mainView().readyState() == 4 && form.hasBridge(0);
            }))
            return 1;
        web::BrowserView& page = form.mainView();
        page.evalSync("window.external.delphi_MBConfigure('ALBUM', 'AUDIOFILE'); 1");
        const double nbItems =
            median(run(page, batches(count, kCallsPerBatch, "window.external.delphi_PLGetNbItems();")));
        // Artist 1's eight albums hold more than 20 titles each: every call answers a full page.
        const double folder = median(run(
            page,
            batches(count, kFolderCallsPerBatch,
                    "window.external.delphi_MBLoadFolderData(20, '', 'ALBUM', String(1 + 1000 * (i % 8)), "
                    "'TITLE', '', 0);")));
        const std::string sample = page.evalSync("got");
        if (sample == "0") status = 1;

        // The yardstick: the same page shape on a bare view, each call a prompt answered at once.
        gReply = R"({"callbacks":[{"fn":"delphiMsg_PLNbItems","args":["0010"]}]})";
        Gtk::Window window;
        web::BrowserView bare;
        window.add(*Glib::wrap(bare.widget()));
        window.show_all();
        bare.loadHtml("<!DOCTYPE html><html><body></body></html>", "http://bench.invalid/");
        bare.waitLoaded();
        // Stops the bare view's own handler, which refuses every dialog, from seeing the prompts.
        g_signal_handlers_disconnect_matched(bare.webView(), G_SIGNAL_MATCH_ID,
                                             g_signal_lookup("script-dialog", WEBKIT_TYPE_WEB_VIEW), 0,
                                             nullptr, nullptr, nullptr);
        g_signal_connect(bare.webView(), "script-dialog", G_CALLBACK(answerPrompt), nullptr);
        const double prompt = median(
            run(bare, batches(count, kCallsPerBatch,
                              "JSON.parse(prompt(JSON.stringify({m: 'delphi_PLGetNbItems', a: []})));")));

        std::printf(
            "window.external.delphi_PLGetNbItems() with its callback, median of %d batches of %d: %.3f ms "
            "(goal <= 0.5 ms); WebKit's prompt() round trip: %.3f ms; ratio %.2f\n",
            count, kCallsPerBatch, nbItems, prompt, prompt > 0 ? nbItems / prompt : 0.0);
        std::printf(
            "window.external.delphi_MBLoadFolderData() of 20 titles at 100,000 records, page to callback, "
            "median of %d batches of %d: %.3f ms (goal <= 8 ms)\n",
            count, kFolderCallsPerBatch, folder);
    }
    return status;
}
