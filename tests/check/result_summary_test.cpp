// The result shown in the window: the verdict told apart by words and sign, and the figures
// with the digits of the report's own result lines.
#include "check/result_summary.h"

#include <gtest/gtest.h>

#include "example_series.h"
#include "report_lines.h"

namespace {

using check_test::SeriesOf;

check::ComposedReport Compose(const std::vector<MeasurementResult>& entries,
                              std::size_t count = 6) {
    check::ReportTexts texts = check::DefaultReportTexts();
    texts.compensation = "0.0150";
    std::string refusal;
    const auto report = check::ComposeReport(SeriesOf(entries, count), texts, 0, &refusal);
    EXPECT_TRUE(report) << refusal;
    return report ? *report : check::ComposedReport{};
}

// "Deviation: -0.0010mm" -> "-0.0010"
std::string FigureOf(const std::string& line, const std::string& label, const std::string& unit) {
    EXPECT_EQ(line.rfind(label, 0), 0u) << line;
    std::string figure = line.substr(label.size());
    const auto end = figure.find(unit);
    return figure.substr(0, end);
}

TEST(ResultSummary, FiguresHaveTheDigitsOfTheReport) {
    const struct {
        const char* name;
        std::vector<MeasurementResult> entries;
        check::Verdict verdict;
        const char* headline;
    } rows[] = {
        {"ok", check_test::kSixEntries, check::Verdict::Ok, "\u2714 OK"},
        {"not ok", check_test::NotOkEntries(), check::Verdict::NotOk, "\u2718 NOT OK"},
    };
    for (const auto& row : rows) {
        const check::ComposedReport report = Compose(row.entries);
        const check::ResultSummary summary =
            check::SummarizeReport(report, "/home/operator/protocol_file.txt");
        const std::vector<std::string> lines = check_test::SplitCrLf(report.bytes);
        ASSERT_EQ(lines.size(), 29u);
        EXPECT_EQ(summary.verdict, row.verdict) << row.name;
        EXPECT_EQ(summary.verdictText, row.headline);
        ASSERT_EQ(summary.rows.size(), 6u);
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"Deviation", FigureOf(lines[8], "Deviation: ", "mm") + " mm"},
            {"Standard deviation", FigureOf(lines[6], "Standart deviation: ", "mm") + " mm"},
            {"New compensation", FigureOf(lines[5], "New compensation: ", "mm") + " mm"},
            {"Tolerance used", FigureOf(lines[9], "Tolerance used:", "%") + " %"},
            {"Stability control", FigureOf(lines[4], "Stability control: ", "mm") + " mm"},
            {"Report", "/home/operator/protocol_file.txt"},
        };
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(summary.rows[i].label, expected[i].first) << row.name;
            EXPECT_EQ(summary.rows[i].value, expected[i].second) << row.name;
        }
    }
    // Spelled out for the example, so that a wrong figure in both cannot pass.
    const auto ok = check::SummarizeReport(Compose(check_test::kSixEntries), "p");
    EXPECT_EQ(ok.rows[0].value, "-0.0010 mm");
    EXPECT_EQ(ok.rows[2].value, "0.0140 mm");
    EXPECT_EQ(ok.rows[3].value, "-20 %");
    EXPECT_EQ(ok.rows[4].value, "-0.0001 mm");
    // Four entries have no stability value ("not included" in the report): no row for it.
    const auto four = check::SummarizeReport(Compose(check_test::kSixEntries, 4), "p");
    ASSERT_EQ(four.rows.size(), 5u);
    EXPECT_EQ(four.rows[3].label, "Tolerance used");
    EXPECT_EQ(four.rows[4].label, "Report");
}

TEST(ResultSummary, NotOkAdvisesTheNewCompensationAndNoVerdictSaysWhy) {
    const auto notOk = check::SummarizeReport(Compose(check_test::NotOkEntries()), "p");
    EXPECT_NE(notOk.advice.find("new compensation"), std::string::npos) << notOk.advice;
    const auto none = check::SummarizeRefusal("The series cannot be judged: measurement 2 ...");
    EXPECT_EQ(none.verdict, check::Verdict::None);
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(none.verdictText, "No verdict");
    EXPECT_EQ(none.headline, "No protocol was written.");
    EXPECT_EQ(none.advice, "The series cannot be judged: measurement 2 ...");
    EXPECT_TRUE(none.notes.empty());
}

}  // namespace
