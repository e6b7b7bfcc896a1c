// The real dialog with a check register in a temporary folder: every Store is in the file
// before its line is listed, a Protocol is kept with its report, an unfinished series is
// offered once and resumed as if the dialog had never stopped, and a register that cannot be
// used is told once while the check goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "app/dialog_template.h"
#include "dialogs/history_window.h"
#include "register/register.h"
#include "tests/check/dialog_fixture.h"
#include "tests/check/report_lines.h"
#include "tests/documents/pdf_text.h"
#include "tests/register/drift_register.h"
#include "tests/register/known_register.h"

namespace {

using check_test::ConnectedDialog;
using check_test::kSixEntries;
using records_test::SecondConnection;

QStringList ListLines(const CQuilletDlg& dlg) {
    QStringList lines;
    for (int i = 0; i < Controls(dlg).m_listMeasurements->count(); ++i) {
        lines << Controls(dlg).m_listMeasurements->item(i)->text();
    }
    return lines;
}

// The report's lines but the time line and the address: each dialog here talks to a
// stand-in tracker of its own, on a port of its own.
std::vector<std::string> WithoutTimeAndAddress(const std::string& report) {
    std::vector<std::string> lines = check_test::SplitCrLf(report);
    EXPECT_EQ(lines.size(), 29u);
    if (lines.size() == 29) {
        EXPECT_EQ(lines[13].rfind("IP adress: 127.0.0.1:", 0), 0u);
        EXPECT_EQ(lines[1].rfind("Time: ", 0), 0u);
        lines.erase(lines.begin() + 13);
        lines.erase(lines.begin() + 1);
    }
    return lines;
}

class RegisterDialogTest : public ::testing::Test {
  protected:
    QString Path() const { return m_dir.filePath("register.sqlite"); }
    void Protocol(ConnectedDialog& d) {
        Controls(d.dlg).m_editCompensation->setText(QStringLiteral("0.0150"));
        Controls(d.dlg).m_btnProtocol->click();
        ASSERT_EQ(Controls(d.dlg).m_txtStatus->text(), QStringLiteral("Protocol created"));
    }

