#include "tests/faults/fault_fixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "check/report_file.h"
#include "tests/support/qt_wait.h"

EventLoopProbe::EventLoopProbe() {
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        const qint64 now = m_clock.elapsed();
        m_largest = std::max(m_largest, now - m_last);
        m_last = now;
    });
    Restart();
    m_timer.start();
}

void EventLoopProbe::Restart() {
    m_clock.start();
    m_last = 0;
    m_largest = 0;
}

void FaultTest::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    m_previousDir = QDir::currentPath();
    QDir::setCurrent(m_dir.path());  // where Protocol writes its report
}

void FaultTest::TearDown() {
    m_dlg.reset();
    QDir::setCurrent(m_previousDir);
}

void FaultTest::StartDialog(const QString& address) {
    m_dlg = std::make_unique<replay::ReplayDialog>(address);
    ASSERT_TRUE(m_dlg->OnInitDialog());
    m_dlg->m_logging.onPacket = [this](const std::uint8_t*, std::int32_t) { ++m_dispatched; };
    m_dlg->m_logging.onCall = [this](const std::string& call) {
        m_calls << QString::fromStdString(call);
    };
    // Four entries of a check, then the report of them, written while connected.
    const MeasurementResult entries[] = {{2512.3456, 0.0021, 12.3456, 0.0003, 100.0123, 0.0004},
                                         {3104.5690, 0.0024, 212.3391, 0.0003, 99.9871, 0.0004},
                                         {8118.2514, 0.0031, 305.1120, 0.0002, 100.0046, 0.0003},
                                         {2501.3390, 0.0020, 305.1178, 0.0004, 100.0151, 0.0005}};
    MeasurementSeries series;
    for (const MeasurementResult& entry : entries) {
        series.Append(entry);
    }
    m_dlg->Session().ResumeSeries(series, false);
    m_seriesCount = m_dlg->Session().Check().Series().Count();
    Controls(*m_dlg).m_editCompensation->setText(QStringLiteral("0.0150"));
    // The check run's own Protocol: the dialog's button runs it only while connected.
    check::ProtocolInputs inputs;
    inputs.compensation = QStringLiteral("0.0150");
    inputs.ipAddress = address;
    m_dlg->Session().Check().Protocol(inputs);
    QFile report(QString::fromLatin1(check::kReportFileName));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << Messages().toStdString();
    m_report = report.readAll();
    ASSERT_FALSE(m_report.isEmpty());
    m_desktop.messages.clear();
    m_desktop.opened.clear();
    m_probe.Restart();
}

bool FaultTest::ConnectTool() {
    m_dlg->OnBnClickedConnect();
    return m_dlg->Session().Connected();
}

bool FaultTest::WaitFor(const std::function<bool()>& done, int timeoutMs) {
    return testsupport::WaitUntil(done, timeoutMs);
}

QString FaultTest::Status() const {
    return Controls(*m_dlg).m_txtStatus->text();
}

bool FaultTest::Toned(int hz, int ms) const {
    return std::find(m_desktop.beeps.begin(), m_desktop.beeps.end(), std::pair{hz, ms}) !=
           m_desktop.beeps.end();
}

void FaultTest::ExpectSeriesReportAndLoopIntact() {
    EXPECT_LT(m_probe.LargestGapMs(), kHangBoundMs) << "the event loop stalled";
    ASSERT_EQ(m_dlg->Session().Check().Series().Count(), m_seriesCount);
    EXPECT_EQ(m_dlg->Session().Check().Series().Entry(0).distance, 2512.3456);
    EXPECT_EQ(m_dlg->Session().Check().Series().Entry(3).vSigma, 0.0005);
    QFile report(QString::fromLatin1(check::kReportFileName));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_EQ(report.readAll(), m_report) << "the report written before the fault changed";
}
