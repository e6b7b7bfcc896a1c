// scripts/wait-for-apt, which scripts/setup runs before each apt-get, against locks the test
// holds itself on files of its own (MORVANE_APT_LOCKS), taken as flock(1) takes them and as
// dpkg and apt take theirs (fcntl); and the deb-src entries scripts/windows writes, on apt
// source folders of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

const QString kScripts = QStringLiteral(MORVANE_SOURCE_DIR "/scripts");

struct ScriptRun {
    int exitCode = -1;
    QString err;
};

ScriptRun RunWait(const QStringList& locks, const QString& bound) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MORVANE_APT_LOCKS"), locks.join(QLatin1Char(' ')));
    environment.insert(QStringLiteral("MORVANE_APT_LOCK_WAIT"), bound);
    process.setProcessEnvironment(environment);
    process.start(kScripts + QStringLiteral("/wait-for-apt"), {QStringLiteral("setup")});
    ScriptRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "wait-for-apt did not end";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// flock(1) holding FILE while it runs SCRIPT; returns once the lock is taken.
class FlockHolder {
  public:
    FlockHolder(const QString& file, const QString& script) {
        m_process.start(QStringLiteral("flock"),
                        {file, QStringLiteral("-c"), QStringLiteral("echo locked; ") + script});
        EXPECT_TRUE(m_process.waitForReadyRead(10000)) << "flock did not take the lock";
    }
    ~FlockHolder() {
        m_process.kill();
        m_process.waitForFinished();
    }
    qint64 Pid() const { return m_process.processId(); }

  private:
    QProcess m_process;
};

class WaitForApt : public testing::Test {
  protected:
    QString Lock(const QString& name) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(WaitForApt, FreeLocksGoOnAtOnceAndSayNothing) {
    // A lock file that does not exist (apt's lists lock before the first update) is free too.
    const ScriptRun run = RunWait({Lock("lock-frontend"), m_dir.filePath("absent")}, "5");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, QString());
}

TEST_F(WaitForApt, WaitsWithAMessageUntilTheHolderLetsGo) {
    const QString lock = Lock("lock");
    const QString released = m_dir.filePath("released");
    FlockHolder holder(lock, QStringLiteral("sleep 1; touch '%1'").arg(released));
    const ScriptRun run = RunWait({Lock("other"), lock}, "30");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // It went on only after the holder had finished.
    EXPECT_TRUE(QFile::exists(released));
    EXPECT_TRUE(run.err.contains(QStringLiteral("another package manager is at work: flock "
                                                "(process %1) holds %2; waiting up to 30 s")
                                     .arg(holder.Pid())
                                     .arg(lock)))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("the package manager is free after")))
        << run.err.toStdString();
}

TEST_F(WaitForApt, GivesUpAtTheBoundNamingTheHolder) {
    const QString lock = Lock("lock");
    FlockHolder holder(lock, QStringLiteral("sleep 60"));
    const ScriptRun run = RunWait({lock}, "1");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("setup: gave up after ")));
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("flock (process %1) still holds %2").arg(holder.Pid()).arg(lock)))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("MORVANE_APT_LOCK_WAIT=SECONDS")));
}

TEST_F(WaitForApt, SeesAnFcntlLockAsDpkgTakesIt) {
    const QString lock = Lock("lock-frontend");
    const int fd = ::open(QFile::encodeName(lock).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock region {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &region), 0);
    const ScriptRun run = RunWait({lock}, "1");
    ::close(fd);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.err.contains(QStringLiteral("(process %1) still holds %2").arg(::getpid()).arg(lock)))
        << run.err.toStdString();
}

TEST_F(WaitForApt, RefusesABoundThatIsNoNumber) {
    const ScriptRun run = RunWait({Lock("lock")}, "soon");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("must be a number of seconds")));
}

// --- deb-src entries ------------------------------------------------------------------

const QString kArchive = QStringLiteral("http://deb.debian.org/debian");