    QTemporaryDir m_dir;
};

TEST_F(RegisterDialogTest, EveryStoreIsInTheFileBeforeItsLineAppears) {
    ConnectedDialog d;
    ASSERT_TRUE(d.Started());
    d.dlg.UseRegister(Path());
    ASSERT_NE(d.dlg.Register(), nullptr);
    SecondConnection other(Path());
    std::vector<int> storedWhenListed;
    QObject::connect(
        Controls(d.dlg).m_listMeasurements->model(), &QAbstractItemModel::rowsInserted, [&] {
            storedWhenListed.push_back(other.One("SELECT count(*) FROM measurements").toInt());
        });
    d.StoreExample(6, true);
    EXPECT_EQ(storedWhenListed, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(other.One("SELECT stability_control FROM series").toInt(), 1);
    EXPECT_EQ(other.One("SELECT temperature FROM measurements WHERE entry = 6").toString(),
              Controls(d.dlg).m_txtTemperature->text());

    Protocol(d);
    EXPECT_EQ(other.One("SELECT state FROM series").toString(), "protocolled");
    EXPECT_EQ(other.One("SELECT report FROM checks").toByteArray().toStdString(),
              d.Read("protocol_file.txt"));
    EXPECT_EQ(other.One("SELECT compensation FROM checks").toString(), "0.0150");
    EXPECT_EQ(other.One("SELECT program_version FROM checks").toString(),
              QCoreApplication::applicationVersion());
    EXPECT_TRUE(d.desktop.questions.isEmpty());
#ifndef _WIN32
    // The certificate beside the report is numbered by the check the register kept.
    const std::string certificate = records_test::Poppler(
        "pdftotext",
        {QDir::current().filePath(QStringLiteral("protocol_file.pdf")), QStringLiteral("-")});
    EXPECT_NE(certificate.find("Certificate No. " +
                               other.One("SELECT id FROM checks").toString().toStdString()),
              std::string::npos)
        << certificate;
#endif
}

// The weather of a Store is kept as the tracker sent it, not as its labels round it; the
// report prints it as the labels show it.
TEST_F(RegisterDialogTest, AStoresWeatherIsKeptAsTheNumbersTheTrackerSent) {
    ConnectedDialog d;
    ASSERT_TRUE(d.Started());
    d.dlg.UseRegister(Path());
    ASSERT_NE(d.dlg.Register(), nullptr);
    d.StoreExample(3, false);  // each with 20.0 \u00B0C, 1013.0 mbar, 50.0 %
    const MeasurementResult& m = kSixEntries[3];
    d.Deliver(trackerpackets::SingleMeasurement(
        {m.hz, m.hzSigma, m.v, m.vSigma, m.distance, m.distanceSigma, 20.04, 1013.26, 45.56}));
    Controls(d.dlg).m_btnStore->click();
    EXPECT_EQ(Controls(d.dlg).m_txtTemperature->text(), QStringLiteral("20.0\u00B0C"));
    EXPECT_EQ(Controls(d.dlg).m_txtPressure->text(), QStringLiteral("1013.3mBar"));
    EXPECT_EQ(Controls(d.dlg).m_txtHumidity->text(), QStringLiteral("45.6%"));

    SecondConnection other(Path());
    const auto rows = other.Rows(
        "SELECT temperature_c, pressure_mbar, humidity_percent, typeof(temperature_c), "
        "typeof(pressure_mbar), typeof(humidity_percent), temperature, pressure, humidity "
        "FROM measurements ORDER BY entry");
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i][0].toDouble(), 20.0);
        EXPECT_EQ(rows[i][1].toDouble(), 1013.0);
        EXPECT_EQ(rows[i][2].toDouble(), 50.0);
    }
    const QVariantList& fourth = rows[3];
    EXPECT_EQ(fourth[0].toDouble(), 20.04);
    EXPECT_EQ(fourth[1].toDouble(), 1013.26);
    EXPECT_EQ(fourth[2].toDouble(), 45.56);
    for (int column = 3; column < 6; ++column) {
        EXPECT_EQ(fourth[column].toString(), "real") << column;
    }
    // Beside the numbers, the texts the window showed.
    EXPECT_EQ(fourth[6].toString(), Controls(d.dlg).m_txtTemperature->text());
    EXPECT_EQ(fourth[7].toString(), Controls(d.dlg).m_txtPressure->text());
    EXPECT_EQ(fourth[8].toString(), Controls(d.dlg).m_txtHumidity->text());
    const qint64 series = other.One("SELECT id FROM series").toLongLong();
    const auto loaded = d.dlg.Register()->LoadSeries(series);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded.Value().measurements.size(), 4u);
    ASSERT_TRUE(loaded.Value().measurements[3].weather.has_value());
    EXPECT_EQ(loaded.Value().measurements[3].weather->celsius, 20.04);
    EXPECT_EQ(loaded.Value().measurements[3].weather->millibar, 1013.26);
    EXPECT_EQ(loaded.Value().measurements[3].weather->percent, 45.56);

    Protocol(d);
    const std::vector<std::string> lines = check_test::SplitCrLf(d.Read("protocol_file.txt"));
    ASSERT_EQ(lines.size(), 29u);
    EXPECT_EQ(lines[17 - 1],
              "Temperature:20.0\xB0"
              "C");
    EXPECT_EQ(lines[18 - 1], "Humidity:45.6%");
    EXPECT_EQ(lines[19 - 1], "Pressure:1013.3mBar");
}

TEST_F(RegisterDialogTest, RemoveLastAndNewSeriesAreKept) {
    ConnectedDialog d;
    ASSERT_TRUE(d.Started());
    d.dlg.UseRegister(Path());
    d.StoreExample(2, false);
    qobject_cast<QPushButton*>(d.dlg.Control(kRemoveLastId))->click();
    d.Store(kSixEntries[1]);
    d.desktop.answer = true;  // yes, throw the series away
    qobject_cast<QPushButton*>(d.dlg.Control(kNewSeriesId))->click();
    ASSERT_EQ(d.desktop.questions.size(), 1);
    d.Store(kSixEntries[0]);

    SecondConnection other(Path());
    const auto series = other.Rows("SELECT state FROM series ORDER BY id");
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0][0].toString(), "discarded");
    EXPECT_EQ(series[1][0].toString(), "open");
    EXPECT_EQ(other.One("SELECT count(*) FROM measurements").toInt(), 4);
    EXPECT_EQ(other.One("SELECT count(*) FROM measurements WHERE removed_at IS NOT NULL").toInt(),
              1);
    std::vector<QString> kinds;
    for (const QVariantList& row : other.Rows("SELECT kind FROM events ORDER BY id")) {
        kinds.push_back(row[0].toString());
    }
    EXPECT_EQ(kinds, (std::vector<QString>{"started", "stored", "stored", "removed", "stored",
                                           "discarded", "started", "stored"}));
}

