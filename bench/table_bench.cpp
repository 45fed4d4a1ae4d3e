// The table engine on a library of 100,000 media records with every index of the media table kept:
// inserting them, locating by ident, stepping through an index, a filtered count over the whole table,
// saving and loading the table file. Each figure is printed beside the goal it is held to.
//
// Run: build/bin/table_bench [--benchmark_...]; VLM_BENCH_DIR picks the folder for the file.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "navigator/library/TableDefs.h"
#include "navigator/library/table/Table.h"

using namespace vlm::library;

namespace {

constexpr int kRecords = 100000;

std::filesystem::path benchFile() {
    static std::filesystem::path file = [] {
        const char* dir = std::getenv("VLM_BENCH_DIR");
        std::filesystem::path base = dir && *dir ? dir : std::filesystem::temp_directory_path().string();
        return base / ("vlm-table-bench-" + std::to_string(::getpid()) + ".xml");
    }();
    return file;
}

// Media records as a scan of a large collection makes them.
void fill(Table& t) {
    std::mt19937 rng(42);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)) + 1; };
    const char* types[] = {"AudioFileWMedia", "AudioFileWMedia", "AudioFileWMedia", "PictureFileWMedia",
                           "VideoFileWMedia"};
    for (int i = 1; i <= kRecords; ++i) {
        int artist = pick(2000), album = pick(8000), genre = pick(60), track = pick(20);
        std::string artistName = "Artiste n°" + std::to_string(artist);
        std::string albumName = "Album · " + std::to_string(album);
        std::string folder = "C:\\Musique\\" + artistName + "\\" + albumName + "\\";
        std::string title = "Titre " + std::to_string(pick(50000)) + " é";
        t.insert();
        t.setField("Ident", i);
        t.setField("MediaFileName", folder + title + ".mp3");
        t.setField("MediaTitle", title);
        t.setField("MediaArtistIdent", artist);
        t.setField("MediaMp3GenreIdent", genre);
        t.setField("MediaMp3AlbumIdent", album);
        t.setField("MediaYear", std::string("1999"));
        t.setField("MediaTrack", std::to_string(track));
        t.setField("MediaComment", std::string("ripped"));
        t.setField("MediaDuration", std::to_string(pick(400) * 1000));
        t.setField("MediaType", std::string(types[i % 5]));
        t.setField("MediaArtistName", artistName);
        t.setField("MediaMp3GenreName", "Genre " + std::to_string(genre));
        t.setField("MediaMp3AlbumName", albumName);
        t.setField("MediaPathName", folder);
        t.setField("MediaPathIdent", album);
        t.setField("MediaDrive", std::string("C"));
        t.setField("MediaTrackInteger", track);
        t.setField("MediaPlayCounter", 0);
        t.post();
    }
}

Table& library() {
    static std::unique_ptr<Table> t = [] {
        auto table = std::make_unique<Table>(libraryTableDef(LibraryTable::cdmediabib));
        table->setFileName(benchFile());
        table->createDataSet();
        fill(*table);
        return table;
    }();
    return *t;
}

void Insert100k(benchmark::State& state) {
    for (auto _ : state) {
        auto t = std::make_unique<Table>(libraryTableDef(LibraryTable::cdmediabib));
        t->createDataSet();
        fill(*t);
        benchmark::DoNotOptimize(t->recordCount());
        state.PauseTiming();  // freeing the table is not part of inserting
        t.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(Insert100k)->Iterations(1)->Unit(benchmark::kMillisecond);

void LocateByIdent(benchmark::State& state) {
    Table& t = library();
    t.setIndexName("ixmediabibident");
    std::mt19937 rng(7);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.locate("Ident", static_cast<std::int32_t>(rng() % kRecords) + 1));
}
BENCHMARK(LocateByIdent)->Iterations(200000)->Unit(benchmark::kMicrosecond);

void StepThroughIndex(benchmark::State& state) {
    Table& t = library();
    t.setIndexName("cdmediabibIndex20");
    std::int64_t steps = 0;
    for (auto _ : state) {
        for (t.first(); !t.eof(); t.next()) ++steps;
    }
    state.SetItemsProcessed(steps);
}
BENCHMARK(StepThroughIndex)->Iterations(20)->Unit(benchmark::kMillisecond);

void FilteredCount(benchmark::State& state) {
    Table& t = library();
    int album = 1;
    for (auto _ : state) {
        t.setFilter("MediaType = 'AudioFileWMedia' AND mediaMp3AlbumIdent = " + std::to_string(album++));
        t.setFiltered(true);
        benchmark::DoNotOptimize(t.recordCount());
        t.setFiltered(false);
    }
}
BENCHMARK(FilteredCount)->Iterations(50)->Unit(benchmark::kMillisecond);

void SaveTable(benchmark::State& state) {
    Table& t = library();
    for (auto _ : state) t.save();
}
BENCHMARK(SaveTable)->Iterations(5)->Unit(benchmark::kMillisecond);

void LoadTable(benchmark::State& state) {
    library().save();
    for (auto _ : state) {
        auto t = std::make_unique<Table>(libraryTableDef(LibraryTable::cdmediabib));
        t->setFileName(benchFile());
        t->open();
        benchmark::DoNotOptimize(t->recordCount());
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(LoadTable)->Iterations(5)->Unit(benchmark::kMillisecond);

class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            double seconds = r.real_accumulated_time / static_cast<double>(r.iterations);
            auto items = r.counters.find("items_per_second");
            if (items != r.counters.end() && items->second.value > 0)
                perItem[r.run_name.function_name] = 1.0 / items->second.value;
            perIteration[r.run_name.function_name] = seconds;
        }
    }
    std::map<std::string, double> perIteration, perItem;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    struct Goal {
        const char* name;
        const char* what;
        double goal;  // seconds
        double scale;
        const char* unit;
        bool perItem;
    };
    const Goal goals[] = {
        {"Insert100k", "insert 100,000 records", 2.0, 1e3, "ms", false},
        {"LocateByIdent", "locate by Ident", 5e-6, 1e6, "us", false},
        {"StepThroughIndex", "step through an index, per record", 0.2e-6, 1e6, "us", true},
        {"FilteredCount", "filtered count over the table", 10e-3, 1e3, "ms", false},
        {"SaveTable", "save the table", 1.0, 1e3, "ms", false},
        {"LoadTable", "load the table", 1.0, 1e3, "ms", false},
    };
    std::printf("\n%-38s %12s %12s\n", "100,000 media records", "measured", "goal");
    for (const Goal& g : goals) {
        auto& source = g.perItem ? reporter.perItem : reporter.perIteration;
        auto it = source.find(g.name);
        if (it == source.end()) continue;
        std::printf("%-38s %9.3f %-2s %9.3f %-2s %s\n", g.what, it->second * g.scale, g.unit,
                    g.goal * g.scale, g.unit, it->second <= g.goal ? "met" : "MISSED");
    }
    std::error_code ec;
    std::filesystem::remove(benchFile(), ec);
    benchmark::Shutdown();
    return 0;
}
