/*
 * Works out which outside components an installation still needs and installs them.
 * PrereqChecker::run builds a Run and names the Windows version. It sets CD mode when Autorun.inf
 * lies beside the host program, then passes each kComponents entry through Run::check in table
 * order and offers the sample media. Each check gets a Status from the registry or a file's
 * version, asks through the Desktop, and then either runs a setup from a language folder on the
 * medium or opens the vendor's page. Run writes restart_ and directXResult_ back into the checker,
 * and finish later reads them to decide whether to ask for a restart.
 */
#include "prereqcheck/PrereqCheck.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <system_error>

namespace vlm::prereq {
namespace fs = std::filesystem;
using platform::RootKey;

namespace {

// Which component an entry is; check() gives InternetExplorer and DirectX their own install and
// restart paths, and the others share install().
enum class Check { InternetExplorer, Flash, MediaPlayer, DirectX, DivX, Real };

// How a component is found installed.
enum class Found {
    VersionTextAtLeast,     // the key opens and its text value, compared character by character, is not below
    ClassFileMajorAtLeast,  // the class's file (its key's default value) has at least this major version
    LibraryMajorAtLeast,    // the system library is there with at least this major version
    ClassDefaultNotEmpty,   // the class's key names a file
    KeyOpens,               // the key can be opened
};

// When a newer version is offered (only from the CD).
enum class Upgrade {
    Never,
    VersionTextBelow,        // the version text is below this one
    MajorBelowOn2000OrXp,    // the file's major version is below, on Windows 2000 or XP
    SecondBelow,             // the file version's second number is below
    MajorBelowOrThirdBelow,  // the major version is below, or the third number is below
};

// One outside component: how it is found, what is asked when it is missing, where its setup lies.
struct Component {
    Check check;
    const char* vendor;
    const char* product;
    Found found;
    RootKey root;
    const char* key;          // a key, or the system library's name
    const char* value;        // the value read ("" the default one)
    const char* minimumText;  // VersionTextAtLeast
    // The major version ClassFileMajorAtLeast and LibraryMajorAtLeast require; 0 where neither
    // test is used.
    std::uint16_t minimumMajor;
    Upgrade upgrade;
    const char* upgradeText;     // VersionTextBelow
    std::uint16_t upgradeBelow;  // the major or second number an upgrade is offered below
    // Used by MajorBelowOrThirdBelow only: an upgrade is offered when the file version's third
    // number is below this.
    std::uint16_t upgradeThirdBelow;
    Msg question;
    const char* refusedName;  // the warning after No; none for the optional ones
    const char* memoryText;   // when its question cannot be shown
    const char* registryError;
    std::array<const char*, 3> folder;  // local setup folder: French, German, any other language
    const char* program;                // nullptr: by the Windows name
    const char* parameters;
    // Also the value name looked up under kDownloadPagesKey, where nullptr stands for "DirectX".
    const char* pageName;  // the name the confirmation after a download page gives
    const char* defaultPage;
};

// The checks in the order they run.
constexpr std::array kComponents{
    Component{.check = Check::InternetExplorer,
              .vendor = "Microsoft",
              .product = "Internet Explorer",
              .found = Found::VersionTextAtLeast,
              .root = RootKey::LocalMachine,
              .key = "\\SOFTWARE\\Microsoft\\Internet Explorer",
              .value = "Version",
              .minimumText = "5.01",
              .minimumMajor = 0,
              .upgrade = Upgrade::VersionTextBelow,
              .upgradeText = "6",
              .upgradeBelow = 0,
              .upgradeThirdBelow = 0,
              .question = Msg::Required,
              .refusedName = "Internet Explorer",
              .memoryText = kMemoryEnglish,
              .registryError = nullptr,
              .folder = {"ie6Velmo\\FR", "ie6Velmo\\DE", "ie6Velmo\\EN"},
              .program = "ie6setup.exe",
              .parameters = "/R:N",
              .pageName = "Internet Explorer",
              .defaultPage = "https://www.microsoft.com/download/internet-explorer"},
    Component{.check = Check::Flash,
              .vendor = "Macromedia",
              .product = "Flash OCX 6",
              .found = Found::ClassFileMajorAtLeast,
              .root = RootKey::ClassesRoot,
              .key = "CLSID\\{D27CDB6E-AE6D-11cf-96B8-444553540000}\\InprocServer32",
              .value = "",
              .minimumText = nullptr,
              .minimumMajor = 6,
              .upgrade = Upgrade::Never,
              .upgradeText = nullptr,
              .upgradeBelow = 0,
              .upgradeThirdBelow = 0,
              .question = Msg::Required,
              .refusedName = "Macromedia Flash",
              .memoryText = kMemoryEnglish,
              .registryError = "erreur",
              .folder = {"Macromedia", "Macromedia", "Macromedia"},
              .program = "Install Flash Player 6 AX.exe",
              .parameters = "",
              .pageName = "Flash",
              .defaultPage = "https://www.adobe.com/products/flashplayer/end-of-life-alternative.html"},
    Component{.check = Check::MediaPlayer,
              .vendor = "Microsoft",
              .product = "MediaPlayer 7.1",
              .found = Found::ClassFileMajorAtLeast,
              .root = RootKey::ClassesRoot,
              .key = "\\CLSID\\{6BF52A52-394A-11d3-B153-00C04F79FAA6}\\InprocServer32",
              .value = "",
              .minimumText = nullptr,
              .minimumMajor = 7,
              .upgrade = Upgrade::MajorBelowOn2000OrXp,
              .upgradeText = nullptr,
              .upgradeBelow = 9,
              .upgradeThirdBelow = 0,
              .question = Msg::MediaFiles,
              .refusedName = "Microsoft Media Player",
              .memoryText = kMemoryFrench,
              .registryError = "erreur CheckMediaPlayer",
              .folder = {"Microsoft\\MediaPlayer\\French", "Microsoft\\MediaPlayer\\De",
                         "Microsoft\\MediaPlayer\\English"},
              .program = nullptr,
              .parameters = "",
              .pageName = "Media Player",
              .defaultPage = "https://support.microsoft.com/windows/get-windows-media-player"},
    Component{.check = Check::DirectX,
              .vendor = "Microsoft",
              .product = "DirectX 9",
              .found = Found::LibraryMajorAtLeast,
              .root = RootKey::LocalMachine,
              .key = "D3D8.DLL",
              .value = "",
              .minimumText = nullptr,
              .minimumMajor = 4,
              .upgrade = Upgrade::SecondBelow,
              .upgradeText = nullptr,
              .upgradeBelow = 3,
              .upgradeThirdBelow = 0,
              .question = Msg::Dvd,
              .refusedName = "DirectX",
              .memoryText = kMemoryFrench,
              .registryError = nullptr,
              .folder = {"Microsoft\\DirectX\\DirectX9", "Microsoft\\DirectX\\DirectX9",
                         "Microsoft\\DirectX\\DirectX9"},
              .program = "dsetup.dll",
              .parameters = "",
              .pageName = nullptr,
              .defaultPage = "https://www.microsoft.com/download/details.aspx?id=35"},
    Component{.check = Check::DivX,
              .vendor = "DivXNetworks",
              .product = "DivX Codec",
              .found = Found::ClassDefaultNotEmpty,
              .root = RootKey::ClassesRoot,
              .key = "\\CLSID\\{78766964-0000-0010-8000-00AA00389B71}\\InprocServer32",
              .value = "",
              .minimumText = nullptr,
              .minimumMajor = 0,
              .upgrade = Upgrade::MajorBelowOrThirdBelow,
              .upgradeText = nullptr,
              .upgradeBelow = 5,
              .upgradeThirdBelow = 3,
              .question = Msg::DivX,
              .refusedName = nullptr,
              .memoryText = kMemoryFrench,
              .registryError = "erreur CheckDivX",
              .folder = {"DivX", "DivX", "DivX"},
              .program = "DivX503Bundle.exe",
              .parameters = "",
              .pageName = "DivXCodec",
              .defaultPage = "https://www.divx.com/software/"},
    Component{.check = Check::Real,
              .vendor = "Real",
              .product = "Real Player 8",
              .found = Found::KeyOpens,
              .root = RootKey::ClassesRoot,
              .key = "\\CLSID\\{CFCDAA03-8BE4-11cf-B84B-0020AFBBCCFA}",
              .value = "",
              .minimumText = nullptr,
              .minimumMajor = 0,
              .upgrade = Upgrade::Never,
              .upgradeText = nullptr,
              .upgradeBelow = 0,
              .upgradeThirdBelow = 0,
              .question = Msg::Network,
              .refusedName = nullptr,
              .memoryText = kMemoryFrench,
              .registryError = "erreur",
              .folder = {"real", "real", "real"},
              .program = "DC8F_fr.exe",
              .parameters = "",
              .pageName = "Real Player",
              .defaultPage = "https://www.real.com/"},
};

// Caption of the boxes that belong to no single component.
constexpr const char* kVelmo = "Velmo.tv";
// A Windows path, reached through the drive map like the registry's paths, where the system
// library is looked for.
constexpr const char* kSystemFolder = "C:\\Windows\\System32";

// What status() found; both flags are false when the check failed or the component's key or
// library is missing.
struct Status {
    bool installed = false;
    bool upgrade = false;  // worth offering a newer version, in CD mode
};

// Case-insensitive equality, byte by byte; tolower is given unsigned char values so bytes above
// 127 are valid arguments, and names of different length never match.
bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Turns backslashes into slashes so a Windows relative path from the table can be appended to a
// host path, e.g. "Microsoft\DirectX\DirectX9" becomes three path parts.
fs::path relative(std::string windowsPath) {
    std::replace(windowsPath.begin(), windowsPath.end(), '\\', '/');
    return windowsPath;
}

// The media player's setup for each Windows; none for the others.
const char* mediaPlayerSetup(const std::string& windows) {
    // Compared with windowsName()'s exact strings; "Windows95", "WindowsNT" and unknown systems
    // get "", which makes install() report that no setup could be started.
    if (windows == "Windows98") return "mp71.exe";
    if (windows == "Windows98SE" || windows == "WindowsME" || windows == "Windows2000") return "MPSetup.exe";
    if (windows == "WindowsXP") return "MPSetupXP.exe";
    return "";
}

}  // namespace

std::string windowsName(const std::optional<OsVersion>& v) {
    // Kept as the answer for anything the branches below do not name.
    std::string name = "Windows version unknown";
    if (!v) return name;
    using P = OsVersion::Platform;
    switch (v->platform) {
        case P::Win32s:
            return "Windows 32 bits";
        case P::Windows9x:
            if (v->minor == 0) {
                // Minor 0: builds up to 999 are Windows95, 1111 is 95b and anything above 1111 is
                // 95c; builds 1000 to 1110 keep the unknown name.
                if (v->build <= 999)
                    name = "Windows95";
                else if (v->build == 1111)
                    name = "Windows95b";
                else if (v->build > 1111)
                    name = "Windows95c";
            } else if (v->minor == 10) {
                // Minor 10 is split by the whole build value; any minor other than 0, 10 or 90
                // stays unknown.
                name = v->build < 67766446u ? "Windows98" : "Windows98SE";
            } else if (v->minor == 90) {
                name = "WindowsME";
            }
            return name;
        case P::NT:
            // 5.1 is tested before the plain major 5, so XP is not named Windows2000; every other
            // 5.x, such as 5.2, is Windows2000, and major 6 or more is unknown.
            if (v->major == 5 && v->minor == 1) return "WindowsXP";
            if (v->major == 4) return "WindowsNT";
            if (v->major == 5) return "Windows2000";
            return name;
    }
    return name;
}

// Walks windowsPath one name at a time, splitting on both separators; the exact name is tried
// first, and only when it is absent is the current folder listed for a name equal but for case,
// the first such entry winning.
std::optional<fs::path> findBelow(const fs::path& base, std::string_view windowsPath) {
    fs::path at = base;
    std::size_t from = 0;
    // from reaches size()+1 after the last name, which ends the loop, and a trailing separator
    // gives an empty name that is skipped. Example: "ie6Velmo\EN" under a folder holding
    // "IE6VELMO/en" yields base/IE6VELMO/en.
    while (from <= windowsPath.size()) {
        std::size_t to = windowsPath.find_first_of("\\/", from);
        if (to == std::string_view::npos) to = windowsPath.size();
        const std::string_view name = windowsPath.substr(from, to - from);
        from = to + 1;
        if (name.empty() || name == ".") continue;
        // A ".." part makes the lookup fail, so the walk cannot step up from base through it.
        if (name == "..") return std::nullopt;
        std::error_code ec;
        if (fs::exists(at / name, ec)) {
            at /= name;
            continue;
        }
        std::optional<fs::path> match;
        // An unreadable folder sets ec, which ends the listing with no match and so returns
        // nothing.
        for (fs::directory_iterator it(at, ec), end; !ec && it != end; it.increment(ec)) {
            if (sameLetters(it->path().filename().string(), name)) {
                match = it->path();
                break;
            }
        }
        if (!match) return std::nullopt;
        at = *match;
    }
    return at;
}

// Errors land in error codes and are not thrown, so a failing entry is passed over and the copy
// goes on with the next one.
void copyTree(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // If creating the target fails, each copy below fails too and is skipped.
    fs::create_directories(to, ec);
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path target = to / it->path().filename();
        std::error_code kind;
        // An entry whose kind cannot be read is handled as a file.
        if (it->is_directory(kind)) {
            copyTree(it->path(), target);
            continue;
        }
        std::error_code copied;
        fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, copied);
        // Retried once, only when the target already exists, after owner write permission is added
        // to it.
        if (copied && fs::exists(target, kind)) {
            // A read-only file of that name is replaced as well.
            fs::permissions(target, fs::perms::owner_write, fs::perm_options::add, kind);
            fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, copied);
        }
    }
}

