#include "link/tracker_command.h"

#include "platform/trace.h"

namespace TrackerApi {
namespace {

// A packet without parameters is the same every time, so it is sent from a read-only
// constant. Built on the stack just before SendPacket copies it, its narrow stores could not
// be forwarded to the copy's wider loads, and the copy would wait for them to reach memory.
template <typename Packet>
constexpr Packet kConstantPacket{};

}  // namespace

CTrackerCommand::CTrackerCommand() {
    platform::Trace("CTrackerCommand()\n");
}

bool CTrackerCommand::SetUnits(UnitSettings units) {
    return Send(SetUnitsCommand(units));
}
bool CTrackerCommand::GetUnits() {
    return Send(kConstantPacket<GetUnitsCommand>);
}
bool CTrackerCommand::Initialize() {
    return Send(kConstantPacket<InitializeCommand>);
}
bool CTrackerCommand::SetMeasurementMode(std::int32_t mode) {
    return Send(SetMeasurementModeCommand(mode));
}
bool CTrackerCommand::GetMeasurementMode() {
    return Send(kConstantPacket<GetMeasurementModeCommand>);
}
bool CTrackerCommand::SetCoordinateSystemType(std::int32_t type) {
    return Send(SetCoordinateSystemTypeCommand(type));
}
bool CTrackerCommand::SetReflector(std::int32_t reflectorId) {
    return Send(SetReflectorCommand(reflectorId));
}
bool CTrackerCommand::GetReflector() {
    return Send(kConstantPacket<GetReflectorCommand>);
}
bool CTrackerCommand::GetReflectors() {
    return Send(kConstantPacket<GetReflectorsCommand>);
}
bool CTrackerCommand::SetSystemSettings(SystemSettings settings) {
    return Send(SetSystemSettingsCommand(settings));
}
bool CTrackerCommand::GetSystemSettings() {
    return Send(kConstantPacket<GetSystemSettingsCommand>);
}
bool CTrackerCommand::StartMeasurement() {
    return Send(kConstantPacket<StartMeasurementCommand>);
}
bool CTrackerCommand::PositionRelativeHV(double hzStep, double vStep) {
    return Send(PositionRelativeHVCommand(hzStep, vStep));
}
bool CTrackerCommand::FindReflector(double parameter) {
    return Send(FindReflectorCommand(parameter));
}
bool CTrackerCommand::SetLongSystemParam(std::int32_t parameterNumber, std::int32_t value) {
    return Send(SetLongSystemParamCommand(parameterNumber, value));
}
bool CTrackerCommand::GetLongSystemParam(std::int32_t parameterNumber) {
    return Send(GetLongSystemParamCommand(parameterNumber));
}
bool CTrackerCommand::GetTrackerInfo() {
    return Send(kConstantPacket<GetTrackerInfoCommand>);
}
bool CTrackerCommand::ChangeFace() {
    return Send(kConstantPacket<ChangeFaceCommand>);
}
bool CTrackerCommand::GetFace() {
    return Send(kConstantPacket<GetFaceCommand>);
}

}  // namespace TrackerApi
