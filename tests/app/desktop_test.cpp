// The desktop layer: pictures by bare name, the main-window accessor, the recording desktop.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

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

// Sets an environment variable for the life of the object.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedVariable() {
        if (m_had) {
            qputenv(m_name, m_old);
        } else {
            qunsetenv(m_name);
        }
    }

  private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// After the current directory, the data directories are searched for morvane/NAME, in the
// order XDG_DATA_HOME, XDG_DATA_DIRS; the program's own folder never is (this test's folder
// holds the three pictures).
TEST_F(InTemporaryDirectory, PicturesComeFromTheDataDirectoriesAfterTheCurrentOne) {
#ifdef _WIN32
    GTEST_SKIP() << "XDG_DATA_HOME and XDG_DATA_DIRS choose the data folders on Linux only; on "
                    "Windows see PicturesComeFromTheProgramsDataFolder";
#endif
    ASSERT_TRUE(QFileInfo::exists(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("baseline.bmp"))));
    QTemporaryDir home;
    QTemporaryDir first;
    QTemporaryDir second;
    const auto put = [](const QTemporaryDir& dir, const char* name, QSize size) {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("morvane")));
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("morvane/") + name), "BMP"));
    };
    put(first, "first.bmp", {4, 4});
    put(second, "first.bmp", {5, 5});
    put(second, "second.bmp", {6, 6});
    const ScopedVariable dataHome("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const ScopedVariable dataDirs("XDG_DATA_DIRS",
                                  QFile::encodeName(first.path() + ':' + second.path()));

    EXPECT_EQ(platform::LoadBitmap(QStringLiteral("first.bmp")).size(), QSize(4, 4));
    EXPECT_EQ(platform::LoadBitmap(QStringLiteral("second.bmp")).size(), QSize(6, 6));
    EXPECT_TRUE(platform::LoadBitmap(QStringLiteral("baseline.bmp")).isNull());

    put(home, "second.bmp", {7, 7});
    EXPECT_EQ(platform::LoadBitmap(QStringLiteral("second.bmp")).size(), QSize(7, 7));
    QImage own({3, 3}, QImage::Format_RGB32);
    own.fill(Qt::green);
    ASSERT_TRUE(own.save(QStringLiteral("second.bmp"), "BMP"));
    EXPECT_EQ(platform::LoadBitmap(QStringLiteral("second.bmp")).size(), QSize(3, 3));
}

// On Windows the data folders Qt offers end with the program's own folder and its data
// subfolder: the installer puts the pictures into data\morvane beside the programs.
TEST_F(InTemporaryDirectory, PicturesComeFromTheProgramsDataFolder) {
#ifndef _WIN32
    GTEST_SKIP() << "on Linux the pictures lie in the XDG data folders (/usr/share/morvane)";
#else
    const QDir program(QCoreApplication::applicationDirPath());
    ASSERT_FALSE(program.exists(QStringLiteral("data"))) << "left over from an earlier run";
    ASSERT_TRUE(program.mkpath(QStringLiteral("data/morvane")));
    QImage image({8, 8}, QImage::Format_RGB32);
    image.fill(Qt::red);
    const bool saved =
        image.save(program.filePath(QStringLiteral("data/morvane/first.bmp")), "BMP");
    const QSize found = platform::LoadBitmap(QStringLiteral("first.bmp")).size();
    const bool missing = platform::LoadBitmap(QStringLiteral("second.bmp")).isNull();
    QDir(program.filePath(QStringLiteral("data"))).removeRecursively();
    ASSERT_TRUE(saved);
    EXPECT_EQ(found, QSize(8, 8));
    EXPECT_TRUE(missing);
#endif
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

// The real question box: the safe answer is its default and Escape's; only the named choice
// says yes.
TEST(RealDesktopTest, AskIsYesOnlyForTheNamedChoice) {
    struct Case {
        const char* legend;
        std::function<void(QMessageBox&)> answer;
        bool yes;
    };
    const Case cases[] = {
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
        {"Return", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, false},
        {"the yes button",
         [](QMessageBox& box) {
             for (QAbstractButton* button : box.buttons()) {
                 if (button->text() == QStringLiteral("Throw away")) {
                     button->click();
                 }
             }
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->text();
            c.answer(*box);
        });
        const bool yes = platform::TheDesktop().Ask(
            QStringLiteral("Lose it?"), QStringLiteral("Throw away"), QStringLiteral("Keep"));
        EXPECT_EQ(yes, c.yes);
        EXPECT_EQ(shown, QStringLiteral("Lose it?"));
    }
}

// A question whose safe answer is yes (go on with a series rather than lose it): Enter and
// Escape say yes, only the other choice says no.
TEST(RealDesktopTest, AskWithASafeYesIsYesForEnterAndEscape) {
    struct Case {
        const char* legend;
        std::function<void(QMessageBox&)> answer;
        bool yes;
    };
    const Case cases[] = {
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, true},
        {"Return", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, true},
        {"the no button",
         [](QMessageBox& box) {
             for (QAbstractButton* button : box.buttons()) {
                 if (button->text() == QStringLiteral("Put it aside")) {
                     button->click();
                 }
             }
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            c.answer(*box);
        });
        const bool yes =
            platform::TheDesktop().Ask(QStringLiteral("Resume it?"), QStringLiteral("Resume"),
                                       QStringLiteral("Put it aside"), platform::SafeAnswer::Yes);
        EXPECT_EQ(yes, c.yes);
    }
}

}  // namespace
