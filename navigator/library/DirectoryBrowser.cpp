/*
 * Answers a page's request for a place's contents: the special places WORKPLACE, DESKTOP and
 * MYDOCUMENT, or a folder's entries filtered by file type, as rows of a transfer document. Each
 * request first fills the shared file-list table through the add functions. It then walks that
 * table into document rows, returns the document's text and saves the document. Before the first
 * listing, the user's XDG folders are written once into the registry's Shell Folders values, which
 * is where "mes Documents" is later read from. The CD queries answer with one counted field per
 * CD-ROM drive letter or label, or "0" when there is none.
 */
#include "navigator/library/DirectoryBrowser.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <utility>

#include "navigator/library/CountedField.h"
#include "navigator/library/PageForm.h"
#include "navigator/library/TransferDocument.h"
#include "platform/text/Text.h"

namespace vlm::library {

namespace {

// The row type the transfer document of each listing is created with.
constexpr std::string_view kRowDataType = "SY_GetDirectoryFile_XML";
constexpr std::string_view kFileListIndex = "cdFileListIndex1";

// Stored in the internFileType column; only KindDrive changes how a row is written, since drive
// rows carry drive and volume names instead of a file name.
enum EntryKind : std::int32_t { KindDrive = 0, KindSpecial = 1, KindFolder = 2, KindFile = 5 };

// ASCII letters only: a drive letter in a request.
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The extension as the lists hold it: from the last dot, trimmed, upper-cased.
std::string extensionOf(std::string_view fileName) {
    return text::asciiUpper(text::trim(fileExtension(fileName)));
}

// An empty extension is never listed, even if a list held an empty string.
bool listed(const std::vector<std::string>& list, const std::string& extension) {
    return !extension.empty() && std::find(list.begin(), list.end(), extension) != list.end();
}

// The file list lives only for one request; closing it also when a request fails half way keeps the
// next request from finding rows of this one.
class OpenFileList {
public:
    // A table left open by an earlier request is closed, and a fresh empty data set is created
    // before the index is chosen and any row is added.
    explicit OpenFileList(Table& table) : table_(table) {
        if (table_.active()) table_.close();
        table_.createDataSet();
        table_.setIndexName(kFileListIndex);
    }
    // An insert interrupted between insert() and post(), for instance by a throwing setField, is
    // cancelled before the table closes.
    ~OpenFileList() {
        try {
            if (table_.state() == Table::State::Insert || table_.state() == Table::State::Edit)
                table_.cancel();
            table_.close();
        } catch (...) {
            // The table is recreated empty by the next request anyway.
        }
    }
    OpenFileList(const OpenFileList&) = delete;
    OpenFileList& operator=(const OpenFileList&) = delete;

private:
    Table& table_;
};

// One row per entry, posted at once; drive and volume names stay empty for everything but drives.
void addEntry(Table& list, EntryKind kind, std::string_view type, std::string_view fileName,
              std::string_view completeName, std::string_view parent, std::string_view driveName = {},
              std::string_view volumeName = {}) {
    list.insert();
    list.setField("internFileType", kind);
    list.setField("Filetype", std::string(type));
    list.setField("FileName", std::string(fileName));
    list.setField("Complename", std::string(completeName));
    list.setField("ParentDirectory", std::string(parent));
    list.setField("DriveName", std::string(driveName));
    list.setField("VolumeName", std::string(volumeName));
    list.post();
}

// One value of a user-dirs file: "$HOME/…" (or "${HOME}/…") relative to the home folder, or an
// absolute path; anything else is not a valid entry there.
std::optional<std::filesystem::path> userDirValue(std::string_view raw, const std::filesystem::path& home) {
    // A quoted value ends at the next quote, and a backslash takes the following character
    // literally; an unquoted value ends at the first space, tab or '#'. Example: "$HOME/Music"
    // gives home/Music.
    raw = text::trim(raw);
    std::string value;
    if (!raw.empty() && raw.front() == '"') {
        for (std::size_t i = 1; i < raw.size() && raw[i] != '"'; ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
            value.push_back(raw[i]);
        }
    } else {
        // When none of those characters occurs, find_first_of gives npos and min keeps the whole
        // value.
        value = std::string(raw.substr(0, std::min(raw.find_first_of(" \t#"), raw.size())));
    }
    // Without a trailing separator, so that the folder reads like every other folder path.
    auto folder = [](const std::filesystem::path& p) {
        std::filesystem::path normal = p.lexically_normal();
        // "/a/b/" normalises to a path with an empty file name, so parent_path turns it into
        // "/a/b"; the root "/" is kept as it is.
        return normal.has_filename() || normal == normal.root_path() ? normal : normal.parent_path();
    };
    // The prefix must end the value or be followed by '/', so "$HOMEX/…" is not taken for the home
    // folder.
    for (std::string_view prefix : {"$HOME", "${HOME}"}) {
        if (value.starts_with(prefix) && (value.size() == prefix.size() || value[prefix.size()] == '/'))
            return folder(home / value.substr(std::min(value.size(), prefix.size() + 1)));
    }
    // Values that are relative, or that name another variable, give no folder.
    if (!value.empty() && value.front() == '/') return folder(value);
    return std::nullopt;
}

}  // namespace

// The extension lists are fetched again at each listing, so a change to them shows up in the next
// request.
DirectoryBrowser::DirectoryBrowser(LibraryContext& context, std::function<const ExtensionLists&()> extensions)
    : ctx_(context), currentExtensions_(std::move(extensions)) {}

std::optional<std::filesystem::path> DirectoryBrowser::UserFolder(std::string_view xdgName,
                                                                  std::string_view fallback) {
    const std::filesystem::path home = platform::HostView::live().home;
    // Without a home folder there is no answer at all, not even the fallback.
    if (home.empty()) return std::nullopt;
    std::filesystem::path config = home / ".config";
    // XDG_CONFIG_HOME counts only when it is an absolute path.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') config = xdg;
    std::optional<std::filesystem::path> folder;
    // A missing file leaves the stream failed, so the loop never runs and the fallback is used.
    std::ifstream in(config / "user-dirs.dirs");
    // The '=' keeps a longer name sharing the same beginning from matching.
    const std::string name = std::string(xdgName) + "=";
    std::string line;
    while (std::getline(in, line)) {
        std::string_view l = text::trim(line);
        if (!l.starts_with(name)) continue;
        // The file is read by shells, so a later assignment wins.
        if (auto value = userDirValue(l.substr(name.size()), home)) folder = std::move(value);
    }
    // Lines with invalid values are ignored; with none valid, for example, "Documents" gives
    // home/Documents.
    return folder ? folder : (home / fallback);
}

std::optional<std::filesystem::path> DirectoryBrowser::UserDocumentsFolder() {
    return UserFolder("XDG_DOCUMENTS_DIR", "Documents");
}

void DirectoryBrowser::ensureShellFolders() {
    if (shellFoldersChecked_) return;
    // Set before any work, so a failed attempt is not repeated for the life of this browser.
    shellFoldersChecked_ = true;
    // The values Windows keeps for every account, from the user's XDG folders.
    static constexpr std::array<std::array<std::string_view, 3>, 4> kFolders{{
        {"Personal", "XDG_DOCUMENTS_DIR", "Documents"},
        {"My Music", "XDG_MUSIC_DIR", "Music"},
        {"My Pictures", "XDG_PICTURES_DIR", "Pictures"},
        {"My Video", "XDG_VIDEOS_DIR", "Videos"},
    }};
    for (const auto& [value, xdgName, fallback] : kFolders) {
        try {
            // A value already present, from any source, is never overwritten.
            if (ctx_.registry.valueExists(platform::RootKey::CurrentUser, kShellFolders, value)) continue;
            const auto folder = UserFolder(xdgName, fallback);
            if (!folder) continue;
            const platform::DriveMap& drives = ctx_.files.drives();
            std::optional<std::string> windows = drives.toWindows(*folder);
            if (!windows) {
                // A home folder reached through a link may only be on a drive once the link is resolved.
                std::error_code ec;
                const std::filesystem::path real = std::filesystem::weakly_canonical(*folder, ec);
                if (!ec) windows = drives.toWindows(real);
            }
            // A folder on no mapped drive has no Windows form and is left unwritten.
            if (!windows) continue;
            // The key may not exist yet on a fresh account.
            ctx_.registry.createKey(platform::RootKey::CurrentUser, kShellFolders);
            ctx_.registry.writeString(platform::RootKey::CurrentUser, kShellFolders, value, *windows);
        } catch (const std::exception&) {
            // Without the value its entry is left out, as for any registry failure.
        }
    }
}

std::string DirectoryBrowser::SY_GetDirectoryFile(std::string_view adirectory, std::string_view aFileType) {
    ctx_.log("TVlmmediabib.SY_GetDirectoryFile.Begin");
    ensureShellFolders();
    // A snapshot that both the file filter and fileTypeWord read during this request.
    extensions_ = currentExtensions_();
    TransferDocument document(std::string(kRowDataType), std::nullopt);

    std::string directory(adirectory);
    std::replace(directory.begin(), directory.end(), '/', '\\');
    // Keywords are compared trimmed and upper-cased, while the folder keeps the request's own
    // spelling. Examples: "" lists DESKTOP, "c" becomes "c:\", "C:\Music" becomes "C:\Music\", and
    // "C:" stays as it is for addFolderContent.
    std::string place = text::asciiUpper(text::trim(directory));
    if (place.empty()) place = "DESKTOP";
    std::string folder = directory;
    if (folder.size() == 1 && isLetter(folder[0]))
        folder += ":\\";
    else if (!folder.empty() && folder.back() != '\\' && folder.back() != ':')
        folder += '\\';

    Table& list = ctx_.dm.cdFileList();
    {
        // The inner scope closes the table before the answer is built and saved.
        OpenFileList open(list);
        if (place == "WORKPLACE") {
            addDrives(list);
        } else if (place == "DESKTOP") {
            addMyDocuments(list);
            addComputer(list);
        } else if (place == "MYDOCUMENT") {
            addMyDocuments(list);
        } else {
            addFolderContent(list, folder, aFileType);
        }

        for (list.first(); !list.eof(); list.next()) {
            std::vector<std::pair<std::string_view, std::string>> row;
            if (list.asInteger("internFileType") == KindDrive) {
                // Labels are names like any other: sent in page form so that any label arrives intact.
                row.emplace_back("DRIVENAME", pageForm(list.asString("DriveName")));
                row.emplace_back("VOLUMENAME", pageForm(list.asString("VolumeName")));
            } else {
                row.emplace_back("FILENAME", pagePath(list.asString("FileName")));
            }
            std::string parent = list.asString("ParentDirectory");
            // Special entries have an empty parent, which stays empty rather than becoming "\".
            if (!parent.empty() && parent.back() != '\\') parent += '\\';
            row.emplace_back("PARENTDIRECTORY", pagePath(parent));
            row.emplace_back("COMPLETENAME", pagePath(list.asString("Complename")));
            row.emplace_back("FILETYPE", list.asString("Filetype"));
            document.addRow(row);
        }
    }

    // The answer is the document's text; the same document is then saved using the program folder.
    std::string answer = document.text();
    document.save(ctx_.files, ctx_.dm.ProgramFolder());
    ctx_.log("TVlmmediabib.SY_GetDirectoryFile.End");
    return answer;
}

void DirectoryBrowser::addComputer(Table& list) {
    // The complete name is the keyword WORKPLACE, so a request with that name lists the drives.
    addEntry(list, KindSpecial, "WORKPLACE", ctx_.lang("K00105", "Poste de travail"), "WORKPLACE", "");
}

void DirectoryBrowser::addMyDocuments(Table& list) {
    std::optional<std::string> personal;
    try {
        // A registry failure and a missing or empty value all leave the entry out.
        personal = ctx_.registry.readString(platform::RootKey::CurrentUser, kShellFolders, "Personal");
    } catch (const std::exception&) {
        return;
    }
    if (!personal || personal->empty()) return;
    addEntry(list, KindSpecial, "MYDOCUMENT", ctx_.lang("K00100", "mes Documents"),
             storedForm(text::toValidUtf8(*personal)), "");
}

void DirectoryBrowser::addDrives(Table& list) {
    const platform::DriveMap& drives = ctx_.files.drives();
    // Lower-case letters: a drive's name is "c" and its complete name is "c:\".
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        if (!drives.rootExists(letter)) continue;
        const std::string lower(1, letter);
        addEntry(list, KindDrive, platform::driveTypeWord(drives.driveType(letter)), "", lower + ":\\", "",
                 lower, storedForm(text::toValidUtf8(drives.volumeLabel(letter))));
    }
}

