// Protocol on the real dialog: the report it writes from the dialog's texts, a series it
// leaves as stored, and the refusals and failures that must not claim "Protocol created".
#ifdef _WIN32
#include <winerror.h>
#endif

#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <cerrno>
#include <cmath>
#include <ctime>

#include "app/result_panel.h"
#include "check/evaluation.h"
#include "check/report.h"
#include "check/report_file.h"
#include "comma_locale.h"
#include "dialog_fixture.h"
#include "report_lines.h"
#include "tests/support/golden_report.h"

namespace {

using check_test::SplitCrLf;

// The system's reason when a file is to replace a directory of the same name.
QString ReplacingADirectoryText() {
#ifdef _WIN32
    return QString::fromStdString(check::SystemErrorText(ERROR_ACCESS_DENIED));
#else
    return QString::fromStdString(check::SystemErrorText(EISDIR));
#endif
}

constexpr const char* kFile = "protocol_file.txt";
constexpr const char* kCertificate = "protocol_file.pdf";

class Protocol : public check_test::CheckDialog {
  protected:
    // The texts the tracker's answers and the operator put into the dialog. The weather is
    // the one the stored measurements came with (20.0 \u00B0C, 1013.0 mbar, 50.0 %).
    void FillTexts(const QString& compensation) {
        Controls(m_d.dlg).m_editCompensation->setText(compensation);
        Controls(m_d.dlg).m_editIpAddress->setText(QStringLiteral("127.0.0.1"));
        m_d.Deliver(trackerpackets::TrackerInfo(u"Demo tracker", 4711));
        Controls(m_d.dlg).m_comboReflector->addItem(QStringLiteral("Ball 1.5in"));
        Controls(m_d.dlg).m_comboReflector->setCurrentIndex(0);
        Controls(m_d.dlg).m_editReflectorSerial->setText(QStringLiteral("R-17 \u03A9"));
    }
    // Clicks Protocol; the report's time line must be the time of the click.
    std::vector<std::string> ClickProtocol() {
        const std::time_t before = std::time(nullptr);
        Controls(m_d.dlg).m_btnProtocol->click();
        const std::time_t after = std::time(nullptr);
        std::vector<std::string> lines = SplitCrLf(m_d.Read(kFile));
        if (lines.size() > 1) {
            EXPECT_TRUE(lines[1] == "Time: " + check::ReportTime(before) ||
                        lines[1] == "Time: " + check::ReportTime(after))
                << lines[1];
        }
        return lines;
    }
    void ExpectNoProtocol(const std::string& fileBefore) {
        EXPECT_EQ(Controls(m_d.dlg).m_txtStatus->text(), QStringLiteral("Protocol not created"));
        EXPECT_TRUE(m_d.desktop.opened.isEmpty());
        EXPECT_EQ(m_d.Read(kFile), fileBefore);
        EXPECT_FALSE(m_d.Exists(kCertificate));
    }
};

TEST_F(Protocol, SixEntrySeriesWritesTheReportAndOpensIt) {
    m_d.Put(kFile, std::string(4000, 'o'));  // an earlier, longer report
    m_d.StoreExample(6, true);
    FillTexts(QStringLiteral("0.0150"));
    ASSERT_TRUE(Controls(m_d.dlg).m_btnProtocol->isEnabled());
    m_d.desktop.messages.clear();

    const std::vector<std::string> lines = ClickProtocol();
    std::vector<std::string> expected = SplitCrLf(testsupport::GoldenSixEntryReport());
    ASSERT_EQ(expected.size(), 29u) << "cannot read " << testsupport::kGoldenReportPath;
    // The dialog's texts give the golden report but for the time line (checked by
    // ClickProtocol), the target serial, whose omega has no Latin-1 byte, and the weather,
    // which prints as its labels show it.
    expected[15 - 1] = "Target:Ball 1.5in   serial number: R-17 ? ";
    expected[17 - 1] =
        "Temperature:20.0\xB0"
        "C";
    expected[18 - 1] = "Humidity:50.0%";
    expected[19 - 1] = "Pressure:1013.0mBar";
    EXPECT_EQ(Controls(m_d.dlg).m_txtTemperature->text(), QStringLiteral("20.0\u00B0C"));
    EXPECT_EQ(Controls(m_d.dlg).m_txtHumidity->text(), QStringLiteral("50.0%"));
    EXPECT_EQ(Controls(m_d.dlg).m_txtPressure->text(), QStringLiteral("1013.0mBar"));
    EXPECT_EQ(Controls(m_d.dlg).m_txtProductName->text(), QStringLiteral("Demo tracker"));
    EXPECT_EQ(Controls(m_d.dlg).m_txtSerialNumber->text(), QStringLiteral("4711"));
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 2 - 1) {
            EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
        }
    }
    EXPECT_EQ(Controls(m_d.dlg).m_txtStatus->text(), QStringLiteral("Protocol created"));
    EXPECT_EQ(m_d.desktop.opened, QStringList{QString::fromLatin1(kFile)});
    EXPECT_TRUE(m_d.desktop.messages.isEmpty());
    EXPECT_TRUE(Controls(m_d.dlg).m_btnProtocol->isEnabled());
    // The certificate lies beside the report.
    EXPECT_EQ(m_d.Read(kCertificate).rfind("%PDF-", 0), 0u);
}

