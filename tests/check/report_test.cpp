// The protocol report: the example reports line by line and byte by byte, the lines for
// every length of series, and a series that Protocol leaves as it found it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>

#include "check/protocol_report.h"
#include "check/report.h"
#include "example_series.h"
#include "report_lines.h"
#include "tests/support/golden_report.h"

namespace {

using check_test::kSixEntries;
using check_test::SeriesOf;
using check_test::SplitCrLf;

// 14:05, 21-12-2024 in UTC.
constexpr std::time_t kClickTime = 1734789900;

// Local time is UTC while a test of this file runs.
class Report : public ::testing::Test {
  protected:
    // setenv may invalidate the storage getenv points to, so the old value is copied before TZ
    // changes. m_hadTz keeps an unset TZ apart from an empty one.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        m_tz = tz ? tz : "";
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    // Later tests in the same process would otherwise inherit the zone, such as the last one set
    // by TimeLineIsLocalTime. A TZ that was unset is removed again, not left empty.
    void TearDown() override {
        if (m_hadTz) {
            ::setenv("TZ", m_tz.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

    // The default 0.0150 goes with kSixEntries: their new compensation is 0.0140, hence the
    // deviation of -0.0010 in the expected lines.
    static check::ReportTexts Texts(const std::string& compensation = "0.0150") {
        check::ReportTexts t;
        t.compensation = compensation;
        t.ipAddress = "127.0.0.1";
        t.productName = "Demo tracker";
        t.serialNumber = "4711";
        t.target = "Ball 1.5in";
        t.targetSerial = "R-17";
        t.temperature = "21.5 \u00B0C";
        t.humidity = "45 %";
        t.pressure = "1013.2 hPa";
        return t;
    }

    // A refusal fails the test without ending it and yields an empty list, so a caller must ASSERT
    // the size before it indexes.
    static std::vector<std::string> Lines(const MeasurementSeries& series,
                                          const check::ReportTexts& texts = Texts()) {
        std::string refusal;
        const auto report = check::ComposeReport(series, texts, kClickTime, &refusal);
        EXPECT_TRUE(report) << refusal;
        return report ? SplitCrLf(report->bytes) : std::vector<std::string>{};
    }

  private:
    bool m_hadTz = false;
    std::string m_tz;
};

TEST_F(Report, SixEntryExampleIsWrittenByteForByte) {
    const std::string golden = testsupport::GoldenSixEntryReport();
    ASSERT_FALSE(golden.empty()) << "cannot read " << testsupport::kGoldenReportPath;
    const std::vector<std::string> expected = SplitCrLf(golden);
    ASSERT_EQ(expected.size(), 29u);
    const std::vector<std::string> lines = Lines(SeriesOf(kSixEntries, 6));
    ASSERT_EQ(lines.size(), expected.size());
    // Comparing by line first names the line that differs; the byte comparison below also covers
    // the line ends, which the split removes.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    }
    std::string refusal;
    // The result is dereferenced unchecked because the same input was composed above: a refusal
    // there gives an empty list, and the size assert ends the test.
    EXPECT_EQ(check::ComposeReport(SeriesOf(kSixEntries, 6), Texts(), kClickTime, &refusal)->bytes,
              golden);
}

struct LinesCase {
    const char* name;
    std::vector<MeasurementResult> entries;
    std::size_t n;
    const char* compensation;
    std::map<int, std::string> lines;  // by line number, counted from 1
};

const std::string kZeroLine = "Hz:0.0000 +- 0.0000g  Z:0.0000 +- 0.0000g  dis:0.0000 +- 0.0000mm";

TEST_F(Report, LinesFollowTheSeries) {
    const std::vector<MeasurementResult> seven = [] {
        auto e = kSixEntries;
        e.push_back({1111.1111, 0.0011, 1.1111, 0.0001, 101.1111, 0.0002});
        return e;
    }();
    // The figures of a row hang together. Deviation is new less current compensation, 0.0085 -
    // 0.0150 = -0.0065, and -130 % of it means a full tolerance of 0.0050; -0.0010 is then -20 %.
    // With four, five and seven entries the deviation stays the same and the stability value is
    // left out.
    const LinesCase rows[] = {
        {"not ok",
         check_test::NotOkEntries(),
         6,
         "0.0150",
         {{3,
           "RESULT:----Check is NOT OK,please use the tracker software to set new "
           "compensation---- "},
          {6, "New compensation: 0.0085mm "},
          {9, "Deviation: -0.0065mm"},
          {10, "Tolerance used:-130% "}}},
        {"four entries",
         kSixEntries,
         4,
         "0.0150",
         {{3, "RESULT:----Check is OK---- "},
          {4, "Total measurements: 4"},
          {5, "Stability control: not included"},
          {6, "New compensation: 0.0140mm "},
          {7, "Standart deviation: 0.0024mm"},
          {9, "Deviation: -0.0010mm"},
          {10, "Tolerance used:-20% "},
          {27, "Second inside stand:"},
          {28, kZeroLine},
          {29, kZeroLine}}},
        // Five entries: the fifth is printed, the missing sixth reads zeros.
        {"five entries",
         kSixEntries,
         5,
         "0.0150",
         {{4, "Total measurements: 5"},
          {5, "Stability control: not included"},
          {9, "Deviation: -0.0010mm"},
          {28, "Hz:12.3458 +- 0.0003g  Z:100.0122 +- 0.0004g  dis:2512.3461 +- 0.0022mm"},
          {29, kZeroLine}}},
        // Seven entries: entries 0 to 5 are printed, the seventh is not reported.
        {"seven entries",
         seven,
         7,
         "0.0150",
         {{4, "Total measurements: 7"},
          {5, "Stability control: not included"},
          {9, "Deviation: -0.0010mm"},
          {28, "Hz:12.3458 +- 0.0003g  Z:100.0122 +- 0.0004g  dis:2512.3461 +- 0.0022mm"},
          {29, "Hz:212.3389 +- 0.0003g  Z:99.9870 +- 0.0004g  dis:3104.5686 +- 0.0023mm"}}},
        // A decimal comma is read as a full stop; the typed text is printed as it stands.
        {"decimal comma",
         kSixEntries,
         6,
         "0,0150",
         {{6, "New compensation: 0.0140mm "}, {8, "Current compensation: 0,0150mm"}}},
        {"blanks around the compensation",
         kSixEntries,
         6,
         " 0.0150 ",
         {{6, "New compensation: 0.0140mm "}, {8, "Current compensation:  0.0150 mm"}}},
    };
    for (const LinesCase& row : rows) {
        const std::vector<std::string> lines =
            Lines(SeriesOf(row.entries, row.n), Texts(row.compensation));
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(check::kReportLines)) << row.name;
        for (const auto& [number, text] : row.lines) {
            EXPECT_EQ(lines[number - 1], text) << row.name << ", line " << number;
        }
    }
}

// Protocol on four entries prints zero lines without appending them, so a second Protocol
// reports the same four entries and no stability value formed from zeros.
TEST_F(Report, SeriesIsNotChangedByTheReport) {
    const MeasurementSeries series = SeriesOf(kSixEntries, 4);
    std::string refusal;
    const auto first = check::ComposeReport(series, Texts(), kClickTime, &refusal);
    const auto second = check::ComposeReport(series, Texts(), kClickTime, &refusal);
    ASSERT_TRUE(first && second) << refusal;
    EXPECT_EQ(series.Count(), 4u);
    EXPECT_EQ(first->bytes, second->bytes);
    EXPECT_EQ(SplitCrLf(second->bytes)[4], "Stability control: not included");
}

TEST_F(Report, DefaultTextsAreThoseOfTheFreshDialog) {
    check::ReportTexts texts = check::DefaultReportTexts();
    texts.compensation = "0.0150";
    const std::vector<std::string> lines = Lines(SeriesOf(kSixEntries, 6), texts);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(check::kReportLines));
    const std::map<int, std::string> expected = {
        {12, "Product name:-"}, {13, "Serial Number:-"},
        {14, "IP adress: "},    {15, "Target:   serial number:  "},
        {17, "Temperature:-"},  {18, "Humidity:-"},
        {19, "Pressure:-"}};
    for (const auto& [number, text] : expected) {
        EXPECT_EQ(lines[number - 1], text) << "line " << number;
    }
}

struct Refusal {
    const char* name;
    std::size_t n;
    const char* compensation;
    const char* mentions;
};

TEST_F(Report, UnsoundInputIsRefused) {
    // The compensation must be a number as a whole: a trailing unit is refused, although
    // LinesFollowTheSeries accepts blanks around it and a decimal comma. The last row has a valid
    // compensation, so only its three entries can cause the refusal.
    const Refusal rows[] = {
        {"empty compensation", 6, "", "enter the current compensation"},
        {"blank compensation", 6, "   ", "enter the current compensation"},
        {"letters", 6, "abc", "\"abc\" is not a number"},
        {"number with unit", 6, "0.0150mm", "\"0.0150mm\" is not a number"},
        {"three entries", 3, "0.0150", "at least four"},
    };
    for (const Refusal& row : rows) {
        std::string refusal;
        EXPECT_FALSE(check::ComposeReport(SeriesOf(kSixEntries, row.n), Texts(row.compensation),
                                          kClickTime, &refusal))
            << row.name;
        EXPECT_NE(refusal.find(row.mentions), std::string::npos) << row.name << ": " << refusal;
    }
}

// A series that the stands refuse, or whose evaluation gives no numbers, gets no verdict:
// nothing is composed, and the reason names what is wrong.
TEST_F(Report, SeriesWithoutAVerdictIsRefused) {
    struct NoVerdict {
        const char* name;
        std::vector<MeasurementResult> entries;
        const char* mentions;
    };
    // Works on a fresh copy of the example, so each row departs from a sound series by its own
    // change alone.
    const auto changed = [](auto change) {
        std::vector<MeasurementResult> entries = kSixEntries;
        change(entries);
        return entries;
    };
    // Entries go in pairs: 0 and 1 from the inside stand, 2 and 3 from outside, 4 and 5 from
    // inside again. Repeating the first of a pair makes the second the misfit, and the message
    // counts from 1, so e[3] = e[2] is reported as measurement 4.
    const NoVerdict rows[] = {
        {"forgotten rotate", changed([](auto& e) { e[1] = e[0]; }),
         "measurement 2 does not fit the check"},
        {"outside stand measured the same target twice", changed([](auto& e) { e[3] = e[2]; }),
         "measurement 4 does not fit the check"},
        {"second inside stand without rotate", changed([](auto& e) { e[5] = e[4]; }),
         "measurement 6 does not fit the check"},
        // Both inside sightings straight up: no horizontal distance, so no standard deviation.
        {"zenith angles of zero", changed([](auto& e) { e[0].v = e[1].v = 0.0; }),
         "its standard deviation is not a number"},
        // Squares beyond the largest double: the deviation itself is no number.
        {"inside distance beyond range", changed([](auto& e) { e[0].distance = 1e200; }),
         "its deviation is infinite"},
        {"outside distances beyond range", changed([](auto& e) {
             // 1e200 squared is 1e400, past the largest double of about 1.8e308, and becomes
             // infinity. One such inside distance leaves the deviation infinite, these two leave
             // it not a number, and the reason must tell the cases apart.
             e[2].distance = 1e200;
             e[3].distance = 2e200;
         }),
         "its deviation is not a number"},
    };
    for (const NoVerdict& row : rows) {
        std::string refusal;
        EXPECT_FALSE(check::ComposeReport(SeriesOf(row.entries, 6), Texts(), kClickTime, &refusal))
            << row.name;
        EXPECT_NE(refusal.find("The series cannot be judged"), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(row.mentions), std::string::npos) << row.name << ": " << refusal;
    }
}

struct TimeCase {
    const char* tz;
    std::time_t time;
    const char* expected;
};

TEST_F(Report, TimeLineIsLocalTime) {
    // A POSIX offset is what is added to local time to reach UTC, so its sign looks reversed:
    // CET-1 turns 14:05 into 15:05, and EST+5 turns it into 09:05. The row for 2000 covers the
    // leap day of a century year.
    const TimeCase rows[] = {
        {"UTC", 0, "00:00, 01-01-1970"},
        {"UTC", kClickTime, "14:05, 21-12-2024"},
        {"UTC", 951815220, "09:07, 29-02-2000"},
        {"CET-1", kClickTime, "15:05, 21-12-2024"},
        {"EST+5", kClickTime, "09:05, 21-12-2024"},
    };
    // Each row replaces the UTC set by SetUp. tzset has to follow setenv, because not every local
    // time call reads TZ again.
    for (const TimeCase& row : rows) {
        ::setenv("TZ", row.tz, 1);
        ::tzset();
        EXPECT_EQ(check::ReportTime(row.time), row.expected) << row.tz << " " << row.time;
    }
}

TEST(ReportText, ListLineOfAStoredMeasurement) {
    EXPECT_EQ(check::ListLine(1, kSixEntries[0]),
              "1)  Hz:12.3456 +- 0.0003g  Z:100.0123 +- 0.0004g  Dis:2512.3456 +- 0.0021mm ");
    // The initializer starts with the distance, but the line starts with Hz. Four decimals are
    // rounded, not cut: -1.23456 gives -1.2346, 399.99996 carries over to 400.0000, and a sigma of
    // 0.00005 gives 0.0001 while 1e-9 vanishes to 0.0000.
    EXPECT_EQ(check::ListLine(10, {-0.00051, 0.00005, -1.23456, 0, 399.99996, 1e-9}),
              "10)  Hz:-1.2346 +- 0.0000g  Z:400.0000 +- 0.0000g  Dis:-0.0005 +- 0.0001mm ");
}

struct Encoding {
    const char* name;
    std::string utf8;
    std::string bytes;
};

TEST(ReportText, TextsBecomeSingleBytes) {
    // Code points up to U+00FF become the byte of the same value. Anything else gives one question
    // mark per character or broken sequence, not per byte: the three bytes of the surrogate yield
    // a single one. The expected degree text is split before the C because a hex escape would take
    // that letter as another digit.
    const Encoding rows[] = {
        {"ascii", "Ball 1.5in", "Ball 1.5in"},
        {"degree sign", "21.5 \u00B0C",
         "21.5 \xB0"
         "C"},
        {"latin-1 letters", "\u00E9t\u00E9 \u00FF", "\xE9t\xE9 \xFF"},
        {"beyond U+00FF", "\u03A9 \u20AC", "? ?"},
        {"beyond the BMP", "a\U0001F600b", "a?b"},
        {"stray continuation byte", "a\x80z", "a?z"},
        {"truncated sequence", "a\xC3", "a?"},
        {"overlong slash", "\xC0\xAF", "?"},
        {"encoded surrogate", "\xED\xA0\x80", "?"},
        {"invalid lead byte", "\xFF", "?"},
    };
    for (const Encoding& row : rows) {
        EXPECT_EQ(check::ToLatin1(row.utf8), row.bytes) << row.name;
    }
}

// A line feed inside a copied text is ended like every other line.
TEST(ReportText, EveryLineFeedBecomesCrLf) {
    // Three texts give four lines, since the inner line feed counts as an end too. The last line
    // is also ended, and the degree sign shrinks from two bytes to one.
    EXPECT_EQ(check::EncodeReport({"a", "b\nc", "\u00B0"}), "a\r\nb\r\nc\r\n\xB0\r\n");
}

}  // namespace
