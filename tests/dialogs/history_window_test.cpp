// The history window on a known register: its rows, the data of its plot (not pixels), and
// the reports and exports it writes.
#include <gtest/gtest.h>

#ifndef MORVANE_NO_CHARTS
#include <QAreaSeries>
#include <QChart>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>
#endif
#include <QComboBox>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <sstream>

#include <time.h>

#include "check/series_csv.h"
#include "dialogs/history_window.h"
#include "platform/desktop.h"
#include "register/stored_check.h"
#include "tests/check/layouts.h"
#include "tests/check/report_lines.h"
#include "tests/documents/pdf_text.h"
#include "tests/register/known_register.h"

namespace {

using records::HistoryWindow;

#ifndef MORVANE_NO_CHARTS
// Finds the line series of a name, in the order the chart holds them. That order matters to the
// callers: they pair the n-th bar with the n-th plotted check. A series of the same name but
// another type is passed over, which is also what makes the static_cast below valid.
std::vector<QLineSeries*> LineSeriesNamed(QChart* chart, const char* name) {
    std::vector<QLineSeries*> found;
    for (QAbstractSeries* series : chart->series()) {
        if (series->name() == QString::fromUtf8(name) &&
            series->type() == QAbstractSeries::SeriesTypeLine) {
            found.push_back(static_cast<QLineSeries*>(series));
        }
    }
    return found;
}
#else
// Shown by GTEST_SKIP, so a build without the plot reports these tests as skipped, with the
// reason, instead of dropping them from the list.
constexpr const char* kNoPlot =
    "this build has no Qt Charts (its source was not to be had for Windows): the history "
    "window shows the table without the plot";
#endif

class HistoryWindowTest : public ::testing::Test {
  protected:
    // Each test gets a fresh register in its own temporary directory. The time zone has to be set
    // before a window is made, since the expected row texts are fixed UTC times.
    void SetUp() override {
        // The table shows local time; here that is UTC.
        qputenv("TZ", "UTC");
        // qputenv only changes the environment; tzset makes the C library take the new zone from
        // it.
        tzset();
        auto opened = records::Register::Open(m_dir.filePath("register.sqlite"));
        // A fatal assertion ends SetUp here, so Value() is not taken from a register that failed
        // to open.
        ASSERT_TRUE(opened) << opened.Error().message.toStdString();
        m_reg = std::move(opened).Value();
        m_ids = records_test::FillKnownRegister(*m_reg);
    }
    // The known checks of one tracker, newest first, with what the register made of them.
    std::vector<records::CheckSummary> Expected(const char* serial) {
        return m_reg->ChecksOf(QString::fromLatin1(serial)).Value();
    }

    // Declared before the register, so it is destroyed after it: the directory is removed only
    // once the register object that uses a file in it is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<records::Register> m_reg;
    // The ids in the order FillKnownRegister returns them. Index 2 is the one check of AT-2; 0, 1,
    // 3, 4 and 5 belong to AT-1, from oldest to newest.
    std::vector<qint64> m_ids;
    // Stands in for the real desktop: it keeps the paths a window asks to open and the messages it
    // shows, and can be told to fail. No test passes it to a window, yet each one that writes or
    // opens files reads the outcome here.
    platform::RecordingDesktop m_desktop;
};

TEST_F(HistoryWindowTest, RowsOfTheChosenTrackerNewestFirst) {
    HistoryWindow window(*m_reg, QStringLiteral("AT-1"));
    QComboBox* combo = window.SerialCombo();
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "AT-1");
    EXPECT_EQ(combo->itemText(1), "AT-2");
    EXPECT_EQ(combo->currentText(), "AT-1");

