/*
 * Implements the scanning engine declared in TVlmmediabib.h. The constructor wires the CD player,
 * the shared library context, the play list, the folder queries and the directory browser, and the
 * lambdas capturing this are only called later, so each can reach a part built after it. Extension
 * lists come from the registry's folder key, and any missing default is written back. The add
 * operations turn a page's folder list into a semicolon list, switch on one kind and scan in the
 * progress mode named. CD parsing empties the other table set, scans each kind in turn, adds
 * audio-CD tracks and saves; the remaining operations report media types or clear one kind.
 */
#include "navigator/library/TVlmmediabib.h"

#include <cctype>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "navigator/library/CountedField.h"
#include "navigator/library/DirectoryBrowser.h"
#include "navigator/library/LibraryContext.h"
#include "navigator/library/LibraryQueries.h"
#include "navigator/library/PageForm.h"
#include "navigator/library/PlayList.h"
#include "platform/registry/NavigatorKeys.h"
#include "platform/text/Text.h"

namespace vlm::library {

using platform::RegistryError;
using platform::RootKey;

namespace {

using platform::kFolderKey;

// A kind's registry value name paired with the list used when that value is missing or blank.
struct ExtensionSetting {
    std::string_view value;
    std::string_view fallback;
};
// In Kind order: audio, video, picture. A new install gets what Linux collections hold; lists a person
// already has stay as they are.
constexpr std::array<ExtensionSetting, 3> kExtensionSettings = {{
    {"Extension_mp3", "mp3;flac;ogg;oga;opus;m4a;aac;wav;wma"},
    {"Extension_video", "avi;mpeg;mpg;mpe;mp4;m4v;mkv;webm;mov;ts;vob"},
    {"Extension_picture", "jpeg;jpg;bmp;png;gif;webp"},
}};

// "*.Mp3", ".mp3" and "mp3" all give ".MP3". Empty items name nothing and are left out.
std::vector<std::string> parseExtensions(std::string_view list) {
    // Traced: "*.Mp3" trims and uppercases to "*.MP3", loses the star and stays ".MP3"; "mp3"
    // becomes "MP3", then ".MP3"; a lone "*" is empty after the erase and is skipped.
    std::vector<std::string> out;
    for (std::string_view item : text::splitNonEmpty(list, ';')) {
        std::string ext = text::asciiUpper(text::trim(item));
        if (!ext.empty() && ext.front() == '*') ext.erase(0, 1);
        if (ext.empty()) continue;
        if (ext.front() != '.') ext.insert(0, 1, '.');
        out.push_back(std::move(ext));
    }
    return out;
}

// A text between single quotes in a filter, whatever it holds.
std::string filterText(std::string_view s) {
    // Each apostrophe is doubled inside the quotes, so O'Neil gives 'O''Neil' and the filter
    // cannot end the text early.
    std::string out = "'";
    for (char c : s) {
        out.push_back(c);
        if (c == '\'') out.push_back('\'');
    }
    return out + "'";
}

}  // namespace

// Order matters: readExtensions fills extensions_ before the browser can ask for them, and the
// media-type source is set only after queries_ exists, because its lambda reads queries_ on each
// call.
TVlmmediabib::TVlmmediabib(Services services) : s_(std::move(services)) {
    cdAudio_ = std::make_unique<CdAudio>(
        CdAudio::Services{s_.cd, s_.trace, s_.callMainPage, [this] { return CdRomDrives(); }});
    readExtensions();
    context_ = std::make_unique<LibraryContext>(
        LibraryContext{s_.dm, s_.files, s_.registry, s_.trace, s_.langText, s_.parseResultInXml});
    // The play list's loads bring files into the library through this engine's own AddFile.
    playList_ = std::make_unique<PlayList>(*context_, PlayList::engineAddFile(*this));
    queries_ = std::make_unique<LibraryQueries>(
        *context_, [this](int nbitems, std::string_view anchor, int offset, std::string_view dataType) {
            return playList_->loadFolderDataPage(nbitems, anchor, offset, dataType);
        });
    playList_->setMediaTypeSource([this] { return queries_->MediaType(); });
    playList_->setProgressWindow(s_.makeProgressWindow);
    // The browser gets freshly reread lists on every request, not the ones read at construction.
    directories_ = std::make_unique<DirectoryBrowser>(*context_, [this]() -> const ExtensionLists& {
        readExtensions();
        return extensions_;
    });
}

TVlmmediabib::~TVlmmediabib() = default;

std::string_view TVlmmediabib::ExtensionValueName(Kind kind) {
    // at() throws std::out_of_range for a kind outside 0 to 2 instead of reading past the table.
    return kExtensionSettings.at(kind).value;
}

std::string_view TVlmmediabib::DefaultExtensions(Kind kind) {
    return kExtensionSettings.at(kind).fallback;
}

// Read again before each scan and each folder listing: the lists can be changed in the options dialog
// or by a page while the program runs.
void TVlmmediabib::readExtensions() {
    std::optional<platform::RegKey> key;
    try {
        key = platform::RegKey::open(s_.registry, RootKey::CurrentUser, kFolderKey, true);
    } catch (const RegistryError&) {
        // Without the key every list keeps its default.
    }
    for (std::size_t k = 0; k < kExtensionSettings.size(); ++k) {
        const ExtensionSetting& setting = kExtensionSettings[k];
        std::string list(setting.fallback);
        // Without an open key every kind keeps its fallback list.
        if (key) {
            // A stored value that is blank counts as unset: the fallback is used in memory, but
            // the blank value is left in the registry because the write only happens when the
            // value does not exist at all.
            if (auto stored = key->readString(setting.value); stored && !text::trim(*stored).empty()) {
                list = *stored;
            } else if (!key->valueExists(setting.value)) {
                try {
                    // A failed write is ignored; the fallback already applies for this run.
                    key->writeString(setting.value, setting.fallback);
                } catch (const RegistryError&) {
                }
            }
        }
        // extensions_ is indexed in Kind order, matching kExtensionSettings.
        extensions_[k] = parseExtensions(list);
    }
}

void TVlmmediabib::trace(std::string_view line) const {
    if (s_.trace) s_.trace(line);
}

std::vector<char> TVlmmediabib::CdRomDrives() const {
    std::vector<char> out;
    // Letters run from D to Z inclusive, so the result is in letter order as the header promises.
    for (char letter = 'D'; letter <= 'Z'; ++letter)
        if (s_.files.drives().driveType(letter) == platform::DriveType::CdRom) out.push_back(letter);
    return out;
}

// ---- Operations of the bridge ----------------------------------------------------------------------

std::string TVlmmediabib::addKind(Kind kind, std::string_view adirectory, std::string_view psubfolder,
                                  std::string_view pProgress) {
    // With the middle dot as separator, "C:/Music·D:/Pics" becomes "C:\Music;D:\Pics"; the dot may
    // be several bytes, so i skips its remaining bytes before the loop's own increment.
    std::string list;
    for (std::size_t i = 0; i < adirectory.size(); ++i) {
        if (adirectory.substr(i, kMiddleDot.size()) == kMiddleDot) {  // pages separate folders with it
            list.push_back(';');
            i += kMiddleDot.size() - 1;
        } else {
            list.push_back(adirectory[i] == '/' ? '\\' : adirectory[i]);
        }
    }
    // Subfolders are walked only when the page sends "1"; recursion is set back on after the scan,
    // including on the exception path.
    recursive_ = psubfolder == "1";
    s_.dm.SelectTableSet(false);
    Table& media = s_.dm.cdmediabib();
    media.setFiltered(false);
    if (!media.active()) media.open();
    // Clear mode is on only when the library holds no media records yet.
    clearMode_ = media.recordCount() == 0;
    kinds_ = {false, false, false};
    // A blank folder list scans nothing and still gives the empty answer.
    if (!text::trim(list).empty()) {
        kinds_[kind] = true;
        folderList_ = list;
        try {
            runWithProgress(pProgress);
        } catch (...) {
            recursive_ = true;
            throw;
        }
    }
    recursive_ = true;
    return {};
}

std::string TVlmmediabib::delphi_MBAddAudio(std::string_view adirectory, std::string_view psubfolder,
                                            std::string_view pProgress) {
    return addKind(Audio, adirectory, psubfolder, pProgress);
}

std::string TVlmmediabib::delphi_MBAddVideo(std::string_view adirectory, std::string_view psubfolder,
                                            std::string_view pProgress) {
    return addKind(Video, adirectory, psubfolder, pProgress);
}

std::string TVlmmediabib::delphi_MBAddPicture(std::string_view adirectory, std::string_view psubfolder,
                                              std::string_view pProgress) {
    return addKind(Picture, adirectory, psubfolder, pProgress);
}

// A scan the library could not save is the page's error, not an answer: what was found stays in memory
// and goes to disk with the next save that succeeds.
void TVlmmediabib::runWithProgress(std::string_view mode) {
    // Mode "1" reports to the page and lets errors through; "0" and any mode without a window
    // factory run silently; other modes use a window. A non-empty failure text becomes an
    // exception.
    ProgressAddMedia run(*this, s_.trace);
    std::string failure;
    if (mode == "1") {
        run.StartWithPageProgress(s_.callMainPage);
    } else if (mode == "0") {
        failure = run.StartNoProgress();
    } else if (auto window = s_.makeProgressWindow ? s_.makeProgressWindow() : nullptr) {
        failure = run.Start(*window, s_.langText ? s_.langText("K00038", "Progression") : "Progression");
    } else {
        failure = run.StartNoProgress();
    }
    if (!failure.empty()) throw std::runtime_error("the library could not be saved: " + failure);
}

std::string TVlmmediabib::delphi_MBCdParsing(std::string_view Adrive, int aprogress) {
    trace("TVlmmediabib.delphi_MBCdParsing.begin ");
    kinds_ = {true, true, true};
    const std::vector<char> drives = CdRomDrives();
    std::string list;
    // Only the first character of Adrive is used, so "E" or "E:" both give "E:\"; with no drive
    // given, every CD-ROM drive is listed, as in "D:\;E:\".
    if (!Adrive.empty()) {
        list = std::string(1, Adrive.front()) + ":\\";
    } else {
        for (char d : drives) list += (list.empty() ? "" : ";") + std::string(1, d) + ":\\";
    }
    folderList_ = list;
    // The second table set is selected and emptied before scanning, so every parse starts from an
    // empty disc table.
    s_.dm.SelectTableSet(true);
    s_.dm.EmptyTables();
    for (Kind kind : {Audio, Video, Picture}) {
        kinds_ = {false, false, false};
        kinds_[kind] = true;
        clearMode_ = false;
        // Each kind gets its own scan with clear mode off; a progress value outside 0 to 2 skips
        // scanning entirely.
        if (aprogress >= 0 && aprogress <= 2) runWithProgress(std::to_string(aprogress));
    }
    if (drives.empty()) throw std::runtime_error("no CD-ROM drive");
    // Audio tracks are read from the first CD-ROM drive in letter order.
    AddAudioCd(drives.front());
    s_.dm.SaveAllOrGoBack();
    // The answer is the disc table's record count as a counted field.
    std::string answer = countedField(std::to_string(s_.dm.cdmediabib().recordCount()));
    trace("TVlmmediabib.delphi_MBCdParsing.End");
    return answer;
}

void TVlmmediabib::AddAudioCd(char letter) {
    trace(std::string("TVlmmediabib.AddAudioCd.begin : ") + letter);
    const auto& drives = s_.files.drives();
    // Only a CD-ROM drive whose volume label is exactly "Audio CD" is read; any other disc adds no
    // tracks.
    if (drives.driveType(letter) != platform::DriveType::CdRom || drives.volumeLabel(letter) != "Audio CD")
        return;
    platform::CdAudioDevice& cd = s_.cd;
    cd.Close();
    if (!cd.Open(letter)) {
        if (!cd.ErrorMessage().empty())
            trace("TVlmmediabib.AddAudioCd.localMediaPlayer.ErrorMessage(OPEN) : " + cd.ErrorMessage());
        // After a failed open the code waits one second and still asks for the track count; a
        // negative count ends the import.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    const int tracks = cd.NumberOfTracks();
    if (tracks < 0) {
        trace("TVlmmediabib.AddAudioCd.localMediaPlayer.ErrorMessage(TRACKS) : " + cd.ErrorMessage());
        return;
    }
    const std::vector<char> cdDrives = CdRomDrives();
    int driveIndex = 0;
    while (driveIndex < static_cast<int>(cdDrives.size()) &&
           cdDrives[static_cast<std::size_t>(driveIndex)] != letter)
        ++driveIndex;
    const std::string drive(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    const int pathIdent = s_.dm.GetAudioPathIdent(drive);
    for (int n = 1; n <= tracks; ++n) {
        const std::string fileName = "wmpcd://" + std::to_string(driveIndex) + "/" + std::to_string(n);
        // A negative track length is stored as a duration of 0.
        const std::int64_t length = cd.TrackLength(n);
        postMediaRecord({{"MediaFileName", fileName},
                         {"MediaPlayCounter", 0},
                         {"MediaTitle", "Piste " + std::to_string(n)},
                         {"MediaArtistIdent", 0},
                         {"MediaMp3GenreIdent", 0},
                         {"MediaMp3AlbumIdent", 0},
                         {"MediaYear", std::string()},
                         {"MediaTrack", std::to_string(n)},
                         {"MediaComment", std::string()},
                         {"MediaDuration", std::to_string(length < 0 ? 0 : length)},
                         {"MediaType", std::string(AudioCD)},
                         {"MediaMp3GenreName", std::string()},
                         {"MediaMp3AlbumName", std::string()},
                         {"MediaArtistName", std::string()},
                         {"MediaPathName", drive + ":\\"},
                         {"MediaPathIdent", pathIdent},
                         {"MediaDrive", drive}});
        trace("TVlmmediabib.AddAudioCd.AddFileToDatabase : " + fileName);
    }
    trace("TVlmmediabib.AddAudioCd.end : ");
}

std::string TVlmmediabib::delphi_MBGetCDMediaType(std::string_view Adrive) {
    Table& media = s_.dm.cdmediabibAmo();
    // Closing and reopening the table makes it show the records as they stand now.
    media.close();
    media.open();
    const std::string index = media.indexName(), filter = media.filter();
    const bool filtered = media.filtered();
    std::string answer;
    try {
        media.setIndexName("CdMediaBibIndex18");
        const std::string drive = Adrive.empty() ? std::string() : std::string(1, Adrive.front());
        for (std::string_view type : {AudioFileWMedia, VideoFileWMedia, PictureFileWMedia, AudioCD}) {
            std::string text = "MediaType=" + filterText(type);
            if (!drive.empty()) text += " AND MediaDrive = " + filterText(drive);
            media.setFiltered(false);
            media.setFilter(text);
            media.setFiltered(true);
            // Each type that has at least one record, optionally on the given drive, is added as a
            // counted field, in the order listed.
            if (media.recordCount() > 0) answer += countedField(type);
        }
    } catch (...) {
        media.setFiltered(false);
        media.setIndexName(index);
        media.setFilter(filter);
        throw;
    }
    // DVD video is reported only when an earlier scan has seen both VOB and IFO files.
    if (vobMark_ && ifoMark_) {
        answer += countedField(VideoFileDVD);
        trace("TVlmmediabib.delphi_MBGetCDMediaType.cstVideoFileDvd = 1");
    }
    media.setFiltered(false);
    media.setIndexName(index);
    media.setFilter(filter);
    media.setFiltered(filtered);
    // "0" stands for a disc with none of these types.
    return answer.empty() ? "0" : answer;
}

std::string TVlmmediabib::delphi_MBClearAudio() {
    s_.dm.SelectTableSet(false);
    // The flags choose audio, video or picture; the answer is always "1".
    s_.dm.ClearMedia(true, false, false);
    return "1";
}

std::string TVlmmediabib::delphi_MBClearVideo() {
    s_.dm.SelectTableSet(false);
    s_.dm.ClearMedia(false, true, false);
    return "1";
}

std::string TVlmmediabib::delphi_MBClearPicture() {
    s_.dm.SelectTableSet(false);
    s_.dm.ClearMedia(false, false, true);
    return "1";
}

}  // namespace vlm::library