// One run of the checks: the setting, the owner window and what the run found out.
struct PrereqChecker::Run {
    // The checker whose windowsName_, restart_ and directXResult_ this run reads and writes.
    PrereqChecker& self;
    const Setting& s;
    OwnerWindow owner;
    Language language;
    // Set by run() after construction; it allows upgrades, local setups and the sample media.
    bool cdMode = false;

    Desktop& desktop() const { return s.desktop; }
    std::string text(Msg id, const std::vector<std::string>& arguments = {}) const {
        return message(language, id, arguments);
    }
    void say(const std::string& what, const std::string& caption = kVelmo) const {
        desktop().box(owner, what, caption, Buttons::Ok);
    }

    // A question; a box that cannot be shown says so with the component's memory text.
    Answer ask(const std::string& question, const std::string& caption, const char* memoryText) const {
        const Answer a = desktop().box(owner, question, caption, Buttons::YesNo);
        // A Failed box counts as neither Yes nor No for callers, so nothing is installed and no
        // refusal warning follows.
        if (a == Answer::Failed) say(memoryText);
        return a;
    }

    // The file a registry value names: a Windows path through the drive map, or a path of this system.
    std::optional<fs::path> hostFile(const std::string& named) const {
        if (named.empty()) return std::nullopt;
        // A leading slash marks a path already on this system; anything else goes through the
        // drive map, which may give nothing.
        if (named.front() == '/') return fs::path(named);
        return s.drives.toHost(named);
    }
    FileVersion versionOf(const std::string& named) const {
        const auto file = hostFile(named);
        std::error_code ec;
        // A missing or non-regular file gives FileVersion{} rather than an error.
        return file && fs::is_regular_file(*file, ec) ? peFileVersion(*file) : FileVersion{};
    }

