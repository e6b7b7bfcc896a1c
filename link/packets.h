// The tracker packet vocabulary.
//
// Every packet is a fixed-layout record of little-endian fields, each a multiple of 4 bytes
// long and following the previous one without a gap. A double is therefore only 4-aligned on
// the wire (a command's first double sits at +12), so every record here is packed to 4 and
// its size and offsets are checked at compile time. The host must be little-endian: the
// records are sent and read as they lie in memory.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace TrackerApi {

static_assert(std::endian::native == std::endian::little,
              "the tracker packets are little-endian and are sent as they lie in memory");
static_assert(sizeof(double) == 8 && sizeof(std::int32_t) == 4 && sizeof(char16_t) == 2);

// The kind of a packet, at +4 of every packet.
enum class DataType : std::int32_t {
    Command = 0,
    Error = 1,
    SingleMeasurement = 2,
    MultiMeasurement = 3,
    StationaryProbeMeasurement = 4,
    ContinuousProbeMeasurement = 5,
    NivelMeasurement = 6,
    ReflectorPos = 7,
    SystemStatusChange = 8,
    SingleMeasurement2 = 9,
    MultiMeasurement2 = 10,
    ProbePos = 11,
};
inline constexpr std::int32_t kDataTypeCount = 12;

// Command codes, at +8 of every command packet and command answer. 50, 135, 141 and 143 are
// unassigned and therefore absent.
enum class CommandCode : std::int32_t {
    ExitApplication = 0,
    GetSystemStatus = 1,
    GetTrackerStatus = 2,
    SetTemperatureRange = 3,
    GetTemperatureRange = 4,
    SetUnits = 5,
    GetUnits = 6,
    Initialize = 7,
    ReleaseMotors = 8,
    ActivateCameraView = 9,
    Park = 10,
    SwitchLaser = 11,
    SetStationOrientationParams = 12,
    GetStationOrientationParams = 13,
    SetTransformationParams = 14,
    GetTransformationParams = 15,
    SetBoxRegionParams = 16,
    GetBoxRegionParams = 17,
    SetSphereRegionParams = 18,
    GetSphereRegionParams = 19,
    SetEnvironmentParams = 20,
    GetEnvironmentParams = 21,
    SetRefractionParams = 22,
    GetRefractionParams = 23,
    SetMeasurementMode = 24,
    GetMeasurementMode = 25,
    SetCoordinateSystemType = 26,
    GetCoordinateSystemType = 27,
    SetStationaryModeParams = 28,
    GetStationaryModeParams = 29,
    SetContinuousTimeModeParams = 30,
    GetContinuousTimeModeParams = 31,
    SetContinuousDistanceModeParams = 32,
    GetContinuousDistanceModeParams = 33,
    SetSphereCenterModeParams = 34,
    GetSphereCenterModeParams = 35,
    SetCircleCenterModeParams = 36,
    GetCircleCenterModeParams = 37,
    SetGridModeParams = 38,
    GetGridModeParams = 39,
    SetReflector = 40,
    GetReflector = 41,
    GetReflectors = 42,
    SetSearchParams = 43,
    GetSearchParams = 44,
    SetAdmParams = 45,
    GetAdmParams = 46,
    SetSystemSettings = 47,
    GetSystemSettings = 48,
    StartMeasurement = 49,
    StartNivelMeasurement = 51,
    StopMeasurement = 52,
    ChangeFace = 53,
    GoBirdBath = 54,
    GoPosition = 55,
    GoPositionHVD = 56,
    PositionRelativeHV = 57,
    PointLaser = 58,
    PointLaserHVD = 59,
    MoveHV = 60,
    GoNivelPosition = 61,
    GoLastMeasuredPoint = 62,
    FindReflector = 63,
    Unknown = 64,
    LookForTarget = 65,
    GetDirection = 66,
    CallOrientToGravity = 67,
    ClearTransformationNominalPointList = 68,
    ClearTransformationActualPointList = 69,
    AddTransformationNominalPoint = 70,
    AddTransformationActualPoint = 71,
    SetTransformationInputParams = 72,
    GetTransformationInputParams = 73,
    CallTransformation = 74,
    GetTransformedPoints = 75,
    ClearDrivePointList = 76,
    AddDrivePoint = 77,
    CallIntermediateCompensation = 78,
    SetCompensation = 79,
    SetStatisticMode = 80,
    GetStatisticMode = 81,
    GetStillImage = 82,
    SetCameraParams = 83,
    GetCameraParams = 84,
    GetCompensation = 85,
    GetCompensations = 86,
    CheckBirdBath = 87,
    GetTrackerDiagnostics = 88,
    GetADMInfo = 89,
    GetTPInfo = 90,
    GetNivelInfo = 91,
    SetLaserOnTimer = 92,
    GetLaserOnTimer = 93,
    ConvertDisplayCoordinates = 94,
    GoBirdBath2 = 95,
    SetTriggerSource = 96,
    GetTriggerSource = 97,
    GetFace = 98,
    GetCameras = 99,
    GetCamera = 100,
    SetMeasurementCameraMode = 101,
    GetMeasurementCameraMode = 102,
    GetProbes = 103,
    GetProbe = 104,
    GetTipAdapters = 105,
    GetTipAdpater = 106,
    GetCamToTrackerCompensations = 107,
    GetCamToTrackerCompensation = 108,
    SetCamToTrackerCompensation = 109,
    GetProbeCompensations = 110,
    GetProbeCompensation = 111,
    SetProbeCompensation = 112,
    GetTipToProbeCompensations = 113,
    GetTipToProbeCompensation = 114,
    SetExternTriggerParams = 115,
    GetExternTriggerParams = 116,
    GetErrorEllipsoid = 117,
    GetMeasurementCameraInfo = 118,
    GetMeasurementProbeInfo = 119,
    SetLongSystemParam = 120,
    GetLongSystemParam = 121,
    GetMeasurementStatusInfo = 122,
    GetCompensations2 = 123,
    GetCurrentPrismPosition = 124,
    SetDoubleSystemParam = 125,
    GetDoubleSystemParam = 126,
    GetObjectTemperature = 127,
    GetTriggerBoardInfo = 128,
    GetOverviewCameraInfo = 129,
    ClearCommandQueue = 130,
    GetADMInfo2 = 131,
    GetTrackerInfo = 132,
    GetNivelInfo2 = 133,
    RestoreStartupConditions = 134,
    GetTipToProbeCompensations2 = 136,
    SetTipAdapter = 137,
    GetATRInfo = 138,
    GetMeteoStationInfo = 139,
    GetATInfo = 140,
    GetSystemSoftwareVersion = 142,
    SystemPowerDown = 144,
};
inline constexpr std::int32_t kHighestCommandCode = 144;

