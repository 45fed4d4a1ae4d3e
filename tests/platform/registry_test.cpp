/*
 * Tests RegistryStore, which keeps registry hives as REGEDIT4 text files, one file per root key
 * named after it, inside a given folder. A store notices when another process or a hand edit has
 * changed a file and reads it again, and concurrent writers merge instead of overwriting each
 * other. Files that cannot be read whole are copied aside with ".unreadable-" in the name, and
 * problems go to a reporter callback; if none is set yet, they wait for setReporter. Names compare
 * ignoring case, and length, depth and size limits are enforced on writes and on loading.
 */
#include "platform/registry/RegistryStore.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

using namespace vlm::platform;
using vlm::test::readFile;
using vlm::test::TempDir;
using vlm::test::writeFile;

namespace {

constexpr RootKey HKCU = RootKey::CurrentUser;
// The leading backslash is optional; other tests name the same key without it.
constexpr std::string_view kNav = "\\Software\\Velmo.tv\\Navigator";

// Returns the copies that the store set aside, found by the marker in their file names.
std::vector<std::filesystem::path> setAsideFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().find(".unreadable-") != std::string::npos) found.push_back(e.path());
    return found;
}

// Builds deep key paths such as "\\k\\k..." for the depth limits.
std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Root names match ignoring case; anything unknown, including "", HKEY_CURRENT_CONFIG and the
// short "HKLM", falls back to the current user.
TEST(RegistryRootNames, MapAsPagesNameThem) {
    const std::vector<std::pair<std::string, RootKey>> cases = {
        {"HKEY_LOCAL_MACHINE", RootKey::LocalMachine},
        {"hkey_local_machine", RootKey::LocalMachine},
        {"HKEY_CLASSES_ROOT", RootKey::ClassesRoot},
        {"HKEY_USERS", RootKey::Users},
        {"HKEY_PERFORMANCE_DATA", RootKey::PerformanceData},
        {"Hkey_Dyn_Data", RootKey::DynData},
        {"HKEY_CURRENT_USER", HKCU},
        {"", HKCU},
        {"HKEY_CURRENT_CONFIG", HKCU},
        {"HKLM", HKCU},
    };
    for (const auto& [name, root] : cases) EXPECT_EQ(rootKeyFromName(name), root) << name;
}

// One store writes and is destroyed; a fresh instance then reads, so every value must have gone
// through the file.
TEST(RegistryStore, EveryTypeSurvivesAReloadByAnotherInstance) {
    TempDir dir;
    const std::string tricky = "C:\\Program Files\\\"quoted\" line1\nline2 é ü € ☺";
    const std::string binary("\x00\x01\xff\x7f", 4);
    const std::string notUtf8 = "caf\xe9";  // a legacy single-byte text
    {
        RegistryStore store(dir.path());
        store.createKey(HKCU, kNav);
        store.writeString(HKCU, kNav, "Text", tricky);
        // The empty name is the key's default value, which the file writes as "@".
        store.writeString(HKCU, kNav, "", "default value");
        store.writeInteger(HKCU, kNav, "Negative", -1);
        store.writeInteger(HKCU, kNav, "Zoom", 2);
        store.writeValue(HKCU, kNav, RegValue{"Bin", RegType::Binary, binary});
        // MultiSz data comes back byte for byte, including the final pair of NULs.
        store.writeValue(HKCU, kNav, RegValue{"Multi", RegType::MultiSz, std::string("a\0b\0\0", 5)});
        store.writeString(HKCU, kNav, "Legacy", notUtf8);
        // A string value stops at its first NUL, so only "before" is kept.
        store.writeString(HKCU, kNav, "Cut", std::string("before\0after", 12));
    }
    RegistryStore again(dir.path());
    EXPECT_EQ(again.readString(HKCU, kNav, "Text"), tricky);
    EXPECT_EQ(again.readString(HKCU, kNav, ""), "default value");
    EXPECT_EQ(again.readInteger(HKCU, kNav, "Negative"), -1);
    EXPECT_EQ(again.readInteger(HKCU, kNav, "Zoom"), 2);
    EXPECT_EQ(again.readValue(HKCU, kNav, "Bin"), (RegValue{"Bin", RegType::Binary, binary}));
    EXPECT_EQ(again.readValue(HKCU, kNav, "Multi")->data, std::string("a\0b\0\0", 5));
    EXPECT_EQ(again.readValue(HKCU, kNav, "Multi")->type, RegType::MultiSz);
    EXPECT_EQ(again.readString(HKCU, kNav, "Legacy"), notUtf8);
    EXPECT_EQ(again.readString(HKCU, kNav, "Cut"), "before");

    // The file is plain REGEDIT4 that people and tools can read.
    std::string file = readFile(dir / "HKEY_CURRENT_USER.reg");
    EXPECT_TRUE(file.starts_with("REGEDIT4\n"));
    EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Velmo.tv\\Navigator]\n"), std::string::npos);
    EXPECT_NE(file.find("\"Zoom\"=dword:00000002\n"), std::string::npos);
    // -1 is stored as dword ffffffff and read back signed.
    EXPECT_NE(file.find("\"Negative\"=dword:ffffffff\n"), std::string::npos);
    EXPECT_NE(file.find("\"Bin\"=hex:00,01,ff,7f\n"), std::string::npos);
    EXPECT_NE(file.find("@=\"default value\"\n"), std::string::npos);
}

