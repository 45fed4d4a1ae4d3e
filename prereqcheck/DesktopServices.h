#pragma once
// The checker's desktop on Linux: GTK message boxes over the installation program's X11 window, setup
// programs started by the desktop's handler for their type, the browser for download pages, the DirectX
// setup library as a shared object, the login manager for the restart.

#include "prereqcheck/PrereqCheck.h"

namespace vlm::prereq {

class DesktopServices : public Desktop {
public:
    Answer box(OwnerWindow owner, const std::string& text, const std::string& caption,
               Buttons buttons) override;
    std::optional<int> runAndWait(const std::filesystem::path& program, const std::string& parameters,
                                  const std::filesystem::path& folder) override;
    bool openPage(const std::string& address, OwnerWindow owner) override;
    std::optional<int> directXSetup(OwnerWindow owner, const std::filesystem::path& folder,
                                    std::uint32_t flags) override;
    void requestRestart() override;
    std::optional<OsVersion> osVersion() override { return std::nullopt; }
};

// The command that runs `program` with `parameters`: the program itself when it may be run, else the
// desktop's handler for its type with the program's path where the handler's command line takes a file.
// Empty when neither is there.
std::vector<std::string> setupCommand(const std::filesystem::path& program, const std::string& parameters);

}  // namespace vlm::prereq