    QTableWidget* table = window.Table();
    // Fatal, because the lambda below dereferences the item of each cell and a missing row would
    // give it a null pointer.
    ASSERT_EQ(table->rowCount(), 5);
    // Reads the cells at the moment it is called, not now, so the same lambda serves again after
    // another tracker has been chosen.
    auto row = [table](int r) {
        QStringList texts;
        for (int c = 0; c < table->columnCount(); ++c) {
            texts << table->item(r, c)->text();
        }
        return texts;
    };
    // Newest: the drifted one, NOT OK; oldest: the six-entry example series itself.
    const QStringList newest = row(0);
    EXPECT_EQ(newest[0], "2026-11-30 15:00");
    EXPECT_EQ(newest[1], "CCR 1.5\"  (R-17)");
    EXPECT_EQ(newest[2], "6");
    EXPECT_EQ(newest[4], "NOT OK");
    EXPECT_EQ(row(3)[0], "2026-03-03 14:00");
    EXPECT_EQ(row(3)[2], "4");
    const QStringList oldest = row(4);
    EXPECT_EQ(oldest[0], "2026-01-12 09:00");
    // Column 3 joins the deviation and its standard deviation in one text, each with four
    // decimals.
    EXPECT_EQ(oldest[3], QString::fromUtf8("-0.0010 \u00b1 0.0024"));
    EXPECT_EQ(oldest[4], "OK");
    std::vector<qint64> shown;
    for (const records::CheckSummary& c : window.Checks()) {
        shown.push_back(c.id);
    }
    // Compares ids and their order in one go. m_ids[2] is absent because it belongs to AT-2.
    EXPECT_EQ(shown, (std::vector<qint64>{m_ids[5], m_ids[4], m_ids[3], m_ids[1], m_ids[0]}));

    // Another tracker chosen in the combo.
    combo->setCurrentIndex(1);
    // Checked straight after the index changes, without running the event loop: the table has to
    // be refilled within the combo's own signal.
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(window.Checks().front().id, m_ids[2]);
    EXPECT_EQ(row(0)[0], "2026-04-20 10:00");

    // A connected tracker without checks yet is offered and shows nothing.
    HistoryWindow fresh(*m_reg, QStringLiteral("AT-3"));
    EXPECT_EQ(fresh.SerialCombo()->currentText(), "AT-3");
    // Nothing of the other trackers may show up for a serial number the register has no checks of.
    EXPECT_EQ(fresh.Table()->rowCount(), 0);
}

