#pragma once
// The library engine's scanning side: it fills the library tables by walking folders (music, video,
// pictures), by reading the tracks of an audio CD, and notes whether a disc holds DVD video. Pages start
// these through the bridge; the answers returned here are the texts the bridge sends back.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "navigator/library/CdAudio.h"
#include "navigator/library/DirectoryBrowser.h"
#include "navigator/library/Tdmml.h"
#include "navigator/library/tags/TMPEGaudio.h"
#include "navigator/library/tags/TVelmoId3Engine.h"
#include "platform/Trace.h"
#include "platform/cdaudio/CdAudioDevice.h"
#include "platform/drives/FileSystem.h"
#include "platform/registry/RegistryStore.h"

namespace vlm::library {

class LibraryQueries;
class PlayList;
struct LibraryContext;

// What the progress window shows while a scan runs. The window itself belongs to the dialogs; the
// start modes below drive it through this.
class ProgressView {
public:
    virtual ~ProgressView() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetMaximum(int maximum) = 0;
    virtual void SetPosition(int position) = 0;
    virtual void ShowText(const std::string& text) = 0;
    // Lets pending window messages run (the scan runs on the interface thread).
    virtual void ProcessMessages() = 0;
    virtual void Close() = 0;
};

class TVlmmediabib {
public:
    struct Services {
        Tdmml& dm;
        platform::RegistryStore& registry;
        const platform::FileSystem& files;
        platform::CdAudioDevice& cd;
        // The language table's text for an ident, or the fallback.
        std::function<std::string(std::string_view ident, std::string_view fallback)> langText;
        platform::TraceFn trace;
        // Runs a page callback in the main view (the page-progress reports).
        std::function<void(const std::string& script)> callMainPage;
        // A progress window for progress mode "2"; none: the scan runs without one.
        std::function<std::unique_ptr<ProgressView>()> makeProgressWindow;
        // The ParseResultInXml setting: the play-list page as a document (on) or inline (off).
        bool parseResultInXml = true;
    };

    struct Hooks {
        std::function<void(const std::string& file, int handled, int total)> file;
        std::function<void(const std::string& folder)> folder;
    };

    // Reads the extension lists from the registry (writing the defaults that are missing).
    explicit TVlmmediabib(Services services);
    ~TVlmmediabib();
    TVlmmediabib(const TVlmmediabib&) = delete;
    TVlmmediabib& operator=(const TVlmmediabib&) = delete;

    // The folder queries, directory browsing and the play list, each with its bridge operations.
    LibraryQueries& Queries() { return *queries_; }
    DirectoryBrowser& Directories() { return *directories_; }
    PlayList& Playlist() { return *playList_; }
    // The audio-CD commands, on the same CD device as the disc import.
    CdAudio& CdPlayer() { return *cdAudio_; }

    // Operations the bridge calls; each returns the answer text of its callback.
    std::string delphi_MBAddAudio(std::string_view adirectory, std::string_view psubfolder,
                                  std::string_view pProgress);
    std::string delphi_MBAddVideo(std::string_view adirectory, std::string_view psubfolder,
                                  std::string_view pProgress);
    std::string delphi_MBAddPicture(std::string_view adirectory, std::string_view psubfolder,
                                    std::string_view pProgress);
    std::string delphi_MBCdParsing(std::string_view Adrive, int aprogress);
    std::string delphi_MBGetCDMediaType(std::string_view Adrive);
    std::string delphi_MBClearAudio();
    std::string delphi_MBClearVideo();
    std::string delphi_MBClearPicture();

    // The scan as the library forms drive it.
    enum Kind { Audio, Video, Picture };
    void SetKind(Kind kind, bool on) { kinds_[kind] = on; }
    bool KindOn(Kind kind) const { return kinds_[kind]; }
    void SetFolderList(std::string list) { folderList_ = std::move(list); }
    const std::string& FolderList() const { return folderList_; }
    void SetRecursive(bool on) { recursive_ = on; }
    void SetClearMode(bool on) { clearMode_ = on; }
    bool ClearMode() const { return clearMode_; }
    Hooks& ProgressHooks() { return hooks_; }

    // The counting pass: files of the switched-on kinds under the folder list.
    int CountFiles();
    void Scan();
    void AddFile(const std::string& fileName);
    void AddAudioCd(char driveLetter);
    bool ScanRunning() const { return scanRunning_; }
    void Abort() { abort_ = true; }
    int FilesTotal() const { return total_; }
    int FilesHandled() const { return handled_; }

    // The CD-ROM drives from D to Z, in letter order.
    std::vector<char> CdRomDrives() const;
    const std::vector<std::string>& Extensions(Kind kind) const { return extensions_[kind]; }
    // The registry value holding a kind's extension list, and the list a new install gets.
    static std::string_view ExtensionValueName(Kind kind);
    static std::string_view DefaultExtensions(Kind kind);
    bool VobSeen() const { return vobMark_; }
    bool IfoSeen() const { return ifoMark_; }

    // The page-progress report for a file hook call, or nothing when this call reports no step.
    static std::optional<int> PageProgressPercent(int handled, int total, bool finalCall);

private:
    std::string addKind(Kind kind, std::string_view adirectory, std::string_view psubfolder,
                        std::string_view pProgress);
    void runWithProgress(std::string_view mode);
    std::vector<std::string> normalisedFolders() const;
    void walk(const std::string& folder, bool counting, int& count, std::set<std::string>& visited);
    void addAudioFile(const std::string& fileName);
    void addVideoOrPicture(const std::string& fileName, Kind kind);
    // Inserts a media record with the next media ident and these fields; a failed post is cancelled
    // and its error passed on.
    void postMediaRecord(const std::vector<std::pair<std::string_view, Value>>& fields);
    void trace(std::string_view line) const;
    void readExtensions();

    Services s_;
    ExtensionLists extensions_;
    std::array<bool, 3> kinds_{};
    std::string folderList_;
    bool recursive_ = true;
    bool clearMode_ = true;
    bool scanRunning_ = false;
    bool abort_ = false;
    int total_ = 0;
    int handled_ = 0;
    Hooks hooks_;
    bool vobMark_ = false;
    bool ifoMark_ = false;
    TVelmoId3Engine id3_;
    TMPEGaudio mpeg_;
    std::unique_ptr<LibraryContext> context_;
    std::unique_ptr<PlayList> playList_;
    std::unique_ptr<LibraryQueries> queries_;
    std::unique_ptr<DirectoryBrowser> directories_;
    std::unique_ptr<CdAudio> cdAudio_;
};

// The logic behind the progress window's three start modes.
class ProgressAddMedia {
public:
    ProgressAddMedia(TVlmmediabib& engine, platform::TraceFn trace)
        : engine_(engine), trace_(std::move(trace)) {}
    // Visible progress with file names; errors are traced, not passed on.
    // Start and StartNoProgress trace a failure and say it ("" when the scan was saved).
    std::string Start(ProgressView& view, const std::string& caption);
    // Progress as percentages sent to the page; errors go to the caller.
    void StartWithPageProgress(const std::function<void(const std::string& script)>& callMainPage);
    // No progress at all; errors are traced.
    std::string StartNoProgress();

private:
    TVlmmediabib& engine_;
    platform::TraceFn trace_;
};

}  // namespace vlm::library
