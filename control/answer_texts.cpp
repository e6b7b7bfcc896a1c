#include "control/answer_texts.h"

#include <QByteArray>
#include <cstring>

#include "check/measurement_series.h"
#include "check/number_format.h"
#include "link/packets.h"

namespace {

// printf's "%0.<n>f" with a full stop. Qt's own formatting (QString::asprintf, number) is
// locale-independent too, but rounds exact ties away from zero where printf rounds them to
// even ("-3.2" for -3.25 with one decimal); check::FormatFixed keeps printf's digits.
QString Fixed(double value, int decimals) {
    return QString::fromStdString(check::FormatFixed(value, decimals));
}

}  // namespace

// "Hz=%0.4lf +-%0.4lfg\nZ=%0.4lf +-%0.4lfg\nDistance=%0.4lf +-%0.4lfmm"
QString MeasurementResultText(const MeasurementResult& r) {
    return QStringLiteral("Hz=%1 +-%2g\nZ=%3 +-%4g\nDistance=%5 +-%6mm")
        .arg(Fixed(r.hz, 4), Fixed(r.hzSigma, 4), Fixed(r.v, 4), Fixed(r.vSigma, 4),
             Fixed(r.distance, 4), Fixed(r.distanceSigma, 4));
}

// "HZ=%0.4lfg, V=%0.4lfg, Distance=%0.4lfmm"
QString ReflectorPositionText(double hz, double v, double distance) {
    return QStringLiteral("HZ=%1g, V=%2g, Distance=%3mm")
        .arg(Fixed(hz, 4), Fixed(v, 4), Fixed(distance, 4));
}

// "%0.1f°C", with a real degree sign.
QString TemperatureText(double celsius) {
    return Fixed(celsius, 1) + QChar(0x00B0) + QLatin1Char('C');
}

QString PressureText(double millibar) {
    return Fixed(millibar, 1) + QStringLiteral("mBar");
}

QString HumidityText(double percent) {
    return Fixed(percent, 1) + QLatin1Char('%');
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