TEST_F(HistoryWindowTest, PlotHoldsDeviationBarsAndBand) {
#ifdef MORVANE_NO_CHARTS
    GTEST_SKIP() << kNoPlot;
#else
    HistoryWindow window(*m_reg, QStringLiteral("AT-1"));
    std::vector<records::CheckSummary> checks = Expected("AT-1");
    // ChecksOf gives the newest first while the series run from left to right. After the reversal,
    // checks[i], points[i] and bars[i] all mean the same check.
    std::reverse(checks.begin(), checks.end());  // oldest first, as plotted

    const std::vector<QLineSeries*> deviation =
        LineSeriesNamed(window.Chart(), records::kDeviationSeries);
    ASSERT_EQ(deviation.size(), 1u);
    const QList<QPointF> points = deviation.front()->points();
    ASSERT_EQ(points.size(), 5);
    for (int i = 0; i < 5; ++i) {
        // Exact equality is fine: milliseconds since the epoch are about 1.8e12 for 2026, far
        // below 2^53, so a double holds them without rounding.
        EXPECT_EQ(points[i].x(), static_cast<double>(checks[i].createdAt.toMSecsSinceEpoch()));
        // Also exact, so a value rounded to the table's four decimals before plotting would fail
        // here.
        EXPECT_EQ(points[i].y(), checks[i].deviation);
    }
    // The drift of the known register: each check further up than the one before.
    for (int i = 1; i < 5; ++i) {
        EXPECT_GT(points[i].y(), points[i - 1].y());
    }

    // The NOT OK checks once more, marked.
    QList<QPointF> notOk;
    for (QAbstractSeries* series : window.Chart()->series()) {
        if (series->name() == QString::fromUtf8(records::kNotOkSeries)) {
            // QXYSeries is the common base of line and scatter series, so the points can be read
            // whichever of the two draws the marks.
            notOk = static_cast<QXYSeries*>(series)->points();
        }
    }
    // Comparing whole lists fails for a missing mark as well as for an extra one. Only the newest
    // check, at index 4, is NOT OK.
    EXPECT_EQ(notOk, QList<QPointF>{points[4]});

    const std::vector<QLineSeries*> bars =
        LineSeriesNamed(window.Chart(), records::kErrorBarSeries);
    // Each check has a line series of its own for its bar, all under the same name, hence five and
    // not one.
    ASSERT_EQ(bars.size(), 5u);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const QList<QPointF> bar = bars[i]->points();
        ASSERT_FALSE(bar.isEmpty());
        double low = bar.front().y();
        double high = low;
        // A bar may have points to the left and right of its check, such as end caps, so it is
        // enough that one of its points lies exactly at the check's time.
        bool stemAtCheck = false;
        for (const QPointF& p : bar) {
            low = std::min(low, p.y());
            high = std::max(high, p.y());
            stemAtCheck = stemAtCheck || p.x() == points[static_cast<int>(i)].x();
        }
        // Allows for the last bits of rounding, as the ends are computed values. For the oldest
        // check, -0.0010 with 0.0024, the bar runs from about -0.0034 to 0.0014.
        EXPECT_DOUBLE_EQ(low, checks[i].deviation - checks[i].deviationSd);
        EXPECT_DOUBLE_EQ(high, checks[i].deviation + checks[i].deviationSd);
        EXPECT_TRUE(stemAtCheck);
    }

    QAreaSeries* band = nullptr;
    for (QAbstractSeries* series : window.Chart()->series()) {
        if (series->name() == QString::fromUtf8(records::kToleranceSeries)) {
            // Gives null when the series of this name is not an area, and the assertion after the
            // loop then stops the test before the band is used.
            band = qobject_cast<QAreaSeries*>(series);
        }
    }
    ASSERT_NE(band, nullptr);
    for (const QPointF& p : band->upperSeries()->points()) {
        EXPECT_EQ(p.y(), 0.005);
    }
    for (const QPointF& p : band->lowerSeries()->points()) {
        EXPECT_EQ(p.y(), -0.005);
    }
    const QList<QPointF> upper = band->upperSeries()->points();
    // The loop over the upper line would also pass with no points at all; the count rules that out
    // and makes the two indices below valid.
    ASSERT_EQ(upper.size(), 2);
    // The band has to start before the first check and end after the last, so that the outermost
    // points and their bars do not sit on its edge.
    EXPECT_LT(upper[0].x(), points.front().x());
    EXPECT_GT(upper[1].x(), points.back().x());
#endif
}

// The time axis names each of its ticks differently: by date for a year of checks, by day and
// time of day for a tracker's only check.
TEST_F(HistoryWindowTest, TimeAxisTellsItsTicksApart) {
#ifdef MORVANE_NO_CHARTS
    GTEST_SKIP() << kNoPlot;
#else
    // AT-1 has checks from January to November 2026, so dates are enough. AT-2 has a single check,
    // whose short axis would repeat one date at its ticks without the time of day.
    const struct {
        const char* serial;
        bool timeOfDay;
    } rows[] = {{"AT-1", false}, {"AT-2", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.serial);
        HistoryWindow window(*m_reg, QString::fromLatin1(row.serial));
        const QList<QAbstractAxis*> axes = window.Chart()->axes(Qt::Horizontal);
        ASSERT_EQ(axes.size(), 1);
        const auto* time = qobject_cast<QDateTimeAxis*>(axes.front());
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->format().contains(QStringLiteral("HH:mm")), row.timeOfDay);
        for (const records::CheckSummary& check : window.Checks()) {
            // Strict on both sides: no check may lie on the edge of the plot. For a single check
            // this also demands an axis of more than zero length.
            EXPECT_LT(time->min(), check.createdAt);
            EXPECT_GT(time->max(), check.createdAt);
        }
        QStringList labels;
        const qint64 from = time->min().toMSecsSinceEpoch();
        const qint64 span = time->max().toMSecsSinceEpoch() - from;
        for (int i = 0; i < time->tickCount(); ++i) {
            // Works out the tick times as evenly spaced, the first at min and the last at max:
            // with five ticks the divisor is 4, and i = 4 gives from + span. Multiplying before
            // dividing keeps the integer rounding below a millisecond. The formula needs at least
            // two ticks.
            labels << QDateTime::fromMSecsSinceEpoch(from + span * i / (time->tickCount() - 1))
                          .toString(time->format());
        }
        // removeDuplicates returns how many labels it took out, so 0 means that all of them
        // differ. On failure the message lists the labels that remain.
        EXPECT_EQ(labels.removeDuplicates(), 0) << labels.join(QLatin1Char(' ')).toStdString();
    }
