// The real dialog with a register and a lab database on a real PostgreSQL cluster: a check
// made while the lab is down arrives with a later try, the line beside the result says how
// the lab register stands, and a Protocol never waits for the lab.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "app/dialog_template.h"
#include "app/lab_link.h"
#include "lab/lab_conninfo.h"
#include "tests/check/dialog_fixture.h"
#include "tests/lab/lab_fixture.h"
#include "tests/support/qt_wait.h"

namespace {

using check_test::ConnectedDialog;

constexpr int kArrivalMs = 20000;

class LabDialogTest : public LabTest {
  protected:
    static QLabel* LabLine(const CQuilletDlg& dlg) {
        return qobject_cast<QLabel*>(dlg.Control(kLabStatusId));
    }
    // What people see of the lab: its socket folder and port.
    QString LabLabel() const {
        QString error;
        return records::ParseLabConnInfo(Lab(), &error)->label;
    }
    // Waits (running the event loop) until the line says text.
    static bool LineSays(const CQuilletDlg& dlg, const QString& text, int timeoutMs = kArrivalMs) {
        return testsupport::WaitUntil([&] { return LabLine(dlg)->text() == text; }, timeoutMs);
    }
    static void Protocol(ConnectedDialog& d) {
        Controls(d.dlg).m_editCompensation->setText(QStringLiteral("0.0150"));
        Controls(d.dlg).m_btnProtocol->click();
        ASSERT_EQ(Controls(d.dlg).m_txtStatus->text(), QStringLiteral("Protocol created"));
    }
};

TEST_F(LabDialogTest, ACheckMadeWhileTheLabIsDownArrivesWithALaterTry) {
    const QString down =
        QStringLiteral("Lab register: cannot reach %1 \u2014 checks kept on this laptop")
            .arg(LabLabel());
    const QString upToDate = QStringLiteral("Lab register: up to date");
    Cluster().Stop();
    ConnectedDialog d;
    ASSERT_TRUE(d.Started());
    d.dlg.UseRegister(RegisterPath(QStringLiteral("laptop.sqlite")));
    d.dlg.UseLab(Lab());
    ASSERT_NE(d.dlg.Lab(), nullptr);
    d.dlg.Lab()->SetRetryInterval(200);
    EXPECT_EQ(LabLine(d.dlg)->text(), QStringLiteral("Lab register: reaching ") + LabLabel());
    ASSERT_TRUE(LineSays(d.dlg, down)) << LabLine(d.dlg)->text().toStdString();
    EXPECT_TRUE(LabLine(d.dlg)->toolTip().contains(QStringLiteral("Tried again every 0.2 s")))
        << LabLine(d.dlg)->toolTip().toStdString();

    // A whole check while the lab is down: done and kept, the operator told in the line.
    d.StoreExample(6, true);
    Protocol(d);
    EXPECT_EQ(LabLine(d.dlg)->text(), down);
    testsupport::PumpEvents(500);  // tries that fail again
    EXPECT_EQ(LabLine(d.dlg)->text(), down);

    // The lab back: a later try sends it, once, with its report's bytes and measurements.
    Restart();
    ASSERT_TRUE(LineSays(d.dlg, upToDate)) << LabLine(d.dlg)->text().toStdString();
    EXPECT_EQ(Count(QStringLiteral("checks")), 1);
    const QVariantList report = Column(QStringLiteral("SELECT report FROM morvane.checks"));
    ASSERT_EQ(report.size(), 1);
    EXPECT_EQ(report.front().toByteArray().toStdString(), d.Read("protocol_file.txt"));
    EXPECT_EQ(Count(QStringLiteral("check_measurements")), 6);

    // The next check: waiting the moment Protocol returns (its push runs beside it), then sent.
    qobject_cast<QPushButton*>(d.dlg.Control(kNewSeriesId))->click();
    d.StoreExample(4, false);
    Protocol(d);
    EXPECT_EQ(LabLine(d.dlg)->text(), QStringLiteral("Lab register: 1 check waiting"));
    ASSERT_TRUE(LineSays(d.dlg, upToDate)) << LabLine(d.dlg)->text().toStdString();
    EXPECT_EQ(Count(QStringLiteral("checks")), 2);
    EXPECT_EQ(Count(QStringLiteral("check_measurements")), 10);
    EXPECT_EQ(Count(QStringLiteral("series")), 2);
    // The lab never showed a box: the only ones are the check's own.
    EXPECT_EQ(d.desktop.messages.count(QStringLiteral("Change position!")),
              d.desktop.messages.size())
        << d.desktop.messages.join('\n').toStdString();
}

// A report that cannot be written sends nothing: the register keeps the series open and the
// lab gets no check; Protocol pressed again once the file can be written sends it.
TEST_F(LabDialogTest, AReportThatCannotBeWrittenSendsNoCheck) {
    const QString upToDate = QStringLiteral("Lab register: up to date");
    ConnectedDialog d;
    ASSERT_TRUE(d.Started());
    d.dlg.UseRegister(RegisterPath(QStringLiteral("laptop.sqlite")));
    d.dlg.UseLab(Lab());
    ASSERT_NE(d.dlg.Lab(), nullptr);
    ASSERT_TRUE(LineSays(d.dlg, upToDate)) << LabLine(d.dlg)->text().toStdString();
    d.StoreExample(6, true);

    d.MakeDirectory("protocol_file.txt");
    d.MakeDirectory("protocol_file.txt/inside");  // a folder a file cannot replace
    Controls(d.dlg).m_editCompensation->setText(QStringLiteral("0.0150"));
    Controls(d.dlg).m_btnProtocol->click();
    EXPECT_EQ(Controls(d.dlg).m_txtStatus->text(), QStringLiteral("Protocol not created"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !d.dlg.Lab()->Busy(); }, kArrivalMs));
    EXPECT_EQ(LabLine(d.dlg)->text(), upToDate);
    EXPECT_EQ(Count(QStringLiteral("checks")), 0);
    EXPECT_EQ(Column(QStringLiteral("SELECT state FROM morvane.series_state")),
              QVariantList{QStringLiteral("open")});
    EXPECT_TRUE(Controls(d.dlg).m_btnProtocol->isEnabled());

