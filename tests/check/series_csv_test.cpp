// Reading a stored series from text: comments, blank lines and CR LF ends are accepted;
// every refusal names the line and, for a bad value, the field.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <streambuf>
#include <string>

#include "check/series_csv.h"
#include "check/value_ranges.h"
#include "example_series.h"

namespace {

TEST(SeriesCsv, ReadsTheEntriesInStoringOrder) {
    std::istringstream in(
        "# six-entry example series\r\n"
        "\r\n"
        "distance, distance_sd, hz, hz_sd, v, v_sd\r\n"
        "2512.3456,0.0021,12.3456,0.0003,100.0123,0.0004\r\n"
        "# a comment between entries\n"
        "3104.5690,0.0024,212.3391,0.0003,99.9871,0.0004\n"
        "  -1.5e3 , 0 , -0.0005 , 1 , 2 , 3  \n");
    std::string error;
    const auto series = check::ReadSeriesCsv(in, &error);
    ASSERT_TRUE(series) << error;
    ASSERT_EQ(series->Count(), 3u);
    const MeasurementResult expected[] = {
        check_test::kSixEntries[0], check_test::kSixEntries[1], {-1500, 0, -0.0005, 1, 2, 3}};
    for (std::size_t i = 0; i < 3; ++i) {
        const MeasurementResult got = series->Entry(i);
        EXPECT_EQ(got.distance, expected[i].distance) << i;
        EXPECT_EQ(got.distanceSigma, expected[i].distanceSigma) << i;
        EXPECT_EQ(got.hz, expected[i].hz) << i;
        EXPECT_EQ(got.hzSigma, expected[i].hzSigma) << i;
        EXPECT_EQ(got.v, expected[i].v) << i;
        EXPECT_EQ(got.vSigma, expected[i].vSigma) << i;
    }
}

// Spreadsheets save a UTF-8 file with a byte-order mark in front, before a comment or the
// header; only there is it skipped.
TEST(SeriesCsv, SkipsAByteOrderMarkAtTheStart) {
    for (const char* start : {"\xEF\xBB\xBF", "\xEF\xBB\xBF# exported\n"}) {
        std::istringstream in(std::string(start) +
                              "distance,distance_sd,hz,hz_sd,v,v_sd\n"
                              "2512.3456,0.0021,12.3456,0.0003,100.0123,0.0004\n");
        std::string error;
        const auto series = check::ReadSeriesCsv(in, &error);
        ASSERT_TRUE(series) << error;
        EXPECT_EQ(series->Count(), 1u);
        EXPECT_EQ(series->Entry(0).distance, 2512.3456);
    }
}

// The optional date column: the last measurement's date dates the check.
TEST(SeriesCsv, ADateColumnGivesTheLastMeasurementsDate) {
    std::istringstream in(
        "distance,distance_sd,hz,hz_sd,v,v_sd,date\n"
        "2512.3456,0.0021,12.3456,0.0003,100.0123,0.0004,2026-12-20T09:28Z\n"
        "3104.5690,0.0024,212.3391,0.0003,99.9871,0.0004,2026-12-20T09:30:15+01:00\n");
    std::string error;
    std::string date;
    const auto series = check::ReadSeriesCsv(in, &error, {}, &date);
    ASSERT_TRUE(series) << error;
    EXPECT_EQ(series->Count(), 2u);
    EXPECT_EQ(series->Entry(1).distance, 3104.5690);
    EXPECT_EQ(date, "2026-12-20T09:30:15+01:00");
    for (const char* form : {"2026-12-20T09:30", "2026-12-20T09:30:59", "2026-12-20T09:30Z",
                             "2026-12-20T09:30-05:00"}) {
        EXPECT_TRUE(check::IsSeriesDate(form)) << form;
    }
}

struct Bad {
    const char* name;
    const char* text;
    const char* error;
};

TEST(SeriesCsv, BadInputIsRefusedWithLineAndField) {
    const Bad rows[] = {
        {"empty file", "", "line 1: no header line"},
        {"a byte-order mark later on",
         "distance,distance_sd,hz,hz_sd,v,v_sd\n\xEF\xBB\xBF"
         "1,2,3,4,5,6\n",
         "line 2: field distance:"},
        {"comments only", "# nothing\n", "line 1: no header line"},
        {"wrong header", "# c\ndistance,hz,v\n", "line 2: expected the header"},
        {"header in another order", "hz,distance,distance_sd,hz_sd,v,v_sd\n",
         "line 1: expected the header"},
        {"too few fields", "distance,distance_sd,hz,hz_sd,v,v_sd\n1,2,3,4,5\n",
         "line 2: expected 6 fields"},
        {"too many fields", "distance,distance_sd,hz,hz_sd,v,v_sd\n1,2,3,4,5,6,7\n",
         "line 2: expected 6 fields"},
        {"letters", "distance,distance_sd,hz,hz_sd,v,v_sd\n\n1,2,3,0.0x3,5,6\n",
         "line 3: field hz_sd: \"0.0x3\" is not a finite number"},
        {"empty field", "distance,distance_sd,hz,hz_sd,v,v_sd\n1,,3,4,5,6\n",
         "line 2: field distance_sd"},
        {"not a number", "distance,distance_sd,hz,hz_sd,v,v_sd\nnan,2,3,4,5,6\n",
         "line 2: field distance:"},
        {"infinite", "distance,distance_sd,hz,hz_sd,v,v_sd\n1,2,3,4,5,inf\n",
         "line 2: field v_sd:"},
        {"out of range", "distance,distance_sd,hz,hz_sd,v,v_sd\n1,2,3,4,1e999,6\n",
         "line 2: field v:"},
        {"a date missing in a dated file",
         "distance,distance_sd,hz,hz_sd,v,v_sd,date\n1,2,3,4,5,6\n", "line 2: expected 7 fields"},
        {"a date in another form",
         "distance,distance_sd,hz,hz_sd,v,v_sd,date\n1,2,3,4,5,6,20.12.2026 09:30\n",
         "line 2: field date: \"20.12.2026 09:30\" is not a date and time"},
        {"a date without its time",
         "distance,distance_sd,hz,hz_sd,v,v_sd,date\n1,2,3,4,5,6,2026-12-20\n",
         "line 2: field date:"},
        {"an offset cut short",
         "distance,distance_sd,hz,hz_sd,v,v_sd,date\n1,2,3,4,5,6,2026-12-20T09:30+01\n",
         "line 2: field date:"},
    };
    for (const Bad& row : rows) {
        std::istringstream in(row.text);
        std::string error;
        EXPECT_FALSE(check::ReadSeriesCsv(in, &error)) << row.name;
        EXPECT_NE(error.find(row.error), std::string::npos) << row.name << ": " << error;
    }
}

std::string Rows(std::size_t n) {
    std::string text = "distance,distance_sd,hz,hz_sd,v,v_sd\n";
    for (std::size_t i = 0; i < n; ++i) {
        text += "2512.3456,0.0021,12.3456,0.0003,100.0123,0.0004\n";
    }
    return text;
}

struct RowCount {
    std::size_t rows;
    const char* error;  // nullptr: read
};

// A check takes at most six measurements: a seventh row is refused where it stands, and
// nothing after it is read.
TEST(SeriesCsv, ASeriesLongerThanTheCheckIsRefusedAtItsSeventhRow) {
    const RowCount rows[] = {
        {0, nullptr},
        {4, nullptr},
        {6, nullptr},
        {7, "line 8: measurement 7: a check takes at most 6 measurements"},
        {8, "line 8: measurement 7: a check takes at most 6 measurements"},
        {5000, "line 8: measurement 7: a check takes at most 6 measurements"},
    };
    for (const RowCount& row : rows) {
        std::istringstream in(Rows(row.rows));
        std::string error;
        const auto series = check::ReadSeriesCsv(in, &error);
        if (row.error == nullptr) {
            ASSERT_TRUE(series) << row.rows << ": " << error;
            EXPECT_EQ(series->Count(), row.rows);
        } else {
            EXPECT_FALSE(series) << row.rows;
            EXPECT_EQ(error, row.error) << row.rows;
        }
    }
}

struct Bound {
    const char* name;
    std::string text;
    const char* error;  // nullptr: read
};

TEST(SeriesCsv, ALineOrAFileBeyondItsBoundIsRefused) {
    const std::string header = "distance,distance_sd,hz,hz_sd,v,v_sd\n";
    const std::string row = "2512.3456,0.0021,12.3456,0.0003,100.0123,0.0004\n";
    // A comment of n bytes, without its line feed.
    const auto comment = [](std::size_t n) { return "#" + std::string(n - 1, 'x') + "\n"; };
    // Comments that fill a file of n bytes, before the header.
    const auto filled = [&](std::size_t n) {
        std::string text;
        while (text.size() + 100 <= n) {
            text += comment(99);
        }
        text += comment(n - text.size() - 1);
        return text;
    };
    const Bound rows[] = {
        {"a line at the bound", header + comment(check::kMaxSeriesLineBytes) + row, nullptr},
        {"a line one byte beyond", header + comment(check::kMaxSeriesLineBytes + 1) + row,
         "line 2: longer than 1024 bytes"},
        {"a row padded beyond", header + std::string(2000, ' ') + row,
         "line 2: longer than 1024 bytes"},
        {"bytes without a line feed", std::string(1u << 20, '\0'),
         "line 1: longer than 1024 bytes"},
        {"a file at the bound",
         filled(check::kMaxSeriesFileBytes - header.size() - row.size()) + header + row, nullptr},
        {"a file one byte beyond",
         filled(check::kMaxSeriesFileBytes - header.size() - row.size() + 1) + header + row,
         "the file is longer than 65536 bytes"},
    };
    for (const Bound& bound : rows) {
        std::istringstream in(bound.text);
        std::string error;
        const auto series = check::ReadSeriesCsv(in, &error);
        if (bound.error == nullptr) {
            ASSERT_TRUE(series) << bound.name << ": " << error;
            EXPECT_EQ(series->Count(), 1u) << bound.name;
        } else {
            EXPECT_FALSE(series) << bound.name;
            EXPECT_NE(error.find(bound.error), std::string::npos) << bound.name << ": " << error;
        }
    }
}

// What /dev/zero gives: bytes that never end. The reading stops at the first bound.
class EndlessZeros : public std::streambuf {
  protected:
    int_type underflow() override {
        setg(m_zeros, m_zeros, m_zeros + sizeof m_zeros);
        ++m_refills;
        return traits_type::to_int_type(m_zeros[0]);
    }

  public:
    int m_refills = 0;

  private:
    char m_zeros[4096] = {};
};

TEST(SeriesCsv, AnEndlessInputEndsAtTheLineBound) {
    EndlessZeros zeros;
    std::istream in(&zeros);
    std::string error;
    EXPECT_FALSE(check::ReadSeriesCsv(in, &error));
    EXPECT_EQ(error, "line 1: longer than 1024 bytes; a series file is not read on");
    EXPECT_LE(zeros.m_refills, 1);
}

// The judge of each entry refuses the line it stands on, with its own words.
TEST(SeriesCsv, AJudgedEntryIsRefusedNamingItsLine) {
    std::istringstream in(
        "distance,distance_sd,hz,hz_sd,v,v_sd\n"
        "2512.3456,0.0021,12.3456,0.0003,100.0123,0.0004\n"
        "# the second entry is impossible\n"
        "-2250.0,0.0024,212.3391,0.0003,99.9871,0.0004\n");
    std::string error;
    EXPECT_FALSE(check::ReadSeriesCsv(in, &error, check::OutOfRange));
    EXPECT_EQ(error, "line 4: the distance is -2250 mm; a distance is from 1 to 200000 mm");
}

}  // namespace
