// The yardstick of startup_bench: the least a program can do to show the start page and run its launch
// function. One GTK window the size of the screen holding one web view with WebKit's defaults, the page
// given as argument, and delphi_LaunchVelmotv() once the load has finished; the process ends with
// status 0 when the function has run, 1 when anything fails.
//
// Run: bare_window <main.html>; startup_bench starts it, it is no use on its own.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

namespace {

void onLaunchRun(GObject* view, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value == nullptr) {
        std::fprintf(stderr, "bare_window: the launch function failed: %s\n",
                     error != nullptr ? error->message : "unknown error");
        if (error != nullptr) g_error_free(error);
        std::exit(1);
    }
    g_object_unref(value);
    std::exit(0);
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    static constexpr char kLaunch[] = "delphi_LaunchVelmotv()";
    webkit_web_view_evaluate_javascript(view, kLaunch, -1, nullptr, nullptr, nullptr, &onLaunchRun, nullptr);
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
    std::fprintf(stderr, "bare_window: %s cannot be loaded: %s\n", uri, error->message);
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_window <main.html>\n");
        return 1;
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "bare_window: no display (set DISPLAY)\n");
        return 1;
    }
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(argv[1], nullptr, &error);
    if (uri == nullptr) {
        std::fprintf(stderr, "bare_window: %s: %s\n", argv[1], error->message);
        g_error_free(error);
        return 1;
    }

    // As large as the navigator, which fills the primary monitor: a smaller window would paint less.
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle screen = {0, 0, 1280, 720};
    if (monitor != nullptr) gdk_monitor_get_geometry(monitor, &screen);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), screen.width, screen.height);
    gtk_window_move(GTK_WINDOW(window), screen.x, screen.y);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GtkWidget* view = webkit_web_view_new();
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
    g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
    g_free(uri);
    gtk_widget_show_all(window);

    gtk_main();
    // Closed before the launch function has run.
    return 1;
}