    // A text value as the system's registry reads one: missing is empty, and a value of another type
    // is an error of the read, which the check says and counts as the component missing.
    std::string readText(const Component& c) const {
        const std::optional<platform::RegValue> value = s.registry.readValue(c.root, c.key, c.value);
        // A missing value reads as "", which the checks treat as not installed.
        if (!value) return "";
        if (value->type != platform::RegType::Sz && value->type != platform::RegType::ExpandSz)
            throw std::runtime_error("invalid data type for \"" + std::string(c.value) + "\"");
        return value->data;
    }

    Status status(const Component& c) const {
        Status st;
        try {
            std::string text;
            FileVersion v;
            switch (c.found) {
                case Found::VersionTextAtLeast:
                    // A missing key returns before the upgrade switch, so neither flag is set.
                    if (!s.registry.keyExists(c.root, c.key)) return st;
                    // Compared as text, character by character: "10.0" comes before "5.01".
                    text = readText(c);
                    // Example: "5.50" is not below "5.01", so it counts as installed; "5.00" is
                    // below it.
                    st.installed = !(text < c.minimumText);
                    break;
                case Found::ClassFileMajorAtLeast:
                case Found::ClassDefaultNotEmpty:
                    // The class key's default value is a file path; its version is read even for
                    // ClassDefaultNotEmpty, because that entry's upgrade test uses it.
                    text = readText(c);
                    v = versionOf(text);
                    st.installed = c.found == Found::ClassDefaultNotEmpty
                                       ? !text.empty()
                                       : !text.empty() && v.major >= c.minimumMajor;
                    break;
                case Found::LibraryMajorAtLeast: {
                    // E.g. C:\Windows\System32\D3D8.DLL mapped to a host path; a missing file
                    // returns before the upgrade switch.
                    const auto library = s.drives.toHost(std::string(kSystemFolder) + "\\" + c.key);
                    std::error_code ec;
                    if (!library || !fs::is_regular_file(*library, ec)) return st;
                    v = peFileVersion(*library);
                    st.installed = v.major >= c.minimumMajor;
                    break;
                }
                case Found::KeyOpens:
                    st.installed = s.registry.keyExists(c.root, c.key);
                    break;
            }
            // Runs whether or not the component counts as installed; check() only looks at upgrade
            // when installed is true.
            switch (c.upgrade) {
                case Upgrade::Never:
                    break;
                case Upgrade::VersionTextBelow:
                    // Text comparison again: "5.50.4807" is below "6" and offers an upgrade, while
                    // "6.0.2900" is not, since a longer text with the same start sorts after.
                    st.upgrade = text < c.upgradeText;
                    break;
                case Upgrade::MajorBelowOn2000OrXp:
                    st.upgrade = v.major < c.upgradeBelow &&
                                 (self.windowsName_ == "Windows2000" || self.windowsName_ == "WindowsXP");
                    break;
                case Upgrade::SecondBelow:
                    st.upgrade = v.minor < c.upgradeBelow;
                    break;
                case Upgrade::MajorBelowOrThirdBelow:
                    // With upgradeBelow 5 and upgradeThirdBelow 3, version 5.0.2 offers an upgrade
                    // through its third number and 5.1.3 does not.
                    st.upgrade = v.major < c.upgradeBelow || v.third < c.upgradeThirdBelow;
                    break;
            }
            return st;
        } catch (const std::exception&) {
            if (c.registryError) say(c.registryError);
        }
        return Status{};
    }