// Four entries: the zero lines are printed, the series stays four long, and a second
// Protocol writes the same report.
TEST_F(Protocol, RepeatedProtocolOfFourEntriesWritesTheSameReport) {
    m_d.StoreExample(4, false);
    FillTexts(QStringLiteral("0.0150"));
    std::vector<std::string> first = ClickProtocol();
    std::vector<std::string> second = ClickProtocol();
    EXPECT_EQ(m_d.dlg.Session().Check().Series().Count(), 4u);
    ASSERT_EQ(first.size(), 29u);
    ASSERT_EQ(second.size(), 29u);
    first.erase(first.begin() + 1);
    second.erase(second.begin() + 1);
    EXPECT_EQ(first, second);
    const std::string zeros = "Hz:0.0000 +- 0.0000g  Z:0.0000 +- 0.0000g  dis:0.0000 +- 0.0000mm";
    // Without the time line, line n is at index n - 2.
    EXPECT_EQ(second[4 - 2], "Total measurements: 4");
    EXPECT_EQ(second[5 - 2], "Stability control: not included");
    EXPECT_EQ(second[28 - 2], zeros);
    EXPECT_EQ(second[29 - 2], zeros);
    EXPECT_EQ(m_d.desktop.opened.size(), 2);
}

TEST_F(Protocol, DecimalCommaCompensationIsRead) {
    m_d.StoreExample(6, true);
    FillTexts(QStringLiteral("0,0150"));
    const std::vector<std::string> lines = ClickProtocol();
    ASSERT_EQ(lines.size(), 29u);
    EXPECT_EQ(lines[6 - 1], "New compensation: 0.0140mm ");
    EXPECT_EQ(lines[8 - 1], "Current compensation: 0,0150mm");
    EXPECT_EQ(Controls(m_d.dlg).m_txtStatus->text(), QStringLiteral("Protocol created"));
}

struct Refused {
    const char* compensation;
    const char* message;  // part of the box's text
};

// A compensation that is not a number is refused before anything is written.
TEST_F(Protocol, CompensationThatIsNotANumberIsRefused) {
    m_d.StoreExample(6, true);
    const Refused rows[] = {
        {"", "enter the current compensation in mm"},
        {"  ", "enter the current compensation in mm"},
        {"abc", "\"abc\" is not a number"},
        {"0.01.5", "\"0.01.5\" is not a number"},
    };
    m_d.Put(kFile, "earlier report\r\n");
    for (const Refused& row : rows) {
        SCOPED_TRACE(row.compensation);
        FillTexts(QString::fromLatin1(row.compensation));
        m_d.desktop.messages.clear();
        Controls(m_d.dlg).m_btnProtocol->click();
        ASSERT_EQ(m_d.desktop.messages.size(), 1);
        EXPECT_TRUE(m_d.desktop.messages.front().contains(QString::fromLatin1(row.message)))
            << m_d.desktop.messages.front().toStdString();
        ExpectNoProtocol("earlier report\r\n");
    }
}

