// The checker as an installation program meets it: the shared library loaded by a stand-in installer
// copied onto a setup medium of the test's own, real message boxes over the installer's window, a
// setup program that is a script, the registry and drives in the test's folder.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "platform/registry/RegistryStore.h"
#include "support/PeFile.h"
#include "support/Spawn.h"
#include "support/TempDir.h"

namespace vlm::prereq {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::RootKey;

// Key under which the checker, when it asks for a restart, names the installer as the value
// "Velmo.tv".
constexpr const char* kRestartKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Runonce";

// Reads the dynamic symbol table with nm; the third field of each defined symbol's line is its
// name, and lines with fewer fields are skipped.
TEST(PrereqLibrary, ExportsExactlyItsFourEntryPoints) {
    std::set<std::string> exported;
    FILE* nm = popen((std::string("nm -D --defined-only '") + PREREQCHECK + "'").c_str(), "r");
    ASSERT_NE(nm, nullptr);
    char line[512];
    while (fgets(line, sizeof line, nm)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name) exported.insert(name);
    }
    pclose(nm);
    EXPECT_EQ(exported,
              (std::set<std::string>{"EntryPoint1_5", "EntryPoint11", "EntryPoint12", "EntryPoint13"}));
}

// Fixture building a setup medium in a temporary folder: the host copied in as "setup" with an
// Autorun.inf naming it, the recording dsetup library in the DirectX9 folder, and on the C: drive
// versioned files that three class keys point at, plus one class key with no file.
class Installer : public ::testing::Test {
protected:
    Installer() {
        fs::create_directories(medium);
        // Copied, so the program that runs is medium/setup, the path the restart entry has to
        // name.
        fs::copy_file(PREREQ_HOST, medium / "setup");
        test::writeFile(medium / "Autorun.inf", "[autorun]\r\nopen=setup\r\n");
        // Everything there but Internet Explorer, in versions that want nothing more.
        test::writeFile(dir / "c" / "Program Files" / "Flash.ocx", test::peWithVersion(6, 0, 79, 0));
        test::writeFile(dir / "c" / "wmp.dll", test::peWithVersion(9, 0, 0, 4503));
        test::writeFile(dir / "c" / "Windows" / "System32" / "d3d8.dll", test::peWithVersion(4, 9, 0, 904));
        fs::create_directories(medium / "Microsoft" / "DirectX" / "DirectX9");
        fs::copy_file(PREREQ_DSETUP, medium / "Microsoft" / "DirectX" / "DirectX9" / "dsetup.dll");
        test::writeFile(dir / "c" / "divx.dll", test::peWithVersion(5, 0, 3, 0));
        // Each class's InprocServer32 default value is the Windows path of its file on the C:
        // drive given by VLM_DRIVES.
        for (auto [clsid, file] :
             {std::pair{"{D27CDB6E-AE6D-11cf-96B8-444553540000}", "C:\\Program Files\\Flash.ocx"},
              {"{6BF52A52-394A-11d3-B153-00C04F79FAA6}", "C:\\wmp.dll"},
              {"{78766964-0000-0010-8000-00AA00389B71}", "C:\\divx.dll"}}) {
            const std::string key = std::string("\\CLSID\\") + clsid + "\\InprocServer32";
            registry.createKey(RootKey::ClassesRoot, key);
            registry.writeString(RootKey::ClassesRoot, key, "", file);
        }
        registry.createKey(RootKey::ClassesRoot, "\\CLSID\\{CFCDAA03-8BE4-11cf-B84B-0020AFBBCCFA}");
    }

    // Internet Explorer's setup on the medium: a script that writes where it ran and with what.
    void ieSetup(int exitCode) {
        const fs::path setup = medium / "ie6Velmo" / "EN" / "ie6setup.exe";
        // The shebang makes the file runnable once the execute bit is added below; the exit code
        // lets a test see how the checker treats it.
        test::writeFile(setup, "#!/bin/sh\necho \"$PWD|$*\" > '" + (dir / "setup-ran").string() + "'\nexit " +
                                   std::to_string(exitCode) + "\n");
        fs::permissions(setup, fs::perms::owner_exec, fs::perm_options::add);
    }

