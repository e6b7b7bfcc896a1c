// The window around the check: the result after Protocol where the stand picture was, the
// Remove last and New series buttons on the real sorted list, the question before Close,
// Escape or the close box throw a series away, and what is kept between runs.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/quillet_app.h"
#include "app/result_panel.h"
#include "dialog_fixture.h"

namespace {

using check_test::ConnectedDialog;
using check_test::kSixEntries;

QStringList ListLines(const CQuilletDlg& dlg) {
    QStringList lines;
    for (int i = 0; i < Controls(dlg).m_listMeasurements->count(); ++i) {
        lines << Controls(dlg).m_listMeasurements->item(i)->text();
    }
    return lines;
}

// The panel's lines in the order the operator reads them: verdict, what it means and what to
// do, the figures, the report's path, and the notes last.
TEST(ResultDisplay, NotesFollowTheFiguresAndTheReport) {
    check::ResultSummary summary;
    summary.verdict = check::Verdict::Ok;
    summary.verdictText = "\u2714 OK";
    summary.headline = "The compensation is within tolerance.";
    summary.rows = {{"Deviation", "-0.0010 mm"}, {"Report", "p"}};
    summary.notes = {"Warning: steep sight"};
    ResultPanel panel(nullptr);
    panel.Show(summary);
    EXPECT_EQ(panel.Text().split(QLatin1Char('\n')),
              (QStringList{QStringLiteral("\u2714 OK"),
                           QStringLiteral("The compensation is within tolerance."),
                           QStringLiteral("Deviation: -0.0010 mm"), QStringLiteral("Report: p"),
                           QStringLiteral("Warning: steep sight")}));
}

// The panel keeps the template's size: a summary one note longer than fits at the panel's own
// size (whatever the system's fonts) is set smaller until it fits, and the next, shorter one
// in the panel's own size again.
TEST(ResultDisplay, ALongResultIsSetSmallerUntilItFits) {
    QWidget window;
    window.setFont(dialog_template::DialogFont());
    ResultPanel panel(&window);
    panel.setGeometry(0, 0, 360, 220);
    const QLabel* notes = panel.findChildren<QLabel*>().back();
    const QFont own = notes->font();
    check::ResultSummary summary;
    summary.verdict = check::Verdict::None;
    summary.verdictText = "No decision";
    summary.headline = "The uncertainty is too large for a decision.";
    summary.rows = {{"Deviation", "-0.0036 mm"},
                    {"Corrected", "-0.0060 mm"},
                    {"U", "0.0320 mm"},
                    {"Report", "/a/path/protocol_file.txt"}};
    do {
        summary.notes.push_back("Warning: a note of a line, number " +
                                std::to_string(summary.notes.size() + 1));
        panel.Show(summary);
    } while (notes->font() == own && summary.notes.size() < 40);
    ASSERT_NE(notes->font(), own) << "even 40 notes fit the panel";
    EXPECT_LE(panel.layout()->totalHeightForWidth(panel.width()), panel.height());

    summary.notes.resize(1);
    panel.Show(summary);
    EXPECT_EQ(notes->font(), own);
}

TEST(ResultDisplay, ShowsTheVerdictWhereThePictureIsUntilTheSeriesChanges) {
    struct Case {
        const char* name;
        std::vector<MeasurementResult> entries;
        check::Verdict verdict;
        QStringList shown;  // lines the panel must hold
    };
    const Case cases[] = {
        {"ok",
         kSixEntries,
         check::Verdict::Ok,
         {QStringLiteral("\u2714 OK"), QStringLiteral("Deviation: -0.0010 mm"),
          QStringLiteral("Standard deviation: 0.0024 mm"),
          QStringLiteral("New compensation: 0.0140 mm"), QStringLiteral("Tolerance used: -20 %"),
          QStringLiteral("Stability control: -0.0001 mm")}},
        {"not ok",
         check_test::NotOkEntries(),
         check::Verdict::NotOk,
         {QStringLiteral("\u2718 NOT OK"), QStringLiteral("Deviation: -0.0065 mm"),
          QStringLiteral("New compensation: 0.0085 mm"), QStringLiteral("Tolerance used: -130 %")}},
        // Both first sights straight up: no horizontal distance, no standard deviation.
        {"no verdict",
         [] {
             std::vector<MeasurementResult> entries = kSixEntries;
             entries[0].v = entries[1].v = 0.0;
             return entries;
         }(),
         check::Verdict::None,
         {QStringLiteral("No verdict")}},
    };
    QColor okBand;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectedDialog d;
        ASSERT_TRUE(d.Started());
        ResultPanel* panel = Controls(d.dlg).m_result;
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->isVisibleTo(&d.dlg)) << "nothing to show before a Protocol";
        Controls(d.dlg).m_editCompensation->setText(QStringLiteral("0.0150"));
        Controls(d.dlg).m_chkStability->setChecked(true);
        for (const MeasurementResult& m : c.entries) {
            d.Store(m);
        }
        Controls(d.dlg).m_btnProtocol->click();
        const bool written = c.verdict != check::Verdict::None;
        ASSERT_EQ(
            Controls(d.dlg).m_txtStatus->text(),
            written ? QStringLiteral("Protocol created") : QStringLiteral("Protocol not created"));
        // For people to look at (never compared by pixels).
        if (const QString shots = qEnvironmentVariable("MORVANE_SCREENSHOT_DIR");
            !shots.isEmpty()) {
            QString name = QString::fromLatin1(c.name);
            d.dlg.grab().save(
                QDir(shots).filePath(QStringLiteral("result-%1.png").arg(name.replace(' ', '-'))));
        }