// True for the codes of the table; false for 50, 135, 141, 143, negatives and above 144.
constexpr bool IsAssignedCommandCode(std::int32_t code) {
    return code >= 0 && code <= kHighestCommandCode && code != 50 && code != 135 && code != 141 &&
           code != 143;
}

// The result status of a command answer: 0 is success, anything else a failure number that
// is shown to the operator as it stands.
using ResultStatus = std::int32_t;
inline constexpr ResultStatus kResultSuccess = 0;

// The largest packet the receiver accepts (its receive buffer).
inline constexpr std::int32_t kMaxPacketSize = 262144;

// Tracker system parameter of the inclination sensor (value 2 on, 0 off).
inline constexpr std::int32_t kInclinationSensorParam = 5002;

#pragma pack(push, 4)

struct PacketHeader {
    std::int32_t packetSize;
    DataType dataType;
};

struct CommandHeader {
    std::int32_t packetSize;
    DataType dataType;
    CommandCode command;
};

struct AnswerHeader {
    std::int32_t packetSize;
    DataType dataType;
    CommandCode command;
    ResultStatus status;
};

struct ErrorPacket {
    std::int32_t packetSize;
    DataType dataType;  // Error
    CommandCode command;
    std::int32_t error;
};

struct SystemStatusChangePacket {
    std::int32_t packetSize;
    DataType dataType;  // SystemStatusChange
    std::int32_t status;
};

// Five unit selectors, in the order of the GetUnits answer and the SetUnits command.
struct UnitSettings {
    std::int32_t value[5];
};

// Nine system-settings values, in the order of the GetSystemSettings answer and the
// SetSystemSettings command. The tool changes only value[5] (the sixth).
struct SystemSettings {
    std::int32_t value[9];
};

// ---- Command packets: one record per command the tool sends. Each constructor fills every
// field, so a record is a complete packet once built and its size field equals sizeof.

