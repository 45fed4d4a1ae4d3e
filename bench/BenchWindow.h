#pragma once
// What the benchmarks that hold the real main window share: a program folder, registry and drives of
// their own under the temporary folder, and waiting on the main loop.

#include <dlfcn.h>
#include <gtkmm.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "navigator/shell/TnavForm.h"

namespace vlm::bench {

using Clock = std::chrono::steady_clock;

inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        g_main_context_iteration(nullptr, FALSE);
    }
    return true;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The remote-control plug-in's HandleKey, loaded from the program's library folder as a host loads it;
// null, said on stderr, when it cannot be.
using HandleKeyFn = int (*)(int, int, int);
inline HandleKeyFn pluginHandleKey(const char* bench) {
    const std::filesystem::path bin = std::filesystem::canonical("/proc/self/exe").parent_path();
    void* plugin = dlopen((bin.parent_path() / "lib" / "libremoteplugin.so").c_str(), RTLD_NOW);
    if (plugin == nullptr) {
        std::fprintf(stderr, "%s: %s\n", bench, dlerror());
        return nullptr;
    }
    return reinterpret_cast<HandleKeyFn>(dlsym(plugin, "HandleKey"));
}

// A plain page of 400 links in a grid, with `head` in its head.
inline std::string gridPage(const std::string& head = "") {
    std::string html =
        "<!DOCTYPE html><html><head>" + head +
        "<style>a{display:inline-block;width:120px;height:30px;margin:4px}</style></head><body>";
    for (int i = 0; i < 400; ++i)
        html += "<a href='p" + std::to_string(i) + ".html'>" + std::to_string(i) + "</a>";
    return html + "</body></html>";
}

// The world a main window of the benchmark lives in; removed with it.
struct BenchEnvironment {
    explicit BenchEnvironment(const char* name)
        : dir(std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()))),
          drives((std::filesystem::create_directories(dir / "prog"),
                  platform::DriveMap::parse("C=" + dir.string() + ";Z=/"))),
          registry(dir / "registry"),
          log(drives),
          folders{"C:\\prog\\", dir / "prog", std::filesystem::canonical("/proc/self/exe").parent_path(),
                  std::filesystem::canonical("/proc/self/exe").parent_path()} {}
    ~BenchEnvironment() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    shell::ShellEnvironment shell() { return {drives, registry, folders, log, screenSaver}; }
    std::string pageUri(const std::string& name) const {
        return Glib::filename_to_uri((dir / "prog" / name).string());
    }

    std::filesystem::path dir;
    platform::DriveMap drives;
    platform::RegistryStore registry;
    shell::TraceLog log;
    platform::X11ScreenSaver screenSaver;
    platform::ProgramFolders folders;
};

}  // namespace vlm::bench