        EXPECT_TRUE(panel->isVisibleTo(&d.dlg));
        EXPECT_EQ(panel->Verdict(), c.verdict);
        const QStringList lines = panel->Text().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.front(), c.shown.front());
        for (const QString& line : c.shown) {
            EXPECT_TRUE(lines.contains(line)) << line.toStdString() << " in\n"
                                              << panel->Text().toStdString();
        }
        if (!written) {
            // Why, in the operator's words, and no figures.
            EXPECT_TRUE(panel->Text().contains(QStringLiteral(
                "No protocol was written. The series cannot be judged: its deviation is ")));
            EXPECT_TRUE(
                panel->Text().contains(QStringLiteral("its standard deviation is not a number.")));
            EXPECT_FALSE(panel->Text().contains(QStringLiteral("New compensation")));
        }
        EXPECT_EQ(lines.contains(QStringLiteral("Report: ") +
                                 QDir::current().filePath(QStringLiteral("protocol_file.txt"))),
                  written)
            << panel->Text().toStdString();
        // On top of the stand picture, inside the window, and nothing cut at its bottom.
        EXPECT_TRUE(panel->geometry().intersects(Controls(d.dlg).m_picStatus->geometry()));
        EXPECT_TRUE(d.dlg.rect().contains(panel->geometry()));
        EXPECT_LE(panel->layout()->totalHeightForWidth(panel->width()), panel->height());
        // OK and NOT OK do not share their colour either.
        const QColor band =
            panel->findChildren<QLabel*>().front()->palette().color(QPalette::Window);
        if (c.verdict == check::Verdict::Ok) {
            okBand = band;
        } else {
            EXPECT_NE(band, okBand);
        }

        Controls(d.dlg).m_btnRemoveLast->click();
        EXPECT_FALSE(panel->isVisibleTo(&d.dlg)) << "the result of another series";
    }
}

// Where the files of a Protocol went: the certificate's path beside the report's, and a report
// that no program could open is told with its path.
TEST(ResultDisplay, TheCertificatesPathIsShownAndAReportNoProgramOpensIsTold) {
    ConnectedDialog d;
    ASSERT_TRUE(d.Started());
    Controls(d.dlg).m_editCompensation->setText(QStringLiteral("0.0150"));
    d.StoreExample(6, true);
    d.desktop.openFails = true;
    d.desktop.messages.clear();
    Controls(d.dlg).m_btnProtocol->click();
    ASSERT_EQ(Controls(d.dlg).m_txtStatus->text(), QStringLiteral("Protocol created"));
    const QStringList lines = Controls(d.dlg).m_result->Text().split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("Certificate: ") +
                               QDir::current().filePath(QStringLiteral("protocol_file.pdf"))))
        << lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(d.desktop.messages.size(), 1) << d.desktop.messages.join(" | ").toStdString();
    EXPECT_TRUE(d.desktop.messages[0].contains(
        QDir::current().filePath(QStringLiteral("protocol_file.txt")) +
        QStringLiteral(", but no program could be started to show it")))
        << d.desktop.messages[0].toStdString();
}

