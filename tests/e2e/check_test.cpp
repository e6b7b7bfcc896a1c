// Whole checks through the real dialog against the simulator process: the operator's presses
// in order, the report file read back byte for byte. The simulator adds a known error to
// every distance, so the report's deviation must be minus that error.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <ostream>
#include <string>

#include "app/dialog_controls.h"
#include "app/quillet_dlg.h"
#include "check/report_file.h"
#include "demo/check_driver.h"
#include "demo/unattended_desktop.h"
#include "tests/support/simulator_process.h"

namespace {

const char kOk[] = "----Check is OK----";
const char kNotOk[] =
    "----Check is NOT OK,please use the tracker software to set new compensation----";
const char kZeroLine[] = "Hz:0.0000 +- 0.0000g  Z:0.0000 +- 0.0000g  dis:0.0000 +- 0.0000mm";

// Half the simulator's default noise: every case below keeps its OK or NOT OK by more than
// three standard deviations of the deviation, whatever the seed.
const QStringList kHalfNoise{QStringLiteral("--noise"), QStringLiteral("0.001,0.0002,0.0002")};
// Report figures are printed to four decimals: a difference of two of them may be off by
// one unit of the last place.
constexpr double kLastPlace = 0.0001;

struct CheckCase {
    const char* name;
    double additiveError;  // mm
    int seed;
    bool stabilityControl;
    bool ok;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

// The working directory for one check, restored afterwards.
class WorkingDirectory {
  public:
    WorkingDirectory() : m_previous(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    ~WorkingDirectory() { QDir::setCurrent(m_previous); }
    bool Valid() const { return m_dir.isValid() && QDir::currentPath() == m_dir.path(); }
    QString File(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

  private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// The number in a report line between its fixed start and its unit.
double FigureOf(const QString& line, const char* start, const char* unit) {
    const QRegularExpression figure(
        QStringLiteral("^%1(-?\\d+\\.?\\d*)%2 ?$")
            .arg(QRegularExpression::escape(start), QRegularExpression::escape(unit)));
    const QRegularExpressionMatch match = figure.match(line);
    EXPECT_TRUE(match.hasMatch()) << line.toStdString();
    return match.hasMatch() ? match.captured(1).toDouble() : std::nan("");
}

QString Fixed4(double value) {
    return QString::asprintf("%0.4f", value);
}

class DialogCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(DialogCheck, TheReportFindsMinusTheSimulatorsError) {
    const CheckCase& c = GetParam();
    SimulatorProcess sim(QStringList{"--additive-error", QString::number(c.additiveError), "--seed",
                                     QString::number(c.seed), "--measure-time", "40", "--serial",
                                     "612345", "--temperature", "21.5", "--pressure", "1008.46",
                                     "--humidity", "52"} +
                         kHalfNoise);
    ASSERT_FALSE(sim.Address().isEmpty()) << sim.Error().toStdString();
    WorkingDirectory dir;
    ASSERT_TRUE(dir.Valid());

    QStringList log;
    const auto keep = [&log](const QString& line) { log << line; };
    demo::UnattendedDesktop desktop(keep);
    CQuilletDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    demo::CheckDriver driver(dlg, desktop, keep);
    demo::CheckPlan plan;
    plan.address = sim.Address();
    plan.compensation = QStringLiteral("0.0150");
    plan.targetSerial = QStringLiteral("TS-42");
    plan.stabilityControl = c.stabilityControl;
    plan.stepTimeoutMs = 30000;
    ASSERT_TRUE(driver.Run(plan)) << log.join('\n').toStdString();
    EXPECT_TRUE(desktop.Beeps().empty());
    const std::size_t n = c.stabilityControl ? 6 : 4;
    ASSERT_EQ(dlg.Session().Check().Series().Count(), n);

    // ---- The bytes: 29 lines, every one ended by CR LF, single-byte text.
    QFile file(dir.File(check::kReportFileName));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    QList<QByteArray> raw = bytes.split('\n');
    raw.removeLast();  // after the last line feed
    ASSERT_EQ(raw.size(), 29);
    for (QByteArray& line : raw) {
        ASSERT_TRUE(line.endsWith('\r')) << line.toStdString();
        line.chop(1);
        EXPECT_FALSE(line.contains('\r')) << line.toStdString();
    }
    EXPECT_EQ(raw[16], QByteArray("Temperature:21.5\xB0") + "C");
    EXPECT_FALSE(bytes.contains('\xC2')) << "the degree sign must be one byte, not UTF-8";
    QStringList lines;
    for (const QByteArray& line : raw) {
        lines << QString::fromLatin1(line);
    }

    // ---- The figures.
    const double k = FigureOf(lines[8], "Deviation: ", "mm");
    const double sigma = FigureOf(lines[6], "Standart deviation: ", "mm");
    // The noise makes a standard deviation, small enough for the band below to mean something.
    EXPECT_GT(sigma, 0.0);
    EXPECT_LT(3 * sigma, 0.005);
    EXPECT_LE(std::abs(k + c.additiveError), 3 * sigma + 2 * kLastPlace)
        << "deviation " << k << ", standard deviation " << sigma;
    EXPECT_EQ(lines[2], QStringLiteral("RESULT:%1 ").arg(c.ok ? kOk : kNotOk));
    EXPECT_EQ(std::abs(k) < 0.005, c.ok) << k;
    EXPECT_NEAR(FigureOf(lines[5], "New compensation: ", "mm"), 0.015 + k, kLastPlace);
    EXPECT_NEAR(FigureOf(lines[9], "Tolerance used:", "%"), 20000 * k, 0.5 + 20000 * kLastPlace);
    EXPECT_EQ(lines[7], "Current compensation: 0.0150mm");
    EXPECT_EQ(lines[3], QStringLiteral("Total measurements: %1").arg(n));
    const std::vector<double>& d = dlg.Session().Check().Series()[MeasurementSeries::Distance];
    EXPECT_EQ(
        lines[4],
        n == 6
            ? QStringLiteral("Stability control: %1mm").arg(Fixed4(((d[0] + d[1]) - d[4]) - d[5]))
            : QStringLiteral("Stability control: not included"));

    // ---- Tracker, target and weather, as the simulator sent them and the operator typed.
    EXPECT_EQ(lines[0], "----------------Protocol--------------");
    EXPECT_TRUE(QRegularExpression("^Time: \\d\\d:\\d\\d, \\d\\d-\\d\\d-\\d{4}$")
                    .match(lines[1])
                    .hasMatch())
        << lines[1].toStdString();
    EXPECT_EQ(lines[10], "---------------Tracker-----------------");
    EXPECT_FALSE(Controls(dlg).m_txtProductName->text().isEmpty());
    EXPECT_EQ(lines[11], "Product name:" + Controls(dlg).m_txtProductName->text());
    EXPECT_EQ(lines[12], "Serial Number:612345");
    EXPECT_EQ(lines[13], "IP adress: " + sim.Address());
    EXPECT_FALSE(Controls(dlg).m_comboReflector->currentText().isEmpty());
    EXPECT_EQ(lines[14], "Target:" + Controls(dlg).m_comboReflector->currentText() +
                             "   serial number: TS-42 ");
    EXPECT_EQ(lines[15], "-------------Meteo Data----------------");
    EXPECT_EQ(lines[17], "Humidity:52.0%");
    EXPECT_EQ(lines[18], "Pressure:1008.5mBar");
    EXPECT_EQ(lines[19], "-----------Measured data---------------");

    // ---- The measured data: the stored entries as the measurements list shows them.
    EXPECT_EQ(lines[20], "First inside stand:");
    EXPECT_EQ(lines[23], "Outside stand:");
    EXPECT_EQ(lines[26], "Second inside stand:");
    const int entryLine[6] = {21, 22, 24, 25, 27, 28};
    ASSERT_EQ(Controls(dlg).m_listMeasurements->count(), static_cast<int>(n));
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        if (i >= static_cast<int>(n)) {
            EXPECT_EQ(lines[entryLine[i]], kZeroLine);
            continue;
        }
        // "1)  Hz:... Dis:... mm " becomes "Hz:... dis:...mm".
        QString listed = Controls(dlg).m_listMeasurements->item(i)->text();
        ASSERT_TRUE(listed.startsWith(QStringLiteral("%1)  ").arg(i + 1))) << listed.toStdString();
        listed = listed.mid(QStringLiteral("%1)  ").arg(i + 1).size()).chopped(1);
        listed.replace(QStringLiteral("  Dis:"), QStringLiteral("  dis:"));
        EXPECT_EQ(lines[entryLine[i]], listed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    AgainstTheSimulator, DialogCheck,
    testing::Values(CheckCase{"SixEntriesSmallError", 0.002, 3, true, true},
                    CheckCase{"FourEntriesNegativeError", -0.003, 5, false, true},
                    CheckCase{"TenMicronsIsNotOk", 0.010, 7, true, false},
                    CheckCase{"MinusTenMicronsFourEntriesIsNotOk", -0.010, 9, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
