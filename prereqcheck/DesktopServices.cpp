/*
 * Carries out the checker's desktop requests on Linux. It shows GTK message boxes over the
 * installation program's X11 window and runs setup programs directly or through the desktop's
 * handler for their type. It also passes pages to the default URI handler, loads a setup shared
 * library and calls it, and asks the login manager for a reboot over D-Bus. GTK is initialised
 * lazily on the first box, and that one-time initialisation is the only state kept between calls.
 * runAndWait keeps iterating the default GLib main context while the setup runs, so this process's
 * windows are still served.
 */
#include "prereqcheck/DesktopServices.h"

#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

namespace vlm::prereq {
namespace fs = std::filesystem;

namespace {

// The installation program may have no toolkit of its own: it is started here once, when a display is
// there.
bool gtkReady() {
    // The function-local static runs gtk_init_check once. A failed first attempt is remembered,
    // and later boxes return Failed without trying again.
    static const bool ready = gtk_init_check(nullptr, nullptr);
    return ready;
}

// Over the installation program's window, as Windows owns a message box to its window. A window id that
// is no longer there only loses that.
void ownBy(GtkWidget* dialog, OwnerWindow owner) {
    GdkDisplay* display = gtk_widget_get_display(dialog);
    // Without an owner id, or off X11, the dialog simply has no owner.
    if (owner == 0 || !GDK_IS_X11_DISPLAY(display)) return;
    // Realizing the dialog gives it the GdkWindow that set_transient_for needs.
    gtk_widget_realize(dialog);
    // The error trap swallows X errors raised by a window id that no longer exists, so the dialog
    // just shows without an owner.
    gdk_x11_display_error_trap_push(display);
    GdkWindow* parent = gdk_x11_window_foreign_new_for_display(display, owner);
    if (parent) {
        gdk_window_set_transient_for(gtk_widget_get_window(dialog), parent);
        g_object_unref(parent);
    }
    gdk_x11_display_error_trap_pop_ignored(display);
}

std::string lineBreaks(std::string text) {
    // Carriage returns in the texts become newlines, which GTK breaks lines on.
    for (char& c : text)
        if (c == '\r') c = '\n';
    return text;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // Words are split at whitespace only; quotes and backslashes get no special treatment.
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

}  // namespace

Answer DesktopServices::box(OwnerWindow owner, const std::string& text, const std::string& caption,
                            Buttons buttons) {
    if (!gtkReady()) return Answer::Failed;
    const bool question = buttons == Buttons::YesNo;
    // The text is passed through "%s", so a percent sign in it is shown rather than read as a
    // format.
    GtkWidget* dialog = gtk_message_dialog_new(
        nullptr, GTK_DIALOG_MODAL, question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
        question ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", lineBreaks(text).c_str());
    if (!dialog) return Answer::Failed;
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    ownBy(dialog, owner);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    // Draining the pending events after the destroy lets the dialog leave the screen before the
    // caller carries on.
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
    // A question closed without an answer is a No: the installation goes on without the component.
    if (!question) return Answer::Ok;
    return response == GTK_RESPONSE_YES ? Answer::Yes : Answer::No;
}

std::vector<std::string> setupCommand(const fs::path& program, const std::string& parameters) {
    std::vector<std::string> argv;
    std::error_code ec;
    // Anything that is not a regular file, or a check that fails, gives an empty command.
    if (!fs::is_regular_file(program, ec)) return argv;
    const std::vector<std::string> extra = words(parameters);
    // An executable file runs as itself, followed by the words of the parameters.
    if (::access(program.c_str(), X_OK) == 0) {
        argv.push_back(program.string());
        argv.insert(argv.end(), extra.begin(), extra.end());
        return argv;
    }
    gboolean uncertain = FALSE;
    // The content type is guessed from the file name alone, because no data is passed.
    gchar* type = g_content_type_guess(program.c_str(), nullptr, 0, &uncertain);
    GAppInfo* handler = type ? g_app_info_get_default_for_type(type, FALSE) : nullptr;
    g_free(type);
    if (!handler) return argv;
    const char* line = g_app_info_get_commandline(handler);
    gchar** parts = nullptr;
    // Example: a handler command line "viewer %U --x" gives viewer, the file's URI, --x, then the
    // parameters' words. When none of %f, %F, %u or %U appears, the path is appended after the
    // handler's own arguments.
    if (line && g_shell_parse_argv(line, nullptr, &parts, nullptr)) {
        bool placed = false;
        gchar* uri = g_filename_to_uri(program.c_str(), nullptr, nullptr);
        for (gchar** p = parts; *p; ++p) {
            const std::string part = *p;
            if (part == "%f" || part == "%F") {
                argv.push_back(program.string()), placed = true;
            } else if (part == "%u" || part == "%U") {
                // When the path cannot be turned into a URI, the plain path is used instead.
                argv.push_back(uri ? uri : program.string()), placed = true;
            } else if (part.size() == 2 && part[0] == '%') {
                continue;  // the desktop file's other field codes (icon, name, location) are not ours to fill
            } else {
                argv.push_back(part);
            }
        }
        if (!placed) argv.push_back(program.string());
        argv.insert(argv.end(), extra.begin(), extra.end());
        g_free(uri);
        g_strfreev(parts);
    }
    // The handler is released whether or not its command line parsed. A line that does not parse
    // leaves argv empty.
    g_object_unref(handler);
    return argv;
}

std::optional<int> DesktopServices::runAndWait(const fs::path& program, const std::string& parameters,
                                               const fs::path& folder) {
    const std::vector<std::string> command = setupCommand(program, parameters);
    if (command.empty()) return std::nullopt;
    std::vector<gchar*> argv;
    // The pointers point into command, which outlives the spawn. const_cast is needed only because
    // g_spawn_async takes a non-const argv.
    for (const std::string& a : command) argv.push_back(const_cast<gchar*>(a.c_str()));
    argv.push_back(nullptr);
    GPid pid = 0;
    // DO_NOT_REAP_CHILD keeps the child available for g_child_watch_add. SEARCH_PATH lets a
    // handler named without a path be found.
    if (!g_spawn_async(folder.c_str(), argv.data(), nullptr,
                       static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                       nullptr, &pid, nullptr))
        return std::nullopt;
    struct Wait {
        bool done = false;
        int status = 0;
    } wait;
    g_child_watch_add(
        pid,
        [](GPid child, gint status, gpointer data) {
            auto* w = static_cast<Wait*>(data);
            w->status = status;
            w->done = true;
            // Closing the pid once the watch fires releases the child.
            g_spawn_close_pid(child);
        },
        &wait);
    // The installation program's windows stay alive while the setup runs.
    while (!wait.done) g_main_context_iteration(nullptr, TRUE);
    if (WIFEXITED(wait.status)) return WEXITSTATUS(wait.status);
    // A signal gives 128 plus its number, for example 137 for signal 9. A status that shows
    // neither an exit nor a signal gives 128.
    return 128 + (WIFSIGNALED(wait.status) ? WTERMSIG(wait.status) : 0);
}

bool DesktopServices::openPage(const std::string& address, OwnerWindow) {
    // The owner window is not used here.
    return g_app_info_launch_default_for_uri(address.c_str(), nullptr, nullptr);
}

std::optional<int> DesktopServices::directXSetup(OwnerWindow owner, const fs::path& folder,
                                                 std::uint32_t flags) {
    const std::optional<fs::path> file = findBelow(folder, "dsetup.dll");
    if (!file) return std::nullopt;
    // RTLD_LOCAL keeps the library's symbols out of later lookups. The library is closed again
    // right after the call.
    void* library = ::dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return std::nullopt;
    using Setup = int (*)(unsigned long window, const char* folder, std::uint32_t flags);
    auto* setup = reinterpret_cast<Setup>(::dlsym(library, "DirectXSetupA"));
    std::optional<int> result;
    // Without the entry point the result stays empty, the same as when the library is missing.
    if (setup) result = setup(owner, folder.c_str(), flags);
    ::dlclose(library);
    return result;
}

void DesktopServices::requestRestart() {
    // An ordinary reboot, as a user would ask it: programs are closed the usual way, and the login
    // manager may ask the user to confirm.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
    if (!bus) return;
    // TRUE is Reboot's interactive flag. The call waits up to 10 seconds, and both its reply and
    // any error are dropped.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Reboot",
        g_variant_new("(b)", TRUE), nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    g_object_unref(bus);
}

}  // namespace vlm::prereq
