/*
 * Exercises the library data module Tdmml against a real temporary folder that the drive map
 * presents as C:\, so every load and save touches actual files. The fixture builds each module
 * through create(), which runs DataModuleCreate as a program start and collects its trace lines so
 * tests can check what a start reported. Helpers fill a library the way a scan would and snapshot
 * every row of the bound tables, so the content after a later start can be compared with the
 * content before. Tests cover the files a fresh folder gets, recovery from damaged files and save
 * journals, saves cut off in a forked child, name and folder matching, ident counters, media
 * clearing, and how lookups and counts give a table back its index, filter and position.
 */
#include "navigator/library/Tdmml.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <random>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "navigator/library/TableDefs.h"
#include "platform/drives/DriveMap.h"
#include "platform/drives/FileSystem.h"
#include "platform/text/Text.h"
#include "support/TempDir.h"

namespace vlm::library {
namespace {

namespace fsys = std::filesystem;
using platform::DriveMap;
using platform::FileSystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// The files a start creates in an empty program folder: nine main tables, their nine "Amo"
// removable counterparts, and the play list, which has no removable copy here. The damage test
// picks its kind of damage by each file's position in this list.
const std::vector<std::string> kNineteenFiles = {
    "mediabib.xml",         "mediaartist.xml",         "mediamp3genre.xml",       "mediamp3album.xml",
    "mediaArtistAlbum.xml", "mediaartistgenre.xml",    "mediaPicturepath.xml",    "mediapath.xml",
    "mediaVideopath.xml",   "mediabibAmo.xml",         "mediaartistAmo.xml",      "mediamp3genreAmo.xml",
    "mediamp3albumAmo.xml", "mediaArtistAlbumAmo.xml", "mediaartistgenreAmo.xml", "mediaPicturepathAmo.xml",
    "mediapathAmo.xml",     "mediaVideopathAmo.xml",   "mediaplaylist.xml",
};

// The program folder is C:\, which the drive map shows as a fresh temporary folder.
class TdmmlTest : public ::testing::Test {
protected:
    // Members are built in declaration order, which this list relies on: t_ exists before map_ is
    // parsed from its path, and files_ is built from map_.
    TdmmlTest() : map_(DriveMap::parse("C=" + t_.path().string())), files_(map_) {}

    // Each call is a separate start on the same folder; the trace callback appends to traces_, so
    // tests clear traces_ first when only one start's lines matter.
    std::unique_ptr<Tdmml> create() {
        auto dm = std::make_unique<Tdmml>("C:\\", files_,
                                          [this](std::string_view line) { traces_.emplace_back(line); });
        dm->DataModuleCreate();
        return dm;
    }

