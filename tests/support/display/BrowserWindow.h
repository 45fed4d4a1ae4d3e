#pragma once
// A top-level window holding one browser view with the page agent, for tests on real pages.

#include <gtk/gtk.h>

#include <string>

#include "navigator/web/BrowserView.h"
#include "navigator/web/PageAgent.h"

namespace vlm::testing {

class BrowserWindow {
public:
    explicit BrowserWindow(web::PageAgent::UrlResolver resolver = {}, int width = 800, int height = 600)
        : agent(view, std::move(resolver)) {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
        gtk_container_add(GTK_CONTAINER(window_), view.widget());
        gtk_widget_show_all(window_);
    }
    ~BrowserWindow() {
        gtk_container_remove(GTK_CONTAINER(window_), view.widget());
        gtk_widget_destroy(window_);
    }
    BrowserWindow(const BrowserWindow&) = delete;
    BrowserWindow& operator=(const BrowserWindow&) = delete;

    // Loads an address and waits until the page is complete and the view has its size.
    bool load(const std::string& url) {
        view.navigate(url);
        return settle();
    }
    bool loadHtml(const std::string& html, const std::string& base = "file:///") {
        view.loadHtml(html, base);
        return settle();
    }
    // Runs the main loop until nothing is pending.
    static void flush() {
        while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    }

    web::BrowserView view;
    web::PageAgent agent;

private:
    bool settle() {
        const bool loaded = view.waitLoaded();
        flush();
        return loaded;
    }
    GtkWidget* window_ = nullptr;
};

}  // namespace vlm::testing
