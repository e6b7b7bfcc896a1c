// Reading a stored series from text: comments, blank lines and CR LF ends are accepted;
// every refusal names the line and, for a bad value, the field.
#include <gtest/gtest.h>

#include <sstream>

#include "check/series_csv.h"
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
    };
    for (const Bad& row : rows) {
        std::istringstream in(row.text);
        std::string error;
        EXPECT_FALSE(check::ReadSeriesCsv(in, &error)) << row.name;
        EXPECT_NE(error.find(row.error), std::string::npos) << row.name << ": " << error;
    }
}

}  // namespace
