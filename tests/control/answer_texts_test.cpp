// The texts of the answer reactions, the name reduction and the mode table.
#include "control/answer_texts.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstring>
#include <vector>

#include "check/measurement_series.h"
#include "control/measurement_modes.h"
#include "tests/control/comma_locale.h"
#include "tests/control/qstring_print.h"

namespace {

// The format member is a plain function pointer filled from lambdas without captures, so a text is
// made when the test calls it, under the locale in force at that moment, and not when the table is
// built.
struct TextCase {
    const char* legend;
    QString (*format)();
    QString expected;
};

// The order is distance, its deviation, Hz, its deviation, V, its deviation, while the text prints
// Hz first and the distance last. The values differ from each other, so two swapped fields would
// show.
const MeasurementResult kSixEntryValues{2500.123456, 0.0102,     123.45678,
                                        0.00012,     98.7654321, 0.0003};

// Both locale tests walk this one table, so a new text is checked under both at once. The
// temperature -3.25 is exact in binary and lies halfway between two results; the expected "-3.2"
// fixes that such a tie goes to the even digit.
std::vector<TextCase> TextCases() {
    return {
        {"measurement result", [] { return MeasurementResultText(kSixEntryValues); },
         "Hz=123.4568 +-0.0001g\nZ=98.7654 +-0.0003g\nDistance=2500.1235 +-0.0102mm"},
        {"negative angle and small deviation",
         [] {
             // Rounding at the edges of four decimals: -0.00006 becomes -0.0001 and keeps its
             // sign, 1e-9 becomes 0.0000, and 399.99996 becomes 400.0000 without wrapping round to
             // zero.
             return MeasurementResultText({0.5, 0.00007, -0.00006, 1e-9, 399.99996, 12.5});
         },
         "Hz=-0.0001 +-0.0000g\nZ=400.0000 +-12.5000g\nDistance=0.5000 +-0.0001mm"},
        {"reflector position", [] { return ReflectorPositionText(1.5, 100, 2000); },
         "HZ=1.5000g, V=100.0000g, Distance=2000.0000mm"},
        {"temperature", [] { return TemperatureText(20.04); },
         QStringLiteral("20.0") + QChar(0x00B0) + QStringLiteral("C")},
        {"negative temperature", [] { return TemperatureText(-3.25); },
         QStringLiteral("-3.2") + QChar(0x00B0) + QStringLiteral("C")},
        {"pressure", [] { return PressureText(1013.26); }, "1013.3mBar"},
        {"humidity", [] { return HumidityText(45.0); }, "45.0%"},
        {"failed command", [] { return CommandAnswerText(49, 5); },
         "OnCommandAnswer, command 49, status 5\n"},
        {"error packet", [] { return ErrorAnswerText(57, -12); },
         "OnErrorAnswer, command 57, error -12\n"},
    };
}

TEST(AnswerTexts, FormatsEveryTextWithAFullStop) {
    for (const TextCase& c : TextCases()) {
        EXPECT_EQ(c.format(), c.expected) << c.legend;
    }
}

TEST(AnswerTexts, FormatsAlikeUnderADecimalCommaLocale) {
    // Must exist before the loop calls format, because the separator is taken while the text is
    // being made.
    CommaLocale comma;
    // A hard stop: without a working comma locale the loop would pass under the ordinary one and
    // prove nothing.
    ASSERT_TRUE(comma.Active()) << comma.Reason().toStdString();
    for (const TextCase& c : TextCases()) {
        EXPECT_EQ(c.format(), c.expected) << c.legend;
    }
}

struct NameCase {
    const char* legend;
    std::vector<char16_t> units;  // padded with zeros to 32
    QString expected;
};

TEST(ReduceTrackerName, KeepsTheLowByteOfEachUnitUpToTheFirstZero) {
    // A name that fills the whole field, A to Z and then A to F. It holds no zero, so only the
    // unit count can end the reading.
    std::vector<char16_t> full(kTrackerNameUnits);
    QString fullText;
    for (int i = 0; i < kTrackerNameUnits; ++i) {
        full[i] = static_cast<char16_t>('A' + i % 26);
        fullText += QChar('A' + i % 26);
    }
    // The low byte alone decides: 0x0141, 0x2062 and 0x0163 give 0x41, 0x62 and 0x63, hence "Abc",
    // and 0x0100 gives 0 and so ends the text like a real terminator.
    const std::vector<NameCase> cases = {
        {"ascii name", {u'C', u'C', u'R', u' ', u'1', u'.', u'5', u'"'}, "CCR 1.5\""},
        {"empty", {}, ""},
        {"32 non-zero units, no terminator", full, fullText},
        {"unit above 255 shows its low byte", {0x0141, 0x2062, 0x0163}, "Abc"},
        {"latin-1 byte", {u'T', 0x00E9, u'l'}, QStringLiteral("T") + QChar(0x00E9) + "l"},
        {"unit whose low byte is zero ends the text", {u'a', 0x0100, u'b'}, "a"},
        {"text after the first zero is ignored", {u'x', 0, u'y'}, "x"},
    };
    for (const NameCase& c : cases) {
        std::vector<char16_t> units = c.units;
        // The function gets only a pointer, with no length, so the full field must be there to
        // read even for the empty case.
        units.resize(kTrackerNameUnits, 0);
        EXPECT_EQ(ReduceTrackerName(units.data()), c.expected) << c.legend;
    }
}

TEST(ReduceTrackerName, ReadsAnOddAddress) {
    // A name at an odd offset of a byte buffer, as a malformed packet could place it.
    unsigned char bytes[1 + 2 * kTrackerNameUnits] = {};
    const char16_t name[] = {u'X', u'Y', u'Z', 0x0139};
    // Copied as bytes because the target address is odd. The rest of the zeroed buffer ends the
    // name after its fourth unit, whose low byte 0x39 is the digit 9.
    std::memcpy(bytes + 1, name, sizeof name);
    EXPECT_EQ(ReduceTrackerName(bytes + 1), "XYZ9");
}

TEST(MeasurementModes, MatchesExactTextsOnly) {
    struct Case {
        QString text;
        int number;  // -1: no mode
    };
    const Case cases[] = {
        {"Standard", 21}, {"Fast", 20},  {"Precise", 22},  {"Outdoor", 23}, {"fast", -1},
        {"FAST", -1},     {"Fast ", -1}, {"Standart", -1}, {"", -1},
    };
    for (const Case& c : cases) {
        const auto number = ModeNumberForText(c.text);
        // An empty optional is mapped to -1, which is not a mode number in the table, so found and
        // not found share one comparison.
        EXPECT_EQ(number.value_or(-1), c.number) << c.text.toStdString();
    }
}

TEST(MeasurementModes, GivesTheComboIndexOfEachNumber) {
    // The combo box order is not the numeric order: 21 comes before 20. The neighbours 19 and 24
    // check that both ends of the range are refused.
    const std::pair<int, int> cases[] = {{21, 0},  {20, 1},  {22, 2}, {23, 3},
                                         {19, -1}, {24, -1}, {0, -1}};
    for (const auto& [number, index] : cases) {
        EXPECT_EQ(ModeIndexForNumber(number), index) << number;
    }
}

}  // namespace