// Typed reads never convert: the text "1" is no integer and 4 is no string. Missing values,
// missing keys and another hive also give nullopt.
TEST(RegistryStore, ReadsOfTheWrongTypeOrMissingThingsAreEmpty) {
    TempDir dir;
    RegistryStore store(dir.path());
    store.createKey(HKCU, kNav);
    store.writeString(HKCU, kNav, "LogOn", "1");
    store.writeInteger(HKCU, kNav, "langue", 4);
    EXPECT_EQ(store.readInteger(HKCU, kNav, "LogOn"), std::nullopt);
    EXPECT_EQ(store.readString(HKCU, kNav, "langue"), std::nullopt);
    EXPECT_EQ(store.readString(HKCU, kNav, "Missing"), std::nullopt);
    EXPECT_EQ(store.readString(HKCU, "\\No\\Such\\Key", "LogOn"), std::nullopt);
    EXPECT_EQ(store.readString(RootKey::LocalMachine, kNav, "LogOn"), std::nullopt);
}

// Key and value names match ignoring case, also for É and é, and keep the spelling first written.
TEST(RegistryStore, NamesAreCaseInsensitiveAndKeepTheirFirstSpelling) {
    TempDir dir;
    RegistryStore store(dir.path());
    store.createKey(HKCU, "Software\\Velmo.tv\\Navigator\\Navig");
    store.createKey(HKCU, "\\SOFTWARE\\velmo.TV\\navigator\\navig");  // the same key
    store.writeInteger(HKCU, "software\\velmo.tv\\navigator\\NAVIG", "HotKeyActive", 0);
    // kNav names the parent of Navig, so this value lands in another key.
    store.writeInteger(HKCU, kNav, "HOTKEYACTIVE", 5);  // another key: the parent
    store.writeInteger(HKCU, "Software\\Velmo.tv\\Navigator\\Navig", "hotkeyactive", 1);
    store.writeString(HKCU, kNav, "Écran", "x");

    EXPECT_EQ(store.subKeyNames(HKCU, "software\\velmo.tv\\navigator"), std::vector<std::string>{"Navig"});
    EXPECT_EQ(store.valueNames(HKCU, "Software\\Velmo.tv\\Navigator\\navig"),
              std::vector<std::string>{"HotKeyActive"});
    EXPECT_EQ(store.readInteger(HKCU, "Software\\Velmo.tv\\Navigator\\Navig", "HotKeyActive"), 1);
    EXPECT_EQ(store.readInteger(HKCU, kNav, "hotKeyActive"), 5);
    EXPECT_EQ(store.readString(HKCU, kNav, "écran"), "x");
    // Leading and trailing backslashes are tolerated.
    EXPECT_TRUE(store.keyExists(HKCU, "\\software\\"));
}

