// The table engine on a library of 100,000 media records with every index of the media table kept:
// inserting them, locating by ident, stepping through an index, a filtered count over the whole table,
// saving and loading the table file. Each figure is printed beside the goal it is held to.
//
// The peer is SQLite in memory with the same columns and indexes (texts without regard to case), fed
// and queried the same way; its figures and ours/SQLite ratios are printed beside the goals.
//
// Run: build/bin/table_bench [--benchmark_...]; VLM_BENCH_DIR picks the folder for the file.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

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

// Record count shared by both engines; idents run from 1 to kRecords, so every `rng() % kRecords +
// 1` drawn below names a record that exists.
constexpr int kRecords = 100000;

// The path is built once per process (a function-local static), so library(), LoadTable and the
// removal in main all use the same file, and the process id in the name keeps runs that share a
// folder apart.
std::filesystem::path benchFile() {
    static std::filesystem::path file = [] {
        const char* dir = std::getenv("VLM_BENCH_DIR");
        // An unset or empty VLM_BENCH_DIR falls back to the system temporary folder.
        std::filesystem::path base = dir && *dir ? dir : std::filesystem::temp_directory_path().string();
        return base / ("vlm-table-bench-" + std::to_string(::getpid()) + ".xml");
    }();
    return file;
}

// The fields of media record i as a scan of a large collection makes them, in the table's field order.
std::vector<Value> mediaRecord(int i, std::mt19937& rng) {
    // pick(n) yields 1 to n: for n = 60, rng() % 60 gives 0 to 59, plus 1.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)) + 1; };
    // Three of the five entries are audio, so records with i % 5 of 0, 1 or 2 are audio: 60 % of
    // the table.
    static const char* types[] = {"AudioFileWMedia", "AudioFileWMedia", "AudioFileWMedia",
                                  "PictureFileWMedia", "VideoFileWMedia"};
    // Draws come from one generator shared across records, so a caller that seeds 42 and calls in
    // order 1 to kRecords gets the same rows every time; fill and peerDatabase both do, so the two
    // engines hold identical data.
    int artist = pick(2000), album = pick(8000), genre = pick(60), track = pick(20);
    std::string artistName = "Artiste n°" + std::to_string(artist);
    std::string albumName = "Album · " + std::to_string(album);
    std::string folder = "C:\\Musique\\" + artistName + "\\" + albumName + "\\";
    std::string title = "Titre " + std::to_string(pick(50000)) + " é";
    // The order must match the table definition and the peer's CREATE TABLE, since both assign by
    // position; integers are Ident, artist, genre, album, path ident (the album number), track
    // integer and play counter, and the rest are strings.
    return {i,
            folder + title + ".mp3",
            title,
            artist,
            genre,
            album,
            std::string("1999"),
            std::to_string(track),
            std::string("ripped"),
            std::to_string(pick(400) * 1000),
            std::string(types[i % 5]),
            artistName,
            "Genre " + std::to_string(genre),
            albumName,
            folder,
            album,
            std::string("C"),
            track,
            0};
}

// Media records as a scan of a large collection makes them.
void fill(Table& t) {
    std::mt19937 rng(42);
    for (int i = 1; i <= kRecords; ++i) {
        std::vector<Value> values = mediaRecord(i, rng);
        // Each record goes through insert, every field by position, then post, one record at a
        // time.
        t.insert();
        for (std::size_t f = 0; f < values.size(); ++f) t.setField(static_cast<int>(f), values[f]);
        t.post();
    }
}

Table& library() {
    // Built and filled once, on first use, by whichever benchmark runs first; that happens before
    // its timed loop, so the fill is never counted outside Insert100k.
    static std::unique_ptr<Table> t = [] {
        auto table = std::make_unique<Table>(libraryTableDef(LibraryTable::cdmediabib));
        table->setFileName(benchFile());
        // The file name is set before filling, so save() in SaveTable and LoadTable writes
        // benchFile().
        table->createDataSet();
        fill(*table);
        return table;
    }();
    return *t;
}

void Insert100k(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh table with no file name; Iterations(1) makes this a single full fill of
        // kRecords.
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
    // The index stays set on the shared table after this benchmark; StepThroughIndex sets its own
    // before stepping.
    t.setIndexName("ixmediabibident");
    std::mt19937 rng(7);
    // Seed 7, the same as PeerLocateByIdent, so both look up the same 200,000 idents.
    for (auto _ : state)
        benchmark::DoNotOptimize(t.locate("Ident", static_cast<std::int32_t>(rng() % kRecords) + 1));
}
BENCHMARK(LocateByIdent)->Iterations(200000)->Unit(benchmark::kMicrosecond);

