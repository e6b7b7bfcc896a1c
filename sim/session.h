// One client's session with the simulated tracker server: bytes in, timed writes out.
//
// Protocol notes (server side):
// - Incoming bytes are cut into packets by the int32 size field at +0. A size below 8 or
//   above kMaxCommandPacket cannot be a command of this protocol and leaves no way to find
//   the next packet: the server answers with an error packet (command -1, kErrorMalformed)
//   and drops everything buffered. A partial packet waits for the rest.
// - A packet whose data type is not Command is answered with an error packet
//   (kErrorUnexpectedDataType) carrying the int32 at +8, if any, as the command.
// - A command shorter than its parameters gets an error packet (kErrorMalformed); a longer
//   one is accepted and the extra bytes ignored.
// - Every command gets exactly one answer (a command answer or, with --error-for, an error
//   packet) in the order received; GetReflectors gets one answer per reflector, each with
//   the total. Codes the server does not serve are answered with kStatusUnsupported.
// - StartMeasurement's answer is followed, after the measurement time, by one single-
//   measurement packet. Reflector positions flow while idle and locked (and while the sixth
//   system-settings value is not 0, which the tool clears while it starts a measurement);
//   a system-status packet follows Initialize and comes every status period.
// - Measured and position distances are given in the length unit chosen with SetUnits
//   (second value: 0 metre, 1 inch, 2 millimetre); angles always in gon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "link/packet_reader.h"
#include "link/packets.h"
#include "sim/check_model.h"
#include "sim/output_queue.h"

namespace sim {

// Result statuses and error numbers of this server (the tool shows them as plain numbers).
inline constexpr std::int32_t kStatusUnsupported = 1;
inline constexpr std::int32_t kStatusInvalidParameter = 2;
inline constexpr std::int32_t kStatusNoReflector = 3;
inline constexpr std::int32_t kStatusBusy = 4;
inline constexpr std::int32_t kErrorUnexpectedDataType = 1;
inline constexpr std::int32_t kErrorMalformed = 2;

// System-status numbers.
inline constexpr std::int32_t kSystemStatusNotInitialized = 0;
inline constexpr std::int32_t kSystemStatusReady = 1;

inline constexpr std::int32_t kMaxCommandPacket = 4096;
// Length-unit selectors (second UnitSettings value).
inline constexpr std::int32_t kUnitMetre = 0;
inline constexpr std::int32_t kUnitInch = 1;
inline constexpr std::int32_t kUnitMillimetre = 2;
// Key of --lying-size for the single-measurement packet (other keys are command codes).
inline constexpr std::int32_t kLyingMeasurement = -1;

// The single-measurement packet as this server sends it: the fields the tool reads, then a
// measurement number and the stand, which nothing interprets.
#pragma pack(push, 4)
struct SimMeasurementPacket {
    TrackerApi::SingleMeasurementPacket reading;
    std::int32_t measurementNumber;  // +156
    std::int32_t stand;              // +160
};
#pragma pack(pop)
static_assert(sizeof(SimMeasurementPacket) == 164);

struct FaultConfig {
    std::map<std::int32_t, std::int32_t> failStatus;  // command code -> result status
    std::map<std::int32_t, std::int32_t> errorFor;    // command code -> error number
    std::map<std::int32_t, std::int32_t> lyingSize;   // code or kLyingMeasurement -> size field
    int splitBytes = 0;                               // 0: whole packets
    int delayMs = 0;                                  // added before every command's answer
    bool coalesce = false;
    int closeAfterPackets = -1;   // -1: never
    bool closeMidPacket = false;  // close inside the packet after closeAfterPackets
};

struct SessionConfig {
    ModelConfig model;
    FaultConfig faults;
    int reflectorCount = 3;
    bool longNames = false;
    double positionRateHz = 2.0;  // 0: no reflector-position packets
    int statusPeriodMs = 10000;   // 0: no periodic system-status packets
    int measureTimeMs = 300;
    std::int32_t serialNumber = 540123;
    TrackerApi::UnitSettings units{{1, kUnitMetre, 1, 0, 0}};
    TrackerApi::SystemSettings settings{{1, 1, 0, 1, 0, 1, 0, 0, 1}};
    std::int32_t measurementMode = 21;
    std::int32_t inclination = 2;
};

enum class Direction { Received, Sent };
using PacketTrace = std::function<void(Direction, const Bytes& packet)>;

// One trace line: "recv 12: 0c 00 00 00 ..." or "send ...".
std::string FormatPacketLine(Direction direction, const Bytes& packet);

struct Reflector {
    std::int32_t id;
    std::int32_t type;
    double constantMm;
    std::u16string name;  // at most 32 code units
};
std::vector<Reflector> MakeReflectors(int count, bool longNames);

class Session {
  public:
    Session(const SessionConfig& config, std::int64_t nowMs);