#endif
}

TEST_F(HistoryWindowTest, ReportsAndExportsAreWrittenFromTheRegister) {
    HistoryWindow window(*m_reg, QStringLiteral("AT-1"));
    // Row 1 is the second newest check. Its report is read from the register directly, so the
    // files below are compared with the stored bytes and not with anything the window holds.
    const QByteArray stored = m_reg->LoadCheck(window.Checks()[1].id).Value().report;

    const QString saved = m_dir.filePath("saved.txt");
    ASSERT_TRUE(window.SaveReport(1, saved));
    EXPECT_EQ(records_test::FileBytes(saved), stored);

    ASSERT_TRUE(window.OpenReport(1));
    ASSERT_EQ(m_desktop.opened.size(), 1);
    // Opening goes through a file written for the purpose: the desktop is given its path, and the
    // file must hold the same bytes as the stored report.
    EXPECT_TRUE(m_desktop.opened[0].endsWith("/protocol_file.txt"));
    EXPECT_EQ(records_test::FileBytes(m_desktop.opened[0]), stored);

    const QString checksCsv = m_dir.filePath("checks.csv");
    ASSERT_TRUE(window.ExportChecks(checksCsv));
    std::istringstream checks(records_test::FileBytes(checksCsv).toStdString());
    int lines = 0;
    for (std::string line; std::getline(checks, line);) {
        // The first line is the header and has no check. From then on, line n belongs to
        // Checks()[n - 1], so the file must keep the order of the table.
        if (lines > 0) {
            EXPECT_EQ(line.substr(0, line.find(',')),
                      std::to_string(window.Checks()[lines - 1].id));
        }
        ++lines;
    }
    EXPECT_EQ(lines, 1 + 5);

    const QString seriesCsv = m_dir.filePath("series.csv");
    // Row 3 is the check whose table row shows 4 entries, so a wrong row would be noticed by the
    // count.
    ASSERT_TRUE(window.ExportMeasurements(3, seriesCsv));
    std::istringstream series(records_test::FileBytes(seriesCsv).toStdString());
    std::string error;
    // The export is read back with the program's own reader, which shows that it can serve as an
    // input file again.
    const auto read = check::ReadSeriesCsv(series, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->Count(), 4u);  // the four-entry check of March
    // Checked before the deliberate failure below, so that the one message expected there can only
    // come from that failure.
    EXPECT_TRUE(m_desktop.messages.isEmpty()) << m_desktop.messages.join('\n').toStdString();

    // A file that cannot be written is told, with the reason.
    EXPECT_FALSE(window.SaveReport(0, m_dir.filePath("no such folder/protocol_file.txt")));
    ASSERT_EQ(m_desktop.messages.size(), 1);
    EXPECT_TRUE(m_desktop.messages[0].startsWith("The report could not be written."))
        << m_desktop.messages[0].toStdString();
}

