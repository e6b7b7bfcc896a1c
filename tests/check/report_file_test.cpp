// Writing the report file: it is replaced whole, and a failure leaves the old file and no
// stray temporary file behind, with a reason that names the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "check/report_file.h"
#include "example_series.h"

namespace {

using check_test::TempDir;

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Put(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ReportFile, ExistingFileIsReplacedNotAppendedTo) {
    TempDir dir;
    const auto path = dir / check::kReportFileName;
    Put(path, std::string(5000, 'x'));
    ::chmod(path.c_str(), 0640);

    std::string reason;
    ASSERT_TRUE(check::ReplaceFile(path.string(), "new\r\n", &reason)) << reason;
    EXPECT_EQ(Contents(path), "new\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{check::kReportFileName});
}

TEST(ReportFile, NewFileGetsTheUsualPermissions) {
    TempDir dir;
    const auto path = dir / check::kReportFileName;
    const mode_t previous = ::umask(022);
    std::string reason;
    const bool written = check::ReplaceFile(path.string(), "r", &reason);
    ::umask(previous);
    ASSERT_TRUE(written) << reason;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

struct Unwritable {
    const char* name;
    std::string relativePath;  // inside the temporary directory
    const char* reason;        // strerror text expected in the reason
};

TEST(ReportFile, UnwritablePathIsReportedWithItsReason) {
    const Unwritable rows[] = {
        {"missing directory", "missing/protocol_file.txt", "No such file or directory"},
        {"parent is a file", "plain/protocol_file.txt", "Not a directory"},
        {"target is a directory", "taken", "Is a directory"},
    };
    for (const Unwritable& row : rows) {
        TempDir dir;
        Put(dir / "plain", "keep");
        std::filesystem::create_directory(dir / "taken");
        std::filesystem::create_directory(dir / "taken" / "inside");

        const std::string path = (dir / row.relativePath).string();
        std::string reason;
        EXPECT_FALSE(check::ReplaceFile(path, "report", &reason)) << row.name;
        EXPECT_NE(reason.find(path), std::string::npos) << row.name << ": " << reason;
        EXPECT_NE(reason.find(row.reason), std::string::npos) << row.name << ": " << reason;
        EXPECT_EQ(Contents(dir / "plain"), "keep") << row.name;
        auto entries = dir.Entries();
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"plain", "taken"})) << row.name;
    }
}

// The disk fills up halfway through the report: the old report stays whole.
TEST(ReportFile, FailedWriteKeepsTheOldFile) {
    TempDir dir;
    const auto path = dir / check::kReportFileName;
    Put(path, "old report\r\n");

    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string reason;
    const bool written = check::ReplaceFile(path.string(), std::string(1000, 'r'), &reason);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_NE(reason.find("File too large"), std::string::npos) << reason;
    EXPECT_EQ(Contents(path), "old report\r\n");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{check::kReportFileName});
}

}  // namespace