void StepThroughIndex(benchmark::State& state) {
    Table& t = library();
    t.setIndexName("cdmediabibIndex20");
    std::int64_t steps = 0;
    for (auto _ : state) {
        // Each pass visits every record in index order; steps adds up over all 20 passes, so the
        // items-per-second figure is records per second, which GoalReporter turns into seconds per
        // record.
        for (t.first(); !t.eof(); t.next()) ++steps;
    }
    state.SetItemsProcessed(steps);
}
BENCHMARK(StepThroughIndex)->Iterations(20)->Unit(benchmark::kMillisecond);

void FilteredCount(benchmark::State& state) {
    Table& t = library();
    // album rises each iteration, so the 50 iterations count albums 1 to 50, the same values the
    // peer binds.
    int album = 1;
    for (auto _ : state) {
        t.setFilter("MediaType = 'AudioFileWMedia' AND mediaMp3AlbumIdent = " + std::to_string(album++));
        t.setFiltered(true);
        benchmark::DoNotOptimize(t.recordCount());
        // The filter is switched off again so that the benchmarks after this one see every record
        // of the shared table.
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
    // Saved outside the timed loop so the file exists even when SaveTable was not selected on the
    // command line.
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

// ---- The peer -------------------------------------------------------------------------------------

sqlite3* peerDatabase(bool fillIt) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(
        db,
        "CREATE TABLE media(Ident INTEGER, MediaFileName TEXT COLLATE NOCASE, MediaTitle TEXT COLLATE NOCASE,"
        " MediaArtistIdent INTEGER, MediaMp3GenreIdent INTEGER, MediaMp3AlbumIdent INTEGER, MediaYear TEXT,"
        " MediaTrack TEXT, MediaComment TEXT, MediaDuration TEXT, MediaType TEXT COLLATE NOCASE,"
        " MediaArtistName TEXT, MediaMp3GenreName TEXT, MediaMp3AlbumName TEXT COLLATE NOCASE,"
        " MediaPathName TEXT COLLATE NOCASE, MediaPathIdent INTEGER, MediaDrive TEXT,"
        " MediaTrackInteger INTEGER, MediaPlayCounter INTEGER);"
        "CREATE UNIQUE INDEX i1 ON media(Ident); CREATE INDEX i2 ON media(MediaArtistIdent);"
        "CREATE INDEX i3 ON media(MediaMp3GenreIdent); CREATE INDEX i4 ON media(MediaMp3AlbumIdent);"
        "CREATE INDEX i7 ON media(MediaArtistIdent, MediaMp3AlbumIdent);"
        "CREATE INDEX i8 ON media(MediaMp3AlbumIdent, MediaArtistIdent);"
        "CREATE INDEX i9 ON media(MediaArtistIdent, MediaMp3GenreIdent); CREATE INDEX i10 ON "
        "media(MediaTitle);"
        "CREATE INDEX i11 ON media(MediaPathName); CREATE INDEX i12 ON media(MediaPathIdent);"
        "CREATE INDEX i13 ON media(MediaArtistIdent, MediaTitle);"
        "CREATE INDEX i14 ON media(MediaMp3GenreIdent, MediaTitle);"
        "CREATE INDEX i15 ON media(MediaMp3AlbumIdent, MediaTitle); CREATE INDEX i16 ON "
        "media(MediaMp3AlbumName);"
        "CREATE INDEX i17 ON media(MediaFileName); CREATE INDEX i18 ON media(MediaType);"
        "CREATE INDEX i19 ON media(MediaPathName, MediaFileName);"
        "CREATE INDEX i20 ON media(MediaMp3AlbumName, MediaTrackInteger, MediaTitle);",
        nullptr, nullptr, nullptr);
    // Without fillIt the database holds only the schema and indexes.
    if (!fillIt) return db;
    // All inserts run in one transaction; without BEGIN and COMMIT each insert would commit on its
    // own.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO media VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert,
                       nullptr);
    std::mt19937 rng(42);
    for (int i = 1; i <= kRecords; ++i) {
        std::vector<Value> values = mediaRecord(i, rng);
        for (std::size_t f = 0; f < values.size(); ++f) {
            const int column = static_cast<int>(f) + 1;
            // int32 values are bound as integers and every other Value is read as a string;
            // SQLite's parameter numbers start at 1, hence f + 1.
            if (auto n = std::get_if<std::int32_t>(&values[f])) {
                sqlite3_bind_int(insert, column, *n);
            } else {
                const std::string& text = std::get<std::string>(values[f]);
                // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
                sqlite3_bind_text(insert, column, text.c_str(), static_cast<int>(text.size()),
                                  SQLITE_TRANSIENT);
            }
        }
        sqlite3_step(insert);
        // Reset lets the same prepared statement run again; every binding is overwritten on the
        // next record.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return db;
}

void PeerInsert100k(benchmark::State& state) {
    for (auto _ : state) {
        sqlite3* db = peerDatabase(true);
        // Closing the database is kept out of the time, as freeing the table is in Insert100k.
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}
BENCHMARK(PeerInsert100k)->Iterations(1)->Unit(benchmark::kMillisecond);

sqlite3* peer() {
    // Built once on first use, before any timed loop, like library().
    static sqlite3* db = peerDatabase(true);
    return db;
}

void PeerLocateByIdent(benchmark::State& state) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(peer(), "SELECT * FROM media WHERE Ident = ?", -1, &s, nullptr);
    std::mt19937 rng(7);
    for (auto _ : state) {
        sqlite3_bind_int(s, 1, static_cast<int>(rng() % kRecords) + 1);
        // One step fetches the single matching row, which is the lookup measured.
        benchmark::DoNotOptimize(sqlite3_step(s));
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}
BENCHMARK(PeerLocateByIdent)->Iterations(200000)->Unit(benchmark::kMicrosecond);

void PeerStepThroughIndex(benchmark::State& state) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(peer(),
                       "SELECT Ident FROM media ORDER BY MediaMp3AlbumName, MediaTrackInteger, MediaTitle",
                       -1, &s, nullptr);
    std::int64_t steps = 0;
    for (auto _ : state) {
        while (sqlite3_step(s) == SQLITE_ROW) ++steps;
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    state.SetItemsProcessed(steps);
}
BENCHMARK(PeerStepThroughIndex)->Iterations(20)->Unit(benchmark::kMillisecond);

void PeerFilteredCount(benchmark::State& state) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(
        peer(), "SELECT COUNT(*) FROM media WHERE MediaType = 'AudioFileWMedia' AND MediaMp3AlbumIdent = ?",
        -1, &s, nullptr);
    int album = 1;
    for (auto _ : state) {
        sqlite3_bind_int(s, 1, album++);
        sqlite3_step(s);
        benchmark::DoNotOptimize(sqlite3_column_int(s, 0));
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}
BENCHMARK(PeerFilteredCount)->Iterations(50)->Unit(benchmark::kMillisecond);

class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            // Seconds per iteration: for example 20 iterations taking 0.4 s in all give 0.02 s.
            double seconds = r.real_accumulated_time / static_cast<double>(r.iterations);
            auto items = r.counters.find("items_per_second");
            // items_per_second is present only where SetItemsProcessed was called; its reciprocal
            // is seconds per item, so 5,000,000 items/s becomes 0.2 us.
            if (items != r.counters.end() && items->second.value > 0)
                perItem[r.run_name.function_name] = 1.0 / items->second.value;
            // Keyed by function name so main can find each benchmark and its peer by the names in
            // its goal table.
            perIteration[r.run_name.function_name] = seconds;
        }
    }
    // Filled by ReportRuns while the benchmarks run; read by main afterwards.
    std::map<std::string, double> perIteration, perItem;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    struct Goal {
        const char* name;
        const char* peer;  // nullptr: no peer figure
        const char* what;
        double goal;  // seconds
        // Multiplier from seconds to the printed unit: 1e3 for ms, 1e6 for us.
        double scale;
        const char* unit;
        bool perItem;
    };
    // For example LocateByIdent's goal of 5e-6 s times 1e6 prints as 5.000 us.
    const Goal goals[] = {
        {"Insert100k", "PeerInsert100k", "insert 100,000 records", 2.0, 1e3, "ms", false},
        {"LocateByIdent", "PeerLocateByIdent", "locate by Ident", 5e-6, 1e6, "us", false},
        {"StepThroughIndex", "PeerStepThroughIndex", "step through an index, per record", 0.2e-6, 1e6, "us",
         true},
        {"FilteredCount", "PeerFilteredCount", "filtered count over the table", 10e-3, 1e3, "ms", false},
        {"SaveTable", nullptr, "save the table", 1.0, 1e3, "ms", false},
        {"LoadTable", nullptr, "load the table", 1.0, 1e3, "ms", false},
    };
    std::printf("\n%-38s %12s %12s %8s %12s %9s\n", "100,000 media records", "measured", "goal", "", "SQLite",
                "ours/SQLite");
    for (const Goal& g : goals) {
        // Per-record goals read the per-item map and all others the per-iteration map; a peer is
        // looked up in the same map as its benchmark.
        auto& source = g.perItem ? reporter.perItem : reporter.perIteration;
        auto it = source.find(g.name);
        // Benchmarks left out by --benchmark_filter have no figure and get no line.
        if (it == source.end()) continue;
        std::printf("%-38s %9.3f %-2s %9.3f %-2s %-8s", g.what, it->second * g.scale, g.unit,
                    g.goal * g.scale, g.unit, it->second <= g.goal ? "met" : "MISSED");
        // SaveTable and LoadTable have no peer, so their SQLite and ratio columns stay empty.
        auto peer = g.peer ? source.find(g.peer) : source.end();
        if (peer != source.end())
            std::printf(" %9.3f %-2s %9.2f", peer->second * g.scale, g.unit, it->second / peer->second);
        std::printf("\n");
    }
    std::error_code ec;
    // The error_code overload reports a missing file through ec instead of throwing.
    std::filesystem::remove(benchFile(), ec);
    benchmark::Shutdown();
    return 0;
}
