/*
 * Checks TraceLog against a temporary folder mapped as drive C, with the clock fixed so every line
 * carries the same stamp and whole expected files can be spelled out. Most tests build a log
 * through makeLog, call create to delete the previous run's file, then write with LogWrite and
 * compare both lines() and the file on disk. Together they pin down the numbering and its restart
 * by clear, the escaping of line breaks and control bytes, the logOn and saveToDisk switches, and
 * the TraceLogError raised when the file cannot be written or saved.
 */
#include "navigator/shell/TraceLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "support/TempDir.h"

using vlm::platform::DriveMap;
using vlm::shell::TraceLog;
using vlm::shell::TraceLogError;
using vlm::test::readFile;
using vlm::test::TempDir;
using vlm::test::writeFile;

namespace {

class TraceLogTest : public ::testing::Test {
protected:
    // Drive C is the temporary folder, so the log's Windows-style paths land inside it; TZ is
    // forced to UTC and tzset applied so a local-time conversion of the fixed instant gives the
    // same text on any machine.
    TraceLogTest() : drives(DriveMap::parse("C=" + dir.path().string())) {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }

    // 11 December 2026, 14:03:27 UTC.
    static std::chrono::system_clock::time_point fixedNow() {
        // Passed to TraceLog as its clock, so each line written in a test gets this one instant.
        return std::chrono::system_clock::from_time_t(1796997807);
    }

    TraceLog makeLog(bool logOn) {
        TraceLog log(drives, fixedNow);
        log.setLogOn(logOn);
        return log;
    }

    std::filesystem::path file() const { return dir / "zuzorizidudoduvo.log"; }

    // Must stay declared before drives: members initialize in declaration order, and the
    // initializer of drives reads dir.path().
    TempDir dir;
    DriveMap drives;
};

TEST_F(TraceLogTest, LinesAreNumberedTimeStampedAndAppendedToTheFile) {
    writeFile(file(), "last run\n");
    TraceLog log = makeLog(true);
    log.create();
    EXPECT_EQ(readFile(file()), "") << "each run starts with an empty file";
    std::vector<std::string> shown;
    log.setLineListener([&](const std::string& l) { shown.push_back(l); });
    log.LogWrite("TnavForm.FormShow.begin");
    log.LogWrite("AppPath=C:\\Program Files\\Velmo\\");
    EXPECT_EQ(readFile(file()),
              "[1] 11/12/2026 14:03:27 - TnavForm.FormShow.begin\n"
              "[2] 11/12/2026 14:03:27 - AppPath=C:\\Program Files\\Velmo\\\n");
    EXPECT_EQ(log.lines(), shown);
    // The counter holds the next number to give: it starts at 1, so after two writes it reads 3.
    EXPECT_EQ(log.lineCounter(), 3);
}

TEST_F(TraceLogTest, TextWithLineBreaksStaysOnItsOwnLine) {
    // What a page logs cannot start a line that reads as one of the navigator's own.
    TraceLog log = makeLog(true);
    log.create();
    log.LogWrite("page: a\r\n[2] 11/12/2026 14:03:27 - TnavForm.forged\nb\v\f\u0085c\u2028d\u2029e \\n é");
    EXPECT_EQ(readFile(file()),
              "[1] 11/12/2026 14:03:27 - page: a\\r\\n[2] 11/12/2026 14:03:27 - TnavForm.forged\\nb\\v\\f"
              "\\u0085c\\u2028d\\u2029e \\n é\n");
}

TEST_F(TraceLogTest, ControlCharactersAreWrittenOutAndUtf8PassesUnchanged) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::string written;
    };
    // Other bytes below 0x20, and 0x7F, become a lower-case \xNN escape, tab included; the byte
    // pair \xC2\x9B and the lone \xFF pass unchanged, unlike U+0085 in the test above.
    const Case cases[] = {
        {"x\x1cy\x1dz\x1ew", "x\\x1cy\\x1dz\\x1ew"},
        {"nul\0end"s, "nul\\x00end"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {"tab\there\x01\x1f\x7f", "tab\\x09here\\x01\\x1f\\x7f"},
        // Line breaks keep their own form; a backslash already in the text is kept as it is.
        {"\r\n\\x41 C:\\dir\\", "\\r\\n\\x41 C:\\dir\\"},
        {"é ü € 𝄞 \xC2\x9B \xFF", "é ü € 𝄞 \xC2\x9B \xFF"},
    };
    TraceLog log = makeLog(true);
    log.create();
    std::string expected;
    int n = 1;
    for (const auto& c : cases) {
        log.LogWrite(c.text);
        const std::string line = "[" + std::to_string(n++) + "] 11/12/2026 14:03:27 - " + c.written;
        EXPECT_EQ(log.lines().back(), line);
        expected += line + "\n";
    }
    EXPECT_EQ(readFile(file()), expected);
}

