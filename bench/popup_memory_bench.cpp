// The main window's own memory over many pop-up tabs opened, loaded and closed, one after another, as
// a person browsing from the sofa does all evening: growth per cycle once the first ones have warmed
// the caches (goal: none that keeps going; the figure of each stretch should fall towards 0).
// Only the program's process counts here: each page's web process ends with its tab.
//
// Run: scripts/with-display.sh build/bin/popup_memory_bench [cycles per stretch] [stretches]

#include <gtkmm.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "BenchWindow.h"
#include "navigator/shell/TnavForm.h"

using namespace vlm;
using bench::waitUntil;

namespace {

// Resident memory of this process in KB.
long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Each tab's web view, page box, close button and content manager, made and finalized: what a closed
// tab could leave behind if anything kept a reference to it.
int gMade = 0, gGone = 0;
void gone(gpointer, GObject*) {
    ++gGone;
}
}  // namespace

int main(int argc, char** argv) {
    const int perStretch = argc > 1 ? std::max(10, std::atoi(argv[1])) : 150;
    const int stretches = argc > 2 ? std::max(2, std::atoi(argv[2])) : 4;
    setenv("GDK_BACKEND", "x11", 1);
    Gtk::Main kit(argc, argv);
    bench::BenchEnvironment env("popup_memory_bench");
    std::ofstream(env.dir / "prog" / "page.html")
        << "<!DOCTYPE html><html><head><title>A page</title></head><body><h1>A page</h1>"
           "<p><a href='a.html'>one</a> <a href='b.html'>two</a> <input type='text' "
           "value='x'></p></body></html>";
    shell::TnavForm form(env.shell(), {});
    form.show();
    if (!waitUntil([&] { return form.browsers().Count() > 0 && form.mainView().readyState() == 4; }))
        return 1;
    auto cycle = [&] {
        const int view = form.OpenPopupView();
        const shell::TvlmBrowserListItem& item = form.browsers().Get(view);
        for (GObject* o : {G_OBJECT(item.browser->webView()), G_OBJECT(item.page->gobj()),
                           G_OBJECT(item.closeButton->gobj()), G_OBJECT(item.browser->contentManager())}) {
            g_object_weak_ref(o, &gone, nullptr);
            ++gMade;
        }
        form.NavigateTo(view, env.pageUri("page.html"));
        if (!waitUntil([&] {
                return form.browsers().Count() > view &&
                       form.browsers().Get(view).browser->readyState() == 4 &&
                       form.browsers().Get(view).browser->uri().find("page.html") != std::string::npos &&
                       form.browsers().Get(view).list->Highlighted != nullptr;
            }))
            return false;
        form.actionFocusClosePopUp();
        // What the closed view hands back is handed back on the main loop.
        waitUntil([] { return !g_main_context_pending(nullptr); });
        return true;
    };
    for (int i = 0; i < perStretch; ++i)
        if (!cycle()) return 1;  // warming up: caches, fonts, the first web processes
    malloc_trim(0);
    long before = residentKb();
    std::printf("after %d warm-up cycles: %ld KB resident\n", perStretch, before);
    for (int s = 1; s <= stretches; ++s) {
        for (int i = 0; i < perStretch; ++i)
            if (!cycle()) return 1;
        malloc_trim(0);
        const long now = residentKb();
        std::printf(
            "stretch %d (%d cycles): %ld KB resident, %+.2f KB per cycle; tab objects still alive: %d of "
            "%d\n",
            s, perStretch, now, static_cast<double>(now - before) / perStretch, gMade - gGone, gMade);
        std::fflush(stdout);
        before = now;
    }
    return 0;
}
