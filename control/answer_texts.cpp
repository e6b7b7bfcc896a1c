#include "control/answer_texts.h"

#include <QByteArray>
#include <cstring>

#include "check/measurement_series.h"
#include "check/number_format.h"
#include "check/value_ranges.h"
#include "link/packets.h"

namespace {

// A text of fixed words and numbers, built on the stack: printf's "%0.<n>f" with a full stop.
// Qt's own formatting (QString::asprintf, number) is locale-independent too, but rounds exact
// ties away from zero where printf rounds them to even ("-3.2" for -3.25 with one decimal);
// check::FormatFixedInto keeps printf's digits. The only allocation is the QString at the end.
template <int Numbers, int Decimals = 4>
class FixedText {
  public:
    FixedText& operator<<(const char* words) {
        const std::size_t length = std::strlen(words);
        std::memcpy(m_text + m_size, words, length);
        m_size += length;
        return *this;
    }
    FixedText& operator<<(double value) {
        m_size += check::FormatFixedInto(m_text + m_size, value, Decimals);
        return *this;
    }
    QString Text() const { return QString::fromLatin1(m_text, static_cast<qsizetype>(m_size)); }

  private:
    // The numbers at their longest, and the words between them (each shorter than this).
    static constexpr std::size_t kWordRoom = 32;
    char m_text[Numbers * (check::FixedCapacity(Decimals) + kWordRoom) + kWordRoom];
    std::size_t m_size = 0;
};

}  // namespace

// "Hz=%0.4lf +-%0.4lfg\nZ=%0.4lf +-%0.4lfg\nDistance=%0.4lf +-%0.4lfmm"
QString MeasurementResultText(const MeasurementResult& r) {
    FixedText<6> text;
    text << "Hz=" << r.hz << " +-" << r.hzSigma << "g\nZ=" << r.v << " +-" << r.vSigma
         << "g\nDistance=" << r.distance << " +-" << r.distanceSigma << "mm";
    return text.Text();
}

// "HZ=%0.4lfg, V=%0.4lfg, Distance=%0.4lfmm"
QString ReflectorPositionText(double hz, double v, double distance) {
    FixedText<3> text;
    text << "HZ=" << hz << "g, V=" << v << "g, Distance=" << distance << "mm";
    return text.Text();
}

// "%0.1f°C", with a real degree sign.
QString TemperatureText(double celsius) {
    if (!check::InRange(check::Quantity::Temperature, celsius)) {
        return QString::fromLatin1(kNoWeatherValue);
    }
    FixedText<1, 1> text;
    text << celsius
         << "\xB0"
            "C";
    return text.Text();
}

QString PressureText(double millibar) {
    if (!check::InRange(check::Quantity::Pressure, millibar)) {
        return QString::fromLatin1(kNoWeatherValue);
    }
    FixedText<1, 1> text;
    text << millibar << "mBar";
    return text.Text();
}

QString HumidityText(double percent) {
    if (!check::InRange(check::Quantity::Humidity, percent)) {
        return QString::fromLatin1(kNoWeatherValue);
    }
    FixedText<1, 1> text;
    text << percent << "%";
    return text.Text();
}

QString CommandAnswerText(std::int32_t command, std::int32_t status) {
    return QString::asprintf("OnCommandAnswer, command %d, status %d\n", command, status);
}

QString ErrorAnswerText(std::int32_t command, std::int32_t error) {
    return QString::asprintf("OnErrorAnswer, command %d, error %d\n", command, error);
}

QString RefusedCommandAdvice(std::int32_t command) {
    switch (static_cast<TrackerApi::CommandCode>(command)) {
        case TrackerApi::CommandCode::StartMeasurement:
            return QStringLiteral(
                "The tracker refused the measurement (StartMeasurement): check that it is locked "
                "on the target, then press Measure again; Initialization may help.");
        case TrackerApi::CommandCode::PositionRelativeHV:
            return QStringLiteral(
                "The tracker refused the half turn (PositionRelativeHV): check that the head can "
                "move freely, then press Rotate +200g again.");
        case TrackerApi::CommandCode::FindReflector:
            return QStringLiteral(
                "The tracker found no reflector after the half turn (FindReflector). At the "
                "outside stand both targets lie in the same direction and no half turn is "
                "needed: press Rotate +200g again to turn back, then Measure.");
        default:
            return QString();
    }
}

QString ReduceTrackerName(const void* units) {
    char16_t name[kTrackerNameUnits];
    std::memcpy(name, units, sizeof name);
    QByteArray bytes;
    for (char16_t unit : name) {
        const char low = static_cast<char>(unit & 0xFF);
        if (low == 0) {
            break;
        }
        bytes.append(low);
    }
    return QString::fromLatin1(bytes);
}