TEST_F(TraceLogTest, WithLoggingOffNothingIsWrittenAnywhere) {
    writeFile(file(), "last run\n");
    TraceLog log = makeLog(false);
    log.create();
    EXPECT_FALSE(std::filesystem::exists(file())) << "the old file must still be deleted";
    log.LogWrite("anything");
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(log.lineCounter(), 1);
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(TraceLogTest, ClearingRestartsTheNumberingAndKeepsTheFile) {
    TraceLog log = makeLog(true);
    log.create();
    log.LogWrite("one");
    log.LogWrite("two");
    // clear empties the kept lines and restarts numbering at 1 but leaves the file, which ends up
    // holding [1], [2], then [1] again.
    log.clear();
    EXPECT_TRUE(log.lines().empty());
    log.LogWrite("three");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[1] 11/12/2026 14:03:27 - three"});
    EXPECT_EQ(
        readFile(file()),
        "[1] 11/12/2026 14:03:27 - one\n[2] 11/12/2026 14:03:27 - two\n[1] 11/12/2026 14:03:27 - three\n");
}

TEST_F(TraceLogTest, UncheckingSaveToDiskKeepsLinesInTheWindowOnly) {
    TraceLog log = makeLog(true);
    log.create();
    log.LogWrite("on disk");
    // A line kept only in memory still takes its number, so the file goes from [1] straight to
    // [3].
    log.setSaveToDisk(false);
    log.LogWrite("window only");
    log.setSaveToDisk(true);
    log.LogWrite("on disk again");
    EXPECT_EQ(log.lines().size(), 3u);
    EXPECT_EQ(readFile(file()),
              "[1] 11/12/2026 14:03:27 - on disk\n[3] 11/12/2026 14:03:27 - on disk again\n");
}

TEST_F(TraceLogTest, AFileThatExistsButCannotBeOpenedFailsTheWrite) {
    TraceLog log = makeLog(true);
    log.create();
    // A file deleted during the run is simply made again.
    std::filesystem::remove(file());
    log.LogWrite("recreated");
    EXPECT_EQ(readFile(file()), "[1] 11/12/2026 14:03:27 - recreated\n");

    std::filesystem::remove(file());
    std::filesystem::create_directory(file());  // exists, but can never be opened for appending
    EXPECT_THROW(log.LogWrite("lost"), TraceLogError);

    // The drive map holds only C, so a path on q has nowhere to go.
    log.setFileName("q:\\nowhere.log");
    EXPECT_THROW(log.LogWrite("no such drive"), TraceLogError);
    // Failed writes still take a number: recreated took 1, lost 2 and no such drive 3, leaving the
    // counter at 4.
    EXPECT_EQ(log.lineCounter(), 4);
}

TEST_F(TraceLogTest, SaveReplacesTheFileWithTheLinesOrSaysItCannot) {
    TraceLog log = makeLog(true);
    log.setSaveToDisk(false);
    log.LogWrite("a");
    log.LogWrite("b");
    writeFile(file(), "older content\n");
    // save writes every kept line even with saveToDisk off, replacing what the file held.
    log.save();
    EXPECT_EQ(readFile(file()), "[1] 11/12/2026 14:03:27 - a\n[2] 11/12/2026 14:03:27 - b\n");

    log.setFileName("c:\\missing folder\\x.log");
    try {
        log.save();
        FAIL() << "saved into a missing folder";
    } catch (const TraceLogError& e) {
        EXPECT_STREQ(e.what(), "impossible de sauvegarder le contenu du memo");
    }
}

}  // namespace
