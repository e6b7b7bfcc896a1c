// The desktop layer: pictures by bare name, the main-window accessor, the recording desktop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "platform/desktop.h"
#include "platform/main_window.h"

namespace {

// Runs the test body in a fresh empty directory.
class InTemporaryDirectory : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    }
    void TearDown() override { QDir::setCurrent(m_previous); }

    QTemporaryDir m_dir;
    QString m_previous;
};

TEST_F(InTemporaryDirectory, PictureInTheCurrentDirectoryWins) {
    struct Case {
        const char* name;
        QSize size;
    };
    const Case cases[] = {{"baseline.bmp", {7, 5}}, {"first.bmp", {3, 9}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(c.size, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(QString::fromLatin1(c.name)));
        const QPixmap loaded = platform::LoadBitmap(QString::fromLatin1(c.name));
        EXPECT_EQ(loaded.size(), c.size);
    }
}

TEST_F(InTemporaryDirectory, MissingOrUnreadablePictureIsNull) {
    QFile broken(QStringLiteral("broken.bmp"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("BM not a bitmap");
    broken.close();
    EXPECT_TRUE(platform::LoadBitmap(QStringLiteral("broken.bmp")).isNull());
    EXPECT_TRUE(platform::LoadBitmap(QStringLiteral("no-such-picture.bmp")).isNull());
}

TEST(RecordingDesktopTest, RecordsInsteadOfShowingAndRestoresTheRealDesktop) {
    platform::Desktop* real = &platform::TheDesktop();
    {
        platform::RecordingDesktop recording;
        EXPECT_EQ(&platform::TheDesktop(), &recording);
        platform::TheDesktop().MessageBox(QStringLiteral("Change position!"));
        platform::TheDesktop().Beep(2000, 100);
        platform::TheDesktop().OpenFile(QStringLiteral("protocol_file.txt"));
        EXPECT_EQ(recording.messages, QStringList{QStringLiteral("Change position!")});
        EXPECT_EQ(recording.beeps, (std::vector<std::pair<int, int>>{{2000, 100}}));
        EXPECT_EQ(recording.opened, QStringList{QStringLiteral("protocol_file.txt")});
    }
    EXPECT_EQ(&platform::TheDesktop(), real);
}

}  // namespace
