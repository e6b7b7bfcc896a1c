#include "sim/session.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace sim {

using TrackerApi::AnswerHeader;
using TrackerApi::CommandCode;
using TrackerApi::DataType;
using TrackerApi::PacketReader;

namespace {

// Packets that --lying-size never touches.
constexpr std::int32_t kNoLyingKey = INT32_MIN;

template <typename Record>
Bytes ToBytes(const Record& record) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(&record);
    return Bytes(first, first + sizeof record);
}

void CopyName(const std::u16string& name, char16_t (&field)[32]) {
    std::fill(std::begin(field), std::end(field), u'\0');
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 32), field);
}

// A name of exactly 32 code units, none of them zero, for --long-names.
std::u16string FillTo32(std::u16string name) {
    name += u" (no terminating zero)";
    name.resize(32, u'.');
    return name;
}

std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

}  // namespace

std::string FormatPacketLine(Direction direction, const Bytes& packet) {
    std::string line = direction == Direction::Received ? "recv " : "send ";
    line += std::to_string(packet.size());
    line += ':';
    char hex[4];
    for (std::uint8_t b : packet) {
        std::snprintf(hex, sizeof hex, " %02x", b);
        line += hex;
    }
    return line;
}

std::vector<Reflector> MakeReflectors(int count, bool longNames) {
    // The first ids are neither sorted nor counted from 0, so that a client that confuses
    // list positions with ids shows it.
    static const std::int32_t kFirstIds[] = {7, 3, 12};
    static const char* const kFirstNames[] = {"CCR 1.5in", "CCR 0.5in", "Cat eye"};
    std::vector<Reflector> reflectors;
    for (int i = 0; i < count; ++i) {
        Reflector r;
        r.id = i < 3 ? kFirstIds[i] : 100 + i;
        r.type = i % 3;
        r.constantMm = 0.001 * i;
        r.name = i < 3 ? Widen(kFirstNames[i]) : Widen("Reflector " + std::to_string(i + 1));
        if (longNames) {
            r.name = FillTo32(r.name);
        }
        reflectors.push_back(std::move(r));
    }
    return reflectors;
}

struct Session::Handler {
    CommandCode code;
    std::int32_t minSize;  // the command's packet with all its parameters
    void (Session::*handle)(const PacketReader&, std::int64_t);
};

const Session::Handler* Session::FindHandler(std::int32_t code) {
    using namespace TrackerApi;
    static const Handler kHandlers[] = {
        {CommandCode::SetUnits, sizeof(SetUnitsCommand), &Session::OnSetUnits},
        {CommandCode::GetUnits, sizeof(GetUnitsCommand), &Session::OnGetUnits},
        {CommandCode::Initialize, sizeof(InitializeCommand), &Session::OnInitialize},
        {CommandCode::SetMeasurementMode, sizeof(SetMeasurementModeCommand),
         &Session::OnSetMeasurementMode},
        {CommandCode::GetMeasurementMode, sizeof(GetMeasurementModeCommand),
         &Session::OnGetMeasurementMode},
        {CommandCode::SetCoordinateSystemType, sizeof(SetCoordinateSystemTypeCommand),
         &Session::OnSetCoordinateSystemType},
        {CommandCode::SetReflector, sizeof(SetReflectorCommand), &Session::OnSetReflector},
        {CommandCode::GetReflector, sizeof(GetReflectorCommand), &Session::OnGetReflector},
        {CommandCode::GetReflectors, sizeof(GetReflectorsCommand), &Session::OnGetReflectors},
        {CommandCode::SetSystemSettings, sizeof(SetSystemSettingsCommand),
         &Session::OnSetSystemSettings},
        {CommandCode::GetSystemSettings, sizeof(GetSystemSettingsCommand),
         &Session::OnGetSystemSettings},
        {CommandCode::StartMeasurement, sizeof(StartMeasurementCommand),
         &Session::OnStartMeasurement},
        {CommandCode::PositionRelativeHV, sizeof(PositionRelativeHVCommand),
         &Session::OnPositionRelativeHV},
        {CommandCode::FindReflector, sizeof(FindReflectorCommand), &Session::OnFindReflector},
        {CommandCode::SetLongSystemParam, sizeof(SetLongSystemParamCommand),
         &Session::OnSetLongSystemParam},
        {CommandCode::GetLongSystemParam, sizeof(GetLongSystemParamCommand),
         &Session::OnGetLongSystemParam},
        {CommandCode::GetTrackerInfo, sizeof(GetTrackerInfoCommand), &Session::OnGetTrackerInfo},
        {CommandCode::ChangeFace, sizeof(ChangeFaceCommand), &Session::OnChangeFace},
        {CommandCode::GetFace, sizeof(GetFaceCommand), &Session::OnGetFace},
    };
    for (const Handler& h : kHandlers) {
        if (static_cast<std::int32_t>(h.code) == code) {
            return &h;
        }
    }
    return nullptr;
}

