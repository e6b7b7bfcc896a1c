#include "sim_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace simtest {

sim::SessionConfig QuietConfig() {
    sim::SessionConfig config;
    config.positionRateHz = 0;
    config.statusPeriodMs = 0;
    config.model.sigmaDistanceMm = 0;
    config.model.sigmaHzGon = 0;
    config.model.sigmaVGon = 0;
    return config;
}

bool SessionCommand::SendPacket(const void* packet, std::int32_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(packet);
    m_harness->SendRaw(Bytes(bytes, bytes + size));
    return true;
}

Harness::Harness(const sim::SessionConfig& config) : m_session(config, 0), m_command(this) {}

void Harness::SendRaw(const Bytes& bytes) {
    m_session.Receive(bytes.data(), bytes.size(), m_now);
}

void Harness::RunFor(std::int64_t ms) {
    const std::int64_t until = m_now + ms;
    // Bounded, so that a session that keeps asking to be woken at the same moment fails the
    // test instead of hanging it.
    for (int guard = 0; guard < 1000000; ++guard) {
        const std::int64_t wake = m_session.NextWakeMs();
        if (wake > until) {
            m_now = until;
            return;
        }
        m_now = std::max(m_now, wake);
        for (sim::Write& w : m_session.Poll(m_now)) {
            m_writes.push_back({m_now, std::move(w)});
        }
    }
    throw std::runtime_error("the session never stopped asking to be woken");
}

Bytes Harness::Stream() const {
    Bytes all;
    for (const TimedWrite& w : m_writes) {
        all.insert(all.end(), w.write.bytes.begin(), w.write.bytes.end());
    }
    return all;
}

std::vector<Bytes> Harness::Packets() const {
    const Bytes all = Stream();
    std::vector<Bytes> packets;
    std::size_t offset = 0;
    while (all.size() - offset >= 4) {
        const std::int32_t size = I32(all, offset);
        if (size < 4 || all.size() - offset < static_cast<std::size_t>(size)) {
            break;
        }
        packets.emplace_back(all.begin() + offset, all.begin() + offset + size);
        offset += size;
    }
    return packets;
}

std::int32_t I32(const Bytes& packet, std::size_t offset) {
    std::int32_t v = 0;
    std::memcpy(&v, packet.data() + offset, 4);
    return v;
}

double F64(const Bytes& packet, std::size_t offset) {
    double v = 0;
    std::memcpy(&v, packet.data() + offset, 8);
    return v;
}

// ---- RecordingReceiver

namespace {

std::int32_t ReadI32(const std::uint8_t* p, std::size_t offset) {
    std::int32_t v;
    std::memcpy(&v, p + offset, 4);
    return v;
}

double ReadF64(const std::uint8_t* p, std::size_t offset) {
    double v;
    std::memcpy(&v, p + offset, 8);
    return v;
}

std::u16string Text32(const char16_t* text) {
    return std::u16string(text, 32);
}

}  // namespace

void RecordingReceiver::Feed(const std::vector<Bytes>& packets) {
    for (const Bytes& p : packets) {
        if (!ReceivePacket(p.data(), static_cast<std::int32_t>(p.size()))) {
            ++rejected;
        }
    }
}

std::vector<std::string> RecordingReceiver::Names() const {
    std::vector<std::string> names;
    for (const Call& c : calls) {
        names.push_back(c.handler);
    }
    return names;
}

std::vector<Call> RecordingReceiver::Of(const std::string& handler) const {
    std::vector<Call> found;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                 [&](const Call& c) { return c.handler == handler; });
    return found;
}

void RecordingReceiver::Add(std::string handler, std::vector<double> args, std::u16string text) {
    calls.push_back({std::move(handler), std::move(args), std::move(text)});
}

void RecordingReceiver::OnCommandAnswer(const std::uint8_t* p) {
    Add("OnCommandAnswer", {double(ReadI32(p, 8)), double(ReadI32(p, 12))});
}

void RecordingReceiver::OnErrorAnswer(const std::uint8_t* p) {
    Add("OnErrorAnswer", {double(ReadI32(p, 8)), double(ReadI32(p, 12))});
}

void RecordingReceiver::OnSystemStatusChange(const std::uint8_t* p) {
    Add("OnSystemStatusChange", {double(ReadI32(p, 8))});
}

// Arguments: size, then Hz, V, distance, their deviations, temperature, pressure, humidity.
void RecordingReceiver::OnSingleMeasurementAnswer(const std::uint8_t* p) {
    std::vector<double> args{double(ReadI32(p, 0))};
    for (std::size_t offset : {20, 28, 36, 44, 52, 60, 132, 140, 148}) {
        args.push_back(ReadF64(p, offset));
    }
    Add("OnSingleMeasurementAnswer", std::move(args));
}

void RecordingReceiver::OnReflectorPosAnswer(const std::uint8_t* p) {
    Add("OnReflectorPosAnswer", {ReadF64(p, 12), ReadF64(p, 20), ReadF64(p, 28)});
}

void RecordingReceiver::OnGetUnitsAnswer(const TrackerApi::UnitSettings* units) {
    Add("OnGetUnitsAnswer", std::vector<double>(units->value, units->value + 5));
}

void RecordingReceiver::OnGetMeasurementModeAnswer(std::int32_t mode) {
    Add("OnGetMeasurementModeAnswer", {double(mode)});
}

void RecordingReceiver::OnGetReflectorAnswer(std::int32_t id) {
    Add("OnGetReflectorAnswer", {double(id)});
}

void RecordingReceiver::OnGetReflectorsAnswer(std::int32_t total, std::int32_t id,
                                              std::int32_t value24, double value28,
                                              const char16_t* name) {
    Add("OnGetReflectorsAnswer", {double(total), double(id), double(value24), value28},
        Text32(name));
}

void RecordingReceiver::OnGetSystemSettingsAnswer(const TrackerApi::SystemSettings* settings) {
    Add("OnGetSystemSettingsAnswer", std::vector<double>(settings->value, settings->value + 9));
}

void RecordingReceiver::OnGetLongSystemParamAnswer(std::int32_t value) {
    Add("OnGetLongSystemParamAnswer", {double(value)});
}

void RecordingReceiver::OnGetTrackerInfoAnswer(std::int32_t, const char16_t* productName,
                                               std::int32_t serialNumber, std::int32_t, bool, bool,
                                               bool, double, double, double, std::int32_t,
                                               std::int32_t, double, double, std::int32_t,
                                               std::int32_t, std::int32_t) {
    Add("OnGetTrackerInfoAnswer", {double(serialNumber)}, Text32(productName));
}

MeasurementResult Measure(Harness& h) {
    const std::size_t before = h.Packets().size();
    h.Command().StartMeasurement();
    h.RunFor(1000);
    const std::vector<Bytes> all = h.Packets();
    RecordingReceiver decoder;
    decoder.Feed(std::vector<Bytes>(all.begin() + before, all.end()));
    const std::vector<Call> m = decoder.Of("OnSingleMeasurementAnswer");
    EXPECT_EQ(m.size(), 1u);
    if (m.empty()) {
        return {};
    }
    const std::vector<double>& a = m[0].args;
    return {a[3], a[6], a[1], a[4], a[2], a[5]};
}

}  // namespace simtest
