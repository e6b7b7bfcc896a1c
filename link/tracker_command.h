// The command encoder: one operation per tracker command the tool sends. Each builds the
// command's packet record on the stack (or takes the constant one of a command without
// parameters) and hands the whole packet to SendPacket once; the encoder holds no socket and
// no state.
#pragma once

#include <cstdint>

#include "link/packets.h"

namespace TrackerApi {

class CTrackerCommand {
  public:
    CTrackerCommand();

    // Takes the packet's first byte and its whole length (always its size field). The packet
    // lives in the calling operation, so the override must be done with it when it returns.
    virtual bool SendPacket(const void* packet, std::int32_t size) = 0;

    bool SetUnits(UnitSettings units);
    bool GetUnits();
    bool Initialize();
    bool SetMeasurementMode(std::int32_t mode);
    bool GetMeasurementMode();
    bool SetCoordinateSystemType(std::int32_t type);
    bool SetReflector(std::int32_t reflectorId);
    bool GetReflector();
    bool GetReflectors();
    bool SetSystemSettings(SystemSettings settings);
    bool GetSystemSettings();
    bool StartMeasurement();
    bool PositionRelativeHV(double hzStep, double vStep);
    bool FindReflector(double parameter);
    bool SetLongSystemParam(std::int32_t parameterNumber, std::int32_t value);
    bool GetLongSystemParam(std::int32_t parameterNumber);
    bool GetTrackerInfo();
    bool ChangeFace();
    bool GetFace();

  protected:
    // Not virtual: encoders are held by value and never deleted through this base.
    ~CTrackerCommand() = default;
    CTrackerCommand(const CTrackerCommand&) = default;
    CTrackerCommand& operator=(const CTrackerCommand&) = default;

  private:
    template <typename Packet>
    bool Send(const Packet& packet) {
        return SendPacket(&packet, static_cast<std::int32_t>(sizeof packet));
    }
};

}  // namespace TrackerApi