TEST(RegistryStore, KeysAreCreatedOpenedAndDeleted) {
    TempDir dir;
    RegistryStore store(dir.path());
    // Opening without create fails for a missing key and writes no file.
    EXPECT_FALSE(RegKey::open(store, HKCU, kNav, false).has_value());
    EXPECT_FALSE(std::filesystem::exists(dir / "HKEY_CURRENT_USER.reg")) << "opening without creation wrote";

    auto key = RegKey::open(store, HKCU, kNav, true);
    ASSERT_TRUE(key.has_value());
    key->writeString("StartupPage", "DLL");
    // Creating a deep key also creates its parents, so Software\\Velmo.tv opens below.
    store.createKey(HKCU, std::string(kNav) + "\\Navig\\Deeper");
    EXPECT_TRUE(RegKey::open(store, HKCU, "Software\\Velmo.tv", false).has_value());

    // An empty key is kept across instances: its existence is information.
    store.createKey(HKCU, "Software\\Empty");
    EXPECT_TRUE(RegistryStore(dir.path()).keyExists(HKCU, "Software\\Empty"));

    try {
        // Writes never create keys; a missing key is reported as KeyNotFound.
        store.writeString(HKCU, "Software\\Missing", "x", "y");
        FAIL() << "a value was written into a missing key";
    } catch (const RegistryError& e) {
        EXPECT_EQ(e.kind, RegistryError::Kind::KeyNotFound);
    }
    EXPECT_FALSE(store.keyExists(HKCU, "Software\\Missing"));

    EXPECT_TRUE(store.deleteValue(HKCU, kNav, "startuppage"));
    EXPECT_FALSE(store.deleteValue(HKCU, kNav, "startuppage"));
    // deleteKey removes the whole subtree and gives false when there is nothing left to remove; a
    // fresh instance sees Empty kept and Velmo.tv gone.
    EXPECT_TRUE(store.deleteKey(HKCU, "software\\velmo.tv"));
    EXPECT_FALSE(store.keyExists(HKCU, std::string(kNav) + "\\Navig\\Deeper"));
    EXPECT_FALSE(store.deleteKey(HKCU, "software\\velmo.tv"));
    EXPECT_TRUE(RegistryStore(dir.path()).keyExists(HKCU, "Software\\Empty"));
    EXPECT_FALSE(RegistryStore(dir.path()).keyExists(HKCU, "Software\\Velmo.tv"));
}

// Refused as InvalidName: a 256-byte component, a control character, bytes that are not UTF-8 and
// 513 levels. 255 bytes and 512 levels pass, and value names may have 16383 characters but not
// 16384.
TEST(RegistryStore, OverLongAndMalformedNamesAreRefused) {
    TempDir dir;
    RegistryStore store(dir.path());
    const std::vector<std::string> badKeys = {std::string(256, 'k'), "a\\b\nc", std::string("caf\xe9"),
                                              repeated("\\k", 513)};
    for (const auto& k : badKeys) {
        try {
            store.createKey(HKCU, k);
            FAIL() << "accepted key " << k;
        } catch (const RegistryError& e) {
            EXPECT_EQ(e.kind, RegistryError::Kind::InvalidName);
        }
    }
    store.createKey(HKCU, std::string(255, 'k'));
    store.createKey(HKCU, repeated("\\k", 512));
    EXPECT_THROW(store.writeString(HKCU, std::string(255, 'k'), std::string(16384, 'v'), "x"), RegistryError);
    store.writeString(HKCU, std::string(255, 'k'), std::string(16383, 'v'), "x");
    // The long value name is found in upper case by a fresh instance.
    EXPECT_EQ(RegistryStore(dir.path()).readString(HKCU, std::string(255, 'k'), std::string(16383, 'V')),
              "x");
    // The root itself cannot be deleted.
    EXPECT_THROW(store.deleteKey(HKCU, "\\"), RegistryError);
}