void DirectoryBrowser::addFolderContent(Table& list, const std::string& folder, std::string_view fileType) {
    // "C:" and "C:Music\" name a folder relative to the drive's current folder; drives here have no
    // current folder other than their root.
    std::string hostFolder = folder;
    // Examples: "C:" becomes "C:\" and "C:Music\" becomes "C:\Music\"; "C:\x" is unchanged.
    if (hostFolder.size() >= 2 && isLetter(hostFolder[0]) && hostFolder[1] == ':' &&
        (hostFolder.size() == 2 || hostFolder[2] != '\\'))
        hostFolder.insert(2, "\\");
    std::vector<platform::DirEntry> entries;
    try {
        entries = ctx_.files.listFolder(hostFolder);
    } catch (const std::exception&) {
        return;  // missing, unreadable, or on no drive: a document without rows
    }
    // Any other filter, including an empty one, keeps every file.
    const std::string filter = text::asciiUpper(text::trim(fileType));
    // Parent and complete names are built from the folder as requested, not from its host form.
    const std::string parent = storedForm(text::toValidUtf8(folder));
    for (const platform::DirEntry& entry : entries) {
        // A name that cannot be reached is logged with its reason and left out.
        if (auto why = unreachableName(entry.name)) {
            ctx_.log("TVlmmediabib.SY_GetDirectoryFile : " + text::toValidUtf8(folder + entry.name) +
                     " passed over: " + *why);
            continue;
        }
        const std::string name = storedForm(text::toValidUtf8(entry.name));
        // Folders are listed whatever the filter is.
        if (entry.isDirectory) {
            addEntry(list, KindFolder, "DIRECTORY", name, parent + name, parent);
            continue;
        }
        const std::string extension = extensionOf(entry.name);
        bool keep = true;
        // The lists are indexed 0 music, 1 video, 2 pictures.
        if (filter == "VIDEO")
            keep = listed(extensions_[1], extension);
        else if (filter == "MUSIC")
            keep = listed(extensions_[0], extension);
        else if (filter == "PICTURE")
            keep = listed(extensions_[2], extension);
        else if (filter == "PLAYLIST_FILE")
            keep = extension == ".M3U";
        // The type word comes from all the lists, whatever filter kept the file.
        if (keep) addEntry(list, KindFile, fileTypeWord(entry.name), name, parent + name, parent);
    }
}