struct SourcesCase {
    const char* name;
    const char* sourcesList;      // /etc/apt/sources.list, or nullptr for none
    const char* debianSources;    // sources.list.d/debian.sources, or nullptr for none
    const char* expectedList;     // morvane-deb-src.list, or nullptr when none may be written
    const char* expectedSources;  // morvane-deb-src.sources, likewise
};

void PrintTo(const SourcesCase& c, std::ostream* os) {
    *os << c.name;
}

class DebSrc : public testing::TestWithParam<SourcesCase> {};

QString Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void Write(const QString& path, const char* text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST_P(DebSrc, WritesOnlyTheFormsItFound) {
    const SourcesCase& c = GetParam();
    QTemporaryDir apt;
    ASSERT_TRUE(QDir(apt.path()).mkpath(QStringLiteral("sources.list.d")));
    if (c.sourcesList) {
        Write(apt.filePath(QStringLiteral("sources.list")), c.sourcesList);
    }
    if (c.debianSources) {
        Write(apt.filePath(QStringLiteral("sources.list.d/debian.sources")), c.debianSources);
    }
    QProcess bash;
    bash.start(
        QStringLiteral("bash"),
        {QStringLiteral("-c"), QStringLiteral("source \"$1\" && win_write_deb_src \"$2\" \"$3\""),
         QStringLiteral("test"), kScripts + QStringLiteral("/win/common.sh"), kArchive,
         apt.path()});
    ASSERT_TRUE(bash.waitForFinished(30000));
    const bool found = c.expectedList || c.expectedSources;
    EXPECT_EQ(bash.exitCode(), found ? 0 : 1) << bash.readAllStandardError().toStdString();

    const QString list = apt.filePath(QStringLiteral("sources.list.d/morvane-deb-src.list"));
    const QString sources = apt.filePath(QStringLiteral("sources.list.d/morvane-deb-src.sources"));
    EXPECT_EQ(QFile::exists(list), c.expectedList != nullptr);
    EXPECT_EQ(QFile::exists(sources), c.expectedSources != nullptr);
    if (c.expectedList) {
        EXPECT_EQ(Read(list), QString::fromUtf8(c.expectedList));
    }
    if (c.expectedSources) {
        EXPECT_EQ(Read(sources), QString::fromUtf8(c.expectedSources));
    }
}

const char kOneLine[] =
    "deb http://deb.debian.org/debian bookworm main\n"
    "deb http://security.debian.org/debian-security bookworm-security main\n";
const char kStanzas[] =
    "Types: deb\n"
    "URIs: http://deb.debian.org/debian\n"
    "Suites: bookworm bookworm-updates\n"
    "Components: main\n"
    "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"
    "\n"
    "Types: deb\n"
    "URIs: http://security.debian.org/debian-security\n"
    "Suites: bookworm-security\n"
    "Components: main\n";
const char kStanzaAsSource[] =
    "Types: deb-src\n"
    "URIs: http://deb.debian.org/debian\n"
    "Suites: bookworm bookworm-updates\n"
    "Components: main\n"
    "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n";

INSTANTIATE_TEST_SUITE_P(
    Roots, DebSrc,
    testing::Values(SourcesCase{"OneLineOnly", kOneLine, nullptr,
                                "deb-src http://deb.debian.org/debian bookworm main\n", nullptr},
                    SourcesCase{"StanzasOnly", nullptr, kStanzas, nullptr, kStanzaAsSource},
                    SourcesCase{"Both", kOneLine, kStanzas,
                                "deb-src http://deb.debian.org/debian bookworm main\n",
                                kStanzaAsSource},
                    SourcesCase{"NeitherNamesTheArchive",
                                "deb http://mirror.example/debian bookworm main\n", nullptr,
                                nullptr, nullptr}),
    [](const testing::TestParamInfo<SourcesCase>& info) { return info.param.name; });

}  // namespace