TEST_F(RegisterDialogTest, UnfinishedSeriesResumesAsIfNeverStopped) {
    // The uninterrupted check, without a register.
    std::string uninterrupted;
    QStringList uninterruptedLines;
    {
        ConnectedDialog r;
        ASSERT_TRUE(r.Started());
        Controls(r.dlg).m_editReflectorSerial->setText(QStringLiteral("TS-7"));
        r.StoreExample(6, true);
        Protocol(r);
        uninterrupted = r.Read("protocol_file.txt");
        uninterruptedLines = ListLines(r.dlg);
    }
    // Three Stores, then the program ends without a Protocol.
    QStringList linesBefore;
    QImage pictureBefore;
    {
        ConnectedDialog a;
        ASSERT_TRUE(a.Started());
        a.dlg.UseRegister(Path());
        Controls(a.dlg).m_editReflectorSerial->setText(QStringLiteral("TS-7"));
        a.StoreExample(3, true);
        linesBefore = ListLines(a.dlg);
        pictureBefore = a.Picture();
    }
    ConnectedDialog b;
    ASSERT_TRUE(b.Started());
    b.desktop.answer = true;
    b.dlg.UseRegister(Path());
    b.dlg.OfferResume();
    ASSERT_EQ(b.desktop.questions.size(), 1);
    // Resume is the safe answer: Enter and Escape keep the series.
    EXPECT_EQ(b.desktop.safeAnswers, std::vector<platform::SafeAnswer>{platform::SafeAnswer::Yes});
    EXPECT_TRUE(b.desktop.questions[0].contains("3 measurements"))
        << b.desktop.questions[0].toStdString();
    EXPECT_TRUE(b.desktop.questions[0].contains("measurement 4"));
    EXPECT_TRUE(b.desktop.messages.isEmpty());
    EXPECT_EQ(ListLines(b.dlg), linesBefore);
    EXPECT_EQ(b.Picture(), pictureBefore);
    EXPECT_EQ(b.Picture(), b.PictureFile("second.bmp"));
    EXPECT_EQ(Controls(b.dlg).m_txtStatus->text(), "Series resumed; next: target B, outside stand");
    EXPECT_TRUE(Controls(b.dlg).m_chkStability->isChecked());
    EXPECT_EQ(Controls(b.dlg).m_editReflectorSerial->text(), "TS-7");
    EXPECT_TRUE(Controls(b.dlg).m_btnMeasure->isEnabled());
    EXPECT_FALSE(Controls(b.dlg).m_btnProtocol->isEnabled());

    // It goes on with the fourth: the second inside stand is asked for, then the end.
    for (std::size_t i = 3; i < 6; ++i) {
        b.Store(kSixEntries[i]);
    }
    EXPECT_EQ(b.desktop.messages, QStringList{"Change position!"});
    EXPECT_EQ(ListLines(b.dlg), uninterruptedLines);
    Protocol(b);
    EXPECT_EQ(WithoutTimeAndAddress(b.Read("protocol_file.txt")),
              WithoutTimeAndAddress(uninterrupted));

    SecondConnection other(Path());
    EXPECT_EQ(other.One("SELECT count(*) FROM series").toInt(), 1);
    EXPECT_EQ(other.One("SELECT count(*) FROM measurements").toInt(), 6);
    EXPECT_EQ(other.One("SELECT count(*) FROM events WHERE kind = 'resumed'").toInt(), 1);
    EXPECT_EQ(other.One("SELECT report FROM checks").toByteArray().toStdString(),
              b.Read("protocol_file.txt"));
}

// A series the operator threw away on Close is not offered again at the next start; one the
// program lost by ending without a question (a crash) is.
TEST_F(RegisterDialogTest, SeriesThrownAwayOnCloseIsDiscardedNotOffered) {
    {
        ConnectedDialog a;
        ASSERT_TRUE(a.Started());
        a.dlg.UseRegister(Path());
        a.StoreExample(3, true);
        a.desktop.answer = true;
        a.dlg.done(QDialog::Accepted);
        ASSERT_EQ(a.desktop.questions.size(), 1);
    }
    SecondConnection other(Path());
    EXPECT_EQ(other.One("SELECT state FROM series").toString(), "discarded");
    EXPECT_EQ(other.One("SELECT count(*) FROM measurements").toInt(), 3);
    ConnectedDialog b;
    ASSERT_TRUE(b.Started());
    b.dlg.UseRegister(Path());
    b.dlg.OfferResume();
    EXPECT_TRUE(b.desktop.questions.isEmpty());
}

