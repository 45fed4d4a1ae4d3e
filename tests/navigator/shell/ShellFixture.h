#pragma once
// The main window in the test's own process, on the test display, with a program folder, registry and
// drives of its own; pages come from a local server.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "navigator/shell/TnavForm.h"
#include "navigator/spatial/Highlight.h"
#include "navigator/spatial/PageMarker.h"
#include "platform/cdaudio/CdAudioDevice.h"
#include "support/TempDir.h"
#include "support/display/PageServer.h"

namespace vlm::test {

class MemoryScreenSaver : public platform::ScreenSaver {
public:
    bool active() override { return on_; }
    void setActive(bool on) override { on_ = on; }

private:
    bool on_ = true;
};

}  // namespace vlm::test

namespace vlm::shell::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline vlm::testing::PageServer& pages() {
    static vlm::testing::PageServer server(VLM_TEST_PAGES);
    return server;
}

inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

class MainWindow : public ::testing::Test {
protected:
    MainWindow()
        : drives(platform::DriveMap::parse("C=" + dir.path().string() + ";Z=/")),
          registry(dir / "registry"),
          log(drives) {
        Gtk::Main::init_gtkmm_internals();
        drives.setCdLabelProvider(platform::cdVolumeLabel);
        fs::create_directories(dir / "prog");
        log.setLogOn(true);
        log.setSaveToDisk(false);
        log.create();
    }
    ~MainWindow() override {
        form.reset();
        waitUntil([] { return false; }, 50ms);
    }

    void start(std::vector<std::string> args = {}) {
        platform::ProgramFolders folders{"C:\\prog\\", dir / "prog", VLM_BUILT_RESOURCES,
                                         VLM_BUILT_RESOURCES};
        form =
            std::make_unique<TnavForm>(ShellEnvironment{drives, registry, folders, log, screenSaver}, args);
        form->onTerminate = [this] { terminated = true; };
        form->show();
        ASSERT_TRUE(waitUntil([this] { return count("execute : delphi_Launch") >= 1; }));
    }

    // A navigator page of the program's own (a trusted origin), shown in the main view: the call
    // returns once the page's completion has been handled.
    void showOwnNavigatorPage(const std::string& name, const std::string& head,
                              const std::string& body = "") {
        vlm::test::writeFile(dir / "prog" / name,
                             "<!DOCTYPE html><html><head><meta name='VELMOTV' content='" +
                                 std::string(spatial::kNavigatorPageMarker) + "'>" + head + "</head><body>" +
                                 body + "<a href='x.html'>x</a></body></html>");
        const int before = count("VelmoTvDocumentComplete.Begin");
        form->NavigateTo(0, Glib::filename_to_uri((dir / "prog" / name).string()));
        ASSERT_TRUE(waitUntil([&] {
            return uri(0).find(name) != std::string::npos && loaded(0) &&
                   count("VelmoTvDocumentComplete.Begin") >= before + 2;  // its begin and end lines
        }));
    }

    // A remote-control button as the plug-in sends it, with the work it starts done.
    void remoteCommand(int code) {
        form->windowMessage(navigatorwindow::kRemoteCommandMessage, navigatorwindow::kRemoteCommandMessage,
                            code);
        waitUntil([] { return !g_main_context_pending(nullptr); }, 2s);
    }

    int count(const std::string& text) const {
        int n = 0;
        for (const std::string& line : log.lines()) n += line.find(text) != std::string::npos;
        return n;
    }
    std::string uri(int view) { return form->browsers().Get(view).browser->uri(); }
    // A search form's page in a tab of its own, its text field highlighted: the tab's view, or -1 when
    // it did not load.
    int openFieldInTab() {
        const int view = form->OpenPopupView();
        form->NavigateTo(view, pages().url("keyboard-form.html"));
        if (!waitUntil([&] { return loaded(view) && form->browsers().Get(view).list->Count() >= 2; }))
            return -1;
        spatial::VlmHtmlList& list = *form->browsers().Get(view).list;
        for (int i = 0; i < list.Count(); ++i)
            if (list.Item(i).Kind == "INPUT") spatial::HighlightItem(list.Item(i));
        return view;
    }

    bool loaded(int view) {
        return view < form->browsers().Count() && form->browsers().Get(view).browser->readyState() == 4 &&
               form->browsers().Get(view).browser->uri() != "about:blank";
    }

    test::TempDir dir;
    platform::DriveMap drives;
    platform::RegistryStore registry;
    TraceLog log;
    // Each window its own screen saver: the display's is one for every test running beside this one.
    test::MemoryScreenSaver screenSaver;
    std::unique_ptr<TnavForm> form;
    bool terminated = false;
};

}  // namespace vlm::shell::testing
