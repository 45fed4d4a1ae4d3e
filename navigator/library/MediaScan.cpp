// The scan itself: the folder list, the counting pass, the walk and the adding of each file, and the
// progress window's start modes.

#include <cmath>
#include <filesystem>
#include <optional>

#include "navigator/library/PageForm.h"
#include "navigator/library/TVlmmediabib.h"
#include "navigator/library/tags/OtherFormats.h"
#include "navigator/library/tags/VideoProbe.h"
#include "platform/drives/ProgramFolder.h"
#include "platform/fs/HostFiles.h"
#include "platform/text/Text.h"

namespace vlm::library {

namespace {

// Keeps the text before the first NUL, so a tag padded with zero bytes such as "Abc\0\0" becomes
// "Abc". Text without a NUL comes back whole.
std::string cutAtNul(std::string s) {
    if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
    return s;
}

// An exact, case-sensitive match, which is why every caller upper-cases and trims the extension
// before asking.
bool contains(const std::vector<std::string>& list, const std::string& item) {
    for (const auto& x : list)
        if (x == item) return true;
    return false;
}

}  // namespace

// Kept folders stay in the list's order, and a folder that does not exist is skipped before it can
// drop anything. With recursion on, "C:\Music;C:\Music\Rock" keeps only C:\Music.
// "C:\Music\Rock;C:\Music" keeps both, because only earlier entries are compared. With recursion
// off, only an exact repeat of the upper-cased key is dropped.
std::vector<std::string> TVlmmediabib::normalisedFolders() const {
    std::vector<std::string> kept, keys;
    for (std::string_view entry : text::splitNonEmpty(folderList_, ';')) {
        std::string folder = platform::applyFolderRule(entry);
        if (!s_.files.folderExists(folder)) continue;
        std::string key = text::asciiUpper(text::trim(folder));
        bool drop = false;
        for (const std::string& earlier : keys)
            drop = drop || (recursive_ ? key.find(earlier) != std::string::npos : key == earlier);
        if (drop) continue;
        kept.push_back(std::move(folder));
        keys.push_back(std::move(key));
    }
    return kept;
}

// Serves both passes. Counting adds matching files to count and reports folders; adding hands each
// file to AddFile. visited is shared by the whole recursion from one listed folder.
void TVlmmediabib::walk(const std::string& start, bool counting, int& count, std::set<std::string>& visited) {
    // Abort stops only the adding pass; a count always runs to the end.
    if (!counting && abort_) return;
    std::string folder = start;
    for (char& c : folder)
        if (c == '/') c = '\\';
    folder = platform::applyFolderRule(folder);
    if (counting && hooks_.folder) hooks_.folder(folder);
    // A folder reached twice (through a link back up the tree) is walked once, so that a loop ends.
    auto host = s_.files.drives().toHost(folder);
    // A folder the drive map cannot place on the host is passed over and counts nothing.
    if (!host) return;
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(*host, ec);
    // When the canonical path cannot be found, the host path as given is the visit key.
    if (!visited.insert(ec ? host->string() : real.string()).second) return;
    std::vector<platform::DirEntry> entries;
    try {
        entries = s_.files.listFolder(folder);
    } catch (const fs::FileError&) {
        return;  // an unreadable folder is passed over; the scan goes on
    }
    for (const platform::DirEntry& entry : entries) {
        if (!counting && abort_) return;
        const std::string path = folder + entry.name;
        // Rejected names are skipped in both passes but traced only while adding, so the counting
        // walk adds no trace lines.
        if (auto why = unreachableName(entry.name)) {
            if (!counting) trace("TVlmmediabib.Scan : " + text::toValidUtf8(path) + " passed over: " + *why);
            continue;
        }
        if (entry.isDirectory) {
            if (recursive_) walk(path, counting, count, visited);
        } else if (counting) {
            const std::string ext = text::asciiUpper(text::trim(fileExtension(entry.name)));
            // A file counts once, at the first selected kind whose list holds its extension, in
            // the same order AddFile tries them.
            for (Kind kind : {Audio, Video, Picture}) {
                if (kinds_[kind] && contains(extensions_[kind], ext)) {
                    ++count;
                    break;
                }
            }
        } else {
            // Names that are not UTF-8 are kept in the form the tables store, so that a second scan
            // recognises the file.
            AddFile(text::toValidUtf8(path));
        }
    }
}

// Each start mode calls this before Scan. It reads the extension lists that AddFile matches
// against and leaves in total_ the total the file hook receives during Scan.
int TVlmmediabib::CountFiles() {
    readExtensions();
    int count = 0;
    for (const std::string& folder : normalisedFolders()) {
        std::set<std::string> visited;
        walk(folder, true, count, visited);
    }
    total_ = count;
    return count;
}

void TVlmmediabib::Scan() {
    abort_ = false;
    scanRunning_ = true;
    handled_ = 0;
    // The flag blocks the remote's keys: it must not outlive a scan that failed.
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running{scanRunning_};
    // Emptied and filled again as one change: a scan that cannot be saved leaves the library as it was.
    if (clearMode_) {
        s_.dm.EmptyTables();
    } else {
        s_.dm.RecountIdents();
    }
    // On removable media the VOB and IFO marks start false, and AddFile sets them when it meets
    // such a file.
    if (s_.dm.RemovableSelected()) vobMark_ = ifoMark_ = false;
    int unused = 0;
    for (const std::string& folder : normalisedFolders()) {
        if (abort_) break;
        std::set<std::string> visited;  // per listed folder: a folder listed twice is walked twice
        walk(folder, false, unused, visited);
    }
    // Reached after an abort too, so files added before the abort go to the save.
    s_.dm.SaveAllOrGoBack();
    // A last report with an empty name and handled equal to total; the page hook reads the empty
    // name as the final call.
    if (hooks_.file) hooks_.file(std::string(), total_, total_);
}

// Only selected kinds are tried, in the order audio, video, picture. A file that matches none is
// not stored, yet on removable media its extension can still set the VOB or IFO mark.
void TVlmmediabib::AddFile(const std::string& fileName) {
    const std::string ext = text::asciiUpper(text::trim(fileExtension(fileName)));
    if (kinds_[Audio] && contains(extensions_[Audio], ext)) {
        addAudioFile(fileName);
    } else if (kinds_[Video] && contains(extensions_[Video], ext)) {
        addVideoOrPicture(fileName, Video);
    } else if (kinds_[Picture] && contains(extensions_[Picture], ext)) {
        addVideoOrPicture(fileName, Picture);
    }
    if (s_.dm.RemovableSelected()) {
        if (ext == ".VOB") {
            vobMark_ = true;
            trace("TVlmmediabib.AddFile.Vobfile IS PRESENT");
        } else if (ext == ".IFO") {
            ifoMark_ = true;
            trace("TVlmmediabib.AddFile.IFOfile IS PRESENT");
        }
    }
}

void TVlmmediabib::addAudioFile(const std::string& fileName) {
    // Counted and reported before the new-file check, so a file already in the library still
    // advances the progress.
    ++handled_;
    if (hooks_.file) hooks_.file(fileName, handled_, total_);
    auto lang = [&](std::string_view ident, std::string_view fallback) {
        return s_.langText ? s_.langText(ident, fallback) : std::string(fallback);
    };
    const std::string otherArtists = lang("K00102", "Autres Artistes");
    const std::string various = lang("K00103", "Divers");
    const std::string nameTitle = storedForm(fileNameOf(fileName));
    std::string artist = otherArtists, album = various, genre = various, title = nameTitle, year, comment,
                track;
    std::string duration = "0";
    std::int32_t trackInteger = 0;
    // A file the drive map cannot place keeps the fallbacks: its file name as title, the language
    // texts for artist, album and genre, and duration "0".
    if (auto host = s_.files.drives().toHost(fileName)) {
        auto tagText = [&](const std::string& value, const std::string& fallback) {
            // Cut at the NUL, then put in composed and stored form. An empty result takes the
            // fallback, so a blank artist tag stores as the other-artists text.
            std::string cut = storedForm(composedForm(cutAtNul(value)));
            return cut.empty() ? fallback : cut;
        };
        // MP3 keeps its own reader (its rules and its speed); the other formats are read with TagLib, and
        // what TagLib cannot read is tried as MPEG audio, as every audio file once was.
        std::optional<TitleTags> read;
        if (!text::iequals(fileExtension(fileName), ".mp3")) read = readOtherFormatTags(*host);
        if (!read) {
            mpeg_.ReadFromFile(*host);
            id3_.ReadTags(*host);
            read = TitleTags{id3_.Title(), id3_.Artist(),  id3_.Album(), id3_.Genre(),
                             id3_.Year(),  id3_.Comment(), id3_.Track(), mpeg_.Duration()};
        }
        artist = tagText(read->artist, otherArtists);
        album = tagText(read->album, various);
        genre = tagText(read->genre, various);
        title = tagText(read->title, nameTitle);
        year = std::move(read->year);
        comment = std::move(read->comment);
        track = read->track.empty() ? "0" : std::move(read->track);
        // Rounded to whole seconds before scaling, so 183.6 s stores "184000". std::nearbyint
        // follows the rounding mode, which is nearest-even by default, so 2.5 s stores "2000".
        duration = std::to_string(static_cast<long long>(std::nearbyint(read->seconds)) * 1000);
        trackInteger = text::parseInt32(track).value_or(0);
    }
    const std::string name(text::trim(fileName));
    // The check comes after the tags are read, so a file that is already known is still opened and
    // parsed before it is passed over.
    if (!clearMode_ && !s_.dm.IsFileNew(name)) return;

    Tdmml& dm = s_.dm;
    // These lookups and links run outside the try below, so an exception from them is not caught
    // here and leaves Scan.
    const int artistIdent = dm.GetArtistIdent(artist);
    const std::string folder = storedForm(fileFolder(name));
    const int pathIdent = dm.GetAudioPathIdent(folder);
    const int genreIdent = dm.GetGenreIdent(genre);
    const int albumIdent = dm.GetAlbumIdent(album, 0);
    dm.AddArtistAlbum(artistIdent, albumIdent, album, artist);
    dm.AddArtistGenre(artistIdent, genreIdent, genre, artist);

    try {
        // MediaDrive is the first character of the trimmed name, "C" for "C:\Music\a.mp3".
        postMediaRecord({{"MediaFileName", name},
                         {"MediaPlayCounter", 0},
                         {"MediaTitle", std::string(text::trim(title))},
                         {"MediaArtistIdent", artistIdent},
                         {"MediaMp3GenreIdent", genreIdent},
                         {"MediaMp3AlbumIdent", albumIdent},
                         {"MediaYear", year},
                         {"MediaTrack", track},
                         {"MediaTrackInteger", trackInteger},
                         {"MediaComment", std::string(text::trim(comment))},
                         {"MediaDuration", duration},
                         {"MediaType", std::string(AudioFileWMedia)},
                         {"MediaMp3GenreName", genre},
                         {"MediaMp3AlbumName", album},
                         {"MediaArtistName", artist},
                         {"MediaPathName", folder},
                         {"MediaPathIdent", pathIdent},
                         {"MediaDrive", name.substr(0, 1)}});
    } catch (const TableError&) {
        // A record that cannot be stored is left out; the scan goes on.
    }
}

// Any failure while setting a field or posting cancels the insert before rethrowing, so the table
// is not left inserting when the next file comes.
void TVlmmediabib::postMediaRecord(const std::vector<std::pair<std::string_view, Value>>& fields) {
    Table& media = s_.dm.cdmediabib();
    media.insert();
    try {
        media.setField("Ident", s_.dm.NextIdent(LibraryTable::cdmediabib));
        for (const auto& [field, value] : fields) media.setField(field, value);
        media.post();
    } catch (...) {
        media.cancel();
        throw;
    }
}

// Follows the same progress and new-file rules as audio but reads no tags. The title is the file
// name, and the artist, genre and album idents are 0.
void TVlmmediabib::addVideoOrPicture(const std::string& fileName, Kind kind) {
    ++handled_;
    if (hooks_.file) hooks_.file(fileName, handled_, total_);
    Tdmml& dm = s_.dm;
    const std::string name = storedForm(text::trim(fileName));
    if (!clearMode_ && !dm.IsFileNew(name)) return;
    const std::string folder = fileFolder(name);
    const int pathIdent = kind == Video ? dm.GetVideoPathIdent(folder) : dm.GetPicturePathIdent(folder);
    std::vector<std::pair<std::string_view, Value>> fields = {
        {"MediaFileName", name},
        {"MediaPlayCounter", 0},
        {"MediaTitle", std::string(text::trim(fileNameOf(name)))},
        {"MediaArtistIdent", 0},
        {"MediaMp3GenreIdent", 0},
        {"MediaMp3AlbumIdent", 0},
        {"MediaType", std::string(kind == Video ? VideoFileWMedia : PictureFileWMedia)},
        {"MediaPathName", folder},
        {"MediaPathIdent", pathIdent},
        {"MediaDrive", name.substr(0, 1)}};
    // The text columns that audio files fill from tags are stored blank.
    for (const char* empty : {"MediaYear", "MediaTrack", "MediaComment", "MediaMp3GenreName",
                              "MediaMp3AlbumName", "MediaArtistName"})
        fields.emplace_back(empty, std::string());
    // A video's length as its demuxer sees it, in the milliseconds the titles keep; unknown stays blank.
    std::string duration;
    if (kind == Video)
        if (auto host = s_.files.drives().toHost(fileName))
            if (auto seconds = videoSeconds(*host))
                duration = std::to_string(static_cast<long long>(std::nearbyint(*seconds * 1000)));
    fields.emplace_back("MediaDuration", duration);
    if (kind == Picture) fields.emplace_back("MediaTrackInteger", 0);
    // No try surrounds this call, so a TableError here leaves the walk and Scan.
    postMediaRecord(fields);
}

// Total 200: handled 20 gives 10. Handled 21 gives 10.5, which rounds to the even 10 and is
// reported again. Handled 25 gives 12.5, rounded to 12, which is not a step. Total 3: handled 1
// gives 33, not reported; handled 3 gives 100.
std::optional<int> TVlmmediabib::PageProgressPercent(int handled, int total, bool finalCall) {
    // Nothing to count: the final report says the scan is complete.
    if (total <= 0) return finalCall ? std::optional<int>(100) : std::nullopt;
    // handled / total × 100, rounded to the nearest integer, halves to even.
    long long num = static_cast<long long>(handled) * 100;
    long long q = num / total, r = num % total;
    if (2 * r > total || (2 * r == total && q % 2 == 1)) ++q;
    // Step 10 for more than 100 files, 25 for 50 to 100, and 50 for fewer than 50.
    const int step = total > 100 ? 10 : total >= 50 ? 25 : 50;
    if (q % step != 0) return std::nullopt;
    return static_cast<int>(q);
}

// ---- The progress window's start modes -------------------------------------------------------------

namespace {

// The hooks are tied to one run only.
struct HookScope {
    TVlmmediabib::Hooks& hooks;
    ~HookScope() { hooks = {}; }
};

}  // namespace

// Sets the caption, hooks the view into the scan, sets the maximum from the count, then scans. A
// std::exception from either call is caught and its text returned, empty on success, and the view
// closes either way.
std::string ProgressAddMedia::Start(ProgressView& view, const std::string& caption) {
    view.SetCaption(caption);
    if (trace_) trace_("TProgressAddMediaForm.Start.Begin");
    view.SetPosition(0);
    TVlmmediabib::Hooks& hooks = engine_.ProgressHooks();
    // Clears the hooks when Start returns, so the lambdas below, which hold a reference to view,
    // are not called after that.
    HookScope scope{hooks};
    hooks.file = [&view](const std::string& file, int position, int) {
        view.ProcessMessages();
        view.SetPosition(position);
        view.ShowText(std::string(fileNameOf(file)));
        view.ProcessMessages();
    };
    hooks.folder = [&view](const std::string& folder) {
        view.ShowText(folder);
        view.ProcessMessages();
    };
    std::string failure;
    try {
        // The maximum is the file count and the position is handled_, so both are counted in
        // files.
        view.SetMaximum(engine_.CountFiles());
        engine_.Scan();
    } catch (const std::exception& e) {
        failure = e.what();
        if (trace_) trace_("TProgressAddMediaForm.Start.EXCEPTION : " + failure);
    }
    if (trace_) trace_("TProgressAddMediaForm.Start.End");
    view.Close();
    return failure;
}

// Reports only through the main page's script. No exception is caught here, so a failure reaches
// the caller after the hooks are cleared.
void ProgressAddMedia::StartWithPageProgress(
    const std::function<void(const std::string& script)>& callMainPage) {
    TVlmmediabib::Hooks& hooks = engine_.ProgressHooks();
    HookScope scope{hooks};
    // An empty file name marks the closing report from Scan.
    hooks.file = [&callMainPage](const std::string& file, int handled, int total) {
        if (auto percent = TVlmmediabib::PageProgressPercent(handled, total, file.empty());
            percent && callMainPage)
            callMainPage("delphiMsg_MBCdParsingProgress('" + std::to_string(*percent) + "')");
    };
    engine_.CountFiles();
    engine_.Scan();
}

std::string ProgressAddMedia::StartNoProgress() {
    if (trace_) trace_("TProgressAddMediaForm.StartNoProgress.Begin");
    HookScope scope{engine_.ProgressHooks()};
    // Any hooks still set are cleared before the run, and the scope clears them again after it.
    engine_.ProgressHooks() = {};
    try {
        engine_.CountFiles();
        engine_.Scan();
    } catch (const std::exception& e) {
        if (trace_) trace_(std::string("TProgressAddMediaForm.StartNoProgress.EXCEPTION : ") + e.what());
        return e.what();
    }
    return {};
}

}  // namespace vlm::library