    // Bytes from the client; complete commands are answered (queued) at once.
    void Receive(const std::uint8_t* data, std::size_t size, std::int64_t nowMs);
    // Runs the timers and returns the writes due by nowMs, in order.
    std::vector<Write> Poll(std::int64_t nowMs);
    // When Poll next has something to do (kNever: nothing, ever).
    std::int64_t NextWakeMs() const;
    // A close is queued or done: nothing is answered any more.
    bool Closing() const { return m_closing; }

    void SetTrace(PacketTrace trace) { m_trace = std::move(trace); }
    CheckModel& Model() { return m_model; }
    const CheckModel& Model() const { return m_model; }

    const TrackerApi::UnitSettings& Units() const { return m_units; }
    const TrackerApi::SystemSettings& Settings() const { return m_settings; }
    std::int32_t MeasurementMode() const { return m_mode; }
    std::int32_t CurrentReflector() const { return m_reflectorId; }
    std::int32_t Inclination() const { return m_inclination; }
    std::int32_t CoordinateSystemType() const { return m_coordinateSystem; }
    const std::vector<Reflector>& Reflectors() const { return m_reflectors; }

  private:
    struct Handler;
    static const Handler* FindHandler(std::int32_t code);

    void HandlePacket(const Bytes& packet, std::int64_t nowMs);
    void Enqueue(Bytes packet, std::int64_t dueMs, std::int32_t lyingKey);
    void Answer(std::int32_t code, std::int32_t status, std::int64_t nowMs);
    template <typename Record>
    void AnswerWith(Record record, std::int64_t nowMs);
    void SendError(std::int32_t code, std::int32_t error, std::int64_t nowMs);
    void SendSystemStatus(std::int64_t dueMs);
    void RunTimers(std::int64_t nowMs);
    double LengthFactor() const;
    double NoiseScale() const;

    // Command handlers: the packet is at least as long as the command's record, which they
    // copy out of it.
    void OnSetUnits(const TrackerApi::PacketReader& p, std::int64_t now);
    void OnGetUnits(const TrackerApi::PacketReader& p, std::int64_t now);
    void OnInitialize(const TrackerApi::PacketReader& p, std::int64_t now);
    void OnSetMeasurementMode(const TrackerApi::PacketReader& p, std::int64_t now);
    void OnGetMeasurementMode(const TrackerApi::PacketReader& p, std::int64_t now);
    void OnSetCoordinateSystemType(const TrackerApi::PacketReader& p, std::int64_t now);
    void OnSetReflector(const TrackerApi::PacketReader& p, std::int64_t now);
    void OnGetReflector(const TrackerApi::PacketReader& p, std::int64_t now);
    void OnGetReflectors(const TrackerApi::PacketReader& p, std::int64_t now);
    void OnSetSystemSettings(const TrackerApi::PacketReader& p, std::int64_t now);
    void OnGetSystemSettings(const TrackerApi::PacketReader& p, std::int64_t now);
    void OnStartMeasurement(const TrackerApi::PacketReader& p, std::int64_t now);
    void OnPositionRelativeHV(const TrackerApi::PacketReader& p, std::int64_t now);
    void OnFindReflector(const TrackerApi::PacketReader& p, std::int64_t now);
    void OnSetLongSystemParam(const TrackerApi::PacketReader& p, std::int64_t now);
    void OnGetLongSystemParam(const TrackerApi::PacketReader& p, std::int64_t now);
    void OnGetTrackerInfo(const TrackerApi::PacketReader& p, std::int64_t now);
    void OnChangeFace(const TrackerApi::PacketReader& p, std::int64_t now);
    void OnGetFace(const TrackerApi::PacketReader& p, std::int64_t now);

    SessionConfig m_config;
    CheckModel m_model;
    OutputQueue m_queue;
    PacketTrace m_trace;
    Bytes m_input;
    std::vector<Reflector> m_reflectors;

    TrackerApi::UnitSettings m_units;
    TrackerApi::SystemSettings m_settings;
    std::int32_t m_mode;
    std::int32_t m_reflectorId = 0;
    std::int32_t m_inclination;
    std::int32_t m_coordinateSystem = 0;
    bool m_initialized = false;

    std::int64_t m_busyUntilMs = 0;  // a measurement is under way until then
    std::int64_t m_nextPositionMs = kNever;
    std::int64_t m_nextStatusMs = kNever;
    std::int32_t m_measurementCount = 0;
    std::int32_t m_positionCount = 0;
    int m_packetsQueued = 0;
    bool m_closing = false;
};

}  // namespace sim
