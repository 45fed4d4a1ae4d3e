// Registry store costs: value writes that are each on disk when the call returns, and reads that
// check for other processes' changes. Each is printed beside a peer measured in the same run: the
// bare atomic replacement of a file of the hive's size (what persisting cannot avoid) and a bare
// stat() (what noticing another writer cannot avoid).
//
// Run: build/bin/registry_bench [--benchmark_...]; VLM_BENCH_DIR picks the folder (default: the
// system's temporary folder; use a disk-backed one, fsync on tmpfs costs nothing).

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/fs/HostFiles.h"
#include "platform/registry/RegistryStore.h"

using namespace vlm::platform;

namespace {

constexpr std::string_view kKey = "Software\\Velmo.tv\\Navigator";
constexpr int kValues = 100;  // a realistic hive: the navigator keeps a few dozen values

std::filesystem::path benchFolder() {
    const char* dir = std::getenv("VLM_BENCH_DIR");
    std::filesystem::path base = dir && *dir ? dir : std::filesystem::temp_directory_path().string();
    std::string tmpl = (base / "vlmbench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    return tmpl;
}

struct Fixture {
    std::filesystem::path folder = benchFolder();
    RegistryStore store{folder};
    Fixture() {
        store.createKey(RootKey::CurrentUser, kKey);
        for (int i = 0; i < kValues; ++i)
            store.writeString(RootKey::CurrentUser, kKey, "Value" + std::to_string(i), "some setting text");
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

void RegistryWritePersisted(benchmark::State& state) {
    Fixture f;
    int i = 0;
    for (auto _ : state) {
        f.store.writeInteger(RootKey::CurrentUser, kKey, "Value" + std::to_string(i % kValues), i);
        ++i;
    }
}
BENCHMARK(RegistryWritePersisted)->Iterations(10000)->Unit(benchmark::kMicrosecond);

void PeerAtomicFileReplace(benchmark::State& state) {
    Fixture f;
    std::filesystem::path file = f.store.hiveFile(RootKey::CurrentUser);
    std::string content = vlm::fs::readWholeFile(file);
    for (auto _ : state) vlm::fs::writeFileAtomically(file, content, 0600);
}
BENCHMARK(PeerAtomicFileReplace)->Iterations(10000)->Unit(benchmark::kMicrosecond);

void RegistryRead(benchmark::State& state) {
    Fixture f;
    int i = 0;
    for (auto _ : state) {
        auto v = f.store.readString(RootKey::CurrentUser, kKey, "Value" + std::to_string(i++ % kValues));
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(RegistryRead)->Iterations(100000)->Unit(benchmark::kMicrosecond);

void PeerStat(benchmark::State& state) {
    Fixture f;
    std::filesystem::path file = f.store.hiveFile(RootKey::CurrentUser);
    for (auto _ : state) {
        struct stat st {};
        benchmark::DoNotOptimize(::stat(file.c_str(), &st));
    }
}
BENCHMARK(PeerStat)->Iterations(100000)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            perIteration[r.run_name.function_name] = r.GetAdjustedRealTime();
            totalSeconds[r.run_name.function_name] = r.real_accumulated_time;
        }
    }
    std::map<std::string, double> perIteration, totalSeconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto show = [&](const char* ours, const char* peer, const char* what) {
        if (!reporter.perIteration.count(ours) || !reporter.perIteration.count(peer)) return;
        std::printf("%-40s %8.2f s in all, %8.2f us each, %5.2fx the %s\n", ours, reporter.totalSeconds[ours],
                    reporter.perIteration[ours], reporter.perIteration[ours] / reporter.perIteration[peer],
                    what);
    };
    std::printf("\n");
    show("RegistryWritePersisted", "PeerAtomicFileReplace", "bare atomic file replacement");
    show("RegistryRead", "PeerStat", "bare stat()");
    benchmark::Shutdown();
    return 0;
}