TEST(RegistryStore, SeesChangesMadeByAnotherProcess) {
    TempDir dir;
    RegistryStore mine(dir.path());
    mine.createKey(HKCU, kNav);
    mine.writeString(HKCU, kNav, "Value", "1");
    EXPECT_EQ(mine.readString(HKCU, kNav, "Value"), "1");
    // The child writes through its own store and exits with _exit, so no parent state is flushed
    // twice.
    pid_t pid = ::fork();
    if (pid == 0) {
        // Same length, same instant: only the writers' counter tells the versions apart.
        RegistryStore theirs(dir.path());
        theirs.writeString(HKCU, kNav, "Value", "2");
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A status of 0 means the child exited normally with code 0.
    ASSERT_EQ(status, 0);
    // The parent's cached tree must be dropped because the file changed under it.
    EXPECT_EQ(mine.readString(HKCU, kNav, "Value"), "2");
    // A hand edit is picked up too.
    writeFile(
        dir / "HKEY_CURRENT_USER.reg",
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmo.tv\\Navigator]\n\"Value\"=\"edited by hand\"\n");
    EXPECT_EQ(mine.readString(HKCU, kNav, "Value"), "edited by hand");
}

// Two children write 60 values each, at the same time, under different names. Every write must end
// up in the file, so each store has to re-read and merge the file instead of saving its stale
// tree.
TEST(RegistryStore, TwoProcessesWritingAtOnceLoseNothing) {
    TempDir dir;
    RegistryStore(dir.path()).createKey(HKCU, kNav);
    constexpr int kWrites = 60;
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int failures = 0;
            try {
                RegistryStore store(dir.path());
                for (int i = 0; i < kWrites; ++i) {
                    std::string name = "p" + std::to_string(p) + "-" + std::to_string(i);
                    store.writeInteger(HKCU, kNav, name, i);
                    // Interleave reads so that each process works from a cached tree too.
                    if (!store.readInteger(HKCU, kNav, name)) ++failures;
                }
            } catch (...) {
                ++failures;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    RegistryStore store(dir.path());
    // 2 × 60 = 120 names mean neither process overwrote the other's writes.
    EXPECT_EQ(store.valueNames(HKCU, kNav).size(), 2u * kWrites);
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(store.readInteger(HKCU, kNav, "p" + std::to_string(p) + "-" + std::to_string(i)), i);
}

// A file that is no hive makes the store start empty, reports once with the file name and keeps an
// unchanged copy aside. Later writes go to a new file and report nothing more.
TEST(RegistryStore, AFileThatIsNoHiveIsSetAsideAndTheStoreKeepsWorking) {
    const std::vector<std::pair<std::string, std::string>> corrupt = {
        {"random bytes", std::string("\x89PNG\r\n\x1a\n\x00\x00garbage", 18)},
        {"no header", "[HKEY_CURRENT_USER\\Software]\n\"a\"=\"b\"\n"},
    };
    for (const auto& [label, content] : corrupt) {
        SCOPED_TRACE(label);
        TempDir dir;
        writeFile(dir / "HKEY_CURRENT_USER.reg", content);
        std::vector<std::string> reports;
        RegistryStore store(dir.path(), [&](const std::string& m) { reports.push_back(m); });
        EXPECT_FALSE(store.keyExists(HKCU, "Software"));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("HKEY_CURRENT_USER.reg"), std::string::npos);
        auto aside = setAsideFiles(dir.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), content) << "the unreadable file was changed";

        store.createKey(HKCU, kNav);
        store.writeInteger(HKCU, kNav, "LogOn", 1);
        EXPECT_EQ(RegistryStore(dir.path()).readInteger(HKCU, kNav, "LogOn"), 1);
        EXPECT_EQ(reports.size(), 1u);
    }
}

