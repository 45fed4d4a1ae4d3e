// A stand-in installation program: loads the prerequisite checker as an installer would, with a window
// of its own as the owner of the boxes, calls its entry points in their order, and answers each box
// the checker shows from its list, writing down what the box said.
//   prereq_host LANGUAGE ANSWERS LOG [nofinish]
// ANSWERS: "yes", "no" or "ok", comma-separated, taken in turn; once used up, No or OK.

#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <X11/Xutil.h>

namespace {

// State shared by main and the box timer: the answers with the index of the next one, the open
// log, the X id of the owner window, and the dialogs already answered, so a box still mapped on a
// later tick is not answered twice.
struct Host {
    std::vector<std::string> answers;
    std::size_t next = 0;
    std::ofstream log;
    unsigned long owner = 0;
    std::set<GtkWidget*> seen;
};

// A newline becomes a backslash followed by n, so each box stays on one log line.
std::string oneLine(std::string text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// Timer callback: for each mapped message dialog not seen before, logs its title, its text and
// whether its transient-for window is the owner, then answers it.
gboolean answerBoxes(gpointer data) {
    auto* host = static_cast<Host*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        GtkWidget* widget = GTK_WIDGET(w->data);
        if (!GTK_IS_MESSAGE_DIALOG(widget) || !gtk_widget_get_mapped(widget) || host->seen.count(widget))
            continue;
        host->seen.insert(widget);
        gchar* text = nullptr;
        g_object_get(widget, "text", &text, nullptr);
        Window parent = 0;
        GdkWindow* window = gtk_widget_get_window(widget);
        XGetTransientForHint(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &parent);
        host->log << "box|" << gtk_window_get_title(GTK_WINDOW(widget)) << "|" << oneLine(text ? text : "")
                  << "|" << (parent == host->owner ? "owned" : "alone") << std::endl;
        g_free(text);
        // A dialog offering Yes is a question; any answer but "yes", or none once the list is used
        // up, gives No there and OK on a notice.
        const bool question =
            gtk_dialog_get_widget_for_response(GTK_DIALOG(widget), GTK_RESPONSE_YES) != nullptr;
        std::string answer = host->next < host->answers.size() ? host->answers[host->next++] : "";
        int response = question ? GTK_RESPONSE_NO : GTK_RESPONSE_OK;
        if (answer == "yes") response = GTK_RESPONSE_YES;
        gtk_dialog_response(GTK_DIALOG(widget), response);
    }
    g_list_free(windows);
    // Stays scheduled for the whole run.
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    // Exits with 2 on too few arguments and 3 when the library fails to load; otherwise 0,
    // whatever the entry points return.
    if (argc < 4) return 2;
    Host host;
    std::istringstream answers(argv[2]);
    for (std::string a; std::getline(answers, a, ',');) host.answers.push_back(a);
    host.log.open(argv[3]);
    // A fourth argument other than "nofinish" still runs the last entry point.
    const bool finish = !(argc > 4 && std::strcmp(argv[4], "nofinish") == 0);

    // Without a display no window or timer is made, and the owner passed to the checker stays 0.
    if (gtk_init_check(&argc, &argv)) {
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window), "Installation");
        gtk_widget_show(window);
        host.owner = GDK_WINDOW_XID(gtk_widget_get_window(window));
        host.log << "owner|" << host.owner << std::endl;
        g_timeout_add(50, answerBoxes, &host);
    }
    // PREREQCHECK is the library's path given at build time; RTLD_NOW resolves all its symbols at
    // load.
    void* library = dlopen(PREREQCHECK, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        host.log << "not loaded|" << dlerror() << std::endl;
        return 3;
    }
    using Language = std::int32_t (*)(std::int32_t, std::int32_t);
    using Step = std::int32_t (*)(unsigned long);
    using Unused = std::int32_t (*)(std::int32_t);
    auto language = reinterpret_cast<Language>(dlsym(library, "EntryPoint1_5"));
    auto checks = reinterpret_cast<Step>(dlsym(library, "EntryPoint11"));
    auto unused = reinterpret_cast<Unused>(dlsym(library, "EntryPoint12"));
    auto last = reinterpret_cast<Step>(dlsym(library, "EntryPoint13"));
    std::ostringstream returned;
    // C++17 sequences the << operands left to right, so the entry points run in this order and the
    // line holds their return values separated by spaces.
    returned << language(0, std::atoi(argv[1])) << " " << checks(host.owner) << " " << unused(0);
    if (finish) returned << " " << last(host.owner);
    host.log << "returned|" << returned.str() << std::endl;
    dlclose(library);
    return 0;
}