    // The host's whole environment: registry, drives, HOME and config inside the test folder, the
    // system bus address from systemBus, and the file dsetup records into; DISPLAY is passed only
    // when wanted and set, and without it gtk_init_check fails in the host.
    std::vector<std::string> environment(bool display = true) const {
        std::vector<std::string> env = {"VLM_REGISTRY_DIR=" + (dir / "registry").string(),
                                        "VLM_DRIVES=C=" + (dir / "c").string(),
                                        "HOME=" + dir.path().string(),
                                        "PATH=/usr/bin:/bin",
                                        "DBUS_SYSTEM_BUS_ADDRESS=" + systemBus,
                                        "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                        "PREREQ_DSETUP_RECORD=" + (dir / "dsetup-called").string()};
        if (display && std::getenv("DISPLAY"))
            env.push_back(std::string("DISPLAY=") + std::getenv("DISPLAY"));
        return env;
    }

    // Runs the stand-in to its end, the test's main loop turning meanwhile; its log's lines.
    std::vector<std::string> install(const std::string& answers, bool finish = true, bool display = true) {
        // argv[1] is language code 0 and argv[3] the log the host writes.
        std::vector<std::string> argv = {(medium / "setup").string(), "0", answers,
                                         (dir / "host.log").string()};
        if (!finish) argv.push_back("nofinish");
        const pid_t pid = test::spawnProcess(argv, environment(display), dir.path());
        EXPECT_GT(pid, 0);
        int status = 0;
        const auto until = std::chrono::steady_clock::now() + 60s;
        // Polls with WNOHANG instead of blocking so the test's default GLib main context keeps
        // turning; the D-Bus object registered in the login manager test is served from that
        // context, and a blocking wait would leave its Reboot call unanswered.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "the installer did not end";
                break;
            }
            g_main_context_iteration(nullptr, FALSE);
            std::this_thread::sleep_for(5ms);
        }
        // The host must end by itself with status 0; its log is read either way.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::vector<std::string> lines;
        std::istringstream in(test::readFile(dir / "host.log"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    test::TempDir dir;
    fs::path medium = dir / "cdrom";
    platform::RegistryStore registry{dir / "registry"};
    // No system bus unless a test makes one: nothing here may reach the machine's login manager.
    std::string systemBus = "unix:path=" + (dir / "no-bus").string();
};

// No Internet Explorer version key and no d3d8.dll: the answers are Yes to Internet Explorer,
// DirectX and copying the sample media, then No to the restart.
TEST_F(Installer, MissingComponentsAreInstalledFromTheMediumAndTheSampleMediaCopied) {
    ieSetup(7);
    fs::remove(dir / "c" / "Windows" / "System32" / "d3d8.dll");
    test::writeFile(medium / "Media" / "Vidéos" / "clip.avi", "clip");
    test::writeFile(medium / "Media" / ".directory", "hidden");
    const std::vector<std::string> log = install("yes,yes,yes,no");
    // Six lines: the owner, four boxes, and the return values.
    ASSERT_EQ(log.size(), 6u) << testing::PrintToString(log);
    // The owner id the host logged is the one each box and the DirectX call must carry.
    const std::string owner = log[0].substr(log[0].find('|') + 1);
    EXPECT_NE(owner, "0");
    EXPECT_EQ(
        log[1],
        "box|Microsoft|Install has detected you don't have Internet Explorer or more recent release. "
        "\\nPlease "
        "note that Velmo.tv could  not work correctly without it. \\nDo you want to install this Microsoft "
        "free software?|owned");
    EXPECT_EQ(log[2].rfind(
                  "box|Microsoft|Install has detected you don't have DirectX 9 or more recent release.", 0),
              0u)
        << log[2];
    EXPECT_EQ(log[3].rfind("box|Velmo.tv|This CD offers some multimedia files", 0), 0u) << log[3];
    // DirectX's setup asked for a restart: the final step asks.
    EXPECT_EQ(log[4],
              "box|Velmo.tv|The setup requires your computer to be restarted. Press OK to restart computer "
              "now|owned");
    // Each of the four entry points returned 1.
    EXPECT_EQ(log[5], "returned|1 1 1 1");
    // The script ran in its folder with its parameters; its 7 is no reason for the restart notice.
    EXPECT_EQ(test::readFile(dir / "setup-ran"), (medium / "ie6Velmo" / "EN").string() + "|/R:N\n");
    // DirectX's setup library was loaded from the medium and called with the installer's window.
    EXPECT_EQ(test::readFile(dir / "dsetup-called"),
              owner + "|" + (medium / "Microsoft" / "DirectX" / "DirectX9").string() + "|65560\n");
    // The sample media are copied under C:\Media, hidden files included.
    EXPECT_EQ(test::readFile(dir / "c" / "Media" / "Vidéos" / "clip.avi"), "clip");
    EXPECT_EQ(test::readFile(dir / "c" / "Media" / ".directory"), "hidden");
    // After the final step no restart entry remains.
    EXPECT_FALSE(registry.valueExists(RootKey::CurrentUser, kRestartKey, "Velmo.tv"));
}

// With no DISPLAY passed no box can be shown; the run still ends, each entry point returns 1, and
// Internet Explorer's setup never starts.
TEST_F(Installer, WithoutADisplayTheBoxesCannotBeShownAndNothingWaits) {
    ieSetup(0);
    const std::vector<std::string> log = install("", true, false);
    EXPECT_EQ(log, (std::vector<std::string>{"returned|1 1 1 1"}));
    EXPECT_FALSE(fs::exists(dir / "setup-ran"));
}

// A login manager of the test's own on a bus of its own: the restart Internet Explorer's setup calls
// for reaches it as an ordinary reboot, and the installer is written down to start again.
TEST_F(Installer, TheRestartIsAskedOfTheLoginManager) {
    GError* error = nullptr;
    gchar* address = nullptr;
    GPid daemon = 0;
    gint out = -1;
    // The private daemon prints its address on standard output; the first line read from the pipe
    // is that address.
    const gchar* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
    ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH,
                                         nullptr, nullptr, &daemon, nullptr, &out, nullptr, &error))
        << (error ? error->message : "");
    std::string line;
    for (char c; read(out, &c, 1) == 1 && c != '\n';) line += c;
    address = g_strdup(line.c_str());
    // environment() reads systemBus when install runs, so the host's system bus becomes this
    // daemon.
    systemBus = address;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    ASSERT_NE(bus, nullptr) << (error ? error->message : "");
    // Only Reboot with one boolean is described, and GDBus checks incoming calls against this
    // description.
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.login1.Manager'><method name='Reboot'>"
        "<arg type='b' name='interactive' direction='in'/></method></interface></node>",
        nullptr);
    std::vector<std::string> calls;
    // The handler records the method name followed by its printed arguments, such as
    // "Reboot(true,)", and replies with no value.
    const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
            gchar* printed = g_variant_print(parameters, FALSE);
            static_cast<std::vector<std::string>*>(data)->push_back(std::string(method) + printed);
            g_free(printed);
            g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        nullptr,
        nullptr,
        {}};
    // Calls to this object are dispatched on the thread's default main context, the one install()
    // iterates.
    ASSERT_NE(g_dbus_connection_register_object(bus, "/org/freedesktop/login1", node->interfaces[0], &vtable,
                                                &calls, nullptr, &error),
              0u);
    // Owning the login manager's well-known name makes calls addressed to it arrive on this
    // connection.
    GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", "org.freedesktop.login1", 0u),
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    ASSERT_NE(owned, nullptr) << (error ? error->message : "");
    g_variant_unref(owned);

    ieSetup(0);
    // Yes to Internet Explorer, whose setup ends with 0, then OK to the restart box; "nofinish"
    // skips the last entry point, so the reboot and the entry come from the checks alone.
    const std::vector<std::string> log = install("yes,ok", false);
    ASSERT_EQ(log.size(), 4u) << testing::PrintToString(log);
    EXPECT_EQ(log[2],
              "box|Velmo.tv|The setup requires your computer to be restarted. Press OK to restart computer "
              "now|owned");
    // Reboot was asked exactly once, interactively.
    EXPECT_EQ(calls, std::vector<std::string>{"Reboot(true,)"});
    // The entry names medium/setup, so the installer starts again after the reboot.
    EXPECT_EQ(registry.readString(RootKey::CurrentUser, kRestartKey, "Velmo.tv"),
              (medium / "setup").string());

    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    g_dbus_node_info_unref(node);
    kill(daemon, SIGTERM);
    waitpid(daemon, nullptr, 0);
    close(out);
    g_free(address);
}

}  // namespace
}  // namespace vlm::prereq
