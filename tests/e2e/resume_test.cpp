// A whole check against the simulator, its program killed with SIGKILL after the third
// Store and started again: the series is resumed from the register and ends in the report of
// an uninterrupted run with the same measurements, but for the time line. The simulator
// measures without noise, so the same stands and targets give the same values in both runs.
#include <gtest/gtest.h>

#ifndef MORVANE_NO_CHARTS
#include <QChart>
#include <QLineSeries>
#endif
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "dialogs/history_window.h"
#include "register/register.h"
#include "tests/support/simulator_process.h"

namespace {

// The check program as a child: answers each "stored N" through onStored, which says
// whether to go on.
class CheckChild {
  public:
    CheckChild(const QString& workDir, const QString& address, const QString& reg, bool resume) {
        m_process.setWorkingDirectory(workDir);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(MORVANE_CHECK_CHILD),
                        {address, reg, resume ? QStringLiteral("yes") : QStringLiteral("no")});
    }
    // The next line the child prints, or empty after the deadline.
    QString NextLine() {
        const QDeadlineTimer deadline(60000);
        while (!m_process.canReadLine() && !deadline.hasExpired() &&
               m_process.state() != QProcess::NotRunning &&
               m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        }
        if (!m_process.canReadLine()) {
            m_process.waitForReadyRead(100);
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    void GoOn() { m_process.write("\n"); }
    void Kill() {
        m_process.kill();  // SIGKILL
        m_process.waitForFinished(10000);
    }
    bool Finished() { return m_process.waitForFinished(60000); }
    QProcess& Process() { return m_process; }

  private:
    QProcess m_process;
};

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QByteArray> WithoutTimeLine(const QByteArray& report) {
    QList<QByteArray> lines = report.split('\n');
    EXPECT_EQ(lines.size(), 30);  // 29 lines and what follows the last line feed
    if (lines.size() > 1) {
        EXPECT_TRUE(lines[1].startsWith("Time: ")) << lines[1].toStdString();
        lines.removeAt(1);
    }
    return lines;
}

// A control line for the next client of the simulator, once it has seen the last one go.
bool ForNextClient(SimulatorProcess& sim, const QString& line) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString reply = sim.Tell(line);
        if (reply.endsWith(QLatin1String("(for the next client)"))) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

TEST(ResumeAfterKill, ReportIsThatOfAnUninterruptedRun) {
    SimulatorProcess sim({"--noise", "0", "--additive-error", "0.003", "--measure-time", "40"});
    ASSERT_FALSE(sim.Address().isEmpty()) << sim.Error().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("uninterrupted") && QDir(dir.path()).mkdir("resumed"));
    const QString reg = dir.filePath("resumed/register.sqlite");

    // The uninterrupted run.
    {
        CheckChild run(dir.filePath("uninterrupted"), sim.Address(),
                       dir.filePath("uninterrupted/register.sqlite"), false);
        for (int n = 1; n <= 6; ++n) {
            ASSERT_EQ(run.NextLine(), QStringLiteral("stored %1").arg(n));
            run.GoOn();
        }
        ASSERT_TRUE(run.NextLine().startsWith("protocol ")) << "uninterrupted run";
        ASSERT_TRUE(run.Finished());
        ASSERT_EQ(run.Process().exitCode(), 0);
    }
    const QByteArray uninterrupted = Read(dir.filePath("uninterrupted/protocol_file.txt"));
    ASSERT_FALSE(uninterrupted.isEmpty());

    // Killed after the third Store, while it waits to measure the near target outside.
    {
        CheckChild run(dir.filePath("resumed"), sim.Address(), reg, false);
        for (int n = 1; n <= 3; ++n) {
            ASSERT_EQ(run.NextLine(), QStringLiteral("stored %1").arg(n));
            if (n < 3) {
                run.GoOn();
            }
        }
        run.Kill();
        ASSERT_EQ(run.Process().exitStatus(), QProcess::CrashExit);
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("resumed/protocol_file.txt")));
    // The tracker stays where the operator had it: outside, aiming at the near target.
    ASSERT_TRUE(ForNextClient(sim, "stand outside"));
    ASSERT_TRUE(ForNextClient(sim, "target 2"));

    // Started again: resumed, it goes on with the fourth.
    {
        CheckChild run(dir.filePath("resumed"), sim.Address(), reg, true);
        for (int n = 4; n <= 6; ++n) {
            ASSERT_EQ(run.NextLine(), QStringLiteral("stored %1").arg(n));
            if (n == 4) {
                // The operator sets the tracker up at the second inside stand.
                EXPECT_TRUE(sim.Tell("stand 3").startsWith("stand 3"));
            }
            run.GoOn();
        }
        ASSERT_TRUE(run.NextLine().startsWith("protocol ")) << "resumed run";
        ASSERT_TRUE(run.Finished());
        ASSERT_EQ(run.Process().exitCode(), 0);
    }
    const QByteArray resumed = Read(dir.filePath("resumed/protocol_file.txt"));
    EXPECT_EQ(WithoutTimeLine(resumed), WithoutTimeLine(uninterrupted));

    // The register: the one series, its six measurements, the check with the report's bytes.
    auto opened = records::Register::Open(reg);
    ASSERT_TRUE(opened) << opened.Error().message.toStdString();
    records::Register& r = *opened.Value();
    EXPECT_EQ(r.TrackerSerials().Value(), QStringList{"540123"});
    const auto checks = r.ChecksOf("540123");
    ASSERT_TRUE(checks);
    ASSERT_EQ(checks.Value().size(), 1u);
    const auto check = r.LoadCheck(checks.Value()[0].id);
    ASSERT_TRUE(check);
    EXPECT_EQ(check.Value().report, resumed);
    EXPECT_EQ(check.Value().measurements.size(), 6u);
    const auto series = r.LoadSeries(check.Value().summary.seriesId);
    ASSERT_TRUE(series);
    EXPECT_EQ(series.Value().measurements.size(), 6u);
    EXPECT_EQ(series.Value().state, records::SeriesState::Protocolled);
    EXPECT_FALSE(r.FindOpenSeries().Value().has_value());

    // And the history window plots it.
#ifdef MORVANE_NO_CHARTS
    GTEST_SKIP() << "the register holds the resumed check; this build has no Qt Charts, so no "
                    "plot to look at";
#else
    records::HistoryWindow window(r, QStringLiteral("540123"));
    QList<QPointF> plotted;
    for (QAbstractSeries* s : window.Chart()->series()) {
        if (s->name() == QString::fromUtf8(records::kDeviationSeries)) {
            plotted = static_cast<QLineSeries*>(s)->points();
        }
    }
    ASSERT_EQ(plotted.size(), 1);
    EXPECT_EQ(plotted[0].y(), check.Value().summary.deviation);
    EXPECT_NEAR(check.Value().summary.deviation, -0.003, 1e-4);
#endif
}

}  // namespace
