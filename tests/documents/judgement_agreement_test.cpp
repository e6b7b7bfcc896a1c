// The window, the certificate and morvane-eval --json give one decision for every geometry of
// the judgement's table; morvane-eval's exit status follows it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <charconv>
#include <fstream>
#include <sstream>

#include "check/judgement.h"
#include "check/protocol_report.h"
#include "check/result_summary.h"
#include "documents/certificate.h"
#include "tests/check/example_series.h"
#include "tests/check/layouts.h"
#include "tests/documents/pdf_text.h"

namespace {

using check::Decision;
using check_test::TempDir;

std::string Shortest(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The series in morvane-eval's form, every value as the very double it is.
std::string SeriesCsv(const MeasurementSeries& series) {
    std::string csv = "distance,distance_sd,hz,hz_sd,v,v_sd\n";
    for (std::size_t i = 0; i < series.Count(); ++i) {
        const MeasurementResult m = series.Entry(i);
        const double values[] = {m.distance, m.distanceSigma, m.hz, m.hzSigma, m.v, m.vSigma};
        for (std::size_t j = 0; j < std::size(values); ++j) {
            csv += Shortest(values[j]) + (j + 1 < std::size(values) ? "," : "\n");
        }
    }
    return csv;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* WindowDecision(check::Verdict verdict) {
    switch (verdict) {
        case check::Verdict::Ok:
            return "OK";
        case check::Verdict::NotOk:
            return "NOT OK";
        case check::Verdict::None:
            break;
    }
    return "No decision";
}

const char* CertificateWords(Decision decision) {
    switch (decision) {
        case Decision::Ok:
            return "CHECK OK";
        case Decision::NotOk:
            return "CHECK NOT OK";
        case Decision::None:
            break;
    }
    return "No decision";
}

TEST(JudgementAgreement, WindowCertificateAndJsonGiveOneDecision) {
    MORVANE_READS_PDF_BACK();
    using namespace check_test;
    const struct {
        const char* name;
        MeasurementSeries series;
        Decision decision;
        int exitCode;
    } rows[] = {
        {"level on the line", kLevelOnTheLine.Series(0.0005), Decision::Ok, 0},
        {"level on the line, error 0.010", kLevelOnTheLine.Series(0.010), Decision::NotOk, 1},
        {"the manual's steep example", kSteep.Series(0.006), Decision::None, 5},
        {"off the line by 0.1 m", kOffLine.Series(0.002), Decision::Ok, 0},
        {"outside stand 32 m broadside", kBroadside.Series(0.0), Decision::None, 5},
        {"the six-entry example series", SeriesOf(kSixEntries, 6), Decision::Ok, 0},
    };
    TempDir dir;
    // A settings folder without a [judgement] group: the defaults, as in the window here.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString((dir / "settings").string()));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = check::DecisionName(row.decision).data();
        check::ReportTexts texts = check::DefaultReportTexts();
        texts.compensation = "0.0150";
        std::string refusal;
        const auto report = check::ComposeReport(row.series, texts, 0, &refusal);
        ASSERT_TRUE(report) << refusal;

        // The window.
        const check::ResultSummary summary = check::SummarizeReport(*report, "p");
        EXPECT_EQ(WindowDecision(summary.verdict), name);
        EXPECT_EQ(summary.verdictText.find(row.decision == Decision::None
                                               ? "No decision"
                                               : name.c_str()) != std::string::npos,
                  true)
            << summary.verdictText;

        // The certificate.
        const std::string pdf = (dir / "c.pdf").string();
        ASSERT_TRUE(records::WriteCertificate(
            pdf, records::CertificateOf(*report, texts, row.series), &refusal))
            << refusal;
        const std::string text =
            records_test::Poppler("pdftotext", {QString::fromStdString(pdf), QStringLiteral("-")});
        for (const Decision other : {Decision::Ok, Decision::NotOk, Decision::None}) {
            // "CHECK OK" is not part of "CHECK NOT OK": each is looked for whole.
            EXPECT_EQ(text.find(CertificateWords(other)) != std::string::npos,
                      other == row.decision)
                << CertificateWords(other);
        }

        // morvane-eval --json.
        const auto csv = dir / "series.csv";
        std::ofstream(csv, std::ios::binary) << SeriesCsv(row.series);
        QProcess eval;
        eval.setProcessEnvironment(environment);
        eval.start(QStringLiteral(MORVANE_EVAL_PATH),
                   {QString::fromStdString(csv.string()), QStringLiteral("--compensation"),
                    QStringLiteral("0.0150"), QStringLiteral("--out"),
                    QString::fromStdString((dir / "r.txt").string()), QStringLiteral("--json"),
                    QString::fromStdString((dir / "j.json").string())});
        ASSERT_TRUE(eval.waitForFinished(30000));
        EXPECT_EQ(eval.exitCode(), row.exitCode) << eval.readAllStandardError().toStdString();
        const std::string json = ReadAll(dir / "j.json");
        EXPECT_NE(json.find("\"decision\": \"" + name + "\""), std::string::npos) << json;
        // The text report stays the report composed here, byte for byte but its time line.
        const std::string written = ReadAll(dir / "r.txt");
        EXPECT_EQ(written.substr(written.find("RESULT:")),
                  report->bytes.substr(report->bytes.find("RESULT:")));
    }
}

}  // namespace
