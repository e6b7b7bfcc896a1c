#include "sim/check_model.h"

#include <cmath>
#include <numbers>

namespace sim {
namespace {

constexpr double kGonPerRadian = 200.0 / std::numbers::pi;

struct Point {
    double x, y, z;
};

// The two targets, a little above and below the tilting axis so that the zenith angles are
// not exactly 100 gon and the horizontal projection matters (12 mm and -8 mm on a 5 m
// baseline; heights scale with it, like the stands, so that the angles do not depend on it).
Point TargetPosition(int target, double baseline) {
    return target == 1 ? Point{0.0, 0.0, 0.0024 * baseline}
                       : Point{baseline, 0.0, -0.0016 * baseline};
}

// Difference of two angles brought into [-200, 200) gon.
double SignedGonDifference(double a, double b) {
    return NormalizeGon(a - b + 200.0) - 200.0;
}

}  // namespace

double NormalizeGon(double gon) {
    double r = std::fmod(gon, 400.0);
    if (r < 0) {
        r += 400.0;
    }
    return r >= 400.0 ? 0.0 : r;
}

CheckModel::CheckModel(const ModelConfig& config)
    : m_config(config), m_rng(config.seed), m_positionRng(~config.seed) {
    MoveTo(config.startStand);
}

// Stand positions scale with the baseline so that the angles stay the same for any target
// distance. The inside stands lie a little off the line between the targets (the two
// directions differ from 200 gon by about 0.3 gon), the outside stand lies beyond target 2,
// half a baseline away, almost on the line.
CheckModel::Setup CheckModel::StandSetup(int stand) const {
    const double l = m_config.baselineMm;
    switch (stand) {
        case kOutside:
            return {1.5 * l, 0.00006 * l, 105.4321};
        case kSecondInside:
            return {0.4506 * l, 0.0008 * l, 287.6543};
        default:
            return {0.45 * l, 0.001 * l, 12.3456};
    }
}

// The two-face world: from one stand, its Hz zero as stand 1's, three sights as the check
// sets them out.
static Polar TwoFaceTarget(int target) {
    switch (target) {
        case 1:
            return {32.1098, 140.2345, 2000.0};  // near and low
        case 2:
            return {130.4567, 100.4321, 6000.0};  // mid and level
        default:
            return {251.2345, 70.8765, 12000.0};  // far and high
    }
}

int CheckModel::TargetCount() const {
    return m_config.twoFaceTargets ? kTwoFaceTargetCount : kTargetCount;
}

Polar CheckModel::Reading(const Polar& truth) const {
    const double v = truth.v / kGonPerRadian;
    const double hzError =
        m_config.beamOffsetGon / std::sin(v) + m_config.transitTiltGon * std::cos(v) / std::sin(v);
    Polar r = truth;
    if (m_face == kFrontFace) {
        r.hz = NormalizeGon(truth.hz + hzError);
        r.v = truth.v + m_config.verticalIndexGon;
    } else {
        r.hz = NormalizeGon(truth.hz + 200.0 - hzError);
        r.v = 400.0 - truth.v + m_config.verticalIndexGon;
    }
    return r;
}

void CheckModel::ChangeFace() {
    if (m_config.stuckFace) {
        return;
    }
    const bool backDone = m_backMeasured;
    m_face = m_face == kFrontFace ? kBackFace : kFrontFace;
    m_backMeasured = false;
    m_headHz = NormalizeGon(m_headHz + 200.0);
    m_headV = 400.0 - m_headV;
    if (m_config.twoFaceTargets && m_config.autoAdvance && m_face == kFrontFace && backDone) {
        Aim(m_aimed % kTwoFaceTargetCount + 1);
    }
}

Polar CheckModel::TrueObservation(int target) const {
    if (m_config.twoFaceTargets) {
        Polar p = TwoFaceTarget(target);
        p.hz = NormalizeGon(p.hz + StandSetup(kFirstInside).zeroGon);
        return p;
    }
    const Setup s = StandSetup(m_stand);
    const Point t = TargetPosition(target, m_config.baselineMm);
    const double dx = t.x - s.x;
    const double dy = t.y - s.y;
    const double dz = t.z;
    const double horizontal = std::hypot(dx, dy);
    Polar p;
    p.hz = NormalizeGon(std::atan2(dx, dy) * kGonPerRadian + s.zeroGon);
    p.v = std::atan2(horizontal, dz) * kGonPerRadian;
    p.distance = std::hypot(horizontal, dz);
    return p;
}

void CheckModel::PointAt(int target) {
    const Polar p = Reading(TrueObservation(target));
    m_headHz = p.hz;
    m_headV = p.v;
}

void CheckModel::MoveTo(int stand) {
    m_stand = (stand >= 1 && stand <= kStandCount) ? stand : kFirstInside;
    m_measuredHere = 0;
    Aim(1);
}

void CheckModel::Aim(int target) {
    m_aimed = target >= 1 && target <= TargetCount() ? target : 1;
    m_locked = true;
    PointAt(m_aimed);
}

void CheckModel::Rotate(double hzStepGon, double vStepGon) {
    m_headHz = NormalizeGon(m_headHz + hzStepGon);
    m_headV += vStepGon;
    m_locked = false;
}

bool CheckModel::FindReflector() {
    // Prefer the target the operator meant: from the outside stand both lie in the window.
    int best = 0;
    double bestOff = kSearchWindowGon;
    for (int target = m_aimed, n = 0; n < TargetCount(); ++n, target = target % TargetCount() + 1) {
        const Polar p = Reading(TrueObservation(target));
        const double off =
            std::max(std::abs(SignedGonDifference(p.hz, m_headHz)), std::abs(p.v - m_headV));
        if (off < bestOff) {
            best = target;
            bestOff = off;
            if (target == m_aimed) {
                break;
            }
        }
    }
    if (best == 0) {
        return false;
    }
    Aim(best);
    return true;
}

std::optional<Measurement> CheckModel::Measure(double noiseScale) {
    if (m_config.autoAdvance && !m_config.twoFaceTargets && m_measuredHere >= 2) {
        MoveTo(m_stand % kStandCount + 1);
    }
    if (!m_locked) {
        return std::nullopt;
    }
    Measurement m;
    m.stand = m_stand;
    m.target = m_aimed;
    m.sigma = {m_config.sigmaHzGon * noiseScale, m_config.sigmaVGon * noiseScale,
               m_config.sigmaDistanceMm * noiseScale};
    const Polar truth = Reading(TrueObservation(m_aimed));
    // Drawn in a fixed order so that a seed gives the same series on every run.
    const double nd = m_unitNormal(m_rng);
    const double nh = m_unitNormal(m_rng);
    const double nv = m_unitNormal(m_rng);
    m.value.distance = truth.distance + m_config.additiveErrorMm + nd * m.sigma.distance;
    m.value.hz = NormalizeGon(truth.hz + nh * m.sigma.hz);
    m.value.v = truth.v + nv * m.sigma.v;
    m.temperatureC = m_config.temperatureC;
    m.pressureMbar = m_config.pressureMbar;
    m.humidityPercent = m_config.humidityPercent;
    ++m_measuredHere;
    m_backMeasured = m_backMeasured || m_face == kBackFace;
    if (m_stand == kOutside && !m_config.twoFaceTargets) {
        Aim(3 - m_aimed);
    }
    return m;
}

std::optional<Polar> CheckModel::Position(double noiseScale) {
    if (!m_locked) {
        return std::nullopt;
    }
    Polar p = Reading(TrueObservation(m_aimed));
    p.distance += m_config.additiveErrorMm;
    if (m_config.positionNoise) {
        const double nd = m_positionNormal(m_positionRng);
        const double nh = m_positionNormal(m_positionRng);
        const double nv = m_positionNormal(m_positionRng);
        p.distance += nd * m_config.sigmaDistanceMm * noiseScale;
        p.hz = NormalizeGon(p.hz + nh * m_config.sigmaHzGon * noiseScale);
        p.v += nv * m_config.sigmaVGon * noiseScale;
    }
    return p;
}

}  // namespace sim
