// Starts the real program with a registry and drives of its own and checks what it leaves behind.

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "support/TempDir.h"

using vlm::test::readFile;
using vlm::test::TempDir;
using vlm::test::writeFile;

namespace {

struct Outcome {
    int status;
    std::string output;
};

Outcome start(const TempDir& dir) {
    std::string command = "VLM_REGISTRY_DIR='" + (dir / "registry").string() +
                          "' VLM_DRIVES='C=" + (dir / "c").string() + ";Z=/' '" NAVIGATORVLM "' 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    Outcome result{-1, {}};
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, out)) result.output.append(buf, n);
    result.status = ::pclose(out);
    return result;
}

TEST(NavigatorStart, ReadsTheSettingsAndWritesTheTraceLog) {
    TempDir dir;
    std::filesystem::create_directories(dir / "c");
    writeFile(dir / "c" / "zuzorizidudoduvo.log", "previous run\n");
    writeFile(dir / "registry" / "HKEY_CURRENT_USER.reg",
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmo.tv\\Navigator]\n\"LogOn\"=dword:00000001\n"
              "\"sendSpaceToFlash\"=dword:00000000\n");
    writeFile(dir / "registry" / "HKEY_LOCAL_MACHINE.reg",
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velmo.tv\\Navigator]\n\"langue\"=\"4\"\n");

    Outcome run = start(dir);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("language          DE"), std::string::npos) << run.output;

    std::string log = readFile(dir / "c" / "zuzorizidudoduvo.log");
    EXPECT_EQ(log.find("previous run"), std::string::npos);
    EXPECT_TRUE(std::regex_search(
        log,
        std::regex(R"(^\[1\] \d\d/\d\d/\d{4} \d\d:\d\d:\d\d - AppPath=Z:\\.*\\$)", std::regex::multiline)))
        << log;
    EXPECT_NE(log.find("TnavForm.FormShow: sendSpaceToFlash = FALSE \n"), std::string::npos) << log;

    std::string hive = readFile(dir / "registry" / "HKEY_CURRENT_USER.reg");
    EXPECT_NE(hive.find("\"StartupPage\"=\"DLL\""), std::string::npos) << hive;
}

TEST(NavigatorStart, ABadDriveMapIsReportedNotIgnored) {
    TempDir dir;
    std::string command =
        "VLM_REGISTRY_DIR='" + dir.path().string() + "' VLM_DRIVES='C:/home' '" NAVIGATORVLM "' 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    std::string text;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, out)) text.append(buf, n);
    int status = ::pclose(out);
    EXPECT_NE(status, 0);
    EXPECT_NE(text.find("VLM_DRIVES"), std::string::npos) << text;
}

}  // namespace