std::string DirectoryBrowser::fileTypeWord(std::string_view fileName) const {
    const std::string extension = extensionOf(fileName);
    // Video is checked before pictures and music, so an extension found in several lists reads as
    // video.
    if (listed(extensions_[1], extension)) return "FILE_VIDEO";
    if (listed(extensions_[2], extension)) return "FILE_PICTURE";
    if (listed(extensions_[0], extension)) return "FILE_MUSIC";
    if (extension == ".M3U") return "FILE_PLAYLIST";
    return "FILE_U";
}

std::vector<char> DirectoryBrowser::cdRomDrives() const {
    std::vector<char> out;
    // Only D to Z are checked; A, B and C are never reported as CD drives.
    for (char letter = 'D'; letter <= 'Z'; ++letter)
        if (ctx_.files.drives().driveType(letter) == platform::DriveType::CdRom) out.push_back(letter);
    return out;
}

std::string DirectoryBrowser::delphi_SYGetCDLetter() const {
    std::string out;
    // Example: a single CD drive D gives "002D:".
    for (char letter : cdRomDrives()) out += countedField(std::string{letter, ':'});
    return out.empty() ? "0" : out;
}

std::string DirectoryBrowser::delphi_SYGetCDVolume() const {
    constexpr std::size_t kMaxLabel = 260;
    const std::vector<char> letters = cdRomDrives();
    std::string out;
    for (char letter : letters) {
        const std::string label = text::toValidUtf8(ctx_.files.drives().volumeLabel(letter));
        // Each label is shortened by utf8Prefix to at most kMaxLabel before it is counted.
        out += countedField(text::utf8Prefix(label, kMaxLabel));
    }
    // Decided by the drive letters, not by the text, so a drive without a label adds "000" instead
    // of the answer becoming "0".
    return letters.empty() ? "0" : out;
}

}  // namespace vlm::library