Session::Session(const SessionConfig& config, std::int64_t nowMs)
    : m_config(config),
      m_model(config.model),
      m_queue(config.faults.splitBytes, config.faults.coalesce),
      m_reflectors(MakeReflectors(config.reflectorCount, config.longNames)),
      m_units(config.units),
      m_settings(config.settings),
      m_mode(config.measurementMode),
      m_inclination(config.inclination) {
    // The tracker's current reflector is the second of the list when there is one.
    if (!m_reflectors.empty()) {
        m_reflectorId = m_reflectors[std::min<std::size_t>(1, m_reflectors.size() - 1)].id;
    }
    if (m_config.positionRateHz > 0) {
        m_nextPositionMs = nowMs;
    }
    if (m_config.statusPeriodMs > 0) {
        m_nextStatusMs = nowMs + m_config.statusPeriodMs;
    }
    if (m_config.faults.closeAfterPackets == 0 && !m_config.faults.closeMidPacket) {
        m_queue.Push({}, nowMs, true);
        m_closing = true;
    }
}

void Session::Receive(const std::uint8_t* data, std::size_t size, std::int64_t nowMs) {
    if (m_closing) {
        return;
    }
    m_input.insert(m_input.end(), data, data + size);
    std::size_t offset = 0;
    while (!m_closing && m_input.size() - offset >= 4) {
        const std::int32_t declared = PacketReader(m_input.data() + offset, 4).i32(0);
        if (declared < static_cast<std::int32_t>(sizeof(TrackerApi::PacketHeader)) ||
            declared > kMaxCommandPacket) {
            // No way to find the next packet: report and start afresh with the next bytes.
            if (m_trace) {
                m_trace(Direction::Received, Bytes(m_input.begin() + offset, m_input.end()));
            }
            SendError(-1, kErrorMalformed, nowMs);
            offset = m_input.size();
            break;
        }
        if (m_input.size() - offset < static_cast<std::size_t>(declared)) {
            break;
        }
        Bytes packet(m_input.begin() + offset, m_input.begin() + offset + declared);
        offset += declared;
        HandlePacket(packet, nowMs);
    }
    m_input.erase(m_input.begin(), m_input.begin() + offset);
}

void Session::HandlePacket(const Bytes& packet, std::int64_t nowMs) {
    if (m_trace) {
        m_trace(Direction::Received, packet);
    }
    // Receive cut the packet by its size field, so it is at least a packet header long.
    const PacketReader reader(packet.data(), static_cast<std::int32_t>(packet.size()));
    const bool hasCode = reader.covers(0, sizeof(TrackerApi::CommandHeader));
    const auto code = static_cast<std::int32_t>(reader.read<TrackerApi::CommandHeader>(0).command);
    if (reader.read<TrackerApi::PacketHeader>(0).dataType != DataType::Command) {
        SendError(hasCode ? code : -1, kErrorUnexpectedDataType, nowMs);
        return;
    }
    if (!hasCode) {
        SendError(-1, kErrorMalformed, nowMs);
        return;
    }
    if (auto it = m_config.faults.errorFor.find(code); it != m_config.faults.errorFor.end()) {
        SendError(code, it->second, nowMs);
        return;
    }
    if (auto it = m_config.faults.failStatus.find(code); it != m_config.faults.failStatus.end()) {
        Answer(code, it->second, nowMs);
        return;
    }
    const Handler* handler = FindHandler(code);
    if (handler == nullptr) {
        Answer(code, kStatusUnsupported, nowMs);
        return;
    }
    if (!reader.covers(0, handler->minSize)) {
        SendError(code, kErrorMalformed, nowMs);
        return;
    }
    (this->*handler->handle)(reader, nowMs);
}

