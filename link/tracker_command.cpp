#include "link/tracker_command.h"

#include "platform/trace.h"

namespace TrackerApi {

CTrackerCommand::CTrackerCommand() {
    platform::Trace("CTrackerCommand()\n");
}

bool CTrackerCommand::SetUnits(UnitSettings units) {
    return Send(SetUnitsCommand(units));
}
bool CTrackerCommand::GetUnits() {
    return Send(GetUnitsCommand{});
}
bool CTrackerCommand::Initialize() {
    return Send(InitializeCommand{});
}
bool CTrackerCommand::SetMeasurementMode(std::int32_t mode) {
    return Send(SetMeasurementModeCommand(mode));
}
bool CTrackerCommand::GetMeasurementMode() {
    return Send(GetMeasurementModeCommand{});
}
bool CTrackerCommand::SetCoordinateSystemType(std::int32_t type) {
    return Send(SetCoordinateSystemTypeCommand(type));
}
bool CTrackerCommand::SetReflector(std::int32_t reflectorId) {
    return Send(SetReflectorCommand(reflectorId));
}
bool CTrackerCommand::GetReflector() {
    return Send(GetReflectorCommand{});
}
bool CTrackerCommand::GetReflectors() {
    return Send(GetReflectorsCommand{});
}
bool CTrackerCommand::SetSystemSettings(SystemSettings settings) {
    return Send(SetSystemSettingsCommand(settings));
}
bool CTrackerCommand::GetSystemSettings() {
    return Send(GetSystemSettingsCommand{});
}
bool CTrackerCommand::StartMeasurement() {
    return Send(StartMeasurementCommand{});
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
    return Send(GetTrackerInfoCommand{});
}

}  // namespace TrackerApi