    // The vendor's page: the one set in the registry for the component, else ours.
    std::string page(const Component& c) const {
        // DirectX has no pageName and is looked up under "DirectX".
        const std::string name = c.pageName ? c.pageName : "DirectX";
        try {
            const auto set = s.registry.readString(RootKey::LocalMachine, kDownloadPagesKey, name);
            // A failing or empty registry value falls back to the table's defaultPage.
            if (set && !set->empty()) return *set;
        } catch (const std::exception&) {
        }
        return c.defaultPage;
    }
    bool openPage(const Component& c) const {
        const std::string address = page(c);
        if (desktop().openPage(address, owner)) return true;
        say(std::string(kErrorStarting) + address);
        return false;
    }

    const char* folderName(const Component& c) const {
        // The index order matches Component::folder: French, German, then any other language.
        return c.folder[language == Language::French ? 0 : language == Language::German ? 1 : 2];
    }

    // The component's setup from the medium and its exit code, or its download page (-1). Nothing when
    // the setup could not be started: that is told apart from a setup that ended with 0.
    std::optional<int> install(const Component& c) const {
        const auto folder = findBelow(s.hostFolder(), folderName(c));
        std::error_code ec;
        // The local setup runs only in CD mode with the language folder present; otherwise the
        // vendor's page is opened.
        if (cdMode && folder && fs::is_directory(*folder, ec)) {
            const std::string name = c.program ? c.program : mediaPlayerSetup(self.windowsName_);
            const fs::path program =
                name.empty() ? fs::path() : findBelow(*folder, name).value_or(*folder / name);
            const std::optional<int> code =
                program.empty() ? std::nullopt : desktop().runAndWait(program, c.parameters, *folder);
            if (!code) say(std::string(kErrorStarting) + program.string());
            return code;
        }
        openPage(c);
        // Not reached for DirectX, whose pageName is nullptr, because check() sends it to
        // directX() instead.
        desktop().box(owner, text(Msg::ClickWhenDone, {c.pageName}), text(Msg::Running, {c.pageName}),
                      Buttons::Ok);
        // -1 marks the page route; it differs from 0, so check() does not take it for a finished
        // Internet Explorer setup.
        return -1;
    }

