// Start-up of the navigator beside a bare WebKitGTK window (bare_window) showing the same start page:
//   - from the process start to the start page complete and delphi_LaunchVelmotv() run, median of
//     the runs of each; the ratio navigator / bare window (goal <= 1.25)
//   - the peak resident memory of the UI process (wait4's ru_maxrss), median of the runs of each; the
//     ratio navigator / bare window (goal <= 1.2)
// Both run as child processes on the current display, the same size, one at a time, alternating run
// by run after one warm-up each, so that the disk cache and the load of the machine weigh on both
// alike. The navigator runs from a copy of its program folder, with a registry and drives of its own.
//
// Run: scripts/with-display.sh build/bin/startup_bench [runs]   (default 10 runs of each)
// The navigator, its bundles and bare_window are taken from the folder of this program.

#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr auto kTimeout = 60s;
constexpr const char* kBundles[] = {"resscript.gresource", "ResInterface.gresource", "VlmCss.bin"};

struct Run {
    double ms = 0;
    long peakKiB = 0;
};

struct Program {
    std::string label;
    std::vector<std::string> argv;
    std::vector<std::string> baseEnv;
    bool ownRegistry = false;  // a fresh registry and C: drive for every run
    std::vector<Run> runs;
};

// Removed with everything in it, whichever way the benchmark ends.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "vlm-startup-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder: " + std::string(std::strerror(errno)));
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The environment of this process less anything that would change what the children do: a
// navigator variable left in the shell, or another GDK backend.
std::vector<std::string> inheritedEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.starts_with("VLM_") || entry.starts_with("GDK_BACKEND=")) continue;
        env.push_back(entry);
    }
    env.push_back("GDK_BACKEND=x11");
    return env;
}

