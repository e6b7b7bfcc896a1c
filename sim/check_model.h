// The simulator's world: two targets, the three stands of an additive-constant check and a
// tracker head that turns, finds a reflector and measures it.
//
// Coordinates are in mm, x along the line from target 1 to target 2, z up, the tracker's
// tilting axis at z = 0 on every stand. Hz is read clockwise (400 gon to the turn) from a zero
// direction that differs per stand, as it does after every set-up of a real instrument; V is
// the zenith angle. Every measured slope distance carries the configured additive-constant
// error, so a check recovers k = -error (see sim/README.md).
#pragma once

#include <cstdint>
#include <optional>
#include <random>

namespace sim {

struct ModelConfig {
    double baselineMm = 5000.0;  // horizontal distance between the targets
    double additiveErrorMm = 0.0;
    // Standard deviations of the Gaussian noise, which the measurement packets also report.
    double sigmaDistanceMm = 0.002;
    double sigmaHzGon = 0.0003;
    double sigmaVGon = 0.0004;
    std::uint64_t seed = 1;
    double temperatureC = 20.0;
    double pressureMbar = 1013.25;
    double humidityPercent = 45.0;
    // Idle positions carry the same noise as measurements, drawn apart from them: a real
    // tracker's last digits move all the time while it follows a reflector.
    bool positionNoise = true;
    int startStand = 1;
    // Moves to the next stand when a third measurement is started at a stand.
    bool autoAdvance = true;
    // The angle system's errors (gon), on every reading: Hz off by beamOffset / sin V +
    // transitTilt cot V and V by verticalIndex in the front face, Hz by the same with the
    // other sign and V by verticalIndex in the back face, whose raw reading is Hz + 200 gon,
    // 400 gon - V.
    double beamOffsetGon = 0.0;
    double transitTiltGon = 0.0;
    double verticalIndexGon = 0.0;
    // The two-face world instead of the two targets of the additive-constant check: one stand
    // and three targets, near and low, mid and level, far and high. With autoAdvance the head
    // moves on to the next target when it comes back to the front face after a back-face
    // measurement.
    bool twoFaceTargets = false;
    // ChangeFace is answered but the head stays in its face (a fault to show).
    bool stuckFace = false;
};

// One observation of a target from the tracker: gon, gon, mm.
struct Polar {
    double hz = 0;
    double v = 0;
    double distance = 0;
};

struct Measurement {
    Polar value;
    Polar sigma;
    double temperatureC = 0;
    double pressureMbar = 0;
    double humidityPercent = 0;
    int stand = 0;
    int target = 0;
};

class CheckModel {
  public:
    static constexpr int kFirstInside = 1;
    static constexpr int kOutside = 2;
    static constexpr int kSecondInside = 3;
    static constexpr int kStandCount = 3;
    static constexpr int kTargetCount = 2;
    static constexpr int kTwoFaceTargetCount = 3;
    static constexpr int kFrontFace = 1;
    static constexpr int kBackFace = 2;
    // How far from the head's direction FindReflector still catches a reflector.
    static constexpr double kSearchWindowGon = 2.0;

    explicit CheckModel(const ModelConfig& config);

    int Stand() const { return m_stand; }
    // The target the head points at (1 or 2); meaningful while Locked().
    int AimedTarget() const { return m_aimed; }
    bool Locked() const { return m_locked; }
    int MeasurementsAtStand() const { return m_measuredHere; }

    // Sets the tracker up on a stand (1, 2 or 3) and points it at the stand's first target:
    // target 1 from the inside stands, the far target (also 1) from the outside stand.
    void MoveTo(int stand);
    // Points the head at a target (1 or 2; up to 3 in the two-face world) and locks on it.
    void Aim(int target);
    int TargetCount() const;
    // The head's face: kFrontFace or kBackFace.
    int Face() const { return m_face; }
    // Turns the head 200 gon and the transit over: the other face, the reflector kept.
    void ChangeFace();
    // Turns the head; the reflector is lost until FindReflector.
    void Rotate(double hzStepGon, double vStepGon);
    // Locks on the target nearest the head's direction within the search window.
    bool FindReflector();

    // The target as seen from the current stand, without error or noise.
    Polar TrueObservation(int target) const;
    // The same as the head reads it in its face, with the angle system's errors.
    Polar Reading(const Polar& truth) const;
    // A single measurement of the aimed target: the true values plus the additive error and
    // noise scaled by noiseScale. Empty when the head has lost the reflector. From the
    // outside stand the head moves on to the other target afterwards (far, then near).
    std::optional<Measurement> Measure(double noiseScale);
    // What the tracker reports while idle: the locked target with the additive error and,
    // unless positionNoise is off, noise scaled by noiseScale. Empty when not locked.
    std::optional<Polar> Position(double noiseScale);

  private:
    struct Setup {
        double x, y;
        double zeroGon;  // Hz reading of the +y direction
    };
    Setup StandSetup(int stand) const;
    void PointAt(int target);

    ModelConfig m_config;
    std::mt19937_64 m_rng;
    // Positions have their own generator: how many were sent before a measurement depends on
    // timing, and a seed must give the same measurements on every run.
    // (The distribution keeps a drawn value between calls, so it is not shared either.)
    std::mt19937_64 m_positionRng;
    std::normal_distribution<double> m_positionNormal{0.0, 1.0};
    std::normal_distribution<double> m_unitNormal{0.0, 1.0};
    int m_stand = kFirstInside;
    int m_aimed = 1;
    bool m_locked = true;
    int m_measuredHere = 0;
    int m_face = kFrontFace;
    bool m_backMeasured = false;  // a back-face measurement since the last change of face
    double m_headHz = 0;
    double m_headV = 100;
};

// An angle brought into [0, 400) gon.
double NormalizeGon(double gon);

}  // namespace sim