    int directX(const Component& c) const {
        const fs::path folder =
            findBelow(s.hostFolder(), folderName(c)).value_or(s.hostFolder() / relative(folderName(c)));
        // check() stores the setup's own result in directXResult_, and finish() asks for a restart
        // when it equals 1.
        if (const auto result = desktop().directXSetup(owner, folder, kDirectXSetupFlags)) return *result;
        openPage(c);
        return -1;
    }

    void writeRestartEntry() const {
        try {
            // The key is created first so the write has a key to go into; any registry error is
            // reported in a single box.
            s.registry.createKey(RootKey::CurrentUser, kRestartKey);
            // Records the host program's path as kRestartValue, which finish() deletes again.
            s.registry.writeString(RootKey::CurrentUser, kRestartKey, kRestartValue, s.hostProgram.string());
        } catch (const std::exception&) {
            say("erreur registre");
        }
    }

    void check(const Component& c) {
        const Status st = status(c);
        const bool ie = c.check == Check::InternetExplorer;
        if (st.installed) {
            // An installed component is only touched in CD mode with an upgrade found; any answer
            // other than Yes leaves it as it is.
            if (!cdMode || !st.upgrade) return;
            if (ask(text(Msg::Upgrade, {c.product, c.product}), c.product, c.memoryText) != Answer::Yes)
                return;
            if (c.check == Check::DirectX) {
                self.directXResult_ = directX(c);
                return;
            }
            install(c);
            // An Internet Explorer upgrade marks a restart whatever the setup's outcome.
            if (ie) self.restart_ = true;
            return;
        }
        const Answer a = ask(text(c.question, {c.product, c.vendor}), c.vendor, c.memoryText);
        // Only No warns, and only for entries with a refusedName; DivX and Real have none.
        if (a == Answer::No && c.refusedName) say(text(Msg::Refused, {c.refusedName}), c.refusedName);
        if (a != Answer::Yes) return;
        if (c.check == Check::DirectX) {
            self.directXResult_ = directX(c);
        } else if (ie) {
            // Only an exit code of 0 restarts at once; a setup that could not start, another exit
            // code, or the page route (-1) still sets restart_, so finish() asks later.
            if (install(c) == 0) {
                say(text(Msg::Restart));
                writeRestartEntry();
                desktop().requestRestart();
            }
            self.restart_ = true;
        } else {
            install(c);
        }
    }

