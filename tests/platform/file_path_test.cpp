// A name from Qt reaches the file system as it is spelled, whatever the system's code page: a
// folder with a letter outside ASCII (and one outside every Western code page), through the
// report file's replace (UTF-8) and through the standard library's streams.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <string>

#include "check/report_file.h"
#include "platform/file_path.h"

namespace {

class FilePath : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        m_folder = m_root.filePath(QStringLiteral("Pr\u00fcfung \u0394"));
        ASSERT_TRUE(QDir().mkpath(m_folder));
    }
    QTemporaryDir m_root;
    QString m_folder;
};

TEST_F(FilePath, TheReportFileLandsInTheFolderAsSpelled) {
    const QString report = m_folder + QStringLiteral("/r\u00e9sum\u00e9.txt");
    std::string reason;
    ASSERT_TRUE(check::ReplaceFile(platform::Utf8FileName(report), "report\r\n", &reason))
        << reason;
    QFile written(report);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("report\r\n"));
}

TEST_F(FilePath, TheStandardStreamsReadAndWriteTheFolderAsSpelled) {
    const QString series = m_folder + QStringLiteral("/series.csv");
    {
        QFile file(series);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("distance\n");
    }
    std::ifstream in(platform::FileSystemPath(series), std::ios::binary);
    ASSERT_TRUE(in) << "not opened";
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "distance\n");

    const QString written = m_folder + QStringLiteral("/out.txt");
    std::ofstream(platform::FileSystemPath(written), std::ios::binary) << "x";
    EXPECT_TRUE(QFile::exists(written));
    std::error_code error;
    EXPECT_TRUE(std::filesystem::equivalent(platform::FileSystemPath(written),
                                            platform::FileSystemPath(m_folder + "/./out.txt"),
                                            error))
        << error.message();
}

}  // namespace