TEST_F(Protocol, UnwritableReportIsToldWithItsReason) {
    m_d.StoreExample(6, true);
    FillTexts(QStringLiteral("0.0150"));
    m_d.MakeDirectory(kFile);
    m_d.MakeDirectory(std::string(kFile) + "/inside");  // a directory rename cannot replace
    m_d.desktop.messages.clear();
    Controls(m_d.dlg).m_btnProtocol->click();
    ASSERT_EQ(m_d.desktop.messages.size(), 1);
    const QString message = m_d.desktop.messages.front();
    EXPECT_TRUE(message.contains(QStringLiteral("could not be written"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromLatin1(kFile))) << message.toStdString();
    EXPECT_TRUE(message.contains(ReplacingADirectoryText())) << message.toStdString();
    EXPECT_EQ(Controls(m_d.dlg).m_txtStatus->text(), QStringLiteral("Protocol not created"));
    EXPECT_TRUE(m_d.desktop.opened.isEmpty());
    EXPECT_FALSE(m_d.Exists(kCertificate));
}

// A certificate that cannot be written is told like a report that cannot be, and the report
// is written and opened all the same.
TEST_F(Protocol, UnwritableCertificateIsToldAndTheReportStands) {
    m_d.StoreExample(6, true);
    FillTexts(QStringLiteral("0.0150"));
    m_d.MakeDirectory(kCertificate);
    m_d.MakeDirectory(std::string(kCertificate) + "/inside");
    m_d.desktop.messages.clear();
    EXPECT_EQ(ClickProtocol().size(), 29u);
    ASSERT_EQ(m_d.desktop.messages.size(), 1);
    const QString message = m_d.desktop.messages.front();
    EXPECT_TRUE(message.contains(QStringLiteral("certificate could not be written")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromLatin1(kCertificate))) << message.toStdString();
    EXPECT_TRUE(message.contains(ReplacingADirectoryText())) << message.toStdString();
    EXPECT_EQ(Controls(m_d.dlg).m_txtStatus->text(), QStringLiteral("Protocol created"));
    EXPECT_EQ(m_d.desktop.opened, QStringList{QString::fromLatin1(kFile)});
}

// The result in the window shows the check's geometry; steep sights are warned about there
// as in the certificate.
TEST_F(Protocol, ResultShowsTheGeometryOfALevelCheck) {
    const auto* panel = static_cast<const ResultPanel*>(m_d.dlg.Control(kResultPanelId));
    ASSERT_TRUE(panel);
    m_d.StoreExample(6, true);
    FillTexts(QStringLiteral("0.0150"));
    ClickProtocol();
    const QString text = panel->Text();
    EXPECT_TRUE(
        text.contains(QStringLiteral("Angle between the targets: 200.0065 gon inside (ideal 200)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("shows 100.0 % of an additive-constant error")));
    EXPECT_FALSE(text.contains(QStringLiteral("Warning")));
}

TEST_F(Protocol, ResultWarnsOfSteepSights) {
    const auto* panel = static_cast<const ResultPanel*>(m_d.dlg.Control(kResultPanelId));
    ASSERT_TRUE(panel);
    // Targets 1.5 m above the tracker, 2 m from the inside stand, the outside stand 1 m
    // beyond the near one.
    auto sight = [](double horizontal, double hz) {
        const double v = std::atan2(horizontal, 1500.0) * 200.0 / check::kPi;
        return MeasurementResult{std::hypot(horizontal, 1500.0), 0.002, hz, 0.0003, v, 0.0004};
    };
    Controls(m_d.dlg).m_chkStability->setChecked(false);
    for (const MeasurementResult& m :
         {sight(2000, 0), sight(2000, 200), sight(5000, 200), sight(1000, 200)}) {
        m_d.Store(m);
    }
    FillTexts(QStringLiteral("0.0150"));
    ClickProtocol();
    EXPECT_TRUE(panel->Text().contains(
        QStringLiteral("Warning: steep sight: the deviation shows only 59.8 %")))
        << panel->Text().toStdString();
    // For people to look at (never compared by pixels).
    if (const QString shots = qEnvironmentVariable("MORVANE_SCREENSHOT_DIR"); !shots.isEmpty()) {
        m_d.dlg.grab().save(QDir(shots).filePath(QStringLiteral("result-steep.png")));
    }
    // The warning comes on top of the figures: all of it still fits the panel.
    EXPECT_LE(panel->layout()->totalHeightForWidth(panel->width()), panel->height());
    EXPECT_TRUE(m_d.Exists(kCertificate));
}

TEST_F(Protocol, NotConnectedDoesNothing) {
    m_d.StoreExample(6, true);
    FillTexts(QStringLiteral("0.0150"));
    m_d.LoseConnection();
    Controls(m_d.dlg).m_txtStatus->setText(QStringLiteral("before"));
    m_d.dlg.OnBnClickedProtocol();
    EXPECT_FALSE(m_d.Exists(kFile));
    EXPECT_EQ(Controls(m_d.dlg).m_txtStatus->text(), QStringLiteral("before"));
    EXPECT_TRUE(m_d.desktop.messages.isEmpty());
    EXPECT_TRUE(m_d.desktop.opened.isEmpty());
}

// The Qt application installs the desktop's locale; on a German desktop the list and the
// report keep their full stops.
TEST_F(Protocol, CommaLocaleKeepsFullStops) {
    if (!check_test::CommaLocaleAvailable()) {
        GTEST_SKIP() << check_test::kCommaLocale << " is not available";
    }
    std::vector<std::string> lines;
    QString firstListLine;
    {
        const check_test::CommaLocaleScope comma;
        ASSERT_TRUE(comma.Active());
        m_d.StoreExample(6, true);
        FillTexts(QStringLiteral("0.0150"));
        lines = ClickProtocol();
        firstListLine = Controls(m_d.dlg).m_listMeasurements->item(0)->text();
    }

    EXPECT_EQ(firstListLine,
              QStringLiteral(
                  "1)  Hz:12.3456 +- 0.0003g  Z:100.0123 +- 0.0004g  Dis:2512.3456 +- 0.0021mm "));
    ASSERT_EQ(lines.size(), 29u);
    EXPECT_EQ(lines[5 - 1], "Stability control: -0.0001mm");
    EXPECT_EQ(lines[6 - 1], "New compensation: 0.0140mm ");
    EXPECT_EQ(lines[22 - 1],
              "Hz:12.3456 +- 0.0003g  Z:100.0123 +- 0.0004g  dis:2512.3456 +- 0.0021mm");
}

}  // namespace
