#include "check/two_face.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "check/evaluation.h"

namespace check::two_face {
namespace {

double Squared(double value) {
    return value * value;
}

double Dot(const Point& a, const Point& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// An angle difference brought into (-200, 200] gon.
double WrappedGon(double gon) {
    double wrapped = std::fmod(gon, 400.0);
    if (wrapped > 200.0) {
        wrapped -= 400.0;
    } else if (wrapped <= -200.0) {
        wrapped += 400.0;
    }
    return wrapped;
}

bool IsFinite(const MeasurementResult& r) {
    for (double value : {r.distance, r.distanceSigma, r.hz, r.hzSigma, r.v, r.vSigma}) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

TargetResult CompareFaces(const std::string& target, const MeasurementResult& front,
                          const MeasurementResult& rawBack, const Settings& settings) {
    TargetResult t;
    t.target = target;
    t.front = front;
    t.back = TurnedBack(rawBack);
    t.frontPoint = ToPoint(front.distance, front.hz, front.v);
    t.backPoint = ToPoint(t.back.distance, t.back.hz, t.back.v);
    const Point delta{t.backPoint.x - t.frontPoint.x, t.backPoint.y - t.frontPoint.y,
                      t.backPoint.z - t.frontPoint.z};
    t.twoFaceError = std::sqrt(Dot(delta, delta));

    t.dHz = WrappedGon(front.hz - t.back.hz);
    t.dV = front.v - t.back.v;
    t.meanV = (front.v + t.back.v) / 2.0;

    // The directions of the sight halfway between the two faces' (the true sight, when the
    // faces' errors are equal and opposite): along the beam, across it horizontally (growing
    // Hz) and across it upwards (falling V).
    const double hz = GonToRadians(front.hz - t.dHz / 2.0);
    const double v = GonToRadians(t.meanV);
    const Point radial{std::sin(v) * std::cos(hz), std::sin(v) * std::sin(hz), std::cos(v)};
    const Point across{-std::sin(hz), std::cos(hz), 0.0};
    const Point up{-std::cos(v) * std::cos(hz), -std::cos(v) * std::sin(hz), std::sin(v)};
    t.radial = Dot(delta, radial);
    t.horizontal = Dot(delta, across);
    t.vertical = Dot(delta, up);

    // Each face's standard deviations act along the same three directions (the two sights
    // differ by no more than the error itself); the faces are independent.
    const auto acrossSigma = [](const MeasurementResult& r) {
        return r.distance * std::sin(GonToRadians(r.v)) * GonToRadians(r.hzSigma);
    };
    const auto upSigma = [](const MeasurementResult& r) {
        return r.distance * GonToRadians(r.vSigma);
    };
    t.uRadial = std::sqrt(Squared(front.distanceSigma) + Squared(rawBack.distanceSigma));
    t.uHorizontal = std::hypot(acrossSigma(front), acrossSigma(t.back));
    t.uVertical = std::hypot(upSigma(front), upSigma(t.back));
    if (t.twoFaceError > 0) {
        // The error is the length of the difference: its uncertainty is that of the
        // difference's component along itself.
        t.standardUncertainty = std::sqrt(Squared(t.radial / t.twoFaceError * t.uRadial) +
                                          Squared(t.horizontal / t.twoFaceError * t.uHorizontal) +
                                          Squared(t.vertical / t.twoFaceError * t.uVertical));
    } else {
        // Points that coincide give the length no direction: the largest part's uncertainty.
        t.standardUncertainty = std::max({t.uRadial, t.uHorizontal, t.uVertical});
    }
    t.expandedUncertainty = settings.coverageFactor * t.standardUncertainty;
    t.tolerance = settings.toleranceAMm + settings.toleranceBMmPerM * front.distance / 1000.0;

    t.uDHz = std::hypot(front.hzSigma, rawBack.hzSigma);
    t.uDV = std::hypot(front.vSigma, rawBack.vSigma);
    t.decision = Decide(t.twoFaceError, t.expandedUncertainty, t.tolerance, settings.rule);
    return t;
}

// Weighted least squares of dHz = c * (2 / sin V) + i * (2 cot V), and the weighted mean of
// dV / 2. The uncertainties are those the tracker's standard deviations give, widened by the
// scatter about the fit when that is larger (Birge ratio above 1): never smaller than what the
// residuals show.
ErrorSplit SplitErrors(const std::vector<TargetResult>& targets) {
    std::array<double, 3> normal{};  // [0][0], [0][1], [1][1]
    std::array<double, 2> right{};
    double indexWeights = 0, indexSum = 0;
    for (const TargetResult& t : targets) {
        const double v = GonToRadians(t.meanV);
        const double a = 2.0 / std::sin(v);
        const double b = 2.0 * std::cos(v) / std::sin(v);
        const double w = 1.0 / Squared(t.uDHz);
        normal[0] += w * a * a;
        normal[1] += w * a * b;
        normal[2] += w * b * b;
        right[0] += w * a * t.dHz;
        right[1] += w * b * t.dHz;
        const double wv = 1.0 / Squared(t.uDV / 2.0);
        indexWeights += wv;
        indexSum += wv * t.dV / 2.0;
    }
    const double det = normal[0] * normal[2] - normal[1] * normal[1];
    ErrorSplit split;
    split.beamOffset.value = (normal[2] * right[0] - normal[1] * right[1]) / det;
    split.transitTilt.value = (normal[0] * right[1] - normal[1] * right[0]) / det;
    split.verticalIndex.value = indexSum / indexWeights;

    double chiHz = 0, chiV = 0;
    for (const TargetResult& t : targets) {
        const double v = GonToRadians(t.meanV);
        const double fitted = split.beamOffset.value * 2.0 / std::sin(v) +
                              split.transitTilt.value * 2.0 * std::cos(v) / std::sin(v);
        chiHz += Squared((t.dHz - fitted) / t.uDHz);
        chiV += Squared((t.dV / 2.0 - split.verticalIndex.value) / (t.uDV / 2.0));
    }
    const double n = static_cast<double>(targets.size());
    const double widenHz = std::max(1.0, chiHz / (n - 2.0));
    const double widenV = std::max(1.0, chiV / (n - 1.0));
    split.beamOffset.uncertainty = std::sqrt(widenHz * normal[2] / det);
    split.transitTilt.uncertainty = std::sqrt(widenHz * normal[0] / det);
    split.verticalIndex.uncertainty = std::sqrt(widenV / indexWeights);

    // How far each error moves the points at the measured targets (root mean square, mm):
    // c by 2c D, i by 2i D cos V, x by 2x D.
    double beamMove = 0, tiltMove = 0, indexMove = 0;
    for (const TargetResult& t : targets) {
        const double d = t.front.distance;
        const double cosV = std::cos(GonToRadians(t.meanV));
        beamMove += Squared(2.0 * GonToRadians(split.beamOffset.value) * d);
        tiltMove += Squared(2.0 * GonToRadians(split.transitTilt.value) * d * cosV);
        indexMove += Squared(2.0 * GonToRadians(split.verticalIndex.value) * d);
    }
    const std::array<std::pair<const Estimate*, double>, 3> moves = {
        std::pair{&split.beamOffset, beamMove}, std::pair{&split.transitTilt, tiltMove},
        std::pair{&split.verticalIndex, indexMove}};
    const std::array<const char*, 3> names = {"beam offset", "transit tilt", "vertical index"};
    split.dominant = "none";
    double largest = -1;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Estimate& e = *moves[i].first;
        if (std::abs(e.value) > 2.0 * e.uncertainty && moves[i].second > largest) {
            largest = moves[i].second;
            split.dominant = names[i];
        }
    }
    return split;
}

}  // namespace

std::string_view DecisionText(Decision decision) {
    return DecisionName(decision);
}

std::string_view RuleText(Rule rule) {
    return RuleName(rule);
}

Point ToPoint(double distance, double hzGon, double vGon) {
    const double hz = GonToRadians(hzGon);
    const double v = GonToRadians(vGon);
    return {distance * std::sin(v) * std::cos(hz), distance * std::sin(v) * std::sin(hz),
            distance * std::cos(v)};
}

MeasurementResult TurnedBack(const MeasurementResult& back) {
    MeasurementResult turned = back;
    turned.hz = std::fmod(back.hz - 200.0, 400.0);
    if (turned.hz < 0) {
        turned.hz += 400.0;
    }
    turned.v = 400.0 - back.v;
    return turned;
}

Decision Decide(double error, double expandedUncertainty, double tolerance, Rule rule) {
    return DecideOn(error, expandedUncertainty, rule, tolerance).decision;
}

std::optional<Result> Evaluate(const Series& series, const Settings& settings,
                               std::string* refusal) {
    const auto refuse = [refusal](std::string why) -> std::optional<Result> {
        if (refusal) {
            *refusal = std::move(why);
        }
        return std::nullopt;
    };
    struct Faces {
        std::string target;
        std::optional<MeasurementResult> front, back;
    };
    std::vector<Faces> faces;
    for (const Reading& reading : series) {
        if (!IsFinite(reading.value)) {
            return refuse("target " + reading.target + ": a reading that is not a number");
        }
        auto it = std::find_if(faces.begin(), faces.end(),
                               [&](const Faces& f) { return f.target == reading.target; });
        if (it == faces.end()) {
            it = faces.insert(faces.end(), Faces{reading.target, {}, {}});
        }
        (reading.face == Face::Front ? it->front : it->back) = reading.value;
    }
    if (faces.empty()) {
        return refuse("no targets measured");
    }
    Result result;
    result.settings = settings;
    for (const Faces& f : faces) {
        if (!f.front || !f.back) {
            return refuse("target " + f.target + " has no " + (f.front ? "back" : "front") +
                          "-face measurement");
        }
        result.targets.push_back(CompareFaces(f.target, *f.front, *f.back, settings));
    }
    // One NOT OK target makes the check NOT OK; otherwise one without a decision leaves the
    // check without one.
    result.decision = Decision::Ok;
    for (const TargetResult& t : result.targets) {
        if (t.decision == Decision::NotOk) {
            result.decision = Decision::NotOk;
        } else if (t.decision == Decision::None && result.decision == Decision::Ok) {
            result.decision = Decision::None;
        }
    }

    double lowest = 2, highest = -2;
    for (const TargetResult& t : result.targets) {
        const double cosV = std::cos(GonToRadians(t.meanV));
        lowest = std::min(lowest, cosV);
        highest = std::max(highest, cosV);
    }
    if (result.targets.size() < 3) {
        result.noSplitReason = "the split needs three targets or more";
    } else if (!(highest - lowest >= kMinCosVSpread)) {
        result.noSplitReason = "the split needs targets at different zenith angles";
    } else {
        result.split = SplitErrors(result.targets);
    }
    return result;
}

}  // namespace check::two_face