    // Only regular files are listed, so a folder made where the journal goes is not counted;
    // sorting lets the result be compared with a sorted expected list.
    std::vector<std::string> filesInFolder() const {
        std::vector<std::string> names;
        for (const auto& e : fsys::directory_iterator(t_.path()))
            if (e.is_regular_file()) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A library file read back on its own, as the next start would read it.
    std::unique_ptr<Table> load(const std::string& file, TableDef def) const {
        auto table = std::make_unique<Table>(std::move(def));
        table->setFileName(t_ / file);
        table->open();
        return table;
    }

    // True when any trace line contains part as a substring, so tests can match the stable part of
    // a message.
    bool traced(std::string_view part) const {
        return std::any_of(traces_.begin(), traces_.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    // Owns the folder that drive C maps to, for the fixture's lifetime.
    TempDir t_;
    DriveMap map_;
    FileSystem files_;
    // Every trace line of every start since it was last cleared, in order.
    std::vector<std::string> traces_;
};

// Adds to whichever media table is bound, taking its ident from the module's counter. Callers then
// edit() the current record straight away, relying on the cursor staying on the record just
// posted.
void addMedia(Tdmml& dm, std::string_view type, const std::string& fileName) {
    Table& m = dm.cdmediabib();
    m.insert();
    m.setField("Ident", dm.NextIdent(LibraryTable::cdmediabib));
    m.setField("MediaFileName", fileName);
    m.setField("MediaType", std::string(type));
    m.post();
}

// A fresh folder gets exactly the listed files, every table of both sets opens empty when read
// back alone, every counter starts at 1 and the main set is bound.
TEST_F(TdmmlTest, FreshFolderGetsNineteenEmptyFilesThatTheNextStartReads) {
    auto dm = create();
    std::vector<std::string> expected = kNineteenFiles;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesInFolder(), expected);
    EXPECT_EQ(traces_.front(), "Tdmml.DataModuleCreate.Begin");
    EXPECT_EQ(traces_.back(), "Tdmml.DataModuleCreate.end");
    EXPECT_FALSE(dm->RemovableSelected());
    for (LibraryTable t : kLibraryTables) {
        SCOPED_TRACE(std::string(libraryFileName(t, false)));
        EXPECT_EQ(load(std::string(libraryFileName(t, false)), libraryTableDef(t))->recordCount(), 0);
        EXPECT_EQ(load(std::string(libraryFileName(t, true)), removableTableDef(t))->recordCount(), 0);
        EXPECT_TRUE(dm->table(t).active());
        EXPECT_EQ(dm->counter(t), 1);
    }
    EXPECT_TRUE(dm->cdmediaPlayList().active());
    EXPECT_TRUE(dm->cdmediabibAmo().active());

    // A second start on the same folder finds every file readable: it reports nothing between its
    // two bracketing lines and adds no file.
    traces_.clear();
    auto again = create();
    EXPECT_EQ(traces_,
              (std::vector<std::string>{"Tdmml.DataModuleCreate.Begin", "Tdmml.DataModuleCreate.end"}));
    EXPECT_EQ(filesInFolder(), expected);
}

// A small library made as a scan makes it: two titles with their artist, genre, album, links and
// folder, a picture and a video with theirs; the play list holds the first title.
void fillAsAScanWould(Tdmml& dm) {
    // One title's names; the loop below asks the module for each ident in turn, which makes the
    // row when the name is new.
    struct Title {
        const char *artist, *genre, *album, *file, *folder;
    };
    for (const Title& title :
         {Title{"Alpha", "Rock", "First", "C:\\Music\\a.mp3", "C:\\Music\\"},
          Title{"Béta", "Jazz", "Second", "C:\\Music\\Jazz\\b.flac", "C:\\Music\\Jazz\\"}}) {
        // The artist, genre and album rows come first so that the links and the media record below
        // can name their idents.
        const int artist = dm.GetArtistIdent(title.artist);
        const int genre = dm.GetGenreIdent(title.genre);
        const int album = dm.GetAlbumIdent(title.album, 0);
        dm.AddArtistAlbum(artist, album, title.album, title.artist);
        dm.AddArtistGenre(artist, genre, title.genre, title.artist);
        const int path = dm.GetAudioPathIdent(title.folder);
        addMedia(dm, AudioFileWMedia, title.file);
        // addMedia left the cursor on the new record, so the edit fills in the idents and names of
        // the rows just made, keeping media and lookup tables in agreement.
        Table& m = dm.cdmediabib();
        m.edit();
        m.setField("MediaArtistIdent", artist);
        m.setField("MediaArtistName", std::string(title.artist));
        m.setField("MediaMp3GenreIdent", genre);
        m.setField("MediaMp3GenreName", std::string(title.genre));
        m.setField("MediaMp3AlbumIdent", album);
        m.setField("MediaMp3AlbumName", std::string(title.album));
        m.setField("MediaPathIdent", path);
        m.setField("MediaPathName", std::string(title.folder));
        m.post();
    }
    // Pictures and videos name only a folder, in the folder table of their own kind.
    for (const auto& [type, file, folder] :
         {std::tuple{PictureFileWMedia, "C:\\Pictures\\p.jpg", "C:\\Pictures\\"},
          std::tuple{VideoFileWMedia, "C:\\Videos\\v.mkv", "C:\\Videos\\"}}) {
        const int path =
            type == PictureFileWMedia ? dm.GetPicturePathIdent(folder) : dm.GetVideoPathIdent(folder);
        addMedia(dm, type, file);
        Table& m = dm.cdmediabib();
        m.edit();
        m.setField("MediaPathIdent", path);
        m.setField("MediaPathName", std::string(folder));
        m.post();
    }
    Table& pl = dm.cdmediaPlayList();
    // Only an empty play list gets the row, so calling this again on a set whose list already
    // holds it still leaves one row.
    if (pl.isEmpty()) {
        pl.insert();
        pl.setField("ident", 1);
        pl.setField("Position", 1);
        pl.setField("MediaFileName", std::string("C:\\Music\\a.mp3"));
        pl.post();
    }
}

// Every row of every table of the bound set, field by field; a link's own ident is left out (a link
// made again gets a new one, and nothing refers to it).
std::map<std::string, std::multiset<std::string>> contentOf(Tdmml& dm) {
    // Keyed by table name; a multiset compares rows regardless of order while still counting
    // duplicates.
    std::map<std::string, std::multiset<std::string>> content;
    auto rowsOf = [&](Table& t, bool link) {
        std::multiset<std::string>& rows = content[t.name()];
        for (t.first(); !t.eof(); t.next()) {
            std::string row;
            for (const FieldDef& f : t.def().fields)
                if (!(link && text::iequals(f.name, "ident"))) row += f.name + "=" + t.asString(f.name) + ";";
            rows.insert(row);
        }
    };
    // The two link tables are the only ones whose ident is left out of the row.
    for (LibraryTable t : kLibraryTables)
        rowsOf(dm.table(t), t == LibraryTable::cdArtistAlbum || t == LibraryTable::cdArtistGenre);
    rowsOf(dm.cdmediaPlayList(), false);
    return content;
}

// Both sets are filled and saved, then each file is damaged alone and a start must set aside only
// that file and rebuild what it can from the others.
TEST_F(TdmmlTest, AnUnreadableFileCostsOnlyWhatItHeldAndWhatOthersNameInItComesBack) {
    // Real folders behind the paths that fillAsAScanWould names.
    for (const char* folder : {"Music/Jazz", "Pictures", "Videos"}) fsys::create_directories(t_ / folder);
    std::map<std::string, std::multiset<std::string>> mainBefore, removableBefore;
    {
        auto dm = create();
        fillAsAScanWould(*dm);
        dm->SaveAll();
        mainBefore = contentOf(*dm);
        // Switching to the removable set saves the main one first, and switching back saves the
        // removable one, so every Amo file holds its set when the pristine bytes are read below.
        dm->SelectTableSet(true);
        fillAsAScanWould(*dm);
        removableBefore = contentOf(*dm);
        dm->SelectTableSet(false);
    }
    std::map<std::string, std::string> pristine;
    for (const std::string& name : kNineteenFiles) pristine[name] = readFile(t_ / name);

    // The ways files are found damaged, taken in turn.
    const std::vector<std::pair<std::string, std::function<std::string(const std::string&)>>> damages = {
        {"garbage", [](const std::string&) { return std::string("\x00\xff not a packet", 16); }},
        {"cut short", [](const std::string& whole) { return whole.substr(0, whole.size() / 2); }},
        {"empty", [](const std::string&) { return std::string(); }},
        {"a bad row",
         [](const std::string& whole) {
             // Inserts an unknown attribute just past "<ROW ", e.g. "<ROW Ident=..." becomes "<ROW
             // Extra=\"1\" Ident=..."; a file with no row at all gets a bare opening tag in its
             // place.
             std::string bad = whole;
             const std::size_t row = bad.find("<ROW ");
             return row == std::string::npos ? std::string("<DATAPACKET")
                                             : bad.insert(row + 5, "Extra=\"1\" ");
         }},
    };
    // The kind of damage cycles with the file's position: index 0 gets garbage, 1 is cut short, 2
    // is emptied, 3 gets a bad row, 4 garbage again, and so on through all nineteen.
    for (std::size_t i = 0; i < kNineteenFiles.size(); ++i) {
        const std::string& damaged = kNineteenFiles[i];
        const auto& [how, damage] = damages[i % damages.size()];
        SCOPED_TRACE(damaged + ", " + how);
        // Each round begins from the saved files, so only one file is damaged at a time and no
        // set-aside copy from an earlier round remains.
        for (const std::string& name : filesInFolder()) fsys::remove(t_ / name);
        for (const auto& [name, bytes] : pristine) writeFile(t_ / name, bytes);
        writeFile(t_ / damaged, damage(pristine[damaged]));

        traces_.clear();
        auto dm = create();
        EXPECT_EQ(dm->SetAsideAtStart(), std::vector<std::string>{damaged});
        // Every removable file, and only those, ends in "Amo.xml".
        const bool removable = damaged.find("Amo.xml") != std::string::npos;
        // What was lost is what the file held alone: its media records, or the play list. Every other
        // table's rows are there, those the lost table held among them, made again.
        auto expected = removable ? removableBefore : mainBefore;
        // Only the media table and the play list lose rows when their own file is lost; the other
        // tables come back from what the remaining files name.
        if (damaged == "mediabib.xml" || damaged == "mediabibAmo.xml") expected["cdmediabib"].clear();
        if (damaged == "mediaplaylist.xml") expected["cdmediaPlayList"].clear();
        if (removable) dm->SelectTableSet(true);
        EXPECT_EQ(contentOf(*dm), expected);
        if (removable) dm->SelectTableSet(false);
        // The main set's artists stay whole in every round, even when the damage was in the
        // removable set.
        EXPECT_EQ(contentOf(*dm)["CdArtist"], mainBefore["CdArtist"]);

        const std::vector<std::string> files = filesInFolder();
        // The set-aside copy keeps the damaged name followed by ".unreadable-" and holds the
        // damaged bytes unchanged.
        const auto aside = std::find_if(files.begin(), files.end(), [&](const std::string& a) {
            return a.rfind(damaged + ".unreadable-", 0) == 0;
        });
        ASSERT_NE(aside, files.end());
        EXPECT_EQ(readFile(t_ / *aside), damage(pristine[damaged]));
        EXPECT_TRUE(traced("C:\\" + damaged + " set aside as C:\\" + *aside));
        EXPECT_EQ(
            std::count_if(files.begin(), files.end(),
                          [](const std::string& f) { return f.find(".unreadable-") != std::string::npos; }),
            1);

        // Mended for good: the next start reads every file and repairs nothing.
        dm.reset();
        traces_.clear();
        EXPECT_TRUE(create()->SetAsideAtStart().empty());
        EXPECT_FALSE(traced("set aside"));
        EXPECT_FALSE(traced("was missing"));
    }
}

// An album whose artist row is lost gets that artist back from a link that still names it, or 0
// when nothing names it.
TEST_F(TdmmlTest, AnAlbumWhoseArtistIsGoneGetsItBackFromItsLinksOrNamesNoneRatherThanAStranger) {
    {
        auto dm = create();
        const int named = dm->GetArtistIdent("Named By A Link");
        const int nameless = dm->GetArtistIdent("Named Nowhere");
        const int linked = dm->GetAlbumIdent("Linked", named);
        dm->GetAlbumIdent("Orphan", nameless);
        dm->AddArtistAlbum(named, linked, "Linked", "Named By A Link");
        dm->SaveAll();
    }
    // The artists' file is lost: no media record names either artist.
    writeFile(t_ / "mediaartist.xml", "");
    traces_.clear();
    auto dm = create();
    Table& albums = dm->cdmp3album();
    ASSERT_TRUE(albums.locate("albumname", std::string("Linked")));
    const int artist = albums.asInteger("ArtistIdent");
    ASSERT_TRUE(dm->CdArtist().locate("ident", artist));
    EXPECT_EQ(dm->CdArtist().asString("ArtistName"), "Named By A Link");
    ASSERT_TRUE(albums.locate("albumname", std::string("Orphan")));
    EXPECT_EQ(albums.asInteger("ArtistIdent"), 0);
    EXPECT_TRUE(traced("no name of it is left"));
    // After the recount a new artist is made, and the orphaned album must still name 0 rather than
    // whichever ident the newcomer receives.
    dm->RecountIdents();
    EXPECT_NE(dm->GetArtistIdent("Newcomer"), 0);
    ASSERT_TRUE(albums.locate("albumname", std::string("Orphan")));
    EXPECT_EQ(albums.asInteger("ArtistIdent"), 0);  // never the newcomer's
}

TEST_F(TdmmlTest, PathsAreKeptWholeAndFilesOfTheOldWidthsLoad) {
    // 9 + 600 + 1 + 250 + 4 = 864 characters, far past the old width of 200.
    const std::string path = "C:\\Music\\" + std::string(600, 'p') + "\\" + std::string(250, 'n') + ".mp3";
    {
        auto dm = create();
        addMedia(*dm, AudioFileWMedia, path);
        dm->SaveAll();
    }
    // A file written when the column was 200 wide: its width says nothing about what it holds.
    std::string media = readFile(t_ / "mediabib.xml");
    // Saved files declare the media file name column 4096 wide; the test rewrites that declaration
    // to 200 and expects the long value still to load whole.
    const std::string wide = "attrname=\"MediaFileName\" fieldtype=\"string\" WIDTH=\"4096\"";
    ASSERT_NE(media.find(wide), std::string::npos);
    media.replace(media.find(wide), wide.size(),
                  "attrname=\"MediaFileName\" fieldtype=\"string\" WIDTH=\"200\"");
    writeFile(t_ / "mediabib.xml", media);
    auto dm = create();
    EXPECT_FALSE(traced("set aside"));
    ASSERT_EQ(dm->cdmediabib().recordCount(), 1);
    dm->cdmediabib().first();
    EXPECT_EQ(dm->cdmediabib().asString("MediaFileName"), path);
}

// A journal no save could have written (saves write it whole, atomically) is never applied: it is set
// aside, the start goes on, and the files are read as they are.
TEST_F(TdmmlTest, ADamagedJournalIsSetAsideUnappliedAndTheStartGoesOn) {
    {
        auto dm = create();
        dm->GetArtistIdent("Kept Artist");
        dm->SaveAll();
    }
    // The artists' bytes after the save; no case below may change them.
    const std::string media = readFile(t_ / "mediaartist.xml");
    // A temporary that a journal could name: it must not replace the artists.
    writeFile(t_ / ".mediaartist.xml.tmp-abcdef", "<DATAPACKET Version=\"2.0\"><METADATA>");
    // Journal lines, as these cases write them, are a temporary's name, a tab and a target's name;
    // each case damages the journal in another way, including a folder in its place and a file of
    // 70001 bytes.
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a folder", [&] { fsys::create_directories(t_ / ".mediabib-save" / "inside"); }},
        {"cut short", [&] { writeFile(t_ / ".mediabib-save", ".mediaartist.xml.tmp-abcdef\tmediaart"); }},
        {"naming another file",
         [&] { writeFile(t_ / ".mediabib-save", "../../etc/passwd\tmediaartist.xml\n"); }},
        {"larger than any save", [&] { writeFile(t_ / ".mediabib-save", std::string(70000, 'x') + "\n"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        traces_.clear();
        auto dm = create();
        EXPECT_TRUE(traced("the journal of a save is damaged")) << c.what;
        EXPECT_EQ(dm->ArtistCount(), 1);
        EXPECT_EQ(readFile(t_ / "mediaartist.xml"), media);
        // The damaged journal is moved out of the way, so it is not met again at the next start.
        EXPECT_FALSE(fsys::exists(t_ / ".mediabib-save"));
        // Clears the copies set aside under the journal's name so that each case starts with only
        // its own journal.
        for (const std::string& name : filesInFolder())
            if (name.rfind(".mediabib-save.", 0) == 0) fsys::remove_all(t_ / name);
    }
}

// An emptying that cannot be saved is refused whole: nothing of it stays in memory for a later save to
// write. (The save is made to fail by a folder where its journal goes, which holds even for root.)
// Stopped at each file step of its save, as a kill or a power cut would stop it, an emptying leaves the
// library as it was or wholly emptied at the next start: never titles gone while artists and links stay.
TEST_F(TdmmlTest, AnEmptyingStoppedAtAnyStepOfItsSaveLeavesOneWholeLibrary) {
    for (const char* folder : {"Music/Jazz", "Pictures", "Videos"}) fsys::create_directories(t_ / folder);
    // Both changes save as part of the call, which is what the forked child interrupts below.
    const std::pair<const char*, std::function<void(Tdmml&)>> changes[] = {
        {"EmptyLibrary", [](Tdmml& dm) { dm.EmptyLibrary(); }},
        {"ClearMedia of the music", [](Tdmml& dm) { dm.ClearMedia(true, false, false); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        for (const std::string& name : filesInFolder()) fsys::remove(t_ / name);
        std::map<std::string, std::multiset<std::string>> before, after;
        std::map<std::string, std::string> files;
        {
            auto dm = create();
            fillAsAScanWould(*dm);
            dm->SaveAll();
            before = contentOf(*dm);
            // The files as they stand before the change, restored before every stopped run.
            for (const std::string& name : kNineteenFiles) files[name] = readFile(t_ / name);
            change(*dm);
            after = contentOf(*dm);
        }
        // Without a real difference the before-or-after check below would pass vacuously.
        ASSERT_NE(before, after);
        // stop counts save steps from 1; each run stops one step later until a run reaches its end
        // first.
        for (int stop = 1;; ++stop) {
            SCOPED_TRACE("stopped before step " + std::to_string(stop));
            for (const std::string& name : filesInFolder()) fsys::remove(t_ / name);
            for (const auto& [name, bytes] : files) writeFile(t_ / name, bytes);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            // The child starts on the same folder with no trace callback; the hook ends it by
            // _exit at the chosen step, which skips destructors so nothing further is written, as
            // a kill would.
            if (child == 0) {
                Tdmml dm("C:\\", files_, nullptr);
                dm.DataModuleCreate();
                int steps = 0;
                dm.setSaveStepHook([&](std::string_view) {
                    if (++steps == stop) ::_exit(0);
                });
                change(dm);
                ::_exit(1);  // the save ran to its end before the step came
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            // A child that crashed instead of exiting would leave the check below meaningless.
            ASSERT_TRUE(WIFEXITED(status));

            traces_.clear();
            auto dm = create();
            const auto now = contentOf(*dm);
            // A start after any stopped save finds the whole old library or the whole emptied one,
            // with no repair and nothing set aside.
            EXPECT_TRUE(now == before || now == after);
            EXPECT_FALSE(traced("was missing"));
            EXPECT_FALSE(traced("set aside"));
            // Exit status 1 means the save finished before the chosen step, so every step has now
            // been tried.
            if (WEXITSTATUS(status) == 1) break;
        }
    }
}

// A folder where the journal goes makes the save of an emptying fail; the emptying must then throw
// and change neither memory nor files.
TEST_F(TdmmlTest, AnEmptyingThatCannotBeSavedLeavesTheLibraryAsItWas) {
    for (const bool everything : {false, true}) {
        SCOPED_TRACE(everything ? "EmptyLibrary" : "ClearMedia of the music");
        // remove_all, since an earlier round leaves the journal folder behind.
        for (const std::string& name : filesInFolder()) fsys::remove_all(t_ / name);
        auto dm = create();
        dm->GetArtistIdent("Kept Artist");
        addMedia(*dm, AudioFileWMedia, "C:\\Music\\kept.mp3");
        addMedia(*dm, VideoFileWMedia, "C:\\Films\\kept.avi");
        dm->SaveAll();
        const std::string media = readFile(t_ / "mediabib.xml"), artists = readFile(t_ / "mediaartist.xml");
        fsys::create_directories(t_ / ".mediabib-save" / "in the way");
        if (everything)
            EXPECT_THROW(dm->EmptyLibrary(), std::exception);
        else
            EXPECT_THROW(dm->ClearMedia(true, false, false), std::exception);
        // Two media records and one artist remain in memory, exactly as before the call.
        EXPECT_EQ(dm->cdmediabib().recordCount(), 2);
        EXPECT_EQ(dm->ArtistCount(), 1);
        EXPECT_EQ(readFile(t_ / "mediabib.xml"), media);
        EXPECT_EQ(readFile(t_ / "mediaartist.xml"), artists);
        // A later save that works writes the library as it was, and new idents follow the old ones.
        fsys::remove_all(t_ / ".mediabib-save");
        // "Kept Artist" received 2 from a fresh counter, so anything above 2 shows the failed
        // emptying left the counter where it was.
        EXPECT_GT(dm->GetArtistIdent("New Artist"), 2);
        dm->SaveAll();
        EXPECT_EQ(load("mediabib.xml", libraryTableDef(LibraryTable::cdmediabib))->recordCount(), 2);
    }
}

// Lookups trim blanks and ignore case; blank or empty names make no row and return 0.
TEST_F(TdmmlTest, NamesAreFoundWhateverTheirCaseAndBlanks) {
    auto dm = create();
    struct Case {
        const char* what;
        std::function<int(std::string_view)> get;
        LibraryTable table;
    };
    const Case cases[] = {
        {"artist", [&](std::string_view n) { return dm->GetArtistIdent(n); }, LibraryTable::CdArtist},
        {"genre", [&](std::string_view n) { return dm->GetGenreIdent(n); }, LibraryTable::CdMp3Genre},
        {"album", [&](std::string_view n) { return dm->GetAlbumIdent(n, 7); }, LibraryTable::cdmp3album},
    };
    const std::string longName(150, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counters start at 1 and the first record gets 2, so the three distinct names get 2, 3
        // and 4, and the counter then reads 4.
        EXPECT_EQ(c.get("Abba"), 2);
        EXPECT_EQ(c.get("  ABBA "), 2);
        EXPECT_EQ(c.get("abba"), 2);
        EXPECT_EQ(c.get("   "), 0);
        EXPECT_EQ(c.get(""), 0);
        EXPECT_EQ(c.get("Queen"), 3);
        // A name longer than its column is stored cut; the same long name must find that record.
        EXPECT_EQ(c.get(longName), 4);
        EXPECT_EQ(c.get(longName), 4);
        EXPECT_EQ(dm->table(c.table).recordCount(), 3);
        EXPECT_EQ(dm->counter(c.table), 4);
        // A composed "É" and an "E" with a combining acute are one name, kept composed.
        EXPECT_EQ(c.get("\xC3\x89mile"), 5);
        EXPECT_EQ(c.get("E\xCC\x81mile"), 5);
        EXPECT_EQ(dm->table(c.table).recordCount(), 4);
    }
    // The stored album name is the composed spelling, and "Abba" keeps the artist ident 7 it was
    // made with.
    ASSERT_TRUE(dm->cdmp3album().locate("albumname", std::string("\xC3\x89mile")));
    ASSERT_TRUE(dm->cdmp3album().locate("albumname", std::string("Abba")));
    EXPECT_EQ(dm->cdmp3album().asInteger("ArtistIdent"), 7);
}

// After EmptyLibrary every library table is empty in memory and on disk, while the play list keeps
// its row.
TEST_F(TdmmlTest, AfterEmptyLibraryRecordsStartAtTwoAndLinksAtOne) {
    auto dm = create();
    const int artist = dm->GetArtistIdent("Old");
    dm->AddArtistAlbum(artist, dm->GetAlbumIdent("Old album", 0), "Old album", "Old");
    dm->GetAudioPathIdent("C:\\Old\\");
    addMedia(*dm, AudioFileWMedia, "C:\\Old\\a.mp3");
    Table& pl = dm->cdmediaPlayList();
    pl.insert();
    pl.setField("ident", 1);
    pl.setField("Position", 1);
    pl.post();

    dm->EmptyLibrary();
    for (LibraryTable t : kLibraryTables) {
        SCOPED_TRACE(dm->table(t).name());
        EXPECT_EQ(dm->table(t).recordCount(), 0);
        EXPECT_EQ(load(std::string(libraryFileName(t, false)), libraryTableDef(t))->recordCount(), 0);
    }
    EXPECT_EQ(dm->PlayListCount(), 1);

    // New records in every table start again at ident 2 and new links at 1.
    EXPECT_EQ(dm->GetArtistIdent("New"), 2);
    EXPECT_EQ(dm->GetGenreIdent("Rock"), 2);
    EXPECT_EQ(dm->GetAlbumIdent("New album", 0), 2);
    EXPECT_EQ(dm->GetAudioPathIdent("C:\\New\\"), 2);
    EXPECT_EQ(dm->GetPicturePathIdent("C:\\New\\"), 2);
    EXPECT_EQ(dm->GetVideoPathIdent("C:\\New\\"), 2);
    EXPECT_EQ(dm->NextIdent(LibraryTable::cdmediabib), 2);

    dm->AddArtistAlbum(2, 2, "New album", "New");
    dm->AddArtistGenre(2, 2, "Rock", "New");
    ASSERT_TRUE(dm->cdArtistAlbum().locate("AlbumIdent", 2));
    EXPECT_EQ(dm->cdArtistAlbum().asInteger("Ident"), 1);
    ASSERT_TRUE(dm->cdArtistGenre().locate("GenreIdent", 2));
    EXPECT_EQ(dm->cdArtistGenre().asInteger("ident"), 1);

    // A link already there is dropped and its ident stays free for the next link.
    dm->AddArtistAlbum(2, 2, "New album", "New");
    dm->AddArtistGenre(2, 2, "Rock", "New");
    EXPECT_EQ(dm->cdArtistAlbum().state(), Table::State::Browse);
    EXPECT_EQ(dm->ArtistAlbumCount(), 1);
    EXPECT_EQ(dm->ArtistGenreCount(), 1);
    dm->AddArtistAlbum(3, 2, "New album", "Other");
    dm->AddArtistGenre(3, 2, "Rock", "Other");
    ASSERT_TRUE(dm->cdArtistAlbum().locate("ArtistIdent", 3));
    EXPECT_EQ(dm->cdArtistAlbum().asInteger("Ident"), 2);
    ASSERT_TRUE(dm->cdArtistGenre().locate("ArtistIdent", 3));
    EXPECT_EQ(dm->cdArtistGenre().asInteger("ident"), 2);
}

// The album lookup ignores case and the artist passed, so both artists get the same album row,
// which keeps the first artist; the links stay distinct and the repeated one is dropped.
TEST_F(TdmmlTest, TwoArtistsShareOneAlbumRecordThroughTwoLinks) {
    auto dm = create();
    const int a = dm->GetArtistIdent("Artist A");
    const int b = dm->GetArtistIdent("Artist B");
    const int albumOfA = dm->GetAlbumIdent("Greatest Hits", a);
    const int albumOfB = dm->GetAlbumIdent("greatest hits", b);
    EXPECT_EQ(albumOfA, albumOfB);
    dm->AddArtistAlbum(a, albumOfA, "Greatest Hits", "Artist A");
    dm->AddArtistAlbum(b, albumOfB, "greatest hits", "Artist B");
    dm->AddArtistAlbum(a, albumOfA, "Greatest Hits", "Artist A");
    EXPECT_EQ(dm->AlbumCount(), 1);
    EXPECT_EQ(dm->ArtistAlbumCount(), 2);
    EXPECT_EQ(dm->cdmp3album().asInteger("ArtistIdent"), a);
}

// Folder records take their date from the folder on disk when it exists, and the time of the
// lookup otherwise.
TEST_F(TdmmlTest, FolderRecordsCarryDisplayNameLevelAndDate) {
    fsys::create_directories(t_ / "Music/Rock");
    fsys::create_directories(t_ / "Music/Rock'n");
    using platform::FileTime;
    const FileTime rockTime{std::chrono::seconds(1000000000)};  // 2001-09-09
    const FileTime quoteTime{
        std::chrono::seconds(15000000000)};  // 2445-05-01: ext4 holds it, nanoseconds do not
    ::utimbuf rock{1000000000, 1000000000}, quote{15000000000, 15000000000};
    ASSERT_EQ(::utime((t_ / "Music/Rock").c_str(), &rock), 0);
    ASSERT_EQ(::utime((t_ / "Music/Rock'n").c_str(), &quote), 0);
    auto dm = create();

    // before and after bracket the lookups of the root and of a folder that does not exist on
    // disk; both records are expected to carry a date between them.
    const DateTime before = DateTime::now();
    const int root = dm->GetAudioPathIdent("C:\\");
    const int missing = dm->GetAudioPathIdent("C:\\Music\\Gone\\");
    const DateTime after = DateTime::now();
    // Surrounding blanks are trimmed, and a later lookup in another case finds the same row.
    const int rockId = dm->GetAudioPathIdent(" C:\\Music\\Rock\\ ");
    // The name asked for differs at one character from the folder made on disk, yet the date
    // checked below is that of the Rock'n folder.
    const int quoteId = dm->GetAudioPathIdent("C:\\Music\\Rock\xC2\xB7n\\");
    EXPECT_EQ(dm->GetAudioPathIdent("c:\\MUSIC\\rock\\"), rockId);
    EXPECT_EQ(dm->GetAudioPathIdent(""), 0);
    // Four rows: the root, Gone, Rock and the fourth; the empty name makes none.
    EXPECT_EQ(dm->CdPath().recordCount(), 4);

    struct Case {
        int ident;
        const char* affName;
        int level;
    };
    const Case cases[] = {
        {root, "C:\\", 1}, {missing, "Gone", 3}, {rockId, "Rock", 3}, {quoteId, "Rock\xC2\xB7n", 3}};
    Table& paths = dm->CdPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.affName);
        ASSERT_TRUE(paths.locate("ident", c.ident));
        EXPECT_EQ(paths.asString("PathAffName"), c.affName);
        EXPECT_EQ(paths.asInteger("pathLevel"), c.level);
        // The date text is the stored date formatted day/month/year.
        EXPECT_EQ(paths.asString("pathDateStr"), paths.asDateTime("pathDate").format("%d/%m/%Y"));
    }
    for (int ident : {root, missing}) {
        ASSERT_TRUE(paths.locate("ident", ident));
        EXPECT_GE(paths.asDateTime("pathDate"), before);
        EXPECT_LE(paths.asDateTime("pathDate"), after);
    }
    ASSERT_TRUE(paths.locate("ident", rockId));
    EXPECT_EQ(paths.asString("PathName"), "C:\\Music\\Rock\\");
    EXPECT_EQ(paths.asDateTime("pathDate"), DateTime::fromSystem(rockTime));
    ASSERT_TRUE(paths.locate("ident", quoteId));
    EXPECT_EQ(paths.asDateTime("pathDate"), DateTime::fromSystem(quoteTime));
    // The four-digit year starts at offset 6 of the day/month/year text, showing that the far date
    // survives the round trip.
    EXPECT_EQ(paths.asString("pathDateStr").substr(6), "2445");
}

// Each folder kind is saved in one file only: audio folders in mediaPicturepath.xml, picture
// folders in mediapath.xml and video folders in mediaVideopath.xml, as the cases require.
TEST_F(TdmmlTest, EachFolderKindLivesInItsOwnFile) {
    auto dm = create();
    dm->GetAudioPathIdent("C:\\AudioFolder\\");
    dm->GetPicturePathIdent("C:\\PictureFolder\\");
    dm->GetVideoPathIdent("C:\\VideoFolder\\");
    dm->SaveAll();
    struct Case {
        const char* file;
        const char* holds;
    };
    for (const Case& c : {Case{"mediaPicturepath.xml", "AudioFolder"}, Case{"mediapath.xml", "PictureFolder"},
                          Case{"mediaVideopath.xml", "VideoFolder"}}) {
        SCOPED_TRACE(c.file);
        const std::string content = readFile(t_ / c.file);
        for (const char* folder : {"AudioFolder", "PictureFolder", "VideoFolder"})
            EXPECT_EQ(content.find(folder) != std::string::npos, std::string_view(folder) == c.holds)
                << folder;
    }
}

// A removable file damaged while the program runs makes the switch throw and the main set is bound
// again; the same file at a start is set aside and its set begun again.
TEST_F(TdmmlTest, ADamagedRemovableFileNeverLeavesTheLibraryHalfBound) {
    {
        auto dm = create();
        dm->GetArtistIdent("Kept Artist");
        dm->SaveAll();
    }
    // Damaged after the start: switching to the disc's set fails, and the main set is bound again.
    auto dm = create();
    writeFile(t_ / "mediaVideopathAmo.xml", "<DATAPACKET Version=\"2.0\"><METADATA>");
    // The switch saves the main set first, so the artist kept below reaches disk before the
    // failure.
    EXPECT_THROW(dm->SelectTableSet(true), std::exception);
    EXPECT_FALSE(dm->RemovableSelected());
    EXPECT_TRUE(traced("Tdmml.SelectTableSet.EXCEPTION"));
    EXPECT_EQ(dm->ArtistCount(), 1);
    // The main set stays usable after the failed switch: counters recount, a new artist is made
    // and saved.
    dm->RecountIdents();
    EXPECT_GT(dm->GetArtistIdent("Another"), 0);
    dm->SaveAll();
    dm.reset();

    // Damaged at the start: the removable set is begun again, the main set stays.
    auto again = create();
    EXPECT_TRUE(traced("mediaVideopathAmo.xml set aside"));
    EXPECT_FALSE(traced("mediaartist.xml set aside"));
    // Two artists: the one saved first and "Another", saved after the failed switch.
    EXPECT_EQ(again->ArtistCount(), 2);
    again->SelectTableSet(true);
    EXPECT_TRUE(again->RemovableSelected());
}

// A child saves over and over until it is killed; each following start must find media and artists
// from one save, with no temporary or journal left.
TEST_F(TdmmlTest, AKillDuringASaveLeavesOneWholeSetBehind) {
    create()->SaveAll();
    // A fixed seed keeps the kill times the same from run to run.
    std::mt19937 rng(7);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child never leaves its loop; only the kill ends it.
        if (child == 0) {
            // New artists and the media that name them, saved again and again until the kill.
            Tdmml dm("C:\\", files_, nullptr);
            dm.DataModuleCreate();
            dm.RecountIdents();
            for (int i = 0;; ++i) {
                const int artist =
                    dm.GetArtistIdent("Artist " + std::to_string(round) + "-" + std::to_string(i));
                addMedia(dm, AudioFileWMedia,
                         "C:\\m" + std::to_string(round) + "-" + std::to_string(i) + ".mp3");
                dm.cdmediabib().edit();
                dm.cdmediabib().setField("MediaArtistIdent", artist);
                dm.cdmediabib().post();
                dm.SaveAll();
            }
        }
        ::usleep(2000 + rng() % 40000);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        traces_.clear();
        auto dm = create();
        EXPECT_FALSE(traced("was missing"));
        std::set<int> artists;
        Table& a = dm->CdArtist();
        for (a.first(); !a.eof(); a.next()) artists.insert(a.asInteger("ident"));
        Table& m = dm->cdmediabib();
        // Every media record names an artist that exists, which holds only when the media and
        // artist files come from the same save.
        for (m.first(); !m.eof(); m.next()) EXPECT_TRUE(artists.contains(m.asInteger("MediaArtistIdent")));
        for (const std::string& name : filesInFolder()) {
            EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
            EXPECT_NE(name, ".mediabib-save");
        }
    }
}

// Media records that name artist or genre rows which are gone get those rows back, or are pointed
// at a row of the same name.
TEST_F(TdmmlTest, MediaNamingRowsThatAreGoneGetThemBack) {
    int kept = 0;
    {
        auto dm = create();
        kept = dm->GetArtistIdent("Kept");
        for (const char* file : {"C:\\a.mp3", "C:\\b.mp3", "C:\\c.mp3"}) addMedia(*dm, AudioFileWMedia, file);
        Table& m = dm->cdmediabib();
        auto name = [&](int artist, const std::string& artistName, int genre, const std::string& genreName) {
            m.edit();
            m.setField("MediaArtistIdent", artist);
            m.setField("MediaArtistName", artistName);
            m.setField("MediaMp3GenreIdent", genre);
            m.setField("MediaMp3GenreName", genreName);
            m.post();
        };
        m.first();
        name(kept, "Kept", 0, "");
        m.next();
        // Artist 7 and genre 4 are named only here, so the start must make both rows again from
        // these names.
        name(7, "Lost", 4, "Jazz");  // neither row is there
        m.next();
        // No row has ident 9, but "Kept" has a row, so the record is pointed at that row's ident
        // instead of a new row being made.
        name(9, "Kept", 0, "");  // gone, but its name has another row
        dm->SaveAll();
    }
    traces_.clear();
    auto dm = create();
    EXPECT_TRUE(traced("CdArtist 7 (Lost) was missing; made again"));
    EXPECT_TRUE(traced("CdMp3Genre 4 (Jazz) was missing; made again"));
    EXPECT_TRUE(traced("CdArtist 9 (Kept) was missing; its media records now name " + std::to_string(kept)));
    EXPECT_TRUE(dm->CdArtist().locate("ident", 7));
    EXPECT_EQ(dm->CdArtist().asString("ArtistName"), "Lost");
    dm->RecountIdents();
    // The recount sees ident 7 among the remade rows, so a new artist gets more than 7.
    EXPECT_GT(dm->GetArtistIdent("New"), 7);  // never the ident of a row made again
    // Repaired once for good.
    traces_.clear();
    create();
    EXPECT_FALSE(traced("was missing"));
}

// Selecting the set already bound writes nothing; selecting the other one saves the bound set
// before loading the other.
TEST_F(TdmmlTest, SelectingTheBoundSetSavesNothingAndTheOtherSetSavesFirst) {
    auto dm = create();
    const auto old = fsys::file_time_type::clock::now() - std::chrono::hours(48);
    // File times set two days back show whether any file is rewritten.
    for (const std::string& name : kNineteenFiles) fsys::last_write_time(t_ / name, old);
    dm->GetArtistIdent("Unsaved");

    dm->SelectTableSet(false);
    for (const std::string& name : kNineteenFiles) EXPECT_EQ(fsys::last_write_time(t_ / name), old) << name;
    EXPECT_EQ(readFile(t_ / "mediaartist.xml").find("Unsaved"), std::string::npos);

    dm->SelectTableSet(true);
    EXPECT_TRUE(dm->RemovableSelected());
    EXPECT_NE(readFile(t_ / "mediaartist.xml").find("Unsaved"), std::string::npos);
    // The removable set holds no artist, and the unsaved one is now on disk in the main file.
    EXPECT_EQ(dm->ArtistCount(), 0);
    dm->GetArtistIdent("On the disc");

    dm->SelectTableSet(false);
    EXPECT_FALSE(dm->RemovableSelected());
    // Switching back saves the removable set's artist to its own file and reloads the main set
    // with "Unsaved".
    EXPECT_NE(readFile(t_ / "mediaartistAmo.xml").find("On the disc"), std::string::npos);
    EXPECT_EQ(dm->ArtistCount(), 1);
    EXPECT_TRUE(dm->CdArtist().locate("ArtistName", std::string("Unsaved")));
}

// A library holding every media kind with its folders, artists, genres, albums and links.
void fillLibrary(Tdmml& dm) {
    // On an empty library these are all ident 2, as the ClearMedia counter checks expect.
    const int artist = dm.GetArtistIdent("Artist");
    const int genre = dm.GetGenreIdent("Genre");
    const int album = dm.GetAlbumIdent("Album", 0);
    dm.AddArtistAlbum(artist, album, "Album", "Artist");
    dm.AddArtistGenre(artist, genre, "Genre", "Artist");
    dm.GetAudioPathIdent("C:\\Music\\");
    dm.GetVideoPathIdent("C:\\Video\\");
    dm.GetPicturePathIdent("C:\\Pictures\\");
    // Two audio files, one video, three pictures and one audio CD, matching the counts in the
    // ClearMedia cases.
    addMedia(dm, AudioFileWMedia, "C:\\Music\\1.mp3");
    addMedia(dm, AudioFileWMedia, "C:\\Music\\2.mp3");
    addMedia(dm, VideoFileWMedia, "C:\\Video\\1.avi");
    addMedia(dm, PictureFileWMedia, "C:\\Pictures\\1.jpg");
    addMedia(dm, PictureFileWMedia, "C:\\Pictures\\2.jpg");
    addMedia(dm, PictureFileWMedia, "C:\\Pictures\\3.jpg");
    addMedia(dm, AudioCD, "wmpcd://0/1");
}

TEST_F(TdmmlTest, ClearMediaRemovesOnlyTheChosenKinds) {
    struct Case {
        const char* name;
        bool audio, video, picture;
        int audioFiles, videoFiles, pictureFiles, audioCd;
        int artists, audioFolders, videoFolders, pictureFolders;
    };
    // Columns follow Case: flags, then media counts left, then artists (which also counts genres,
    // albums and both link kinds) and folders of each kind. Clearing audio also removes artists,
    // genres, albums, links and audio folders; the audio CD goes only when all three kinds are
    // cleared.
    const Case cases[] = {
        {"audio", true, false, false, 0, 1, 3, 1, 0, 0, 1, 1},
        {"video", false, true, false, 2, 0, 3, 1, 1, 1, 0, 1},
        {"picture", false, false, true, 2, 1, 0, 1, 1, 1, 1, 0},
        {"audio and picture", true, false, true, 0, 1, 0, 1, 0, 0, 1, 0},
        {"all", true, true, true, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto dm = create();
            // EmptyLibrary first, so each case starts from counters at 1 whatever the previous
            // case left.
            dm->EmptyLibrary();
            fillLibrary(*dm);
            dm->SaveAll();
            dm->ClearMedia(c.audio, c.video, c.picture);
            EXPECT_FALSE(dm->RemovableSelected());
            EXPECT_FALSE(dm->cdmediabib().filtered());
            EXPECT_EQ(dm->cdmediabib().filter(), "");
            // A kind cleared puts its counter back to 1; a kind kept leaves it at 2, the ident its
            // one row received.
            EXPECT_EQ(dm->counter(LibraryTable::CdArtist), c.audio ? 1 : 2);
            EXPECT_EQ(dm->counter(LibraryTable::cdVideoPath), c.video ? 1 : 2);
            EXPECT_EQ(dm->counter(LibraryTable::cdpicturepath), c.picture ? 1 : 2);
        }
        // What is left is on disk, as the next start sees it.
        auto dm = create();
        EXPECT_EQ(dm->AudioFileCount(), c.audioFiles);
        EXPECT_EQ(dm->VideoFileCount(), c.videoFiles);
        EXPECT_EQ(dm->PictureFileCount(), c.pictureFiles);
        EXPECT_EQ(dm->AudioCdCount(), c.audioCd);
        EXPECT_EQ(dm->ArtistCount(), c.artists);
        EXPECT_EQ(dm->GenreCount(), c.artists);
        EXPECT_EQ(dm->AlbumCount(), c.artists);
        EXPECT_EQ(dm->ArtistAlbumCount(), c.artists);
        EXPECT_EQ(dm->ArtistGenreCount(), c.artists);
        EXPECT_EQ(dm->CdPath().recordCount(), c.audioFolders);
        EXPECT_EQ(dm->VideoPathCount(), c.videoFolders);
        EXPECT_EQ(dm->PicturePathCount(), c.pictureFolders);
    }
}

// IsFileNew and FindFile trim blanks but compare case exactly.
TEST_F(TdmmlTest, IsFileNewAndFindFileCompareTheTrimmedNameExactly) {
    auto dm = create();
    fillLibrary(*dm);
    Table& media = dm->cdmediabib();
    // A filter that hides the audio records and a chosen index, which the checks below must give
    // back.
    media.setIndexName("cdmediabibIndex10");
    media.setFilter("MediaType = 'PictureFileWMedia'");
    media.setFiltered(true);

    // The filter hides the audio records; the check looks past it and gives the view back.
    EXPECT_FALSE(dm->IsFileNew("  C:\\Music\\2.mp3 "));
    EXPECT_TRUE(dm->IsFileNew("c:\\music\\2.mp3"));
    EXPECT_TRUE(dm->IsFileNew("C:\\Music\\3.mp3"));
    EXPECT_EQ(media.indexName(), "cdmediabibIndex10");
    EXPECT_EQ(media.filter(), "MediaType = 'PictureFileWMedia'");
    EXPECT_TRUE(media.filtered());
    EXPECT_EQ(media.recordCount(), 3);

    // FindFile leaves the cursor on the found record, switched to cdmediabibIndex17 with the
    // filter off.
    EXPECT_FALSE(dm->FindFile("c:\\music\\2.mp3"));
    ASSERT_TRUE(dm->FindFile("C:\\Music\\2.mp3 "));
    EXPECT_EQ(media.asString("MediaFileName"), "C:\\Music\\2.mp3");
    EXPECT_EQ(media.indexName(), "cdmediabibIndex17");
    EXPECT_FALSE(media.filtered());

    dm->SaveAll();
    dm->SelectTableSet(true);
    addMedia(*dm, AudioFileWMedia, "D:\\track.mp3");
    EXPECT_TRUE(dm->IsFileNew("D:\\track.mp3"));
}

// Idents 9 and 5 are posted directly, so the counter knows neither until RecountIdents.
TEST_F(TdmmlTest, RecountIdentsContinuesAfterTheLargestIdentBehindAnyFilter) {
    auto dm = create();
    Table& artists = dm->CdArtist();
    for (int ident : {9, 5}) {
        artists.insert();
        artists.setField("ident", ident);
        artists.setField("ArtistName", "Artist " + std::to_string(ident));
        artists.post();
    }
    dm->AddArtistAlbum(5, 1, "x", "y");
    dm->AddArtistAlbum(9, 1, "x", "z");
    dm->AddArtistAlbum(9, 2, "w", "z");
    artists.setFilter("ident = 5");
    artists.setFiltered(true);

    // Each counter becomes the largest ident plus one, counting rows the filter hides: 9 gives 10,
    // three links give 4, empty tables give 1.
    dm->RecountIdents();
    EXPECT_EQ(dm->counter(LibraryTable::CdArtist), 10);
    EXPECT_EQ(dm->counter(LibraryTable::cdArtistAlbum), 4);
    EXPECT_EQ(dm->counter(LibraryTable::cdmediabib), 1);
    EXPECT_EQ(dm->counter(LibraryTable::cdVideoPath), 1);
    EXPECT_TRUE(artists.filtered());
    EXPECT_EQ(artists.filter(), "ident = 5");
    EXPECT_EQ(artists.recordCount(), 1);

    artists.setFiltered(false);
    // The counter at 10 gives 11 to the next artist; the empty genre table gives 2.
    EXPECT_EQ(dm->GetArtistIdent("Newcomer"), 11);
    EXPECT_EQ(dm->GetGenreIdent("First genre"), 2);
}

// MoveBy returns true when it moved the whole distance and false when it stopped at the first or
// last record.
TEST_F(TdmmlTest, MoveByStopsAtEitherEndAndSaysSo) {
    auto dm = create();
    for (int i = 0; i < 5; ++i) dm->GetArtistIdent("Artist " + std::to_string(i));
    Table& t = dm->CdArtist();
    struct Case {
        int start;  // record number before the move
        int distance;
        bool full;
        int end;
    };
    // With five records: from 2 by 10 stops at 5 and returns false; from 5 by -4 reaches 1 exactly
    // and returns true.
    const Case cases[] = {
        {3, 0, true, 3},  {1, 2, true, 3},    {1, 4, true, 5},   {2, 10, false, 5},
        {5, 1, false, 5}, {4, -10, false, 1}, {1, -1, false, 1}, {5, -4, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " by " + std::to_string(c.distance));
        t.setRecNo(c.start);
        EXPECT_EQ(Tdmml::MoveBy(t, c.distance), c.full);
        EXPECT_EQ(t.recNo(), c.end);
    }
}

// The type counts look past the table's view and give back its index name, filter text, filtered
// flag and current record.
TEST_F(TdmmlTest, MediaTypeCountsGiveTheMediaTableBackAsTheyFoundIt) {
    auto dm = create();
    fillLibrary(*dm);
    Table& media = dm->cdmediabib();
    media.setIndexName("cdmediabibIndex17");
    media.setFilter("MediaDrive = 'C'");
    media.setFiltered(false);
    // Record 4 of the unfiltered table under this index, whose file name must still be current
    // after the counts.
    media.setRecNo(4);
    const std::string current = media.asString("MediaFileName");

    EXPECT_EQ(dm->AudioFileCount(), 2);
    EXPECT_EQ(dm->VideoFileCount(), 1);
    EXPECT_EQ(dm->PictureFileCount(), 3);
    EXPECT_EQ(media.indexName(), "cdmediabibIndex17");
    EXPECT_EQ(media.filter(), "MediaDrive = 'C'");
    EXPECT_FALSE(media.filtered());
    EXPECT_EQ(media.asString("MediaFileName"), current);

    media.setFiltered(true);
    EXPECT_EQ(dm->AudioCdCount(), 1);
    EXPECT_FALSE(media.filtered());
}

}  // namespace
}  // namespace vlm::library