void Session::Enqueue(Bytes packet, std::int64_t dueMs, std::int32_t lyingKey) {
    if (m_closing) {
        return;
    }
    if (auto it = m_config.faults.lyingSize.find(lyingKey);
        it != m_config.faults.lyingSize.end() && packet.size() >= 4) {
        std::memcpy(packet.data(), &it->second, 4);
    }
    const int limit = m_config.faults.closeAfterPackets;
    if (limit >= 0 && m_packetsQueued >= limit) {
        // Only reached with closeMidPacket: the next packet is cut short by the close.
        packet.resize(std::max<std::size_t>(1, packet.size() / 2));
        m_queue.Push(std::move(packet), dueMs, true);
        m_closing = true;
        return;
    }
    ++m_packetsQueued;
    const bool last = limit >= 0 && !m_config.faults.closeMidPacket && m_packetsQueued == limit;
    m_queue.Push(std::move(packet), dueMs, last);
    m_closing = last;
}

void Session::Answer(std::int32_t code, std::int32_t status, std::int64_t nowMs) {
    const AnswerHeader header{sizeof(AnswerHeader), DataType::Command,
                              static_cast<CommandCode>(code), status};
    Enqueue(ToBytes(header), nowMs + m_config.faults.delayMs, code);
}

template <typename Record>
void Session::AnswerWith(Record record, std::int64_t nowMs) {
    record.header.packetSize = sizeof(Record);
    record.header.dataType = DataType::Command;
    record.header.status = TrackerApi::kResultSuccess;
    Enqueue(ToBytes(record), nowMs + m_config.faults.delayMs,
            static_cast<std::int32_t>(record.header.command));
}

void Session::SendError(std::int32_t code, std::int32_t error, std::int64_t nowMs) {
    const TrackerApi::ErrorPacket packet{sizeof(TrackerApi::ErrorPacket), DataType::Error,
                                         static_cast<CommandCode>(code), error};
    Enqueue(ToBytes(packet), nowMs + m_config.faults.delayMs, code);
}

void Session::SendSystemStatus(std::int64_t dueMs) {
    const TrackerApi::SystemStatusChangePacket packet{
        sizeof(TrackerApi::SystemStatusChangePacket), DataType::SystemStatusChange,
        m_initialized ? kSystemStatusReady : kSystemStatusNotInitialized};
    Enqueue(ToBytes(packet), dueMs, kNoLyingKey);
}

std::vector<Write> Session::Poll(std::int64_t nowMs) {
    RunTimers(nowMs);
    const SentPacketTrace sent = [this](const Bytes& packet) {
        if (m_trace) {
            m_trace(Direction::Sent, packet);
        }
    };
    return m_queue.Take(nowMs, sent);
}

void Session::RunTimers(std::int64_t nowMs) {
    if (m_closing) {
        return;
    }
    if (m_nextPositionMs <= nowMs) {
        const bool idle = nowMs >= m_busyUntilMs && m_settings.value[5] != 0;
        if (auto position = idle ? m_model.Position(NoiseScale()) : std::nullopt) {
            TrackerApi::ReflectorPosPacket packet{};
            packet.header = {sizeof packet, DataType::ReflectorPos};
            ++m_positionCount;
            std::memcpy(packet.notInterpreted, &m_positionCount, 4);
            packet.hz = position->hz;
            packet.v = position->v;
            packet.distance = position->distance * LengthFactor();
            Enqueue(ToBytes(packet), nowMs, kNoLyingKey);
        }
        const auto period =
            static_cast<std::int64_t>(std::lround(1000.0 / m_config.positionRateHz));
        m_nextPositionMs = nowMs + std::max<std::int64_t>(1, period);
    }
    if (m_nextStatusMs <= nowMs) {
        SendSystemStatus(nowMs);
        m_nextStatusMs = nowMs + m_config.statusPeriodMs;
    }
}

std::int64_t Session::NextWakeMs() const {
    std::int64_t next = m_queue.NextDueMs();
    if (!m_closing) {
        next = std::min({next, m_nextPositionMs, m_nextStatusMs});
    }
    return next;
}

double Session::LengthFactor() const {
    switch (m_units.value[1]) {
        case kUnitMetre:
            return 0.001;
        case kUnitInch:
            return 1.0 / 25.4;
        default:
            return 1.0;
    }
}

// The measurement modes trade speed for precision.
double Session::NoiseScale() const {
    switch (m_mode) {
        case 20:  // Fast
            return 2.0;
        case 22:  // Precise
            return 0.5;
        case 23:  // Outdoor
            return 1.5;
        default:  // Standard
            return 1.0;
    }
}

// ---- Command handlers