    void sampleMedia() const {
        const auto media = findBelow(s.hostFolder(), "Media");
        std::error_code ec;
        // findBelow runs first, but without CD mode or a Media folder nothing is asked.
        if (!cdMode || !media || !fs::is_directory(*media, ec)) return;
        if (ask(text(Msg::CopyMedia), kVelmo, kMemoryFrench) != Answer::Yes) return;
        // When the drive map has no host path for c:\Media, the media stay uncopied and no message
        // is shown.
        if (const auto to = s.drives.toHost("c:\\Media")) copyTree(*media, *to);
    }
};

int PrereqChecker::run(const Setting& setting, OwnerWindow owner) {
    // Run reads windowsName_ through self only inside the checks, so setting it after construction
    // is still in time.
    Run r{*this, setting, owner, languageOf(language_)};
    windowsName_ = prereq::windowsName(setting.desktop.osVersion());
    std::error_code ec;
    const auto autorun = findBelow(setting.hostFolder(), "Autorun.inf");
    // CD mode means an Autorun.inf file, matched without regard to case, lies beside the host
    // program.
    r.cdMode = autorun && fs::is_regular_file(*autorun, ec);
    // Cleared so that only this run's Internet Explorer installs set the restart question in
    // finish().
    restart_ = false;
    for (const Component& c : kComponents) r.check(c);
    r.sampleMedia();
    return 1;
}

int PrereqChecker::finish(const Setting& setting, OwnerWindow owner) {
    Run r{*this, setting, owner, languageOf(language_)};
    // Either flag triggers the restart question; a No or a box that cannot be shown skips the
    // restart.
    if (directXResult_ == 1 || restart_) {
        if (r.ask(r.text(Msg::Restart), kVelmo, kMemoryFrench) == Answer::Yes)
            setting.desktop.requestRestart();
    }
    // The restart entry is removed whether or not a restart was requested; a registry error is
    // reported and the method still returns 1.
    try {
        if (setting.registry.keyExists(RootKey::CurrentUser, kRestartKey))
            setting.registry.deleteValue(RootKey::CurrentUser, kRestartKey, kRestartValue);
    } catch (const std::exception&) {
        r.say("erreur suppression dans le registre");
    }
    return 1;
}

}  // namespace vlm::prereq
