// singleinstance_probe <name> <expectCount> <timeoutMs> args...
// Claims <name> with its own working folder and arguments. Second start: prints "HANDED". First
// start: prints "FIRST", then one line per hand-over until <expectCount> arrived or <timeoutMs>
// passed: "GOT <folder>|<arg>|<arg>...". Exits 0 in both cases, 1 when the claim failed.

#include "platform/singleinstance/SingleInstance.h"

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <name> <expectCount> <timeoutMs> args...\n", argv[0]);
        return 2;
    }
    const std::size_t expect = std::stoul(argv[2]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stol(argv[3]));
    const std::vector<std::string> args(argv + 4, argv + argc);

    vlm::platform::SingleInstance instance(argv[1]);
    try {
        if (instance.claim(args, std::filesystem::current_path().string()) ==
            vlm::platform::SingleInstance::Claim::HandedOver) {
            std::printf("HANDED\n");
            return 0;
        }
    } catch (const std::exception& e) {
        std::printf("FAILED %s\n", e.what());
        return 1;
    }
    std::printf("FIRST\n");
    std::fflush(stdout);

    std::size_t got = 0;
    while (got < expect) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{instance.fd(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        for (const auto& h : instance.takePending()) {
            std::string line = "GOT " + h.workingFolder;
            for (const auto& a : h.arguments) line += "|" + a;
            std::printf("%s\n", line.c_str());
            ++got;
        }
        std::fflush(stdout);
    }
    return 0;
}