// Any past check's certificate, made again from the register: the numbers of its stored
// report, and its verdict.
TEST_F(HistoryWindowTest, CertificateOfAPastCheckCarriesItsStoredNumbers) {
    MORVANE_READS_PDF_BACK();
    HistoryWindow window(*m_reg, QStringLiteral("AT-1"));
    for (const int row : {0, 3}) {  // the NOT OK one of November, the four-entry one of March
        SCOPED_TRACE(row);
        const records::CheckSummary& check = window.Checks()[static_cast<std::size_t>(row)];
        const QString path = m_dir.filePath(QStringLiteral("certificate-%1.pdf").arg(row));
        ASSERT_TRUE(window.SaveCertificate(row, path));
        const std::string text = records_test::PdfText(path);
        // The numbers are kept as strings, so the comparison is digit for digit: 0.015 in the
        // certificate would not do for 0.0150 in the report.
        const std::multiset<std::string> shown = records_test::Numbers(text);
        const std::vector<std::string> lines =
            check_test::SplitCrLf(m_reg->LoadCheck(check.id).Value().report.toStdString());
        // Fatal, since the line numbers below index into this vector.
        ASSERT_EQ(lines.size(), 29u);
        for (std::size_t line : {2, 4, 5, 6, 7, 8, 9, 10, 22, 23, 25, 26}) {
            for (const std::string& number : records_test::Numbers(lines[line - 1])) {
                EXPECT_TRUE(shown.count(number)) << number << " of " << lines[line - 1];
            }
        }
        // The word CHECK in front is needed: "NOT OK" contains "OK", so a search for the bare
        // verdict would accept a failed check as a passed one.
        EXPECT_NE(text.find("CHECK " + check.verdict.toStdString()), std::string::npos)
            << check.verdict.toStdString();
    }
    EXPECT_TRUE(m_desktop.messages.isEmpty()) << m_desktop.messages.join('\n').toStdString();

    EXPECT_FALSE(window.SaveCertificate(0, m_dir.filePath("no such folder/protocol_file.pdf")));
    ASSERT_EQ(m_desktop.messages.size(), 1);
    EXPECT_TRUE(m_desktop.messages[0].startsWith("The certificate could not be written."))
        << m_desktop.messages[0].toStdString();
}

// The value axis reads as numbers in the window's own size (run again at display scale 2):
// the plot elides to "..." every label that does not fit its share of the axis.
TEST_F(HistoryWindowTest, ValueAxisLabelsAreReadableAtTheWindowsOwnSize) {
#ifdef MORVANE_NO_CHARTS
    GTEST_SKIP() << kNoPlot;
#else
    HistoryWindow window(*m_reg, QStringLiteral("AT-1"));
    window.show();
    // The labels are elided to fit the real size of the plot, so the window has to be on screen
    // before they are read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Keeps the event loop running for a moment, so that pending layout and drawing are done
    // before the scene is read.
    QTest::qWait(100);
    // value(0) gives null for an empty list, and so does the cast; the assertion below then
    // reports a missing axis instead of a crash.
    const auto* value = qobject_cast<QValueAxis*>(window.Chart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(value, nullptr);
    QStringList labels;
    // The scene holds the texts of the whole chart, not just those of the value axis, so the
    // numbers have to be picked out below.
    for (const QGraphicsItem* item : window.Chart()->scene()->items()) {
        if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
            text != nullptr && text->isVisible()) {
            labels << text->toPlainText();
        }
    }
    int numbers = 0;
    for (const QString& label : labels) {
        // An elided text can end in three dots or in the single ellipsis character U+2026; both
        // count.
        EXPECT_FALSE(label.contains(QStringLiteral("...")) || label.contains(QChar(0x2026)))
            << label.toStdString();
        bool isNumber = false;
        label.toDouble(&isNumber);
        // The decimal point is required as well, because a whole number such as a year would also
        // parse and be counted as a label of the value axis.
        numbers += isNumber && label.contains(QLatin1Char('.')) ? 1 : 0;
    }
    // One readable number for each tick: a label that is missing, hidden or cut short lowers the
    // count.
    EXPECT_EQ(numbers, value->tickCount()) << labels.join(" | ").toStdString();
    EXPECT_GE(value->tickCount(), 3);
    EXPECT_LE(value->tickCount(), 5);
#endif
}

