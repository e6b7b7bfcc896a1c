// Packets as the tracker sends them, and readers for the commands the tool sent, for the
// control tests. Built from the shared records so that offsets come from one place.
#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "link/packets.h"

namespace trackerpackets {

template <typename Record>
QByteArray Bytes(const Record& record) {
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

inline QByteArray Int32s(std::initializer_list<std::int32_t> values) {
    QByteArray bytes;
    for (std::int32_t v : values) {
        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    return bytes;
}

// A command answer: the answer header, then the results.
inline QByteArray Answer(TrackerApi::CommandCode code, std::int32_t status,
                         const QByteArray& results = {}) {
    const TrackerApi::AnswerHeader header{
        static_cast<std::int32_t>(sizeof(TrackerApi::AnswerHeader) + results.size()),
        TrackerApi::DataType::Command, code, status};
    return Bytes(header) + results;
}

inline QByteArray Error(TrackerApi::CommandCode code, std::int32_t error) {
    return Bytes(TrackerApi::ErrorPacket{sizeof(TrackerApi::ErrorPacket),
                                         TrackerApi::DataType::Error, code, error});
}

inline QByteArray StatusChange(std::int32_t status) {
    return Bytes(TrackerApi::SystemStatusChangePacket{sizeof(TrackerApi::SystemStatusChangePacket),
                                                      TrackerApi::DataType::SystemStatusChange,
                                                      status});
}

struct Measurement {
    double hz, hzSigma, v, vSigma, distance, distanceSigma;
    double temperature, pressure, humidity;
};

inline QByteArray SingleMeasurement(const Measurement& m) {
    TrackerApi::SingleMeasurementPacket p{};
    p.header = {sizeof p, TrackerApi::DataType::SingleMeasurement};
    p.hz = m.hz;
    p.hzSigma = m.hzSigma;
    p.v = m.v;
    p.vSigma = m.vSigma;
    p.distance = m.distance;
    p.distanceSigma = m.distanceSigma;
    p.temperature = m.temperature;
    p.pressure = m.pressure;
    p.humidity = m.humidity;
    return Bytes(p);
}

inline QByteArray ReflectorPos(double hz, double v, double distance) {
    TrackerApi::ReflectorPosPacket p{};
    p.header = {sizeof p, TrackerApi::DataType::ReflectorPos};
    p.hz = hz;
    p.v = v;
    p.distance = distance;
    return Bytes(p);
}

// 32 UTF-16 code units, zero-padded (a longer text is cut).
inline void PutName(char16_t (&units)[32], const std::u16string& name) {
    std::memset(units, 0, sizeof units);
    std::memcpy(units, name.data(), std::min<std::size_t>(name.size(), 32) * sizeof(char16_t));
}

inline QByteArray ReflectorEntry(std::int32_t total, std::int32_t id, const std::u16string& name) {
    TrackerApi::ReflectorEntry e{};
    e.header = {sizeof e, TrackerApi::DataType::Command, TrackerApi::CommandCode::GetReflectors, 0};
    e.totalReflectors = total;
    e.reflectorId = id;
    e.int32Value = 5;
    e.doubleValue = 0.5;
    PutName(e.name, name);
    return Bytes(e);
}

inline QByteArray TrackerInfo(const std::u16string& productName, std::int32_t serialNumber) {
    TrackerApi::TrackerInfoAnswer a{};
    a.header = {sizeof a, TrackerApi::DataType::Command, TrackerApi::CommandCode::GetTrackerInfo,
                0};
    PutName(a.productName, productName);
    a.serialNumber = serialNumber;
    return Bytes(a);
}

// ---- Reading what the tool sent.

inline std::int32_t I32At(const QByteArray& packet, int offset) {
    std::int32_t v = 0;
    if (offset + 4 <= packet.size()) {
        std::memcpy(&v, packet.constData() + offset, sizeof v);
    }
    return v;
}

inline double F64At(const QByteArray& packet, int offset) {
    double v = 0;
    if (offset + 8 <= packet.size()) {
        std::memcpy(&v, packet.constData() + offset, sizeof v);
    }
    return v;
}

inline TrackerApi::CommandCode CodeOf(const QByteArray& packet) {
    return static_cast<TrackerApi::CommandCode>(I32At(packet, 8));
}

// The int32 parameters of a command, from +12 on.
inline std::vector<std::int32_t> Int32Params(const QByteArray& packet) {
    std::vector<std::int32_t> values;
    for (int off = 12; off + 4 <= packet.size(); off += 4) {
        values.push_back(I32At(packet, off));
    }
    return values;
}

inline QByteArray FromHex(const char* hex) {
    return QByteArray::fromHex(QByteArray(hex));
}

}  // namespace trackerpackets
