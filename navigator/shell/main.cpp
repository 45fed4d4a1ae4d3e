// navigatorvlm: until the main window exists, a start reads the settings, starts the trace log, and
// reports what it found.

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "navigator/shell/Settings.h"
#include "navigator/shell/TraceLog.h"
#include "platform/drives/DriveMap.h"
#include "platform/drives/ProgramFolder.h"
#include "platform/registry/RegistryStore.h"
#include "platform/singleinstance/SingleInstance.h"

using namespace vlm;

namespace {

const char* onOff(bool on) {
    return on ? "on" : "off";
}

int run(const std::vector<std::string>& args) {
    std::error_code ec;
    platform::SingleInstance instance(platform::SingleInstance::defaultName());
    if (instance.claim(args, std::filesystem::current_path(ec).string()) ==
        platform::SingleInstance::Claim::HandedOver) {
        std::cout << "navigatorvlm: a navigator is already running; the arguments were handed over to it.\n";
        return 0;
    }

    platform::DriveMap drives = platform::DriveMap::fromEnvironment();
    platform::RegistryStore registry(platform::RegistryStore::defaultFolder());
    shell::NavigatorSettings settings;
    shell::readCreateSettings(registry, settings);
    platform::ProgramFolders folders = platform::locateProgramFolders(drives, platform::currentExecutable());

    shell::TraceLog log(drives);
    log.setLogOn(settings.LogOn);
    log.create();
    registry.setReporter([&log](const std::string& message) { log.LogWrite("TRegistry: " + message); });
    shell::readShowSettings(registry, settings);

    log.LogWrite("AppPath=" + folders.programFolder);
    log.LogWrite("TnavForm.FormShow.begin");
    log.LogWrite("TnavForm.FormShow: Program Version : " VLM_VERSION);
    log.LogWrite(std::string("TnavForm.FormShow: sendSpaceToFlash = ") +
                 (settings.sendSpaceToFlash ? "TRUE " : "FALSE "));
    log.LogWrite("TnavForm.FormShow.end");

    auto logHost = drives.toHost(log.fileName());
    std::cout << "navigatorvlm " VLM_VERSION "\n"
              << "  registry folder   " << registry.folder().string() << "\n"
              << "  program folder    " << folders.programFolder << "  ("
              << folders.hostProgramFolder.string() << ")\n"
              << "  language          " << settings.languageCode << "\n"
              << "  trace log         " << onOff(settings.LogOn) << ", " << log.fileName() << "  ("
              << (logHost ? logHost->string() : "no such drive") << "), " << log.lines().size()
              << " lines written\n"
              << "  start page        "
              << (settings.builtInStartPage() ? std::string("built in") : settings.StartupPage) << "\n"
              << "  text zoom         " << settings.FontZoom << "\n"
              << "  query results     " << (settings.ParseResultInXml ? "XML transfer document" : "inline")
              << "\n"
              << "  Space to pages    " << onOff(settings.sendSpaceToFlash) << "\n"
              << "  hot keys          " << onOff(settings.HotKeyActive) << "\n"
              << "  developer keys    " << onOff(settings.DebugForm) << "\n"
              << "  menu bar          " << onOff(settings.ShowPcMenu) << "\n"
              << "Settings read and trace log started; the navigator window is not part of this build yet.\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "navigatorvlm: " << e.what() << "\n";
        return 1;
    }
}