// One bad line costs only what it held: the settings around it stay, a copy of the file as it was is
// kept, and the trace says which line went, even when the first read comes before the trace log.
TEST(RegistryStore, ABadLineCostsOnlyItselfAndIsReported) {
    const std::string before =
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmo.tv\\Navigator]\n\"LogOn\"=dword:00000001\n";
    const std::string after =
        "\"Volume\"=dword:00000032\n[HKEY_CURRENT_USER\\Software\\Velmo.tv\\Navigator\\folder]\n"
        "\"MusicPath\"=\"C:\\\\Music\\\\\"\n";
    const struct {
        const char* what;
        std::string line;
        std::string said;
    } cases[] = {
        {"truncated text", "\"Radio\"=\"unterminated\n", "line 5: unterminated quoted text"},
        {"truncated hex", "\"Blob\"=hex:01,0\n", "line 5: malformed hex data"},
        {"oversized number", "\"Big\"=dword:123456789\n", "line 5: malformed number"},
        {"unrecognised line", "garbage here\n", "line 5: unrecognised line"},
        {"key of another hive, with its values",
         "[HKEY_LOCAL_MACHINE\\Software]\n\"Other\"=\"x\"\n[HKEY_CURRENT_USER\\Software\\Velmo.tv\\Navigator]"
         "\n",
         "line 5: key outside HKEY_CURRENT_USER"},
        {"text over the registry's 1 MB", "\"Huge\"=\"" + std::string((1 << 20) + 1, 'a') + "\"\n",
         "line 5: a value larger than the registry's 1 MB"},
        {"hex over it, line after line",
         "\"Huge\"=hex:" +
             [] {
                 std::string hex;
                 // Writes 2^20 + 1 "ab," bytes, every 25th followed by a continuation backslash
                 // and an indent, then "00": 2^20 + 2 bytes, over the limit.
                 for (int i = 0; i <= 1 << 20; ++i) hex += i % 25 == 24 ? "ab,\\\n  " : "ab,";
                 return hex + "00\n";
             }(),
         "line 5: a value larger than the registry's 1 MB"},
        {"a line no value could fill", "\"Huge\"=\"" + std::string(4 << 20, 'a') + "\"\n",
         "line 5: a value larger than the registry's 1 MB"},
        {"key deeper than a hive may hold, with its values",
         "[HKEY_CURRENT_USER" + repeated("\\k", 100000) +
             "]\n\"Deep\"=\"x\"\n[HKEY_CURRENT_USER\\Software\\Velmo.tv\\Navigator]\n",
         "line 5: key deeper than 512 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string content = before + c.line + after;
        writeFile(dir / "HKEY_CURRENT_USER.reg", content);
        RegistryStore store(dir.path());
        // Everything around the bad line is read; only the bad line and any values under a refused
        // key are lost, leaving two names.
        EXPECT_EQ(store.readInteger(HKCU, kNav, "LogOn"), 1);
        EXPECT_EQ(store.readInteger(HKCU, kNav, "Volume"), 50);
        EXPECT_EQ(store.readString(HKCU, std::string(kNav) + "\\folder", "MusicPath"), "C:\\Music\\");
        EXPECT_EQ(store.valueNames(HKCU, kNav).size(), 2u);
        // Said once the trace log is there.
        std::vector<std::string> reports;
        // The report was held since loading and is delivered as soon as a reporter is set.
        store.setReporter([&](const std::string& m) { reports.push_back(m); });
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(c.said), std::string::npos) << reports[0];
        auto copies = setAsideFiles(dir.path());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(readFile(copies[0]), content);
        // The next save writes the hive without the line; nothing more is said.
        store.writeInteger(HKCU, kNav, "Volume", 60);
        RegistryStore again(dir.path(), [&](const std::string& m) { reports.push_back(m); });
        EXPECT_EQ(again.readInteger(HKCU, kNav, "LogOn"), 1);
        EXPECT_EQ(again.readInteger(HKCU, kNav, "Volume"), 60);
        EXPECT_EQ(reports.size(), 1u);
    }
    // Nor is a value the file could not give back written to it.
    TempDir dir;
    RegistryStore store(dir.path());
    store.createKey(HKCU, kNav);
    // Writes over 1 MiB are refused before they reach the file; half a MiB passes.
    EXPECT_THROW(store.writeString(HKCU, kNav, "Huge", std::string((1 << 20) + 1, 'a')), RegistryError);
    store.writeString(HKCU, kNav, "Large", std::string(1 << 19, 'a'));
    EXPECT_EQ(RegistryStore(dir.path()).readString(HKCU, kNav, "Large")->size(), 1u << 19);
}

