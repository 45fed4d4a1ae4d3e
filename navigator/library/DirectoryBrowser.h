#pragma once
// Folder and drive browsing for pages: the drives, the user's special places and the content of any
// folder as an XML transfer document, and which drives are CD-ROM drives with the labels of their discs.

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "navigator/library/LibraryContext.h"

namespace vlm::library {

// The upper-case extensions with their dot, in audio, video, picture order.
using ExtensionLists = std::array<std::vector<std::string>, 3>;

class DirectoryBrowser {
public:
    static constexpr std::string_view kShellFolders =
        "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

    // extensions: the lists as the scanning engine reads them from the registry, asked for again at each
    // listing (a person may change them meanwhile).
    DirectoryBrowser(LibraryContext& context, std::function<const ExtensionLists&()> extensions);

    // The document for a folder, "WORKPLACE", "DESKTOP" (also the empty text) or "MYDOCUMENT", files
    // filtered by "VIDEO", "MUSIC", "PICTURE" or "PLAYLIST_FILE". Also saved as the transfer file in the
    // program folder. A folder that is missing or unreadable gives a document without rows.
    std::string SY_GetDirectoryFile(std::string_view adirectory, std::string_view aFileType);

    // Counted fields of "E:", "F:" ... for the CD-ROM drives D to Z, and of their disc labels in the same
    // order (empty for a drive without a disc); "0" when there is no CD-ROM drive. Also the texts of the
    // CdLetters and CdVolumes properties.
    std::string delphi_SYGetCDLetter() const;
    std::string delphi_SYGetCDVolume() const;

    // Where the user keeps documents on the host: XDG_DOCUMENTS_DIR of the user-dirs file
    // ($XDG_CONFIG_HOME/user-dirs.dirs, default ~/.config/user-dirs.dirs), else ~/Documents. Empty
    // when there is no home folder to go by.
    static std::optional<std::filesystem::path> UserDocumentsFolder();
    // The same for any folder of that file (XDG_MUSIC_DIR, ...), else `fallback` in the home folder.
    static std::optional<std::filesystem::path> UserFolder(std::string_view xdgName,
                                                           std::string_view fallback);

private:
    // Gives the user's shell folders ("Personal", "My Music", "My Pictures", "My Video") a value when
    // they have none, since a Linux account starts without them: the pages would never show the
    // documents entry, nor find where the user keeps music. Runs once.
    void ensureShellFolders();
    void addComputer(Table& list);
    void addMyDocuments(Table& list);
    void addDrives(Table& list);
    void addFolderContent(Table& list, const std::string& folder, std::string_view fileType);
    std::string fileTypeWord(std::string_view fileName) const;
    std::vector<char> cdRomDrives() const;

    LibraryContext& ctx_;
    std::function<const ExtensionLists&()> currentExtensions_;
    ExtensionLists extensions_;
    bool shellFoldersChecked_ = false;
};

}  // namespace vlm::library
