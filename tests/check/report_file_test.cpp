// Writing the report file: it is replaced whole, and a failure leaves the old file and no
// stray temporary file behind, with a reason that names the file.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <winerror.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <cerrno>
#include <fstream>
#include <sstream>

#include "check/report_file.h"
#include "example_series.h"

namespace {

using check_test::TempDir;
using check_test::Utf8;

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

    std::string reason;
    ASSERT_TRUE(check::ReplaceFile(Utf8(path), "new\r\n", &reason)) << reason;
    EXPECT_EQ(Contents(path), "new\r\n");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{check::kReportFileName});
}

// An operator's folder may be named in any language; the name reaches the system whole.
TEST(ReportFile, FolderWithANonAsciiNameTakesTheReport) {
    TempDir dir;
    const std::filesystem::path folder = dir.Path() / std::filesystem::path(u8"Pr\u00FCfung");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const auto path = folder / check::kReportFileName;
    Put(path, "old\r\n");

    std::string reason;
    ASSERT_TRUE(check::ReplaceFile(Utf8(path), "new \xB0\r\n", &reason)) << reason;
    EXPECT_EQ(Contents(path), "new \xB0\r\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(Utf8(entry.path().filename()));
    }
    EXPECT_EQ(names, std::vector<std::string>{check::kReportFileName});
}

#ifdef _WIN32
constexpr const char* kNoPermissionBits =
    "POSIX permission bits: on Windows a file takes the access rights its folder hands down";
#endif

TEST(ReportFile, ReplacedFileKeepsItsPermissions) {
#ifdef _WIN32
    GTEST_SKIP() << kNoPermissionBits;
#else
    TempDir dir;
    const auto path = dir / check::kReportFileName;
    Put(path, std::string(5000, 'x'));
    ::chmod(path.c_str(), 0640);

    std::string reason;
    ASSERT_TRUE(check::ReplaceFile(path.string(), "new\r\n", &reason)) << reason;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
#endif
}

TEST(ReportFile, NewFileGetsTheUsualPermissions) {
#ifdef _WIN32
    GTEST_SKIP() << kNoPermissionBits;
#else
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
#endif
}

struct Unwritable {
    const char* name;
    std::string relativePath;  // inside the temporary directory
    int error;                 // the system's error, whose text the reason carries
};

TEST(ReportFile, UnwritablePathIsReportedWithItsReason) {
#ifdef _WIN32
    const Unwritable rows[] = {
        {"missing directory", "missing/protocol_file.txt", ERROR_PATH_NOT_FOUND},
        {"parent is a file", "plain/protocol_file.txt", ERROR_PATH_NOT_FOUND},
        {"target is a directory", "taken", ERROR_ACCESS_DENIED},
    };
#else
    const Unwritable rows[] = {
        {"missing directory", "missing/protocol_file.txt", ENOENT},
        {"parent is a file", "plain/protocol_file.txt", ENOTDIR},
        {"target is a directory", "taken", EISDIR},
    };
#endif
    for (const Unwritable& row : rows) {
        TempDir dir;
        Put(dir / "plain", "keep");
        std::filesystem::create_directory(dir / "taken");
        std::filesystem::create_directory(dir / "taken" / "inside");

        const std::string path = Utf8(dir / row.relativePath);
        std::string reason;
        EXPECT_FALSE(check::ReplaceFile(path, "report", &reason)) << row.name;
        EXPECT_NE(reason.find(path), std::string::npos) << row.name << ": " << reason;
        const std::string expected = check::SystemErrorText(row.error);
        EXPECT_NE(reason.find(expected), std::string::npos)
            << row.name << ": " << reason << " (expected " << expected << ")";
        EXPECT_EQ(Contents(dir / "plain"), "keep") << row.name;
        auto entries = dir.Entries();
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"plain", "taken"})) << row.name;
    }
}

// The disk fills up halfway through the report: the old report stays whole.
TEST(ReportFile, FailedWriteKeepsTheOldFile) {
#ifdef _WIN32
    GTEST_SKIP() << "no per-process file size limit on Windows to fill the disk with; the "
                    "full-disk fault runs on Linux (a small tmpfs)";
#else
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
#endif
}

}  // namespace
