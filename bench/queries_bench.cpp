// Library queries at the size of a large collection: 100,000 media records, 1,000 artists, 8,000
// albums. A page of 20 albums (parent list) and a page of 20 titles of an album (folder content), each
// with its document text and the transfer file written; the same two pages from SQLite with equivalent
// indexes, building and writing the same documents, as the peer; and sending a 1,000-title artist to
// the play list. Medians of repeated runs, printed beside their goals.
//
// Run: build/bin/queries_bench; VLM_BENCH_DIR picks the folder (default: the temporary folder).

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BenchLibrary.h"
#include "navigator/library/LibraryQueries.h"
#include "navigator/library/PageForm.h"
#include "navigator/library/PlayList.h"
#include "navigator/library/TransferDocument.h"

using namespace vlm;
using namespace vlm::library;
using namespace vlm::bench;

namespace {

// Runs the work the given number of times, times each run on the steady clock, sorts the times and
// returns the one at index size/2. With 301 runs that is index 150, the true middle, and with 21
// runs it is index 10. The run count must be at least one, or the read of times[0] has nothing to
// read.
double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Owns one SQLite connection, opened in the constructor and closed in the destructor. No result
// code from open, exec or prepare is checked. Statements from prepare belong to the caller, who
// finalizes them before this object is destroyed, as main does.
class Sqlite {
public:
    explicit Sqlite(const std::filesystem::path& file) { sqlite3_open(file.c_str(), &db_); }
    ~Sqlite() { sqlite3_close(db_); }
    void exec(const std::string& sql) { sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
        return s;
    }

private:
    sqlite3* db_ = nullptr;
};

// Loads kAlbums album rows and kRecords media rows in one transaction: the BEGIN is at the end of
// the first exec and the COMMIT at the start of the last. The indexes are built after loading, and
// each matches one timed query: album names without case for the parent list, and (album, title
// without case) for the titles of one album.
void fillSqlite(Sqlite& db) {
    db.exec(
        "CREATE TABLE album(ident INTEGER PRIMARY KEY, albumname TEXT);"
        "CREATE TABLE media(ident INTEGER PRIMARY KEY, title TEXT, artist INTEGER, album INTEGER, albumname "
        "TEXT,"
        " artistname TEXT, genrename TEXT, filename TEXT, track TEXT, duration TEXT, mediatype TEXT);"
        "BEGIN;");
    // One prepared insert serves every row: bind, step, then reset so it can run again.
    sqlite3_stmt* a = db.prepare("INSERT INTO album VALUES(?, ?)");
    for (int b = 1; b <= kAlbums; ++b) {
        sqlite3_bind_int(a, 1, b);
        std::string name = "Album " + std::to_string(b);
        // SQLITE_TRANSIENT makes SQLite copy the text, because name is destroyed at the end of
        // each pass.
        sqlite3_bind_text(a, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(a);
        sqlite3_reset(a);
    }
    sqlite3_finalize(a);
    sqlite3_stmt* m = db.prepare("INSERT INTO media VALUES(?,?,?,?,?,?,?,?,?,?,?)");
    for (int i = 0; i < kRecords; ++i) {
        const int album = albumOfRecord(i), artist = artistOfAlbum(album);
        // The texts are in table column order, title first, then albumname, artistname, genrename,
        // filename, track, duration and mediatype. The track number cycles 1 to 12; record 13 gets
        // "2".
        std::string texts[] = {"Titre " + std::to_string(i),
                               "Album " + std::to_string(album),
                               "Artiste " + std::to_string(artist),
                               "Pop",
                               "C:\\Musique\\A" + std::to_string(artist) + "\\B" + std::to_string(album) +
                                   "\\" + std::to_string(i) + ".mp3",
                               std::to_string(i % 12 + 1),
                               "185000",
                               "AudioFileWMedia"};
        sqlite3_bind_int(m, 1, i + 1);
        sqlite3_bind_text(m, 2, texts[0].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(m, 3, artist);
        sqlite3_bind_int(m, 4, album);
        // k = 1..7 binds parameters 5..11 to texts[1..7]. Parameters 1 to 4 were bound just above.
        for (int k = 1; k < 8; ++k) sqlite3_bind_text(m, 4 + k, texts[k].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(m);
        sqlite3_reset(m);
    }
    sqlite3_finalize(m);
    db.exec(
        "COMMIT; CREATE INDEX album_name ON album(albumname COLLATE NOCASE);"
        "CREATE INDEX media_album_title ON media(album, title COLLATE NOCASE);");
}

// A NULL column gives a null pointer, which becomes an empty string.
std::string column(sqlite3_stmt* s, int i) {
    const unsigned char* t = sqlite3_column_text(s, i);
    return t ? reinterpret_cast<const char*>(t) : "";
}

}  // namespace

int main() {
    const char* base = std::getenv("VLM_BENCH_DIR");
    // The root is VLM_BENCH_DIR when it is set and not empty, otherwise /tmp. The process id keeps
    // two runs at once in separate folders.
    std::filesystem::path root = std::filesystem::path(base && *base ? base : "/tmp") /
                                 ("vlm-queries-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "c" / "lib");
    // Drive C maps to root/c, so the library folder "C:\lib\" is the root/c/lib just created.
    platform::DriveMap drives = platform::DriveMap::parse("C=" + (root / "c").string());
    platform::FileSystem files(drives);
    platform::RegistryStore registry(root / "registry");
    Tdmml dm("C:\\lib\\", files, nullptr);
    dm.DataModuleCreate();
    fillLibrary(dm);
    LibraryContext ctx{dm, files, registry, nullptr, nullptr, true};
    PlayList playList(ctx, [](const std::string&) {});
    // Folder-data pages asked of the queries are answered by the play list's loadFolderDataPage.
    LibraryQueries queries(ctx, [&](int n, std::string_view anchor, int offset, std::string_view dataType) {
        return playList.loadFolderDataPage(n, anchor, offset, dataType);
    });

    // Configures the ALBUM/AUDIOFILE pair before the parent-folder loads that are timed next.
    queries.delphi_MBConfigure("ALBUM", "AUDIOFILE");
    int anchor = 1;
    const double parentOurs = medianMs(301, [&] {
        // The anchor steps by 97 and stays within 97..7096: 1 gives 98, 98 gives 195. Each run
        // starts its page at a new album.
        anchor = anchor % 7000 + 97;
        queries.delphi_MBLoadParentFolderData(20, std::to_string(anchor), 1, "");
    });
    int album = 1;
    const double titlesOurs = medianMs(301, [&] {
        // The album cycles through 2, 3, …, kAlbums, 1.
        album = album % kAlbums + 1;
        queries.delphi_MBLoadFolderData(20, "", "ALBUM", std::to_string(album), "TITLE", "", 0);
    });
    const double sendArtist = medianMs(21, [&] {
        // The list is cleared first, so each of the 21 runs sends artist 1 into an empty play
        // list.
        playList.delphi_MBClearPlayList();
        playList.delphi_PLSendMediaToPlaylistExt("1", "ARTIST");
    });

    Sqlite db(root / "library.sqlite");
    fillSqlite(db);
    // The query takes 22 rows from the anchor's name onward. Row 0 is the anchor and serves only
    // as PREVIOUS, and the last row serves only as NEXT. This leaves 20 written rows when all 22
    // come back.
    sqlite3_stmt* albums = db.prepare(
        "SELECT ident, albumname FROM album WHERE albumname COLLATE NOCASE >= (SELECT albumname FROM album "
        "WHERE "
        "ident = ?) ORDER BY albumname COLLATE NOCASE LIMIT 22");
    const std::string program = dm.ProgramFolder();
    // The anchor is reset so the SQLite peer walks the same sequence of anchors as the library
    // run.
    anchor = 1;
    const double parentSqlite = medianMs(301, [&] {
        anchor = anchor % 7000 + 97;
        sqlite3_bind_int(albums, 1, anchor);
        std::vector<std::pair<std::string, std::string>> rows;
        while (sqlite3_step(albums) == SQLITE_ROW) rows.emplace_back(column(albums, 0), column(albums, 1));
        // The reset lets the statement step again on the next run with a new binding.
        sqlite3_reset(albums);
        TransferDocument doc("DB_LoadParentFolderDataAlbum_XML", kAlbums);
        for (std::size_t i = 1; i + 1 < rows.size(); ++i)
            doc.addRow({{"IDENT", rows[i].first},
                        {"ALBUMNAME", pageForm(rows[i].second)},
                        {"PREVIOUS", rows[i - 1].first},
                        {"NEXT", rows[i + 1].first}});
        // text() and save() are called so the peer pays for building and writing the document, as
        // the library's own page does.
        doc.text();
        doc.save(files, program);
    });
    // LIMIT 21 fetches one title beyond the page, so the twentieth row can name its NEXT.
    sqlite3_stmt* titles = db.prepare(
        "SELECT ident, title, artistname, albumname, genrename, filename, mediatype, track, duration FROM "
        "media "
        "WHERE album = ? ORDER BY title COLLATE NOCASE LIMIT 21");
    album = 1;
    const double titlesSqlite = medianMs(301, [&] {
        album = album % kAlbums + 1;
        sqlite3_bind_int(titles, 1, album);
        TransferDocument doc("DB_LoadMediafromAlbum_XML", 0);
        std::vector<std::vector<std::string>> rows;
        while (sqlite3_step(titles) == SQLITE_ROW) {
            std::vector<std::string> r;
            for (int c = 0; c < 9; ++c) r.push_back(column(titles, c));
            rows.push_back(std::move(r));
        }
        sqlite3_reset(titles);
        // At most 20 rows are written. An album of 12 titles writes 12, and the last has an empty
        // NEXT. With 21 fetched, row 19 gets rows[20] as its NEXT.
        for (std::size_t i = 0; i < rows.size() && i < 20; ++i) {
            const auto& r = rows[i];
            doc.addRow({{"IDENT", r[0]},
                        {"TITLE", pageForm(r[1])},
                        {"ARTIST", pageForm(r[2])},
                        {"ALBUM", pageForm(r[3])},
                        {"GENRE", pageForm(r[4])},
                        {"PATH", pagePath(r[5])},
                        {"MEDIATYPE", r[6]},
                        {"DRIVE", "C:"},
                        {"TRACKNUMBER", r[7]},
                        {"PREVIOUS", i ? rows[i - 1][0] : ""},
                        {"NEXT", i + 1 < rows.size() ? rows[i + 1][0] : ""},
                        {"DURATION", mediaDuration(durationMilliseconds(r[8]))},
                        {"FILENAME", pagePath(r[5])}});
        }
        doc.text();
        doc.save(files, program);
    });
    // Both statements are finalized while the connection is still open; db closes at the end of
    // main.
    sqlite3_finalize(albums);
    sqlite3_finalize(titles);

    std::printf("100,000 media records, 1,000 artists, 8,000 albums (medians)\n");
    // A ratio above 1 means the library's page took longer than SQLite's.
    std::printf("%-46s %8.3f ms (goal 5 ms: %s); SQLite %.3f ms, ours/SQLite %.2f\n",
                "page of 20 albums (parent list)", parentOurs, parentOurs <= 5 ? "met" : "MISSED",
                parentSqlite, parentOurs / parentSqlite);
    std::printf("%-46s %8.3f ms (goal 5 ms: %s); SQLite %.3f ms, ours/SQLite %.2f\n",
                "page of 20 titles of an album", titlesOurs, titlesOurs <= 5 ? "met" : "MISSED", titlesSqlite,
                titlesOurs / titlesSqlite);
    std::printf("%-46s %8.3f ms (goal 50 ms: %s)\n", "1,000-title artist sent to the play list", sendArtist,
                sendArtist <= 50 ? "met" : "MISSED");
    // The error_code form keeps a failed removal from throwing. The exit status is 0 whether or
    // not goals are met; a missed goal shows only as MISSED in the output.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