TEST_F(RegisterDialogTest, DeclinedSeriesIsDiscardedAndTheNextStoreBeginsAnother) {
    {
        ConnectedDialog a;
        ASSERT_TRUE(a.Started());
        a.dlg.UseRegister(Path());
        a.StoreExample(2, false);
    }
    ConnectedDialog b;
    ASSERT_TRUE(b.Started());
    b.desktop.answer = false;
    b.dlg.UseRegister(Path());
    b.dlg.OfferResume();
    ASSERT_EQ(b.desktop.questions.size(), 1);
    EXPECT_EQ(Controls(b.dlg).m_listMeasurements->count(), 0);
    b.StoreExample(1, false);
    SecondConnection other(Path());
    const auto rows = other.Rows("SELECT state FROM series ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].toString(), "discarded");
    EXPECT_EQ(rows[1][0].toString(), "open");
    EXPECT_EQ(other.One("SELECT count(*) FROM measurements").toInt(), 3);

    // A program started meanwhile is offered neither the discarded series nor the one being
    // measured; once that program has ended, it is offered the latter.
    ConnectedDialog c;
    ASSERT_TRUE(c.Started());
    c.dlg.UseRegister(Path());
    c.dlg.OfferResume();
    EXPECT_TRUE(c.desktop.questions.isEmpty());
    b.dlg.UseRegister(m_dir.filePath("another.sqlite"));
    c.dlg.OfferResume();
    ASSERT_EQ(c.desktop.questions.size(), 1);
    EXPECT_TRUE(c.desktop.questions[0].contains("1 measurement stored"))
        << c.desktop.questions[0].toStdString();
}

TEST_F(RegisterDialogTest, RegisterThatCannotBeUsedIsToldOnceAndTheCheckGoesOn) {
    const QByteArray garbage = QByteArray("no database\n").repeated(500);
    records_test::WriteFile(Path(), garbage);
    ConnectedDialog d;
    ASSERT_TRUE(d.Started());
    d.dlg.UseRegister(Path());
    d.dlg.OfferResume();
    ASSERT_EQ(d.desktop.messages.size(), 1);
    EXPECT_TRUE(d.desktop.messages[0].contains("is damaged"))
        << d.desktop.messages[0].toStdString();
    EXPECT_TRUE(d.desktop.messages[0].contains("The check goes on and its report file is written"));
    d.desktop.messages.clear();
    d.StoreExample(4, false);
    Protocol(d);
    EXPECT_EQ(d.desktop.messages, QStringList{"Change position!"});
    EXPECT_TRUE(d.Exists("protocol_file.txt"));
    EXPECT_EQ(records_test::FileBytes(Path()), garbage);

    // Its History button says why there is no history.
    d.desktop.messages.clear();
    qobject_cast<QPushButton*>(d.dlg.Control(kHistoryId))->click();
    ASSERT_EQ(d.desktop.messages.size(), 1);
    EXPECT_TRUE(d.desktop.messages[0].startsWith("The history cannot be shown."));
}

TEST_F(RegisterDialogTest, HistoryButtonShowsTheRegistersChecks) {
    std::vector<qint64> ids;
    {
        auto reg = records::Register::Open(Path());
        ASSERT_TRUE(reg);
        ids = records_test::FillKnownRegister(*reg.Value());
    }
    ConnectedDialog d;
    ASSERT_TRUE(d.Started());
    d.dlg.UseRegister(Path());
    auto* history = qobject_cast<QPushButton*>(d.dlg.Control(kHistoryId));
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->text(), "History");
    EXPECT_TRUE(history->isEnabled());
    // No other control moved for it, and it covers none.
    std::vector<int> controls{kRemoveLastId, kNewSeriesId, kResultPanelId};
    for (const dialog_template::Row& row : dialog_template::Rows()) {
        controls.push_back(row.id);
    }
    for (const int id : controls) {
        if (QWidget* control = d.dlg.Control(id)) {
            EXPECT_FALSE(control->geometry().intersects(history->geometry())) << id;
        }
    }

    int rows = -1;
    QString serial;
    QTimer::singleShot(0, [&] {
        auto* window = dynamic_cast<records::HistoryWindow*>(QApplication::activeModalWidget());
        if (window != nullptr) {
            rows = window->Table()->rowCount();
            serial = window->SerialCombo()->currentText();
            window->accept();
        }
    });
    history->click();
    // Not connected to a tracker that told its serial: the first known one is shown.
    EXPECT_EQ(serial, "AT-1");
    EXPECT_EQ(rows, 5);
}

