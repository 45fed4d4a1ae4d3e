#pragma once
// The prerequisite checker an installation program calls: which outside components are there in a
// suitable version, the questions about the missing and old ones, their installation from the setup
// medium or the vendor's page, the sample media, and the restart the installation may need.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/drives/DriveMap.h"
#include "platform/registry/RegistryStore.h"
#include "prereqcheck/FileVersion.h"
#include "prereqcheck/Messages.h"

namespace vlm::prereq {

// The installation program's window: an X11 window id, 0 for none.
using OwnerWindow = unsigned long;

enum class Buttons { Ok, YesNo };
enum class Answer { Yes, No, Ok, Failed };

// What the system reports of itself, as Windows reports it.
struct OsVersion {
    enum class Platform { Win32s, Windows9x, NT } platform = Platform::NT;
    std::uint32_t major = 0, minor = 0;
    std::uint32_t build = 0;  // whole: on the 95/98/ME platform its upper half holds the version
};

// The names the checks know Windows by; "Windows version unknown" for anything else.
std::string windowsName(const std::optional<OsVersion>& version);

// What the checker asks of the desktop. The tests put their own in its place.
class Desktop {
public:
    virtual ~Desktop() = default;
    // A message box owned by the installation program's window; Failed when it cannot be shown.
    virtual Answer box(OwnerWindow owner, const std::string& text, const std::string& caption,
                       Buttons buttons) = 0;
    // Starts a setup program (with its parameters, in `folder`) and waits for it, the caller's main loop
    // kept running; its exit code, or nothing when it could not be started.
    virtual std::optional<int> runAndWait(const std::filesystem::path& program, const std::string& parameters,
                                          const std::filesystem::path& folder) = 0;
    // Opens a web page in the user's browser.
    virtual bool openPage(const std::string& address, OwnerWindow owner) = 0;
    // Loads "dsetup.dll" from `folder` and calls its DirectXSetupA; nothing when it cannot be loaded.
    virtual std::optional<int> directXSetup(OwnerWindow owner, const std::filesystem::path& folder,
                                            std::uint32_t flags) = 0;
    // Asks for an ordinary restart of the computer; its result is not looked at.
    virtual void requestRestart() = 0;
    // Nothing where the system is no Windows.
    virtual std::optional<OsVersion> osVersion() = 0;
};

// Where the checks look: the registry, the drives (for the Windows paths the registry names), the
// installation program and its folder.
struct Setting {
    platform::RegistryStore& registry;
    const platform::DriveMap& drives;
    std::filesystem::path hostProgram;  // the executable of the process that loaded the library
    Desktop& desktop;
    std::filesystem::path hostFolder() const { return hostProgram.parent_path(); }
};

inline constexpr std::uint32_t kDirectXSetupFlags = 65560;  // the core with its display and sound drivers
inline constexpr const char* kRestartKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Runonce";
inline constexpr const char* kRestartValue = "Velmo.tv";
// Where the vendors' download pages can be set, one value per component name.
inline constexpr const char* kDownloadPagesKey = "\\Software\\Velmo.tv\\Navigator\\DownloadPages";

// One loaded library's state: the language lasts until unloading, the rest is set again by each run.
class PrereqChecker {
public:
    void setLanguage(int code) { language_ = code; }
    // All checks, questions and installs; always 1.
    int run(const Setting& setting, OwnerWindow owner);
    // The final step: the restart question when one is needed, and the restart entry removed; always 1.
    int finish(const Setting& setting, OwnerWindow owner);

    const std::string& windowsName() const { return windowsName_; }
    bool restartFlag() const { return restart_; }
    int directXResult() const { return directXResult_; }

private:
    struct Run;
    int language_ = 0;
    std::string windowsName_;
    bool restart_ = false;
    int directXResult_ = 0;
};

// A path below `base` given in Windows form ("ie6Velmo\EN"), each name matched without regard to case
// as Windows would; nothing when a part is missing.
std::optional<std::filesystem::path> findBelow(const std::filesystem::path& base,
                                               std::string_view windowsPath);

// The folder `from` copied into `to` with everything in it, hidden and read-only entries included,
// existing files overwritten; a file that cannot be copied is passed over.
void copyTree(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vlm::prereq