template <CommandCode Code>
struct ParameterlessCommand {
    CommandHeader header{sizeof(CommandHeader), DataType::Command, Code};
};
using GetUnitsCommand = ParameterlessCommand<CommandCode::GetUnits>;
using InitializeCommand = ParameterlessCommand<CommandCode::Initialize>;
using GetMeasurementModeCommand = ParameterlessCommand<CommandCode::GetMeasurementMode>;
using GetReflectorCommand = ParameterlessCommand<CommandCode::GetReflector>;
using GetReflectorsCommand = ParameterlessCommand<CommandCode::GetReflectors>;
using GetSystemSettingsCommand = ParameterlessCommand<CommandCode::GetSystemSettings>;
using StartMeasurementCommand = ParameterlessCommand<CommandCode::StartMeasurement>;
using GetTrackerInfoCommand = ParameterlessCommand<CommandCode::GetTrackerInfo>;
// The two-face check's: turn the head into the other face, ask which face it is in.
using ChangeFaceCommand = ParameterlessCommand<CommandCode::ChangeFace>;
using GetFaceCommand = ParameterlessCommand<CommandCode::GetFace>;

// A command with one int32 parameter at +12.
template <CommandCode Code>
struct Int32Command {
    explicit Int32Command(std::int32_t v) : value(v) {}
    CommandHeader header{sizeof(Int32Command), DataType::Command, Code};
    std::int32_t value;
};
using SetMeasurementModeCommand = Int32Command<CommandCode::SetMeasurementMode>;
using SetCoordinateSystemTypeCommand = Int32Command<CommandCode::SetCoordinateSystemType>;
using SetReflectorCommand = Int32Command<CommandCode::SetReflector>;
using GetLongSystemParamCommand = Int32Command<CommandCode::GetLongSystemParam>;

struct SetUnitsCommand {
    explicit SetUnitsCommand(const UnitSettings& u) : units(u) {}
    CommandHeader header{sizeof(SetUnitsCommand), DataType::Command, CommandCode::SetUnits};
    UnitSettings units;
};

struct SetSystemSettingsCommand {
    explicit SetSystemSettingsCommand(const SystemSettings& s) : settings(s) {}
    CommandHeader header{sizeof(SetSystemSettingsCommand), DataType::Command,
                         CommandCode::SetSystemSettings};
    SystemSettings settings;
};

struct PositionRelativeHVCommand {
    PositionRelativeHVCommand(double hz, double v) : hzStep(hz), vStep(v) {}
    CommandHeader header{sizeof(PositionRelativeHVCommand), DataType::Command,
                         CommandCode::PositionRelativeHV};
    double hzStep;
    double vStep;
};

struct FindReflectorCommand {
    explicit FindReflectorCommand(double p) : parameter(p) {}
    CommandHeader header{sizeof(FindReflectorCommand), DataType::Command,
                         CommandCode::FindReflector};
    double parameter;
};

struct SetLongSystemParamCommand {
    SetLongSystemParamCommand(std::int32_t number, std::int32_t v) : parameter(number), value(v) {}
    CommandHeader header{sizeof(SetLongSystemParamCommand), DataType::Command,
                         CommandCode::SetLongSystemParam};
    std::int32_t parameter;
    std::int32_t value;
};

// ---- Packets the tool reads. The decoder reads them by offset through a bounds-checked
// reader; these records exist for whoever builds such packets (the simulator, tests).

struct SingleMeasurementPacket {
    PacketHeader header;
    std::uint8_t notInterpreted1[12];
    double hz;             // +20, gon
    double v;              // +28, zenith angle, gon
    double distance;       // +36, mm
    double hzSigma;        // +44
    double vSigma;         // +52
    double distanceSigma;  // +60
    std::uint8_t notInterpreted2[64];
    double temperature;  // +132
    double pressure;     // +140
    double humidity;     // +148
};

struct ReflectorPosPacket {
    PacketHeader header;
    std::uint8_t notInterpreted[4];
    double hz;        // +12
    double v;         // +20
    double distance;  // +28
};

// One answer of the GetReflectors list; the server sends one per reflector.
struct ReflectorEntry {
    AnswerHeader header;
    std::int32_t totalReflectors;  // +16
    std::int32_t reflectorId;      // +20
    std::int32_t int32Value;       // +24, not interpreted
    double doubleValue;            // +28, not interpreted
    char16_t name[32];             // +36, UTF-16LE
};

