#pragma once
// The real navigator started as a process on the test display, from a program folder, registry and
// drives of its own, watched through its trace log and registry.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/Spawn.h"
#include "support/TempDir.h"

namespace vlm::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vlm::test::readFile;
using vlm::test::TempDir;
using vlm::test::writeFile;

class Navigator {
public:
    explicit Navigator(const fs::path& executable = NAVIGATORVLM) {
        const fs::path built = executable.parent_path();
        // A name of its own: one navigator runs per executable name, and tests run side by side.
        exe_ = dir_ / "prog" / ("navigatorvlm-" + dir_.path().filename().string());
        fs::create_directories(dir_ / "prog");
        fs::create_directories(dir_ / "c");
        fs::copy_file(executable, exe_);
        for (const char* f : {"resscript.gresource", "ResInterface.gresource", "VlmCss.bin"})
            fs::copy_file(built / f, dir_ / "prog" / f);
        fs::copy(built / "web-extensions", dir_ / "prog" / "web-extensions", fs::copy_options::recursive);
    }
    ~Navigator() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Where the navigator keeps the user's files (its program folder).
    fs::path dataFolder() const { return dir_ / "c" / "data" / "velmotv"; }

    void logOn() {
        writeFile(
            dir_ / "registry" / "HKEY_CURRENT_USER.reg",
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmo.tv\\Navigator]\n\"LogOn\"=dword:00000001\n");
    }

    // display: another X display than the tests' own.
    pid_t start(const std::vector<std::string>& args, bool screenshot = true,
                const std::string& display = {}) {
        std::vector<std::string> env = {
            "VLM_REGISTRY_DIR=" + (dir_ / "registry").string(),
            "VLM_DRIVES=C=" + (dir_ / "c").string() + ";Z=/", "GDK_BACKEND=x11",
            "XDG_DATA_HOME=" + (dir_ / "c" / "data").string(),
            "DISPLAY=" + (display.empty() ? std::string(std::getenv("DISPLAY")) : display)};
        if (screenshot) env.push_back("VLM_SCREENSHOT=" + (dir_ / "shot.png").string());
        std::vector<std::string> argv = {exe_.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_t pid = vlm::test::spawnProcess(argv, env);
        if (pid_ <= 0) pid_ = pid;
        return pid;
    }

    // The exit status, or nothing when the process is still running after the time given.
    static std::optional<int> wait(pid_t pid, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }
    std::optional<int> waitFirst(std::chrono::milliseconds timeout = 60s) {
        auto status = wait(pid_, timeout);
        if (status) pid_ = -1;
        return status;
    }

    std::string log() const {
        std::error_code ec;
        return fs::exists(dir_ / "c" / "zuzorizidudoduvo.log", ec)
                   ? readFile(dir_ / "c" / "zuzorizidudoduvo.log")
                   : std::string();
    }
    bool waitForLog(const std::string& text, std::chrono::milliseconds timeout = 30s) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    int count(const std::string& text) const {
        const std::string l = log();
        int n = 0;
        for (size_t at = l.find(text); at != std::string::npos; at = l.find(text, at + 1)) ++n;
        return n;
    }
    std::string hive(const char* root) const {
        return readFile(dir_ / "registry" / (std::string(root) + ".reg"));
    }
    const TempDir& dir() const { return dir_; }
    pid_t pid() const { return pid_; }

private:
    TempDir dir_;
    fs::path exe_;
    pid_t pid_ = -1;
};

}  // namespace vlm::testing
