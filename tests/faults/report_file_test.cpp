// The report file under faults: a writer killed at any moment leaves one complete version
// (the old or the new one), a directory that cannot take the file and a full disk are
// reported with their reason and leave the old report intact. The writer is a child process
// (report_writer), so that a kill (SIGKILL, TerminateProcess) really cuts it short.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <winerror.h>
#else
#include <cerrno>
#endif

#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "check/report_file.h"
#include "tests/faults/report_versions.h"

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool IsAVersion(const std::string& text) {
    for (std::size_t i = 0; i < reportversions::kCount; ++i) {
        if (text == reportversions::Version(i)) {
            return true;
        }
    }
    return false;
}

TEST(ReportFileKill, AnyMomentLeavesOneCompleteVersion) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("protocol_file.txt")).toStdString();
    std::mt19937 random(42);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    int kills = 0;
    for (int round = 0; round < 150; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(MORVANE_REPORT_WRITER),
                     {QStringLiteral("loop"), QString::fromStdString(path)});
        // The writer says when its loop runs; only then does the kill's moment mean anything.
        ASSERT_TRUE(writer.waitForReadyRead(10000)) << "the writer did not start";
        ASSERT_EQ(writer.read(1), QByteArray("r"));
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(10000));
        ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit)
            << "the writer ended by itself: " << writer.exitCode();
        ++kills;
        const std::string text = Read(path);
        ASSERT_TRUE(IsAVersion(text)) << "after kill " << kills << " the file holds " << text.size()
                                      << " bytes of no complete version";
    }
    // A kill in the middle of a write leaves that write's temporary file behind: proof that
    // the kills did land inside writes, not only between them.
    int cutWrites = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString())) {
        cutWrites += entry.path().filename().string().starts_with(".protocol_file.txt.") ? 1 : 0;
    }
    EXPECT_GT(cutWrites, 0) << "no kill landed inside a write";
    RecordProperty("kills", kills);
    RecordProperty("cut_writes", cutWrites);
}

TEST(ReportFileFault, DirectoryThatIsAFileIsReportedAndCreatesNothing) {
    QTemporaryDir dir;
    const std::string notADir = dir.filePath(QStringLiteral("plain")).toStdString();
    std::ofstream(notADir) << "a regular file";
    const std::string path = notADir + "/protocol_file.txt";  // fails for root too (ENOTDIR)
#ifdef _WIN32
    const int parentIsAFile = ERROR_PATH_NOT_FOUND;
#else
    const int parentIsAFile = ENOTDIR;
#endif
    std::string reason;
    EXPECT_FALSE(check::ReplaceFile(path, reportversions::Version(0), &reason));
    EXPECT_NE(reason.find(path), std::string::npos) << reason;
    EXPECT_NE(reason.find(check::SystemErrorText(parentIsAFile)), std::string::npos) << reason;
    EXPECT_EQ(Read(notADir), "a regular file");
}

struct Confinement {
    const char* mode;
    const char* expectedReason;
};

class ReportFileConfined : public ::testing::TestWithParam<Confinement> {};

TEST_P(ReportFileConfined, FailureIsReportedAndTheOldReportStays) {
    QProcess writer;
    writer.start(QStringLiteral(MORVANE_REPORT_WRITER),
                 {QStringLiteral("confined"), QString::fromLatin1(GetParam().mode)});
    ASSERT_TRUE(writer.waitForFinished(10000));
    const QString out = QString::fromUtf8(writer.readAllStandardOutput());
    if (writer.exitCode() == 77) {
        GTEST_SKIP() << "no private tmpfs here: " << out.toStdString();
    }
    ASSERT_EQ(writer.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("old written: 1"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("new written: 0"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("old intact: 1"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QString::fromLatin1(GetParam().expectedReason))) << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Mounts, ReportFileConfined,
                         ::testing::Values(Confinement{"full", "No space left on device"},
                                           Confinement{"readonly", "Read-only file system"}),
                         [](const auto& info) { return std::string(info.param.mode); });

}  // namespace
