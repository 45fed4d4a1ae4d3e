// navigatorvlm: one navigator per user and executable; a second start hands its arguments over.

#include <gtkmm.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "navigator/shell/AutomationRegistration.h"
#include "navigator/shell/TnavForm.h"
#include "platform/cdaudio/CdAudioDevice.h"
#include "platform/singleinstance/SingleInstance.h"
#include "platform/text/Text.h"

// Xlib's macros clash with the C++ toolkit's names: it comes last.
#include <gdk/gdkx.h>

#include "platform/x11/WindowMessage.h"

namespace platform = vlm::platform;
namespace shell = vlm::shell;
namespace text = vlm::text;

namespace {

// Each argument is trimmed and upper-cased, so " -RegServer" matches too. The first registration
// switch found is carried out and true is returned, so run ends with status 0 before any display
// is opened. The executable is registered under its drive-map path when one exists, else under its
// host path.
bool onlyRegistration(const std::vector<std::string>& args, platform::RegistryStore& registry,
                      const platform::DriveMap& drives, const platform::ProgramFolders& folders) {
    for (const std::string& a : args) {
        const std::string word = text::asciiUpper(text::trim(a));
        if (word == "/REGSERVER" || word == "-REGSERVER") {
            const auto exe = drives.toWindows(platform::currentExecutable());
            shell::registerAutomation(registry, exe.value_or(platform::currentExecutable().string()),
                                      folders.programFolder);
            return true;
        }
        if (word == "/UNREGSERVER" || word == "-UNREGSERVER") {
            shell::unregisterAutomation(registry);
            return true;
        }
    }
    return false;
}

// For a run without a screen: once the launch function has run, the page is photographed and the
// program ends.
void screenshotAfterLaunch(shell::TnavForm& form, const std::string& file) {
    // The flag lives in the callback itself: only the first call schedules a snapshot, so a later
    // call from endWhenNoLaunch does nothing once the form has already reported its launch
    // function.
    form.onLaunchFunctionSent = [&form, file, taken = false]() mutable {
        if (std::exchange(taken, true)) return;
        Glib::signal_timeout().connect_once(
            [&form, file] {
                webkit_web_view_get_snapshot(
                    form.mainView().webView(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                    nullptr,
                    [](GObject* view, GAsyncResult* res, gpointer data) {
                        // The file name crosses the C callback as a heap copy passed as user data;
                        // the unique_ptr takes it back so it is freed whether or not a surface
                        // came back.
                        std::unique_ptr<std::string> target(static_cast<std::string*>(data));
                        cairo_surface_t* surface =
                            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), res, nullptr);
                        if (surface != nullptr) {
                            cairo_surface_write_to_png(surface, target->c_str());
                            cairo_surface_destroy(surface);
                            std::cout << "navigatorvlm: screenshot saved to " << *target << "\n";
                        } else {
                            std::cerr << "navigatorvlm: the screenshot could not be taken\n";
                        }
                        // The program ends in both cases, so a run without a screen never stays
                        // open waiting for input.
                        Gtk::Main::quit();
                    },
                    new std::string(file));
            },
            500);  // time for the page to draw what the launch function changed
    };
}

// For measuring start-up: the program ends as soon as the page has run its launch function.
void exitAfterLaunch(shell::TnavForm& form) {
    form.onLaunchFunctionSent = [&form] {
        Glib::signal_idle().connect_once([&form] {
            form.guarded([&] { form.mainView().evalSync("1"); });  // scripts run in order: it has run
            Gtk::Main::quit();
        });
    };
}

// A run without any launch function (arguments naming none) still ends once the page is complete.
void endWhenNoLaunch(shell::TnavForm& form) {
    // The timer polls every 3 seconds; returning true keeps it and false removes it. Only a fully
    // loaded page (readyState 4) with no launch left pending fires the callback, which then ends
    // the run.
    Glib::signal_timeout().connect(
        [&form] {
            if (form.mainView().readyState() != 4 || !form.launch().pending.empty()) return true;
            // The callback is set only when a caller installed one, so the check keeps an empty
            // std::function from being called.
            if (form.onLaunchFunctionSent) form.onLaunchFunctionSent();
            return false;
        },
        3000);
}

constexpr const char* kUsage =
    "Usage: navigatorvlm [switch [argument]]\n"
    "A full-screen navigator for the sofa, driven with a remote control or the keyboard.\n"
    "\n"
    "Switches (one; a second start hands it to the navigator already running):\n"
    "  /cd <drive>     the audio CD in that drive (for example /cd e:)\n"
    "  /dvd <drive>    the DVD in that drive\n"
    "  /jb             the music library\n"
    "  /v              the videos\n"
    "  /ra             the radio\n"
    "  /se             the start page (the default)\n"
    "  /ie [address]   a web page in a tab (without one: the last address typed)\n"
    "  /regserver, /unregserver   register or remove the automation entries, then end\n"
    "  --help, -h      this text      --version   the version\n"
    "\n"
    "Environment:\n"
    "  VLM_REGISTRY_DIR   the settings' folder (default ~/.config/velmotv/registry)\n"
    "  VLM_DRIVES         the drive map, e.g. C=/home/me;D=cdrom:/dev/sr0;E=removable:/media/usb\n"
    "  VLM_SCREENSHOT     save a picture of the start page to this file, then end\n";