void Session::OnSetUnits(const PacketReader& p, std::int64_t now) {
    const auto units = p.read<TrackerApi::SetUnitsCommand>(0).units;
    if (units.value[1] < kUnitMetre || units.value[1] > kUnitMillimetre) {
        Answer(static_cast<std::int32_t>(CommandCode::SetUnits), kStatusInvalidParameter, now);
        return;
    }
    m_units = units;
    Answer(static_cast<std::int32_t>(CommandCode::SetUnits), TrackerApi::kResultSuccess, now);
}

void Session::OnGetUnits(const PacketReader&, std::int64_t now) {
    struct {
        AnswerHeader header;
        TrackerApi::UnitSettings units;
    } answer{{0, DataType::Command, CommandCode::GetUnits, 0}, m_units};
    AnswerWith(answer, now);
}

void Session::OnInitialize(const PacketReader&, std::int64_t now) {
    m_initialized = true;
    Answer(static_cast<std::int32_t>(CommandCode::Initialize), TrackerApi::kResultSuccess, now);
    SendSystemStatus(now + m_config.faults.delayMs);
}

void Session::OnSetMeasurementMode(const PacketReader& p, std::int64_t now) {
    const auto mode = p.read<TrackerApi::SetMeasurementModeCommand>(0).value;
    const bool known = mode >= 20 && mode <= 23;
    if (known) {
        m_mode = mode;
    }
    Answer(static_cast<std::int32_t>(CommandCode::SetMeasurementMode),
           known ? TrackerApi::kResultSuccess : kStatusInvalidParameter, now);
}

void Session::OnGetMeasurementMode(const PacketReader&, std::int64_t now) {
    struct {
        AnswerHeader header;
        std::int32_t mode;
    } answer{{0, DataType::Command, CommandCode::GetMeasurementMode, 0}, m_mode};
    AnswerWith(answer, now);
}

void Session::OnSetCoordinateSystemType(const PacketReader& p, std::int64_t now) {
    m_coordinateSystem = p.read<TrackerApi::SetCoordinateSystemTypeCommand>(0).value;
    Answer(static_cast<std::int32_t>(CommandCode::SetCoordinateSystemType),
           TrackerApi::kResultSuccess, now);
}

void Session::OnSetReflector(const PacketReader& p, std::int64_t now) {
    const auto id = p.read<TrackerApi::SetReflectorCommand>(0).value;
    const bool known = std::any_of(m_reflectors.begin(), m_reflectors.end(),
                                   [id](const Reflector& r) { return r.id == id; });
    if (known) {
        m_reflectorId = id;
    }
    Answer(static_cast<std::int32_t>(CommandCode::SetReflector),
           known ? TrackerApi::kResultSuccess : kStatusInvalidParameter, now);
}

void Session::OnGetReflector(const PacketReader&, std::int64_t now) {
    struct {
        AnswerHeader header;
        std::int32_t id;
    } answer{{0, DataType::Command, CommandCode::GetReflector, 0}, m_reflectorId};
    AnswerWith(answer, now);
}

void Session::OnGetReflectors(const PacketReader&, std::int64_t now) {
    const auto total = static_cast<std::int32_t>(m_reflectors.size());
    for (const Reflector& r : m_reflectors) {
        TrackerApi::ReflectorEntry entry{};
        entry.header.command = CommandCode::GetReflectors;
        entry.totalReflectors = total;
        entry.reflectorId = r.id;
        entry.int32Value = r.type;
        entry.doubleValue = r.constantMm;
        CopyName(r.name, entry.name);
        AnswerWith(entry, now);
    }
}

void Session::OnSetSystemSettings(const PacketReader& p, std::int64_t now) {
    m_settings = p.read<TrackerApi::SetSystemSettingsCommand>(0).settings;
    Answer(static_cast<std::int32_t>(CommandCode::SetSystemSettings), TrackerApi::kResultSuccess,
           now);
}

void Session::OnGetSystemSettings(const PacketReader&, std::int64_t now) {
    struct {
        AnswerHeader header;
        TrackerApi::SystemSettings settings;
    } answer{{0, DataType::Command, CommandCode::GetSystemSettings, 0}, m_settings};
    AnswerWith(answer, now);
}

