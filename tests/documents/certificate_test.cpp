// The certificate read back as a reader sees it: its text (pdftotext) holds the text
// report's numbers digit for digit, the tracker and target data and the verdict; it is one
// A4 page (pdfinfo); steep sights are warned about. And the decision beside the verdict.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QProcess>
#include <QStringList>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <regex>
#include <sstream>

#include "check/judgement.h"
#include "check/number_format.h"
#include "check/protocol_report.h"
#include "documents/certificate.h"
#include "tests/check/example_series.h"
#include "tests/check/report_lines.h"
#include "tests/documents/pdf_text.h"

namespace {

using check_test::TempDir;
using records_test::Numbers;
using records_test::Poppler;

struct ReadBack {
    std::string text;  // pdftotext
    std::string info;  // pdfinfo
};

ReadBack WriteAndRead(const records::CertificateInput& input) {
    TempDir dir;
    const std::string path = (dir / "protocol_file.pdf").string();
    std::string reason;
    EXPECT_TRUE(records::WriteCertificate(path, input, &reason)) << reason;
    const QString file = QString::fromStdString(path);
    return {Poppler("pdftotext", {file, QStringLiteral("-")}), Poppler("pdfinfo", {file})};
}

check::ReportTexts TrackerTexts(const char* compensation) {
    check::ReportTexts texts;
    texts.compensation = compensation;
    texts.ipAddress = "127.0.0.1";
    texts.productName = "Demo tracker 900";
    texts.serialNumber = "SN 4711";
    texts.target = "Ball 1.5in, fine nest";
    texts.targetSerial = "R-17";
    texts.temperature = "21.5 \u00B0C";
    texts.humidity = "45 %";
    texts.pressure = "1013.2 hPa";
    return texts;
}

struct Check {
    records::CertificateInput input;
    std::vector<std::string> reportLines;
};

Check Composed(const MeasurementSeries& series, const check::ReportTexts& texts) {
    const std::time_t time = 1734789900;  // a fixed moment, shown in local time
    std::string refusal;
    const std::optional<check::ComposedReport> report =
        check::ComposeReport(series, texts, time, &refusal);
    EXPECT_TRUE(report) << refusal;
    if (!report) {
        return {};
    }
    return {records::CertificateOf(*report, texts, series), check_test::SplitCrLf(report->bytes)};
}

struct CertificateCase {
    const char* name;
    std::vector<MeasurementResult> entries;
    std::size_t count;
    const char* compensation;
    bool ok;
};

TEST(Certificate, HoldsTheTextReportsNumbersDataAndVerdictOnOneA4Page) {
    MORVANE_READS_PDF_BACK();
    const CertificateCase rows[] = {
        {"six-entry series", check_test::kSixEntries, 6, "0.0150", true},
        {"longer fourth distance", check_test::NotOkEntries(), 6, "0.0150", false},
        {"four entries, decimal comma", check_test::kSixEntries, 4, "0,0150", true},
    };
    for (const CertificateCase& row : rows) {
        const Check check =
            Composed(check_test::SeriesOf(row.entries, row.count), TrackerTexts(row.compensation));
        ASSERT_EQ(check.reportLines.size(), 29u) << row.name;
        const ReadBack pdf = WriteAndRead(check.input);

        EXPECT_NE(pdf.info.find("Pages:           1\n"), std::string::npos) << row.name << pdf.info;
        EXPECT_NE(pdf.info.find("(A4)"), std::string::npos) << row.name << pdf.info;

        // The result lines (time, result, count, stability, new compensation, standard
        // deviation, current compensation, deviation, tolerance used) and the measured lines.
        const std::multiset<std::string> shown = Numbers(pdf.text);
        std::vector<std::size_t> lines = {2, 3, 4, 5, 6, 7, 8, 9, 10};
        for (std::size_t i = 0; i < row.count; ++i) {
            lines.push_back(i < 2 ? 22 + i : i < 4 ? 23 + i : 24 + i);
        }
        for (std::size_t line : lines) {
            for (const std::string& number : Numbers(check.reportLines[line - 1])) {
                EXPECT_TRUE(shown.count(number))
                    << row.name << ": " << number << " of line " << line << " ("
                    << check.reportLines[line - 1] << ") is not in the certificate";
            }
        }
        for (const std::string& text :
             {check.input.texts.productName, check.input.texts.serialNumber,
              check.input.texts.ipAddress, check.input.texts.target, check.input.texts.targetSerial,
              check.input.texts.temperature, check.input.texts.pressure}) {
            EXPECT_NE(pdf.text.find(text), std::string::npos) << row.name << ": " << text;
        }
        EXPECT_EQ(pdf.text.find("CHECK OK") != std::string::npos, row.ok) << row.name;
        EXPECT_EQ(pdf.text.find("CHECK NOT OK") != std::string::npos, !row.ok) << row.name;
        // Read as typed, without ligature glyphs.
        EXPECT_NE(pdf.text.find("Additive-constant check certificate"), std::string::npos)
            << row.name;
        EXPECT_NE(pdf.text.find("Checked by"), std::string::npos) << row.name;
        EXPECT_NE(pdf.text.find("Signature"), std::string::npos) << row.name;
    }
}

// Targets 1.5 m above the trackers, 2 m from the inside stand, the outside stand 1 m beyond
// the near target: a 0.006 mm error of the additive constant reads -0.0036 mm.
MeasurementSeries SteepSeries() {
    auto sight = [](double horizontal, double hz) {
        const double v = std::atan2(horizontal, 1500.0) * 200.0 / check::kPi;
        return MeasurementResult{
            std::hypot(horizontal, 1500.0) + 0.006, 0.002, hz, 0.0003, v, 0.0004};
    };
    MeasurementSeries series;
    for (const MeasurementResult& m :
         {sight(2000, 0), sight(2000, 200), sight(5000, 200), sight(1000, 200)}) {
        series.Append(m);
    }
    return series;
}

TEST(Certificate, SteepSightsAreWarnedAboutAndLevelOnesNot) {
    MORVANE_READS_PDF_BACK();
    const Check level =
        Composed(check_test::SeriesOf(check_test::kSixEntries, 6), TrackerTexts("0.0150"));
    const Check steep = Composed(SteepSeries(), TrackerTexts("0.0150"));
    const ReadBack levelPdf = WriteAndRead(level.input);
    const ReadBack steepPdf = WriteAndRead(steep.input);

    EXPECT_EQ(levelPdf.text.find("Warning: steep sight"), std::string::npos);
    EXPECT_NE(levelPdf.text.find("100.0 %"), std::string::npos) << levelPdf.text;
    // pdftotext breaks the wrapped warning into lines; its start and its figures are whole.
    EXPECT_NE(steepPdf.text.find("Warning: steep sight (measurement 4 at zenith 37.4334 gon)"),
              std::string::npos)
        << steepPdf.text;
    EXPECT_NE(steepPdf.text.find("59.8 %"), std::string::npos);
    // The text report's -0.0036 passes; corrected to -0.0060 at U = 0.032 mm the data carry
    // no decision, and the certificate never reads OK.
    EXPECT_EQ(steepPdf.text.find("CHECK OK"), std::string::npos);
    EXPECT_NE(steepPdf.text.find("No decision"), std::string::npos);
    EXPECT_TRUE(Numbers(steepPdf.text).count("-0.0060"));
    EXPECT_TRUE(Numbers(steepPdf.text).count("-0.0036"));
    EXPECT_NE(steepPdf.info.find("Pages:           1\n"), std::string::npos) << steepPdf.info;
}

// The top of a word on the page, from pdftotext's word boxes (-1 when it is not there).
double WordTop(const std::string& bbox, const std::string& word) {
    const std::size_t at = bbox.find(">" + word + "</word>");
    const std::size_t box = bbox.rfind("yMin=\"", at);
    return at == std::string::npos || box == std::string::npos ? -1
                                                               : std::stod(bbox.substr(box + 6));
}

// The plan view draws the far sight of the outside stand to A, below the near one to B,
// whichever of the two was measured first.
TEST(Certificate, PlanViewDrawsTheOutsideSightsWhereTheyGo) {
    MORVANE_READS_PDF_BACK();
    std::vector<MeasurementResult> nearFirst = check_test::kSixEntries;
    std::swap(nearFirst[2], nearFirst[3]);
    for (const auto& entries : {check_test::kSixEntries, nearFirst}) {
        const Check c = Composed(check_test::SeriesOf(entries, 6), TrackerTexts("0.0150"));
        const double farSight = c.input.evaluation.h[2] > c.input.evaluation.h[3]
                                    ? c.input.evaluation.h[2]
                                    : c.input.evaluation.h[3];
        const double nearSight = c.input.evaluation.h[2] + c.input.evaluation.h[3] - farSight;
        const std::string farLabel = check::FormatFixed(farSight / 1000.0, 3);
        const std::string nearLabel = check::FormatFixed(nearSight / 1000.0, 3);
        TempDir dir;
        const std::string path = (dir / "protocol_file.pdf").string();
        std::string reason;
        ASSERT_TRUE(records::WriteCertificate(path, c.input, &reason)) << reason;
        const std::string bbox =
            Poppler("pdftotext",
                    {QStringLiteral("-bbox"), QString::fromStdString(path), QStringLiteral("-")});
        const double farTop = WordTop(bbox, farLabel);
        const double nearTop = WordTop(bbox, nearLabel);
        ASSERT_GT(farTop, 0) << farLabel;
        ASSERT_GT(nearTop, 0) << nearLabel;
        EXPECT_GT(farTop, nearTop) << "the far sight is drawn below the near one";
    }
}

struct DecisionCase {
    double k, sigmaK;
    bool ok;
    double u;
    bool closeCall;
};

TEST(Certificate, DecisionShowsHowCloseTheVerdictWas) {
    MORVANE_READS_PDF_BACK();
    const DecisionCase rows[] = {
        // the six-entry series: OK, but |k| + U = 0.0058854 reaches beyond the limit
        {-0.0010090, 0.0024382, true, 0.0048764, true},
        {0.0010, 0.0010, true, 0.0020, false},            // 0.003 stays inside
        {0.0045, 0.0001, true, 0.0002, false},            // 0.0047 stays inside
        {-0.0045, 0.0004, true, 0.0008, true},            // 0.0053 reaches beyond
        {-0.0065090, 0.0024382, false, 0.0048764, true},  // 0.0016 reaches inside
        {0.0090, 0.0010, false, 0.0020, false},           // 0.0070 stays outside
        {0.0050, 0.0, false, 0.0, false},                 // on the limit is outside, and certain
    };
    for (const DecisionCase& row : rows) {
        const double expanded = check::kCoverageFactor * row.sigmaK;
        const check::DecisionOutcome d =
            check::DecideOn(row.k, expanded, check::DecisionRule::Simple);
        EXPECT_EQ(d.decision == check::Decision::Ok, row.ok) << row.k;
        EXPECT_NEAR(expanded, row.u, 1e-12) << row.k;
        EXPECT_EQ(d.closeCall, row.closeCall) << row.k << " +- " << expanded;
    }
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// What a lab signs: who issues it and for whom, under which procedure, its number and pages,
// when the check was measured and when the certificate was issued, traceability, and an end.
TEST(Certificate, CarriesTheFrameALabSignsOnEveryPage) {
    MORVANE_READS_PDF_BACK();
    TempDir dir;
    const QString ini = QString::fromStdString((dir / "morvane.ini").string());
    {
        std::ofstream settings((dir / "morvane.ini").string());
        settings << "[lab]\nname=Calibration Lab North\naddress=\"Hall 3, 12345 Sometown\"\n"
                    "customer=Plant 7\ncertificate_prefix=CLN-\nprocedure=QP-17\n"
                    "procedure_version=4\n";
    }
    records::CertificateFrame frame = records::FrameFromSettings(ini);
    EXPECT_EQ(frame.laboratory, "Calibration Lab North");
    EXPECT_EQ(frame.address, "Hall 3, 12345 Sometown");
    EXPECT_EQ(frame.traceability, records::kDefaultTraceability);  // not set: the default
    EXPECT_EQ(records::CertificateNumber(frame, 42), "CLN-42");
    EXPECT_EQ(records::FrameFromSettings(QString()).procedure, records::kDefaultProcedure);

    // 46 measurements take a second page.
    Check check =
        Composed(check_test::SeriesOf(check_test::kSixEntries, 46), TrackerTexts("0.0150"));
    check.input.frame = frame;
    check.input.number = records::CertificateNumber(frame, 42);
    check.input.reissue = true;
    const QDateTime measured(QDate(2026, 12, 20), QTime(9, 30), Qt::OffsetFromUTC, 3600);
    check.input.measuredAt = measured;
    check.input.issuedAt =
        QDateTime(QDate(2026, 12, 31), QTime(16, 5), Qt::OffsetFromUTC, -5 * 3600);
    const ReadBack pdf = WriteAndRead(check.input);
    EXPECT_NE(pdf.info.find("Pages:           2\n"), std::string::npos) << pdf.info;
    for (const char* text :
         {"Page 1 of 2", "Page 2 of 2", "Calibration Lab North", "Hall 3, 12345 Sometown",
          "Customer: Plant 7", "procedure QP-17, version 4", "Re-issue",
          "2026-12-20 09:30 UTC+01:00", "2026-12-31 16:05 UTC-05:00",
          "The results relate only to the item checked.", "traceability rests on the"}) {
        EXPECT_NE(pdf.text.find(text), std::string::npos) << text;
    }
    // The number in the head and in the footer of both pages; one end, after the last row.
    EXPECT_EQ(Occurrences(pdf.text, "Certificate No. CLN-42"), 3u) << pdf.text;
    EXPECT_EQ(Occurrences(pdf.text, "End of certificate"), 1u);
    EXPECT_GT(pdf.text.find("End of certificate"), pdf.text.find("Page 1 of 2"));
    EXPECT_EQ(pdf.text.find("Evaluated on"), std::string::npos);

    // From a file without a register: no number, and dated by its evaluation, said so.
    Check plain =
        Composed(check_test::SeriesOf(check_test::kSixEntries, 6), TrackerTexts("0.0150"));
    const std::string text = WriteAndRead(plain.input).text;
    EXPECT_NE(text.find("Certificate No. none"), std::string::npos);
    EXPECT_NE(text.find("Evaluated on"), std::string::npos);
    EXPECT_NE(text.find("Page 1 of 1"), std::string::npos);
    EXPECT_EQ(text.find("Re-issue"), std::string::npos);
}

// A series file with a date column dates the certificate by its last measurement.
TEST(Certificate, MorvaneEvalDatesItByTheSeriesFilesDateColumn) {
    MORVANE_READS_PDF_BACK();
    TempDir dir;
    {
        std::ofstream csv((dir / "dated.csv").string());
        csv << "distance,distance_sd,hz,hz_sd,v,v_sd,date\n";
        for (std::size_t i = 0; i < 4; ++i) {
            const MeasurementResult& m = check_test::kSixEntries[i];
            csv << check::FormatFixed(m.distance, 4) << ',' << m.distanceSigma << ','
                << check::FormatFixed(m.hz, 4) << ',' << m.hzSigma << ','
                << check::FormatFixed(m.v, 4) << ',' << m.vSigma << ",2026-12-20T09:" << 20 + i
                << "+01:00\n";
        }
    }
    const QString pdf = QString::fromStdString((dir / "dated.pdf").string());
    QProcess eval;
    eval.start(QStringLiteral(MORVANE_EVAL_PATH),
               {QString::fromStdString((dir / "dated.csv").string()), "--compensation", "0.0150",
                "--out", QString::fromStdString((dir / "dated.txt").string()), "--pdf", pdf});
    ASSERT_TRUE(eval.waitForFinished(30000));
    ASSERT_TRUE(std::filesystem::exists(dir / "dated.pdf"))
        << eval.readAllStandardError().toStdString();
    const std::string text = Poppler("pdftotext", {pdf, QStringLiteral("-")});
    EXPECT_NE(text.find("Measured"), std::string::npos) << text;
    EXPECT_NE(text.find("2026-12-20 09:23 UTC+01:00"), std::string::npos) << text;
    EXPECT_EQ(text.find("Evaluated on"), std::string::npos);
}

// Weather as a number with its unit, or "not given" where nothing sound arrived.
TEST(Certificate, MeteoValuesAreNumbersWithUnitsOrNotGiven) {
    MORVANE_READS_PDF_BACK();
    struct MeteoCase {
        const char* temperature;
        std::optional<double> number;
        const char* shown;
    };
    const MeteoCase rows[] = {
        {"20.1\u00B0C", std::nullopt, "20.1 \u00B0C"},
        {"-", std::nullopt, "not given"},
        {"nan\u00B0C", std::nullopt, "not given"},
        {"1e308\u00B0C", std::nullopt, "not given"},
        {"-", 21.04, "21.0 \u00B0C"},
        {"20.1\u00B0C", std::numeric_limits<double>::infinity(), "not given"},
    };
    for (const MeteoCase& row : rows) {
        check::ReportTexts texts = TrackerTexts("0.0150");
        texts.temperature = row.temperature;
        Check check = Composed(check_test::SeriesOf(check_test::kSixEntries, 6), texts);
        check.input.meteo.temperature = row.number;
        // Nothing else of this certificate is "not given".
        check.input.frame.laboratory = "Lab";
        check.input.frame.customer = "Plant 7";
        const std::string text = WriteAndRead(check.input).text;
        EXPECT_EQ(Occurrences(text, row.shown), 1u) << row.temperature << ":\n" << text;
    }
}

// A text the dialog was not given (the tracker's address, the target or its serial number
// left empty, or only blanks) reads "not given" in its field, as the weather does, never a
// blank.
TEST(Certificate, AnEmptyFieldReadsNotGiven) {
    MORVANE_READS_PDF_BACK();
    const struct {
        const char* name;
        std::string check::ReportTexts::*field;
        const char* value;
        const char* label;
    } rows[] = {
        {"empty address", &check::ReportTexts::ipAddress, "", "Address"},
        {"empty target", &check::ReportTexts::target, "", "Target"},
        {"blank target", &check::ReportTexts::target, " ", "Target"},
        {"empty target serial", &check::ReportTexts::targetSerial, "", "Serial number"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        check::ReportTexts texts = TrackerTexts("0.0150");
        texts.*row.field = row.value;
        Check check = Composed(check_test::SeriesOf(check_test::kSixEntries, 6), texts);
        check.input.frame.laboratory = "Lab";
        check.input.frame.customer = "Plant 7";
        TempDir dir;
        const std::string path = (dir / "protocol_file.pdf").string();
        std::string reason;
        ASSERT_TRUE(records::WriteCertificate(path, check.input, &reason)) << reason;
        const std::string text =
            Poppler("pdftotext", {QStringLiteral("-layout"), QString::fromStdString(path), "-"});
        EXPECT_EQ(Occurrences(text, "not given"), 1u) << text;
        EXPECT_TRUE(std::regex_search(text, std::regex(std::string(row.label) + " +not given")))
            << text;
    }
}

TEST(Certificate, ItsFileLiesBesideTheReportAndAFailureIsTold) {
    const std::pair<const char*, const char*> paths[] = {
        {"protocol_file.txt", "protocol_file.pdf"},
        {"/srv/checks/protocol_file.txt", "/srv/checks/protocol_file.pdf"},
        {"r/report", "r/report.pdf"},
        {"r.txt/report", "r.txt/report.pdf"},
        {".txt", ".txt.pdf"},
    };
    for (const auto& [report, certificate] : paths) {
        EXPECT_EQ(records::CertificatePathBeside(report), certificate) << report;
    }

    const Check check =
        Composed(check_test::SeriesOf(check_test::kSixEntries, 6), TrackerTexts("0.0150"));
    TempDir dir;
    const std::string missing = (dir / "missing" / "protocol_file.pdf").string();
    std::string reason;
    EXPECT_FALSE(records::WriteCertificate(missing, check.input, &reason));
    EXPECT_NE(reason.find(missing), std::string::npos) << reason;
    EXPECT_TRUE(dir.Entries().empty());

    // A certificate that is written replaces the old one whole.
    const std::string path = (dir / "protocol_file.pdf").string();
    std::ofstream(path) << "an old certificate";
    ASSERT_TRUE(records::WriteCertificate(path, check.input, &reason)) << reason;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str().rfind("%PDF-", 0), 0u);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"protocol_file.pdf"});
}

}  // namespace