// A tracker drifting 3 µm a year, checked monthly up to a month ago and now at Protocol: the
// certificate beside the report, the one morvane-eval --check makes of that check, the
// history's certificate of it, the history's trend and morvane-eval --trend's model give one
// forecast and one next check due, under the lab's longest interval from the settings file.
TEST_F(RegisterDialogTest, TheProtocolsCertificateCarriesTheTrendTheHistoryAndMorvaneEvalGive) {
    MORVANE_READS_PDF_BACK();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime first = now.addMonths(-25);
    struct Case {
        const char* settings;  // the settings file's text
    };
    std::vector<std::string> nextDue;
    for (const Case c : {Case{""}, Case{"[lab]\nlongest_interval_months=3\n"}}) {
        SCOPED_TRACE(c.settings);
        QTemporaryDir dir;
        const QString registerFile = dir.filePath(QStringLiteral("drift.sqlite"));
        {
            auto reg = records::Register::Open(registerFile);
            ASSERT_TRUE(reg) << reg.Error().message.toStdString();
            records_test::RecordDriftChecks(*reg.Value(),
                                            records_test::DriftingTracker("3003", first));
        }
        QDir().mkpath(dir.filePath(QStringLiteral("morvane")));
        const QString settings = dir.filePath(QStringLiteral("morvane/morvane.ini"));
        records_test::WriteFile(settings, c.settings);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());

        ConnectedDialog d;
        ASSERT_TRUE(d.Started());
        d.dlg.KeepEntriesIn(platform::RememberedEntries(settings));
        d.dlg.UseRegister(registerFile);
        d.Deliver(trackerpackets::TrackerInfo(u"Drift tracker", 3003));
        Controls(d.dlg).m_chkStability->setChecked(true);
        for (std::size_t i = 0; i < kSixEntries.size(); ++i) {
            MeasurementResult m = kSixEntries[i];
            if (i == 3) {
                m.distance += records_test::DriftShift(first, now);  // on the tracker's line
            }
            d.Store(m);
        }
        Protocol(d);
        const qint64 id =
            SecondConnection(registerFile).One("SELECT max(id) FROM checks").toLongLong();
        ASSERT_GT(id, 0);
        const std::string atProtocol = records_test::Poppler(
            "pdftotext",
            {QDir::current().filePath(QStringLiteral("protocol_file.pdf")), QStringLiteral("-")});

        const auto eval = [&](const QStringList& arguments) {
            QProcess process;
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral(MORVANE_EVAL_PATH), arguments);
            EXPECT_TRUE(process.waitForFinished(30000));
            EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        };
        const QString checkPdf = dir.filePath(QStringLiteral("check.pdf"));
        eval({"--register", registerFile, "--check", QString::number(id), "--out",
              dir.filePath(QStringLiteral("again.txt")), "--pdf", checkPdf});
        const std::string fromCheck =
            records_test::Poppler("pdftotext", {checkPdf, QStringLiteral("-")});
        const QString json = dir.filePath(QStringLiteral("trend.json"));
        eval({"--register", registerFile, "--trend", "3003", "--json", json});
        const QByteArray written = records_test::FileBytes(json);
        const QJsonObject model = QJsonDocument::fromJson(written).object();
        ASSERT_TRUE(model.value("reason").isNull()) << written.toStdString();
        EXPECT_EQ(model.value("n").toInt(), 26);

        // The history of the tracker, and its certificate of that check.
        records::RegisterChecks source(*d.dlg.Register());
        records::HistoryWindow history(source, QStringLiteral("3003"));
        history.SetLongestInterval(platform::RememberedEntries(settings).LongestIntervalMonths());
        const QString historyPdf = dir.filePath(QStringLiteral("history.pdf"));
        ASSERT_TRUE(history.SaveCertificate(0, historyPdf));  // the newest check
        const std::string fromHistory =
            records_test::Poppler("pdftotext", {historyPdf, QStringLiteral("-")});

        const std::string crossing = model.value("crossing").toString().toStdString();
        nextDue.push_back(model.value("next_due").toString().toStdString());
        EXPECT_EQ(check::IsoDate(history.Drift().nextDue), nextDue.back());
        for (const std::string* text : {&atProtocol, &fromCheck, &fromHistory}) {
            EXPECT_NE(text->find("Trend of this tracker (its last 12 checks)"), std::string::npos)
                << *text;
            EXPECT_NE(text->find("reaches +0.0050 mm on " + crossing), std::string::npos) << *text;
            EXPECT_NE(text->find("Next check due: " + nextDue.back()), std::string::npos) << *text;
        }
    }
    // The shorter interval is the earlier date: the setting reached all three.
    ASSERT_EQ(nextDue.size(), 2u);
    EXPECT_LT(nextDue[1], nextDue[0]);
}

}  // namespace