// The reporter fails the test on any message, so every form below must load silently: CRLF lines,
// ";" comments, Windows-1252 text, escaped quotes, hex continued over lines, "=-" value deletions
// and "[-...]" key deletions.
TEST(RegistryStore, ReadsFilesAsRegeditWritesThem) {
    TempDir dir;
    // CR LF, comments, a Windows-1252 text, hex data continued over lines, deletions.
    std::string seed =
        "REGEDIT4\r\n\r\n; seeded by hand\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Velmo.tv\\Navigator]\r\n"
        "\"Langue\"=\"4\"\r\n\"Name\"=\"Caf\xe9 \\\"Bar\\\"\"\r\n"
        "\"Path\"=\"C:\\\\Media\\\\\"\r\n"
        "\"Blob\"=hex:01,02,\\\r\n  03,04\r\n"
        "\"Gone\"=\"x\"\r\n\"Gone\"=-\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Old]\r\n[-HKEY_LOCAL_MACHINE\\Software\\Old]\r\n";
    writeFile(dir / "HKEY_LOCAL_MACHINE.reg", seed);
    // Version 5 files come as UTF-16 with a byte-order mark.
    std::string v5 =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_USERS\\.DEFAULT]\r\n\"W\"=dword:0000000a\r\n";
    std::string utf16 = "\xff\xfe";
    // Adding a zero after each byte gives UTF-16LE only because v5 is plain ASCII.
    for (char c : v5) utf16 += std::string{c, '\0'};
    writeFile(dir / "HKEY_USERS.reg", utf16);

    RegistryStore store(dir.path(), [](const std::string& m) { ADD_FAILURE() << m; });
    constexpr RootKey HKLM = RootKey::LocalMachine;
    EXPECT_EQ(store.readString(HKLM, kNav, "langue"), "4");
    EXPECT_EQ(store.readString(HKLM, kNav, "Name"), "Café \"Bar\"");
    EXPECT_EQ(store.readString(HKLM, kNav, "Path"), "C:\\Media\\");
    EXPECT_EQ(store.readValue(HKLM, kNav, "Blob")->data, "\x01\x02\x03\x04");
    EXPECT_FALSE(store.valueExists(HKLM, kNav, "Gone"));
    EXPECT_FALSE(store.keyExists(HKLM, "Software\\Old"));
    // dword 0000000a is 10.
    EXPECT_EQ(store.readInteger(RootKey::Users, ".DEFAULT", "W"), 10);
}

// The registry folder would have to sit below a regular file. Reads find nothing, the first write
// throws Io with "registry" in the message, and the blocking file is left unchanged.
TEST(RegistryStore, AFolderThatCannotBeWrittenGivesAClearErrorAndLosesNothing) {
    TempDir dir;
    writeFile(dir / "blocker", "a file where the registry folder should be");
    RegistryStore store(dir / "blocker" / "registry");
    EXPECT_FALSE(store.keyExists(HKCU, kNav));
    try {
        store.createKey(HKCU, kNav);
        FAIL() << "no error";
    } catch (const RegistryError& e) {
        EXPECT_EQ(e.kind, RegistryError::Kind::Io);
        EXPECT_NE(std::string(e.what()).find("registry"), std::string::npos);
    }
    EXPECT_EQ(readFile(dir / "blocker"), "a file where the registry folder should be");
}

}  // namespace