// The start page as the navigator extracts it, for the bare window to load from a file of its own.
void extractStartPage(const fs::path& bundle, const fs::path& target) {
    GError* error = nullptr;
    GResource* resource = g_resource_load(bundle.c_str(), &error);
    if (resource == nullptr) {
        const std::string why = error != nullptr ? error->message : "unknown error";
        if (error != nullptr) g_error_free(error);
        throw std::runtime_error(bundle.string() + " cannot be read: " + why);
    }
    GBytes* bytes = g_resource_lookup_data(resource, "/MAINHTML", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    g_resource_unref(resource);
    if (bytes == nullptr) throw std::runtime_error(bundle.string() + " holds no /MAINHTML");
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::ofstream out(target, std::ios::binary);
    out.write(data, static_cast<std::streamsize>(size));
    g_bytes_unref(bytes);
    if (!out.flush()) throw std::runtime_error(target.string() + " cannot be written");
}

// Starts the program, waits for its end and gives the time from the start to the end, and the peak
// resident memory of the process itself. A run that fails or outlasts the time allowed ends the
// benchmark.
Run runOnce(const Program& program, const std::vector<std::string>& env) {
    std::vector<char*> argv, envp;
    for (const auto& s : program.argv) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    for (const auto& s : env) envp.push_back(const_cast<char*>(s.c_str()));
    envp.push_back(nullptr);

    pid_t pid = -1;
    const auto start = Clock::now();
    if (const int rc = ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()); rc != 0)
        throw std::runtime_error(program.label + " cannot be started (" + program.argv[0] +
                                 "): " + std::strerror(rc));

    // The watchdog may kill the child only while it has not been reaped, so never another process
    // that took its number: the child stays a zombie until the watchdog is done.
    std::mutex mutex;
    std::condition_variable ended;
    bool exited = false;
    bool killed = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!ended.wait_for(lock, kTimeout, [&] { return exited; })) {
            killed = true;
            ::kill(pid, SIGKILL);
        }
    });
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    const auto end = Clock::now();
    {
        std::lock_guard lock(mutex);
        exited = true;
    }
    ended.notify_one();
    watchdog.join();

    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (killed)
        throw std::runtime_error(program.label + " took longer than " + std::to_string(kTimeout.count()) +
                                 " s and was killed");
    if (WIFSIGNALED(status))
        throw std::runtime_error(program.label + " was killed by signal " + std::to_string(WTERMSIG(status)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(program.label + " exited with status " +
                                 std::to_string(WEXITSTATUS(status)));
    return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

Run runProgram(const Program& program, const fs::path& scratch, int number) {
    std::vector<std::string> env = program.baseEnv;
    if (program.ownRegistry) {
        const fs::path own = scratch / ("run-" + std::to_string(number));
        fs::create_directories(own / "registry");
        fs::create_directories(own / "c");
        env.push_back("VLM_REGISTRY_DIR=" + (own / "registry").string());
        env.push_back("VLM_DRIVES=C=" + (own / "c").string() + ";Z=/");
    }
    return runOnce(program, env);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double medianMs(const std::vector<Run>& runs) {
    std::vector<double> v;
    for (const auto& r : runs) v.push_back(r.ms);
    return median(v);
}

double medianMiB(const std::vector<Run>& runs) {
    std::vector<double> v;
    for (const auto& r : runs) v.push_back(static_cast<double>(r.peakKiB) / 1024.0);
    return median(v);
}

int bench(int runs) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        throw std::runtime_error("no display: run it through scripts/with-display.sh");

    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    for (const char* f : {"navigatorvlm", "bare_window", kBundles[0], kBundles[1], kBundles[2]})
        if (!fs::exists(bin / f))
            throw std::runtime_error(
                (bin / f).string() +
                " is missing: build navigatorvlm, vlm_start_page, vlm_interface_pictures, "
                "vlm_style_sheet and bare_window");

    ScratchFolder scratch;
    // A program folder of its own: one navigator runs per executable name, and it writes main.html
    // beside itself.
    const fs::path prog = scratch.path() / "prog";
    fs::create_directories(prog);
    fs::copy_file(bin / "navigatorvlm", prog / "navigatorvlm-bench");
    for (const char* f : kBundles) fs::copy_file(bin / f, prog / f);
    const fs::path page = scratch.path() / "page" / "main.html";
    fs::create_directories(page.parent_path());
    extractStartPage(bin / "resscript.gresource", page);

    const std::vector<std::string> env = inheritedEnvironment();
    Program navigator{"navigator", {(prog / "navigatorvlm-bench").string()}, env, true, {}};
    navigator.baseEnv.push_back("VLM_EXIT_AFTER_LAUNCH=1");
    Program bare{"bare window", {(bin / "bare_window").string(), page.string()}, env, false, {}};

    int number = 0;
    runProgram(navigator, scratch.path(), number++);
    runProgram(bare, scratch.path(), number++);
    for (int i = 0; i < runs; ++i) {
        navigator.runs.push_back(runProgram(navigator, scratch.path(), number++));
        bare.runs.push_back(runProgram(bare, scratch.path(), number++));
    }

    const double navMs = medianMs(navigator.runs), bareMs = medianMs(bare.runs);
    const double navMiB = medianMiB(navigator.runs), bareMiB = medianMiB(bare.runs);
    std::printf(
        "Start page complete and launch function run, from the process start (median of %d runs each)\n",
        runs);
    std::printf("  navigator    %8.1f ms   peak RSS %7.1f MiB\n", navMs, navMiB);
    std::printf("  bare window  %8.1f ms   peak RSS %7.1f MiB\n", bareMs, bareMiB);
    std::printf("  ratio navigator / bare window: time %.2f (goal <= 1.25), peak RSS %.2f (goal <= 1.2)\n",
                navMs / bareMs, navMiB / bareMiB);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 10;
    if (argc > 1) {
        char* end = nullptr;
        const long n = std::strtol(argv[1], &end, 10);
        if (end == argv[1] || *end != '\0' || n < 1 || n > 1000) {
            std::fprintf(stderr, "usage: startup_bench [runs]   (1 to 1000, default 10)\n");
            return 1;
        }
        runs = static_cast<int>(n);
    }
    try {
        return bench(runs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "startup_bench: %s\n", e.what());
        return 1;
    }
}