    std::filesystem::remove_all(std::filesystem::current_path() / "protocol_file.txt");
    Protocol(d);
    ASSERT_TRUE(LineSays(d.dlg, upToDate)) << LabLine(d.dlg)->text().toStdString();
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return Count(QStringLiteral("checks")) == 1; }, kArrivalMs));
    EXPECT_EQ(Column(QStringLiteral("SELECT state FROM morvane.series_state")),
              QVariantList{QStringLiteral("protocolled")});
    EXPECT_EQ(Column(QStringLiteral("SELECT report FROM morvane.checks")).front().toByteArray(),
              QByteArray::fromStdString(d.Read("protocol_file.txt")));
}

TEST_F(LabDialogTest, TheLineSaysWhenTheLabRefusesAndIsEmptyWithoutALab) {
    {
        // Below the result, inside the window, covering no control.
        ConnectedDialog d;
        const QRect line = LabLine(d.dlg)->geometry();
        EXPECT_TRUE(d.dlg.rect().contains(line));
        EXPECT_GE(line.top(), d.dlg.Control(kResultPanelId)->geometry().bottom());
        std::vector<int> controls{kRemoveLastId, kNewSeriesId, kResultPanelId, kHistoryId};
        for (const dialog_template::Row& row : dialog_template::Rows()) {
            controls.push_back(row.id);
        }
        for (const int id : controls) {
            if (const QWidget* control = d.dlg.Control(id)) {
                EXPECT_FALSE(control->geometry().intersects(line)) << id;
            }
        }
    }
    const struct {
        const char* legend;
        QString conninfo;
        QString line;
        const char* reason;  // in the tool tip
    } cases[] = {
        {"no lab", QString(), QString(), ""},
        {"a role without its password", Lab(QStringLiteral("laptop_without_password")),
         QStringLiteral("Lab register: %1 refused the push \u2014 checks kept on this laptop")
             .arg(LabLabel()),
         "refused the connection"},
        {"a password in the setting", Lab() + QStringLiteral(" password=secret"),
         QStringLiteral("Lab register: not used \u2014 its connection string is refused"),
         "holds a password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        ConnectedDialog d;
        ASSERT_TRUE(d.Started());
        d.dlg.UseRegister(RegisterPath(QStringLiteral("laptop.sqlite")));
        d.dlg.UseLab(c.conninfo);
        if (d.dlg.Lab() != nullptr) {
            ASSERT_TRUE(testsupport::WaitUntil([&] { return !d.dlg.Lab()->Busy(); }, kArrivalMs));
        }
        EXPECT_EQ(LabLine(d.dlg)->text(), c.line);
        EXPECT_TRUE(LabLine(d.dlg)->toolTip().contains(QString::fromLatin1(c.reason)))
            << LabLine(d.dlg)->toolTip().toStdString();
        EXPECT_TRUE(d.desktop.messages.isEmpty());
    }
}

}  // namespace