struct TrackerInfoAnswer {
    AnswerHeader header;
    std::int32_t value16;       // +16
    char16_t productName[32];   // +20
    std::int32_t serialNumber;  // +84
    std::int32_t value88;
    std::int32_t flag92;
    std::int32_t flag96;
    std::int32_t flag100;
    double value104;
    double value112;
    double value120;
    std::int32_t value128;
    std::int32_t value132;
    double value136;
    double value144;
    std::int32_t value152;
    std::int32_t value156;
    std::int32_t value160;
};

#pragma pack(pop)

// ---- Layout checks: every size and offset the protocol fixes.
static_assert(sizeof(DataType) == 4 && sizeof(CommandCode) == 4);
static_assert(sizeof(PacketHeader) == 8);
static_assert(sizeof(CommandHeader) == 12 && offsetof(CommandHeader, command) == 8);
static_assert(sizeof(AnswerHeader) == 16 && offsetof(AnswerHeader, status) == 12);
static_assert(sizeof(ErrorPacket) == 16 && offsetof(ErrorPacket, command) == 8 &&
              offsetof(ErrorPacket, error) == 12);
static_assert(sizeof(SystemStatusChangePacket) == 12 &&
              offsetof(SystemStatusChangePacket, status) == 8);
static_assert(sizeof(UnitSettings) == 20 && sizeof(SystemSettings) == 36);

static_assert(sizeof(GetUnitsCommand) == 12);
static_assert(sizeof(SetMeasurementModeCommand) == 16 &&
              offsetof(SetMeasurementModeCommand, value) == 12);
static_assert(sizeof(SetUnitsCommand) == 32 && offsetof(SetUnitsCommand, units) == 12);
static_assert(sizeof(SetSystemSettingsCommand) == 48 &&
              offsetof(SetSystemSettingsCommand, settings) == 12);
static_assert(sizeof(PositionRelativeHVCommand) == 28 &&
              offsetof(PositionRelativeHVCommand, hzStep) == 12 &&
              offsetof(PositionRelativeHVCommand, vStep) == 20);
static_assert(sizeof(FindReflectorCommand) == 20 &&
              offsetof(FindReflectorCommand, parameter) == 12);
static_assert(sizeof(SetLongSystemParamCommand) == 20 &&
              offsetof(SetLongSystemParamCommand, parameter) == 12 &&
              offsetof(SetLongSystemParamCommand, value) == 16);
static_assert(sizeof(GetLongSystemParamCommand) == 16);

static_assert(sizeof(SingleMeasurementPacket) == 156 &&
              offsetof(SingleMeasurementPacket, hz) == 20 &&
              offsetof(SingleMeasurementPacket, v) == 28 &&
              offsetof(SingleMeasurementPacket, distance) == 36 &&
              offsetof(SingleMeasurementPacket, hzSigma) == 44 &&
              offsetof(SingleMeasurementPacket, vSigma) == 52 &&
              offsetof(SingleMeasurementPacket, distanceSigma) == 60 &&
              offsetof(SingleMeasurementPacket, temperature) == 132 &&
              offsetof(SingleMeasurementPacket, pressure) == 140 &&
              offsetof(SingleMeasurementPacket, humidity) == 148);
static_assert(sizeof(ReflectorPosPacket) == 36 && offsetof(ReflectorPosPacket, hz) == 12 &&
              offsetof(ReflectorPosPacket, v) == 20 &&
              offsetof(ReflectorPosPacket, distance) == 28);
static_assert(sizeof(ReflectorEntry) == 100 && offsetof(ReflectorEntry, totalReflectors) == 16 &&
              offsetof(ReflectorEntry, reflectorId) == 20 &&
              offsetof(ReflectorEntry, doubleValue) == 28 && offsetof(ReflectorEntry, name) == 36);
static_assert(sizeof(TrackerInfoAnswer) == 164 && offsetof(TrackerInfoAnswer, productName) == 20 &&
              offsetof(TrackerInfoAnswer, serialNumber) == 84 &&
              offsetof(TrackerInfoAnswer, flag92) == 92 &&
              offsetof(TrackerInfoAnswer, value104) == 104 &&
              offsetof(TrackerInfoAnswer, value136) == 136 &&
              offsetof(TrackerInfoAnswer, value160) == 160);

}  // namespace TrackerApi