TEST(ResultDisplay, RemoveLastAndNewSeriesWorkOnTheSortedList) {
    ConnectedDialog d;
    ASSERT_TRUE(d.Started());
    QPushButton* removeLast = Controls(d.dlg).m_btnRemoveLast;
    QPushButton* newSeries = Controls(d.dlg).m_btnNewSeries;
    ASSERT_NE(removeLast, nullptr);
    ASSERT_NE(newSeries, nullptr);
    EXPECT_EQ(removeLast->text(), QStringLiteral("Remove last"));
    EXPECT_EQ(newSeries->text(), QStringLiteral("New series"));
    EXPECT_FALSE(removeLast->isEnabled());
    EXPECT_FALSE(newSeries->isEnabled());
    // Ten entries: the tenth sorts above the second, and is still the one taken back.
    d.StoreExample(10, true);
    ASSERT_EQ(Controls(d.dlg).m_listMeasurements->count(), 10);
    EXPECT_TRUE(removeLast->isEnabled());
    QStringList expected = ListLines(d.dlg);
    expected.removeAt(1);  // "10)  ..."
    removeLast->click();
    EXPECT_EQ(ListLines(d.dlg), expected);
    EXPECT_EQ(d.dlg.Session().Check().Series().Count(), 9u);
    // Within the dialog's own room, clear of the template's controls.
    for (const QWidget* button : {removeLast, newSeries}) {
        EXPECT_TRUE(d.dlg.rect().contains(button->geometry()));
        for (const dialog_template::Row& row : dialog_template::Rows()) {
            if (row.id != dialog_template::kStaticId && row.kind != dialog_template::Kind::Combo) {
                EXPECT_FALSE(button->geometry().intersects(d.dlg.Control(row.id)->geometry()))
                    << row.id;
            }
        }
    }

    d.desktop.answer = true;
    newSeries->click();
    EXPECT_EQ(d.desktop.questions.size(), 1);
    EXPECT_EQ(Controls(d.dlg).m_listMeasurements->count(), 0);
    EXPECT_FALSE(removeLast->isEnabled());
    EXPECT_EQ(d.Picture(), d.PictureFile("first.bmp"));
}

// The operator clicks through a series with the mouse: after each click the focus is on the
// button of the next step (never in the target's serial number field or on a tracker command
// the clicked button handed it to), and the line just stored is in view in the short list.
TEST(ResultDisplay, FocusFollowsTheStepsAndTheListShowsTheNewestLine) {
    ConnectedDialog d;
    ASSERT_TRUE(d.Started());
    d.dlg.show();
    d.dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d.dlg));
    const DialogControls c = Controls(d.dlg);
    c.m_chkStability->setChecked(true);
    // Measure waits for the tracker's settings.
    d.Deliver(trackerpackets::Answer(TrackerApi::CommandCode::GetSystemSettings, 0,
                                     trackerpackets::Int32s({1, 1, 0, 1, 0, 1, 0, 0, 1})));
    for (std::size_t n = 1; n <= kSixEntries.size(); ++n) {
        SCOPED_TRACE(n);
        QTest::mouseClick(c.m_btnMeasure, Qt::LeftButton);
        EXPECT_EQ(d.dlg.focusWidget(), c.m_listMeasurements) << "not Initialization";
        const MeasurementResult& m = kSixEntries[n - 1];
        d.Deliver(trackerpackets::SingleMeasurement(
            {m.hz, m.hzSigma, m.v, m.vSigma, m.distance, m.distanceSigma, 20.0, 1013.0, 50.0}));
        ASSERT_TRUE(c.m_btnStore->isEnabled());
        QTest::mouseClick(c.m_btnStore, Qt::LeftButton);
        ASSERT_EQ(d.dlg.Session().Check().Series().Count(), n);
        EXPECT_EQ(d.dlg.focusWidget(), n < 6 ? c.m_btnMeasure : c.m_btnProtocol);
        const QList<QListWidgetItem*> newest =
            c.m_listMeasurements->findItems(QStringLiteral("%1)  ").arg(n), Qt::MatchStartsWith);
        ASSERT_EQ(newest.size(), 1);
        EXPECT_TRUE(c.m_listMeasurements->viewport()->rect().contains(
            c.m_listMeasurements->visualItemRect(newest.front())));
    }
}

