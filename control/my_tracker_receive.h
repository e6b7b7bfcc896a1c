// CMyTrackerReceive: the tool's reactions to the tracker's answers. Each handler copies its
// packet's record out and hands it to the tracker session it is attached to; with none
// attached (a decoder used on its own) the reactions have nothing to show and do nothing.
// Follow-up commands go through m_followUp, never through the session's own encoder.
#pragma once

#include <cstdint>

#include "link/my_tracker_command.h"
#include "link/tracker_receive.h"

namespace control {
class TrackerSession;
}

class CMyTrackerReceive : public TrackerApi::CTrackerReceive {
  public:
    CMyTrackerReceive();

    // The session whose state the reactions change (nullptr: none).
    void Attach(control::TrackerSession* session) { m_session = session; }

    void OnCommandAnswer(const std::uint8_t* packet) override;
    void OnErrorAnswer(const std::uint8_t* packet) override;
    void OnSystemStatusChange(const std::uint8_t* packet) override;
    void OnSingleMeasurementAnswer(const std::uint8_t* packet) override;
    void OnReflectorPosAnswer(const std::uint8_t* packet) override;
    void OnGetUnitsAnswer(const TrackerApi::UnitSettings* units) override;
    void OnInitializeAnswer() override;
    void OnSetMeasurementModeAnswer() override;
    void OnGetMeasurementModeAnswer(std::int32_t mode) override;
    void OnSetReflectorAnswer() override;
    void OnGetReflectorAnswer(std::int32_t reflectorId) override;
    void OnGetReflectorsAnswer(std::int32_t total, std::int32_t reflectorId, std::int32_t value24,
                               double value28, const char16_t* name) override;
    void OnGetSystemSettingsAnswer(const TrackerApi::SystemSettings* settings) override;
    void OnPositionRelativeHVAnswer() override;
    void OnFindReflectorAnswer() override;
    void OnGetLongSystemParamAnswer(std::int32_t value) override;
    void OnChangeFaceAnswer() override;
    void OnGetFaceAnswer(std::int32_t face) override;
    void OnGetTrackerInfoAnswer(std::int32_t value16, const char16_t* productName,
                                std::int32_t serialNumber, std::int32_t value88, bool flag92,
                                bool flag96, bool flag100, double value104, double value112,
                                double value120, std::int32_t value128, std::int32_t value132,
                                double value136, double value144, std::int32_t value152,
                                std::int32_t value156, std::int32_t value160) override;

    CMyTrackerCommand m_followUp;

  private:
    control::TrackerSession* m_session = nullptr;
};
