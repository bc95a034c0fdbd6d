#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>

#include "common/diag_log.h"
#include "include/tvx_didazo.h"
#include "log_support.h"

namespace tvx {
namespace {

TEST(DiagnosticLog, FirstRecordCreatesTheFoldersAndTheFile) {
    test::ScopedLogFolder log;
    EXPECT_FALSE(std::filesystem::exists(log.folder() + "/Tarvex Software"));
    EXPECT_EQ(ReportAssert("tvx_didazo/tvx_didazo", 337, 0), 1);
    EXPECT_TRUE(std::filesystem::is_directory(log.folder() + "/Tarvex Software/Tarvex 10"));
    EXPECT_EQ(DiagnosticLog::Instance().Path(), log.LogPath());
    const std::regex record(
        "\n\\[\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\] \\[tvx_didazo\\] \\[[^\\]]{0,15}\\] "
        "\\[ERROR MSG\\] \\{ASSERT\\} tvx_didazo/tvx_didazo Ln: 337 ");
    EXPECT_TRUE(std::regex_match(log.Contents(), record)) << log.Contents();
}

TEST(DiagnosticLog, RecordsAreAppendedAcrossRuns) {
    test::ScopedLogFolder log;
    ReportError("first", 0);
    DiagnosticLog::Instance().Reset();  // as a new process would
    ReportTrace("second");
    const std::string text = log.Contents();
    const auto first = text.find("[ERROR MSG] first");
    const auto second = text.find("[TRACE MSG] second");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_EQ(text.find('\n'), 0u);
}

TEST(DiagnosticLog, LongMessagesAreCutTo999Characters) {
    test::ScopedLogFolder log;
    ReportError(std::string(1200, 'm').c_str(), 0);
    const std::string text = log.Contents();
    const auto start = text.find("[ERROR MSG] ") + 12;
    EXPECT_EQ(text.substr(start), std::string(999, 'm'));
}

// Conversions that report a fault give their usual result whether or not the
// record can be written.
void ExpectNormalResults() {
    char out[8] = {'x'};
    EXPECT_EQ(TvxConvert("abc", "BRAILLE", out, "TVXCODE", sizeof out), 0);
    EXPECT_EQ(out[0], 0);
    const char pivot[] = {122, 100, 0};
    EXPECT_EQ(TvxConvert(pivot, "TVXCODE", out, "TVXCODE", sizeof out), 2);
    EXPECT_STREQ(out, pivot);
}

TEST(DiagnosticLog, AnUnwritableLogFileChangesNoResult) {
    test::ScopedLogFolder log;
    ReportError("make the file", 0);
    DiagnosticLog::Instance().Reset();
    const std::string before = log.Contents();
    ASSERT_EQ(chmod(log.LogPath().c_str(), 0444), 0);
    if (geteuid() != 0) {
        ExpectNormalResults();
        EXPECT_EQ(log.Contents(), before);
    }
    // Root writes through file modes, but nobody can append to a folder.
    std::filesystem::remove(log.LogPath());
    std::filesystem::create_directory(log.LogPath());
    DiagnosticLog::Instance().Reset();
    ExpectNormalResults();
    EXPECT_TRUE(std::filesystem::is_directory(log.LogPath()));
}

TEST(DiagnosticLog, AFolderThatCannotBeMadeChangesNoResult) {
    test::ScopedLogFolder log;
    setenv("XDG_DATA_HOME", "/dev/null/no-folder-here", 1);
    DiagnosticLog::Instance().Reset();
    ExpectNormalResults();
    EXPECT_FALSE(std::filesystem::exists(log.LogPath()));
}

// A log folder that exists but takes no new file: a folder of /proc stops
// anyone, a folder without write permission anyone but root.
TEST(DiagnosticLog, AFolderThatTakesNoFileChangesNoResult) {
    for (const bool useProc : {true, false}) {
        if (!useProc && geteuid() == 0) continue;
        test::ScopedLogFolder log;
        const std::string product = log.folder() + "/Tarvex Software/Tarvex 10";
        std::filesystem::create_directories(log.folder() + "/Tarvex Software");
        if (useProc) {
            std::filesystem::create_directory_symlink("/proc/self", product);
        } else {
            std::filesystem::create_directory(product);
            ASSERT_EQ(chmod(product.c_str(), 0555), 0);
        }
        ExpectNormalResults();
        EXPECT_FALSE(std::filesystem::exists(log.LogPath())) << useProc;
        if (!useProc) chmod(product.c_str(), 0755);
    }
}

// A full disk: the log file opens, and every write to it fails.
TEST(DiagnosticLog, AFullDiskChangesNoResult) {
    test::ScopedLogFolder log;
    ReportError("make the folders", 0);
    DiagnosticLog::Instance().Reset();
    std::filesystem::remove(log.LogPath());
    std::filesystem::create_symlink("/dev/full", log.LogPath());
    ExpectNormalResults();
    EXPECT_EQ(ReportAssert("x", 1, 0), 1);
    // With room again, the next run's records are written.
    DiagnosticLog::Instance().Reset();
    std::filesystem::remove(log.LogPath());
    ReportError("room again", 0);
    EXPECT_NE(log.Contents().find("[ERROR MSG] room again"), std::string::npos);
}

TEST(DiagnosticLog, NoFolderMeansNoRecordAndNoFailure) {
    test::ScopedLogFolder log;
    setenv("XDG_DATA_HOME", "", 1);
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    unsetenv("HOME");
    DiagnosticLog::Instance().Reset();
    EXPECT_EQ(ReportAssert("x", 1, 0), 1);
    EXPECT_EQ(DiagnosticLog::Instance().Path(), "");
    if (home) setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace tvx
