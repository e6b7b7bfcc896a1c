// Under a desktop locale with a decimal comma (as the Qt application installs it from the
// environment), the report, the list line and the compensation read as under the C locale.
#include <gtest/gtest.h>
#include <locale.h>

#include <cstdio>
#include <memory>
#include <string>

#include "check/compensation.h"
#include "check/protocol_report.h"
#include "check/report.h"
#include "comma_locale.h"
#include "example_series.h"

namespace {

class CommaLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!check_test::CommaLocaleAvailable()) {
            GTEST_SKIP() << check_test::kCommaLocale << " is not available";
        }
        // The report composed in the C locale, before the desktop's locale is installed.
        std::string refusal;
        m_inC = check::ComposeReport(Series(), Texts(), 0, &refusal)->bytes;
        m_scope = std::make_unique<check_test::CommaLocaleScope>();
        ASSERT_TRUE(m_scope->Active());
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 0.5);
        ASSERT_STREQ(text, "0,5") << "the locale does not write a decimal comma";
    }
    static MeasurementSeries Series() { return check_test::SeriesOf(check_test::kSixEntries, 6); }
    static check::ReportTexts Texts() {
        check::ReportTexts texts = check::DefaultReportTexts();
        texts.compensation = "0.0150";
        return texts;
    }

    std::string m_inC;
    std::unique_ptr<check_test::CommaLocaleScope> m_scope;
};

TEST_F(CommaLocale, ReportIsWrittenWithFullStops) {
    std::string refusal;
    const auto report = check::ComposeReport(Series(), Texts(), 0, &refusal);
    ASSERT_TRUE(report) << refusal;
    EXPECT_EQ(report->bytes, m_inC);
    EXPECT_NE(report->bytes.find("New compensation: 0.0140mm \r\n"), std::string::npos);
    EXPECT_NE(report->bytes.find("Stability control: -0.0001mm\r\n"), std::string::npos);
}

TEST_F(CommaLocale, ListLineAndCompensationUseFullStops) {
    EXPECT_EQ(check::ListLine(2, check_test::kSixEntries[1]),
              "2)  Hz:212.3391 +- 0.0003g  Z:99.9871 +- 0.0004g  Dis:3104.5690 +- 0.0024mm ");
    for (const char* text : {"0.0150", "0,0150"}) {
        const auto value = check::ParseCompensation(text);
        ASSERT_TRUE(value) << text;
        EXPECT_EQ(*value, 0.015) << text;
    }
}

}  // namespace