// The guidance after an undo is told in the status line, which is no wider than the template
// made it: every such text fits.
TEST(ResultDisplay, TheGuidanceOfAnUndoFitsTheStatusLine) {
    ConnectedDialog d;
    ASSERT_TRUE(d.Started());
    QLabel* status = Controls(d.dlg).m_txtStatus;
    const QFontMetrics metrics(status->font());
    d.StoreExample(6, true);
    QStringList told;
    for (int n = 6; n >= 1; --n) {
        Controls(d.dlg).m_btnRemoveLast->click();
        told << status->text();
    }
    d.StoreExample(1, true);
    d.desktop.answer = true;
    Controls(d.dlg).m_btnNewSeries->click();
    told << status->text();
    ASSERT_EQ(told.size(), 7);
    for (const QString& text : told) {
        EXPECT_TRUE(text.contains(QStringLiteral("next: target "))) << text.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(text), status->contentsRect().width())
            << text.toStdString();
    }
}

TEST(ResultDisplay, CloseEscapeAndTheCloseBoxAskBeforeASeriesIsLost) {
    struct Case {
        const char* legend;
        void (*end)(CQuilletDlg&);
        int result;
    };
    const Case cases[] = {
        {"Close", [](CQuilletDlg& dlg) { static_cast<QPushButton*>(dlg.Control(1))->click(); },
         QDialog::Accepted},
        {"Escape", [](CQuilletDlg& dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); },
         QDialog::Rejected},
        {"close box", [](CQuilletDlg& dlg) { dlg.close(); }, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        ConnectedDialog d;
        ASSERT_TRUE(d.Started());
        d.StoreExample(3, false);
        d.dlg.setResult(-7);
        d.dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.dlg));
        d.desktop.answer = false;
        c.end(d.dlg);
        EXPECT_TRUE(d.dlg.isVisible()) << "kept open when the operator keeps the series";
        ASSERT_EQ(d.desktop.questions.size(), 1);
        EXPECT_TRUE(d.desktop.questions.front().startsWith(
            QStringLiteral("3 stored measurements have not gone into a protocol")));
        EXPECT_EQ(d.dlg.Session().Check().Series().Count(), 3u);
        d.desktop.answer = true;
        c.end(d.dlg);
        EXPECT_FALSE(d.dlg.isVisible());
        EXPECT_EQ(d.dlg.result(), c.result);
    }
}