void Session::OnStartMeasurement(const PacketReader&, std::int64_t now) {
    const auto code = static_cast<std::int32_t>(CommandCode::StartMeasurement);
    if (now < m_busyUntilMs) {
        Answer(code, kStatusBusy, now);
        return;
    }
    const std::optional<Measurement> m = m_model.Measure(NoiseScale());
    if (!m) {
        Answer(code, kStatusNoReflector, now);
        return;
    }
    Answer(code, TrackerApi::kResultSuccess, now);

    const double f = LengthFactor();
    SimMeasurementPacket packet{};
    TrackerApi::SingleMeasurementPacket& r = packet.reading;
    r.header = {sizeof packet, DataType::SingleMeasurement};
    // +8: measurement status, target number and reflector id (not interpreted by the tool).
    const std::int32_t prefix[3] = {0, m->target, m_reflectorId};
    std::memcpy(r.notInterpreted1, prefix, sizeof prefix);
    r.hz = m->value.hz;
    r.v = m->value.v;
    r.distance = m->value.distance * f;
    r.hzSigma = m->sigma.hz;
    r.vSigma = m->sigma.v;
    r.distanceSigma = m->sigma.distance * f;
    r.temperature = m->temperatureC;
    r.pressure = m->pressureMbar;
    r.humidity = m->humidityPercent;
    packet.measurementNumber = ++m_measurementCount;
    packet.stand = m->stand;

    const std::int64_t due = now + m_config.faults.delayMs + m_config.measureTimeMs;
    m_busyUntilMs = due;
    Enqueue(ToBytes(packet), due, kLyingMeasurement);
}

void Session::OnPositionRelativeHV(const PacketReader& p, std::int64_t now) {
    const auto command = p.read<TrackerApi::PositionRelativeHVCommand>(0);
    m_model.Rotate(command.hzStep, command.vStep);
    Answer(static_cast<std::int32_t>(CommandCode::PositionRelativeHV), TrackerApi::kResultSuccess,
           now);
}

void Session::OnFindReflector(const PacketReader&, std::int64_t now) {
    Answer(static_cast<std::int32_t>(CommandCode::FindReflector),
           m_model.FindReflector() ? TrackerApi::kResultSuccess : kStatusNoReflector, now);
}

void Session::OnSetLongSystemParam(const PacketReader& p, std::int64_t now) {
    const auto command = p.read<TrackerApi::SetLongSystemParamCommand>(0);
    const std::int32_t number = command.parameter;
    const std::int32_t value = command.value;
    const bool valid = number == TrackerApi::kInclinationSensorParam && (value == 0 || value == 2);
    if (valid) {
        m_inclination = value;
    }
    Answer(static_cast<std::int32_t>(CommandCode::SetLongSystemParam),
           valid ? TrackerApi::kResultSuccess : kStatusInvalidParameter, now);
}

void Session::OnGetLongSystemParam(const PacketReader& p, std::int64_t now) {
    const auto number = p.read<TrackerApi::GetLongSystemParamCommand>(0).value;
    if (number != TrackerApi::kInclinationSensorParam) {
        Answer(static_cast<std::int32_t>(CommandCode::GetLongSystemParam), kStatusInvalidParameter,
               now);
        return;
    }
    struct {
        AnswerHeader header;
        std::int32_t number;  // +16, the parameter asked for
        std::int32_t value;   // +20
    } answer{{0, DataType::Command, CommandCode::GetLongSystemParam, 0}, number, m_inclination};
    AnswerWith(answer, now);
}

void Session::OnChangeFace(const PacketReader&, std::int64_t now) {
    m_model.ChangeFace();
    Answer(static_cast<std::int32_t>(CommandCode::ChangeFace), TrackerApi::kResultSuccess, now);
}

void Session::OnGetFace(const PacketReader&, std::int64_t now) {
    struct {
        AnswerHeader header;
        std::int32_t face;  // +16: 1 front, 2 back
    } answer{{0, DataType::Command, CommandCode::GetFace, 0}, m_model.Face()};
    AnswerWith(answer, now);
}

void Session::OnGetTrackerInfo(const PacketReader&, std::int64_t now) {
    TrackerApi::TrackerInfoAnswer info{};
    info.header.command = CommandCode::GetTrackerInfo;
    info.value16 = 1;
    std::u16string product = u"morvane-sim laser tracker";
    if (m_config.longNames) {
        product = FillTo32(product);
    }
    CopyName(product, info.productName);
    info.serialNumber = m_config.serialNumber;
    info.value88 = 3;
    info.flag92 = 1;
    info.flag96 = 0;
    info.flag100 = 1;
    info.value104 = m_config.model.temperatureC;
    info.value112 = m_config.model.pressureMbar;
    info.value120 = m_config.model.humidityPercent;
    info.value128 = 1;
    info.value132 = 0;
    info.value136 = 160000.0;  // range, mm
    info.value144 = 0.0;
    info.value152 = 2024;
    info.value156 = 1;
    info.value160 = 0;
    AnswerWith(info, now);
}

}  // namespace sim