// Answered before anything else: no window, no settings read or written.
std::optional<int> informationOnly(const std::vector<std::string>& args) {
    // Only these exact spellings count here, with no trimming or case folding. The first match
    // wins: "--version --help" prints only the version.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--version") {
            std::cout << "navigatorvlm " << VLM_VERSION << "\n";
            return 0;
        }
    }
    return std::nullopt;
}

int run(int argc, char** argv) {
    // argv[0], the program's own path, is left out, so args holds only the switches.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (const auto status = informationOnly(args)) return *status;
    platform::DriveMap drives = platform::DriveMap::fromEnvironment();
    // A disc's name is read from the disc itself: "Audio CD" for a disc of music, as pages expect.
    drives.setCdLabelProvider(platform::cdVolumeLabel);
    platform::RegistryStore registry(platform::RegistryStore::defaultFolder());
    const platform::ProgramFolders folders =
        platform::locateProgramFolders(drives, platform::currentExecutable());
    // Registration is handled before GTK is initialised, so /regserver works without a display.
    if (onlyRegistration(args, registry, drives, folders)) return 0;

    // The variable must be set before gtk_init_check reads it; the third argument 1 overwrites any
    // value already in the environment.
    setenv("GDK_BACKEND", "x11", 1);
    // gtk_init_check returns false instead of aborting when no display opens, which lets the
    // message tell an unset DISPLAY from one that cannot be reached.
    if (!gtk_init_check(&argc, &argv)) {
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr && *display != '\0')
            std::cerr << "navigatorvlm: the display " << display << " cannot be opened\n";
        else
            std::cerr << "navigatorvlm: no display to show the navigator on (set DISPLAY)\n";
        return 1;
    }
    Gtk::Main kit(argc, argv);
    platform::providePageFiles(folders);

    // With an error code, current_path does not throw; on failure the handed-over folder is simply
    // empty.
    std::error_code ec;
    const char* display = gdk_display_get_name(gdk_display_get_default());
    // The instance name is derived from the display's session, so each display gets its own
    // navigator; a null display name is treated as empty.
    platform::SingleInstance instance(platform::SingleInstance::defaultName(
        platform::SingleInstance::displaySession(display != nullptr ? display : "")));
    // When another navigator took the arguments, this process only reports that navigator's
    // process and ends with status 0.
    if (instance.claim(args, std::filesystem::current_path(ec).string()) ==
        platform::SingleInstance::Claim::HandedOver) {
        std::cout << "navigatorvlm: handed over to the navigator already running on display "
                  << (display != nullptr ? display : "") << " (process " << instance.handedTo() << ")\n";
        return 0;
    }

    shell::NavigatorSettings settings;
    shell::readCreateSettings(registry, settings);
    // The log is set up after the settings are read, because LogOn decides whether create makes a
    // fresh empty file; create also restarts the numbering at 1.
    shell::TraceLog log(drives);
    log.setLogOn(settings.LogOn);
    log.create();
    // From here on registry problems become trace lines; the lambda keeps a reference to log,
    // which lives until run returns.
    registry.setReporter([&log](const std::string& message) { log.LogWrite("TRegistry: " + message); });
    // The entries are written again on every start; the path is empty when the executable is not
    // on a mapped drive.
    try {
        const auto exe = drives.toWindows(platform::currentExecutable());
        shell::registerAutomation(registry, exe.value_or(""), folders.programFolder);
    } catch (const std::exception&) {
        // a registry that refuses the entries only loses them
    }

    platform::X11ScreenSaver screenSaver;
    shell::TnavForm form({drives, registry, folders, log, screenSaver}, args);
    // The instance descriptor becomes readable when a second start hands over its arguments; each
    // pending handover goes to the form, and returning true keeps the watch.
    Glib::signal_io().connect(
        [&form, &instance](Glib::IOCondition) {
            for (const auto& handover : instance.takePending())
                form.guarded([&] { form.OneInstance1InstanceStarted(handover.arguments); });
            return true;
        },
        instance.fd(), Glib::IO_IN);
    // VLM_SCREENSHOT takes precedence over VLM_EXIT_AFTER_LAUNCH. Only the latter's first
    // character is tested, so "10" counts as on too.
    if (const char* shot = std::getenv("VLM_SCREENSHOT"); shot != nullptr && *shot != '\0') {
        screenshotAfterLaunch(form, shot);
        endWhenNoLaunch(form);
    } else if (const char* exit = std::getenv("VLM_EXIT_AFTER_LAUNCH"); exit != nullptr && *exit == '1') {
        exitAfterLaunch(form);
    }
    form.show();
    Gtk::Main::run();
    return 0;
}

}  // namespace

// Any exception escaping run, for instance a TraceLogError from a trace line, is printed and ends
// the program with status 1.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "navigatorvlm: " << e.what() << "\n";
        return 1;
    }
}