// A [judgement] setting the dialog refuses (a misspelt rule, a budget term in the wrong unit, a
// misspelt key or group that would leave its setting out, a settings file that cannot be read)
// is told at Protocol with its reason, and nothing is judged by the simple rule in its place:
// no report, no certificate. Once the file is mended, the next Protocol judges by it.
TEST(JudgementSettings, ARefusedSettingIsToldAndNeverJudgedByTheSimpleRule) {
    const struct {
        const char* name;
        const char* settings;  // nullptr: a folder stands at the file's path
        const char* told;
    } cases[] = {
        {"misspelt rule", "[judgement]\nrule=gaurded\n",
         "rule \"gaurded\" is neither simple nor guarded."},
        {"centring over 1 mm", "[judgement]\nrule=guarded\nreflector_centring_mm=2\n",
         "reflector_centring_mm \"2\" is not a standard uncertainty in mm from 0 to 1"},
        {"misspelt key", "[judgement]\nrule=guarded\nreflector_centering_mm=0.0010\n",
         "\"reflector_centering_mm\" is not a setting of [judgement]"},
        {"group in capitals", "[Judgement]\nrule=guarded\n",
         "\"[Judgement]\" is not a setting of [judgement]"},
        {"a folder at its path", nullptr, "morvane.ini cannot be read: it is a folder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir settingsDir;
        const QString file = settingsDir.filePath(QStringLiteral("morvane.ini"));
        const auto write = [&file](const char* text) {
            QFile ini(file);
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write(text);
        };
        if (c.settings) {
            write(c.settings);
        } else {
            ASSERT_TRUE(QDir().mkpath(file));
        }
        ConnectedDialog d;
        ASSERT_TRUE(d.Started());
        d.dlg.KeepEntriesIn(platform::RememberedEntries(file));
        Controls(d.dlg).m_editCompensation->setText(QStringLiteral("0.0150"));
        d.StoreExample(6, true);
        d.desktop.messages.clear();  // the stand changes
        Controls(d.dlg).m_btnProtocol->click();
        EXPECT_EQ(Controls(d.dlg).m_txtStatus->text(), QStringLiteral("Protocol not created"));
        ASSERT_EQ(d.desktop.messages.size(), 1);
        EXPECT_TRUE(d.desktop.messages[0].startsWith(
            QStringLiteral("The [judgement] settings in %1 are refused: ").arg(file)))
            << d.desktop.messages[0].toStdString();
        EXPECT_TRUE(d.desktop.messages[0].contains(QString::fromUtf8(c.told)))
            << d.desktop.messages[0].toStdString();
        EXPECT_NE(Controls(d.dlg).m_result->Verdict(), check::Verdict::Ok);
        EXPECT_FALSE(d.Exists("protocol_file.txt"));
        EXPECT_FALSE(d.Exists("protocol_file.pdf"));

        // Mended: the six-entry example series, OK by the simple rule, is NOT OK by the
        // guarded one (its U leaves no room inside the tolerance).
        ASSERT_TRUE(c.settings || QDir(file).removeRecursively());
        write("[judgement]\nrule=guarded\n");
        d.desktop.messages.clear();
        Controls(d.dlg).m_btnProtocol->click();
        EXPECT_EQ(Controls(d.dlg).m_txtStatus->text(), QStringLiteral("Protocol created"));
        EXPECT_EQ(Controls(d.dlg).m_result->Verdict(), check::Verdict::NotOk);
        EXPECT_TRUE(Controls(d.dlg).m_result->Text().contains(QStringLiteral("less U")))
            << Controls(d.dlg).m_result->Text().toStdString();
        EXPECT_TRUE(d.Exists("protocol_file.txt"));
    }
}

TEST(RememberedEntries, AddressAndTargetSerialOutliveTheRun) {
    QTemporaryDir settingsDir;
    ASSERT_TRUE(settingsDir.isValid());
    const QString file = settingsDir.filePath(QStringLiteral("morvane.ini"));
    const platform::RememberedEntries kept(file);
    {
        ConnectedDialog d;  // connects to its own stand-in
        ASSERT_TRUE(d.Started());
        d.dlg.KeepEntriesIn(kept);
        EXPECT_TRUE(Controls(d.dlg).m_editReflectorSerial->text().isEmpty());
        Controls(d.dlg).m_editReflectorSerial->setText(QStringLiteral("R-17"));
        d.LoseConnection();
        Controls(d.dlg).m_btnConnect->click();
        ASSERT_TRUE(d.dlg.Session().Connected());
        d.dlg.done(QDialog::Accepted);
        EXPECT_EQ(kept.Address(), Controls(d.dlg).m_editIpAddress->text().trimmed());
    }
    EXPECT_EQ(kept.TargetSerial(), QStringLiteral("R-17"));
    // The next run pre-fills both; --address still wins over the address kept.
    platform::RecordingDesktop desktop;
    CQuilletDlg next(StartAddress(std::nullopt, kept.Address()));
    next.KeepEntriesIn(kept);
    EXPECT_EQ(Controls(next).m_editReflectorSerial->text(), QStringLiteral("R-17"));
    ASSERT_TRUE(next.OnInitDialog());
    EXPECT_EQ(Controls(next).m_editIpAddress->text(), kept.Address());
    EXPECT_EQ(StartAddress(QStringLiteral("127.0.0.2:7000"), kept.Address()),
              QStringLiteral("127.0.0.2:7000"));
    EXPECT_EQ(StartAddress(std::nullopt, QString()), QStringLiteral("127.0.0.1"));
}

}  // namespace