TEST_F(HistoryWindowTest, EveryFileWrittenIsToldWithItsPathAndNamedAfterItsCheck) {
    HistoryWindow window(*m_reg, QStringLiteral("AT-1"));
    const records::CheckSummary& check = window.Checks()[1];
    // Each kind is asked for the same row, and each proposal must carry the id of that row's
    // check, so files of different checks do not get the same name.
    for (const auto kind : {HistoryWindow::FileKind::Report, HistoryWindow::FileKind::Certificate,
                            HistoryWindow::FileKind::Measurements}) {
        const QString proposed = window.ProposedPath(kind, 1);
        EXPECT_FALSE(proposed.contains(QStringLiteral("protocol_file"))) << proposed.toStdString();
        EXPECT_TRUE(
            QFileInfo(proposed).fileName().startsWith(QStringLiteral("check-%1").arg(check.id)))
            << proposed.toStdString();
        EXPECT_TRUE(QFileInfo(proposed).isAbsolute()) << proposed.toStdString();
    }

    // The file goes into the temporary directory, and that folder is what the next proposed path
    // has to take up.
    const QString csv = m_dir.filePath("checks.csv");
    ASSERT_TRUE(window.ExportChecks(csv));
    EXPECT_EQ(window.WrittenText(), QStringLiteral("The list of checks was written to ") +
                                        QFileInfo(csv).absoluteFilePath());
    // The next save proposes the folder of the last one.
    EXPECT_EQ(QFileInfo(window.ProposedPath(HistoryWindow::FileKind::Report, 1)).absolutePath(),
              QFileInfo(csv).absolutePath());
    const QString series = m_dir.filePath("series.csv");
    ASSERT_TRUE(window.ExportMeasurements(1, series));
    EXPECT_TRUE(window.WrittenText().endsWith(QFileInfo(series).absoluteFilePath()));
    const QString pdf = m_dir.filePath("past.pdf");
    ASSERT_TRUE(window.SaveCertificate(1, pdf));
    EXPECT_EQ(window.WrittenText(), QStringLiteral("The certificate was written to ") +
                                        QFileInfo(pdf).absoluteFilePath());
}

TEST_F(HistoryWindowTest, AReportNoProgramOpensIsTold) {
    HistoryWindow window(*m_reg, QStringLiteral("AT-1"));
    // The desktop now refuses to open files but still records the path it was asked for, which the
    // last expectation looks for in the message.
    m_desktop.openFails = true;
    EXPECT_FALSE(window.OpenReport(0));
    ASSERT_EQ(m_desktop.messages.size(), 1);
    EXPECT_TRUE(m_desktop.messages[0].contains(QStringLiteral("no program could be started")))
        << m_desktop.messages[0].toStdString();
    EXPECT_TRUE(m_desktop.messages[0].contains(m_desktop.opened.value(0)))
        << m_desktop.messages[0].toStdString();
}

// Beside the report's verdict, each check's own judgement: the manual's steep example (0.006 mm
// error, the report passes it at -0.0036) has no decision, a level check one, and a check whose
// measurements are not kept (as an older register records it) none at all.
// The lines of a text, each without its '\n'.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final '\n' adds no empty line: "a\nb\n" gives two lines, and so does "a\nb". A '\r' before
    // the '\n' would stay in the line.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Adds three checks of one more tracker to the known register: one without a kept judgement, a
