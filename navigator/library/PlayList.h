#pragma once
// The play list: the ordered entries that pages play one after another, filled from the library or by
// web address, reordered, duplicated, shuffled, emptied, and loaded from or saved to M3U files. Each
// operation returns the answer text of its callback.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "navigator/library/LibraryContext.h"
#include "navigator/library/TVlmmediabib.h"

namespace vlm::library {

class PlayList {
public:
    using AddFileFn = std::function<void(const std::string& fileName)>;

    // addFile brings a listed file into the library when it is not there yet (the engine's AddFile, with
    // the settings a play-list load needs; see engineAddFile). Installs the renumbering after every
    // delete on the play-list table.
    PlayList(LibraryContext& ctx, AddFileFn addFile);
    ~PlayList();
    PlayList(const PlayList&) = delete;
    PlayList& operator=(const PlayList&) = delete;

    // The engine's AddFile as a play-list load uses it: every media kind on, clear mode off (a file
    // already in the library stays as it is) and no progress hooks.
    static AddFileFn engineAddFile(TVlmmediabib& engine);

    // Media type of the current configuration ("AUDIOCD", "PICTUREFILE" …), which chooses the selection
    // of delphi_PLSendMediaToPlaylist when the data key names none.
    void setMediaTypeSource(std::function<std::string()> source) { mediaType_ = std::move(source); }
    // The progress window of a load; none: the load runs without one.
    void setProgressWindow(std::function<std::unique_ptr<ProgressView>()> make) {
        progress_ = std::move(make);
    }
    // Where playback starts once the table side of delphi_MBPlayMedia is done.
    void setPlaybackHook(std::function<void(int mediaIdent)> hook) { playback_ = std::move(hook); }

    std::string delphi_MBClearPlayList();
    std::string delphi_PLAddMedia(int iMediaId, int bIsWebMedia, std::string_view sMediaUrl,
                                  std::string_view sMediaDuration, std::string_view sMediaType,
                                  std::string_view sMediaName, std::string_view sMediaArtist,
                                  std::string_view sMediaAlbum, std::string_view sMediaGenre);
    std::string delphi_PLSendMediaToPlaylistExt(std::string_view sdataid, std::string_view sdatakey);
    std::string delphi_PLSendMediaToPlaylist(int nbitems, std::string_view dataId, std::string_view sdatakey,
                                             std::string_view sParentFolderId, std::string_view sSortType,
                                             int iOffset);
    std::string delphi_PLcount();
    std::string delphi_PLGetNbItems();
    std::string delphi_PLGetMediaInfo(int iMediaId, int iOffset, std::string_view sDataType);
    std::string delphi_PLRemoveMedia(int Aid, int nb);
    std::string delphi_RandomPlaylist();
    std::string delphi_PLMoveMedia(int iID, int iOffsetFrom, int iIDTo, int iOffsetTo);
    std::string delphi_PLDuplicateMedia(int iID, int iOffset);
    std::string delphi_PLLoadPlaylist(std::string_view pFilename, bool pAppend);
    std::string delphi_PLSavePlaylist(std::string_view pFilename);
    void delphi_MBPlayMedia(int pident);

    // The library forms' delete of the entry at a position; false when there is none.
    bool DeleteAtPosition(int position);

    // The play-list page of the folder query: with ParseResultInXml the transfer document (also written
    // as the transfer file), else the inline answer with the fields sDataType names ("TITLE" when empty).
    std::string loadFolderDataPage(int nbitems, std::string_view idataindex, int offset,
                                   std::string_view sDataType = {});

private:
    Table& list();
    void save();
    std::string saved(std::string answer);
    void renumber();
    struct NextKeys {
        int ident, position;
    };
    NextKeys nextKeys();
    // Copies the media table's current record to the end of the list; false when the post fails.
    bool copyMediaRecord(NextKeys& keys);
    std::string entryFields(Table& entry, const std::vector<std::string>& types) const;
    // Positions the table as a page start: the anchor record moved by offset, or the offset-th record.
    bool startAt(Table& t, int anchor, int offset);

    LibraryContext& ctx_;
    AddFileFn addFile_;
    std::function<std::string()> mediaType_;
    std::function<std::unique_ptr<ProgressView>()> progress_;
    std::function<void(int)> playback_;
    std::optional<int> lastInfo_;  // the entry last asked for by delphi_PLGetMediaInfo
    bool batchDelete_ = false;     // a delete of several entries renumbers once at its end
};

}  // namespace vlm::library
