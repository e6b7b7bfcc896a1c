#include "control/answer_texts.h"

#include <QByteArray>
#include <cstring>

#include "check/measurement_series.h"

QString MeasurementResultText(const MeasurementResult& r) {
    return QString::asprintf("Hz=%0.4lf +-%0.4lfg\nZ=%0.4lf +-%0.4lfg\nDistance=%0.4lf +-%0.4lfmm",
                             r.hz, r.hzSigma, r.v, r.vSigma, r.distance, r.distanceSigma);
}

QString ReflectorPositionText(double hz, double v, double distance) {
    return QString::asprintf("HZ=%0.4lfg, V=%0.4lfg, Distance=%0.4lfmm", hz, v, distance);
}

QString TemperatureText(double celsius) {
    // The format is read as UTF-8; "\u00B0" is the degree sign.
    return QString::asprintf("%0.1f\u00B0C", celsius);
}

QString PressureText(double millibar) {
    return QString::asprintf("%0.1fmBar", millibar);
}

QString HumidityText(double percent) {
    return QString::asprintf("%0.1f%%", percent);
}

QString CommandAnswerText(std::int32_t command, std::int32_t status) {
    return QString::asprintf("OnCommandAnswer, command %d, status %d\n", command, status);
}

QString ErrorAnswerText(std::int32_t command, std::int32_t error) {
    return QString::asprintf("OnErrorAnswer, command %d, error %d\n", command, error);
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