// level one and a steep one, a month apart in that order.
class HistoryJudgementTest : public HistoryWindowTest {
  protected:
    void SetUp() override {
        // Has to come first, as it opens the register that everything below writes to.
        HistoryWindowTest::SetUp();
        // A direct SQL connection to the same database file, for changes made around the register.
        // It is closed at the end of SetUp, before a test makes a window.
        records_test::SecondConnection other(m_reg->Path());
        // Records a series through the register and then sets its creation time by SQL, so that
        // the order of the checks does not depend on how fast they are recorded. Returns the id
        // for further changes.
        const auto record = [&](const MeasurementSeries& series, const QDateTime& at) {
            std::vector<MeasurementResult> entries;
            for (std::size_t i = 0; i < series.Count(); ++i) {
                entries.push_back(series.Entry(i));
            }
            const qint64 id = records_test::RecordCheck(*m_reg, entries, entries.size(), kSerial);
            other.Rows(QStringLiteral("UPDATE checks SET created_at = ? WHERE id = ?"),
                       {at.toString(Qt::ISODateWithMs), id});
            return id;
        };
        const auto utc = [](int month) {
            return QDateTime(QDate(2026, month, 1), QTime(9, 0), Qt::UTC);
        };
        // Only its measurements and figures are taken away below. The row in checks stays, so the
        // list still shows this check with the verdict of its report.
        const qint64 old = record(check_test::kLevelOnTheLine.Series(0.002), utc(6));
        // As a check recorded by a register of version 1: neither its measurements nor the
        // figures of its judgement are kept.
        other.Rows(QStringLiteral("DELETE FROM check_measurements WHERE check_id = ?"), {old});
        other.Rows(QStringLiteral("UPDATE checks SET figures_version = NULL WHERE id = ?"), {old});
        // The same series as the old check, so the two rows differ only in their date and in what
        // is kept of them.
        record(check_test::kLevelOnTheLine.Series(0.002), utc(7));
        record(check_test::kSteep.Series(0.006), utc(8));
    }
    // A serial number of its own keeps these checks apart from the fixed rows of AT-1 and AT-2.
    static constexpr const char* kSerial = "ST-1";
};

TEST_F(HistoryJudgementTest, ListShowsTheDecisionAndCorrectedDeviationBesideTheReports) {
    HistoryWindow window(*m_reg, QString::fromLatin1(kSerial));
    ASSERT_EQ(window.Table()->rowCount(), 3);
    const QString pm = QString::fromUtf8(" \u00b1 ");
    // Newest first: steep, level, old.
    EXPECT_EQ(window.RowTexts(0)[3].left(7), "-0.0036");
    EXPECT_EQ(window.RowTexts(0)[4], "OK");
    // The steep check shows why both columns exist: the report's -0.0036 lies within 0.005, while
    // the corrected -0.0060 lies outside it, with an uncertainty of 0.0320 that is several times
    // the limit.
    EXPECT_EQ(window.JudgementTexts(0), (QStringList{"No decision", "-0.0060" + pm + "0.0320"}));
    EXPECT_TRUE(window.JudgementToolTip(0).contains("most of U comes from the zenith angles"))
        << window.JudgementToolTip(0).toStdString();
    EXPECT_EQ(window.RowTexts(1)[4], "OK");
    // 0.0020 + 0.0040 = 0.0060 reaches past the limit of 0.005, and the decision is still OK: a
    // large uncertainty alone does not turn this check into "No decision".
    EXPECT_EQ(window.JudgementTexts(1), (QStringList{"OK", "-0.0020" + pm + "0.0040"}));
    EXPECT_EQ(window.RowTexts(2)[4], "OK");
    EXPECT_EQ(window.JudgementTexts(2), (QStringList{"-", "-"}));
    EXPECT_EQ(window.JudgementToolTip(2), records::NoJudgementReason());
}

