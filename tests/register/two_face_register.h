// Two-face checks kept in a register as the two-face window keeps them: a series of readings
// of three targets (near and low, mid and level, far and high), stored one by one, evaluated
// and recorded.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <cmath>

#include "check/two_face.h"
#include "check/two_face_json.h"
#include "register/register.h"

namespace records_test {

namespace tf = check::two_face;

// The readings of a tracker whose back face reads Hz off by backHzError gon (0: both faces
// name one point), every angle with the standard deviation angleSd gon.
inline tf::Series TwoFaceReadings(double backHzError = 0, double angleSd = 0.0003) {
    struct Sight {
        const char* target;
        double distance, hz, v;
    };
    constexpr Sight kSights[] = {
        {"1", 2000, 30, 140}, {"2", 6000, 130, 100}, {"3", 12000, 250, 70}};
    tf::Series series;
    for (const Sight& s : kSights) {
        series.push_back(
            {s.target, tf::Face::Front, {s.distance, 0.002, s.hz, angleSd, s.v, angleSd}});
        series.push_back(
            {s.target,
             tf::Face::Back,
             {s.distance, 0.002, s.hz + 200 + backHzError, angleSd, 400 - s.v, angleSd}});
    }
    return series;
}

struct RecordedTwoFace {
    qint64 seriesId = 0;
    qint64 checkId = 0;
    tf::Result result;
};

// A two-face series of these readings of the tracker, stored and recorded as a check.
inline RecordedTwoFace RecordTwoFace(records::Register& reg, const tf::Series& readings,
                                     const QString& trackerSerial = QStringLiteral("AT-0815"),
                                     const tf::Settings& settings = {}) {
    RecordedTwoFace recorded;
    records::SeriesStart start;
    start.trackerAddress = QStringLiteral("127.0.0.1");
    start.productName = QStringLiteral("Tracker simulator");
    start.trackerSerial = trackerSerial;
    start.target = QStringLiteral("CCR 1.5\"");
    start.kind = QString::fromLatin1(records::kTwoFaceKind);
    for (std::size_t i = 0; i < readings.size(); ++i) {
        records::StoredMeasurement m;
        m.values = readings[i].value;
        m.faceTarget = QString::fromStdString(readings[i].target);
        m.face = readings[i].face == tf::Face::Back ? 2 : 1;
        if (i == 0) {
            const auto started = reg.StartSeriesWith(start, 1, m);
            EXPECT_TRUE(started) << started.Error().message.toStdString();
            recorded.seriesId = started ? started.Value() : 0;
        } else {
            EXPECT_TRUE(reg.StoreMeasurement(recorded.seriesId, static_cast<int>(i + 1), m));
        }
    }
    std::string refusal;
    const std::optional<tf::Result> result = tf::Evaluate(readings, settings, &refusal);
    EXPECT_TRUE(result) << refusal;
    if (!result) {
        return recorded;
    }
    recorded.result = *result;
    const auto check = reg.RecordTwoFaceCheck(recorded.seriesId, readings, *result,
                                              tf::JudgementJson(*result), QStringLiteral("1.0.0"));
    EXPECT_TRUE(check) << check.Error().message.toStdString();
    recorded.checkId = check ? check.Value() : 0;
    return recorded;
}

}  // namespace records_test