TEST_F(HistoryJudgementTest, CsvAppendsTheJudgementToTheReportsColumns) {
    HistoryWindow window(*m_reg, QString::fromLatin1(kSerial));
    const QString path = m_dir.filePath("checks.csv");
    ASSERT_TRUE(window.ExportChecks(path));
    const std::vector<std::string> lines = LinesOf(records_test::FileBytes(path).toStdString());
    // The same checks without their judgement. The exported file must repeat these lines unchanged
    // and only add to their ends, so that a reader of the old columns still works.
    const std::vector<std::string> plain = LinesOf(records::ChecksCsv(window.Checks()));
    ASSERT_EQ(lines.size(), 4u);
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(lines[0], plain[0] + ",decision,corrected_deviation,expanded_uncertainty");
    // Checks that a line starts with its plain counterpart and a comma, then returns the appended
    // fields. Row 0 is the header, so row 1 is the newest check.
    const auto judged = [&](std::size_t row) {
        EXPECT_EQ(lines[row].substr(0, plain[row].size() + 1), plain[row] + ",");
        return QString::fromStdString(lines[row].substr(plain[row].size() + 1)).split(',');
    };
    const QStringList steep = judged(1);
    ASSERT_EQ(steep.size(), 3);
    EXPECT_EQ(steep[0], "No decision");
    EXPECT_NEAR(steep[1].toDouble(), -0.006, 1e-6);
    // A wider margin than for the deviation: anything from 0.0315 to 0.0325 passes.
    EXPECT_NEAR(steep[2].toDouble(), 0.032, 5e-4);
    const QStringList level = judged(2);
    ASSERT_EQ(level.size(), 3);
    EXPECT_EQ(level[0], "OK");
    EXPECT_NEAR(level[1].toDouble(), -0.002, 1e-6);
    EXPECT_NEAR(level[2].toDouble(), 0.004, 1e-6);
    // The old check still gets its three fields, all empty, so its line ends in three commas and
    // has as many columns as the header.
    EXPECT_EQ(judged(3), (QStringList{"", "", ""}));
}

TEST_F(HistoryJudgementTest, PlotDrawsTheCorrectedDeviationWithItsUBars) {
#ifdef MORVANE_NO_CHARTS
    GTEST_SKIP() << kNoPlot;
#else
    HistoryWindow window(*m_reg, QString::fromLatin1(kSerial));
    // A reference into the window, newest first; the pointers taken from it below are good only
    // while the window lives and its list is unchanged.
    const std::vector<records::JudgedCheck>& checks = window.JudgedChecks();
    ASSERT_EQ(checks.size(), 3u);
    // Oldest first; the old check has no point.
    const records::JudgedCheck* plotted[] = {&checks[1], &checks[0]};
    const std::vector<QLineSeries*> corrected =
        LineSeriesNamed(window.Chart(), records::kCorrectedSeries);
    ASSERT_EQ(corrected.size(), 1u);
    const QList<QPointF> points = corrected.front()->points();
    ASSERT_EQ(points.size(), 2);
    const std::vector<QLineSeries*> bars =
        LineSeriesNamed(window.Chart(), records::kUncertaintyBarSeries);
    // Two bars for three checks: one without a judgement gets neither a point nor a bar.
    ASSERT_EQ(bars.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // May be dereferenced because only the two checks with a judgement are in plotted.
        const check::Judgement& j = *plotted[i]->judgement;
        EXPECT_EQ(points[i].x(),
                  static_cast<double>(plotted[i]->summary.createdAt.toMSecsSinceEpoch()));
        EXPECT_EQ(points[i].y(), j.correctedDeviation);
        double low = points[i].y();
        double high = low;
        for (const QPointF& p : bars[static_cast<std::size_t>(i)]->points()) {
            low = std::min(low, p.y());
            high = std::max(high, p.y());
        }
        // For the steep check the bar runs from about -0.038 to 0.026.
        EXPECT_DOUBLE_EQ(low, j.correctedDeviation - j.expandedUncertainty);
        EXPECT_DOUBLE_EQ(high, j.correctedDeviation + j.expandedUncertainty);
    }
    EXPECT_NEAR(points[1].y(), -0.006, 1e-6);  // the steep check, not the report's -0.0036
    // The report's deviations stay, every check's.
    ASSERT_EQ(LineSeriesNamed(window.Chart(), records::kDeviationSeries).size(), 1u);
    EXPECT_EQ(LineSeriesNamed(window.Chart(), records::kDeviationSeries).front()->points().size(),
              3);
    // The value axis reaches the steep check's bar.
    const auto* value = qobject_cast<QValueAxis*>(window.Chart()->axes(Qt::Vertical).front());
    ASSERT_NE(value, nullptr);
    // The bar's lower end near -0.038 lies far below the band's -0.005, so an axis fitted only to
    // the band or to the report's deviations would cut it off.
    EXPECT_LE(value->min(), points[1].y() - plotted[1]->judgement->expandedUncertainty);
#endif
}

}  // namespace
