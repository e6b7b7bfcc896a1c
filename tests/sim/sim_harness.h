// Drives a simulator session on a virtual clock and reads its answers back through the tool's
// own encoder and decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/measurement_series.h"
#include "link/tracker_command.h"
#include "link/tracker_receive.h"
#include "sim/session.h"

namespace simtest {

using sim::Bytes;

// No idle traffic and no noise, so that the stream holds only what a test asks for.
sim::SessionConfig QuietConfig();

struct TimedWrite {
    std::int64_t atMs;
    sim::Write write;
};

class Harness;

// The tool's encoder, sending into the session.
class SessionCommand final : public TrackerApi::CTrackerCommand {
  public:
    explicit SessionCommand(Harness* harness) : m_harness(harness) {}
    bool SendPacket(const void* packet, std::int32_t size) override;

  private:
    Harness* m_harness;
};

class Harness {
  public:
    explicit Harness(const sim::SessionConfig& config = QuietConfig());
    // The encoder points back here.
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    TrackerApi::CTrackerCommand& Command() { return m_command; }
    void SendRaw(const Bytes& bytes);
    // Moves the clock on, waking the session whenever it asks to, and collects its writes.
    void RunFor(std::int64_t ms);
    std::int64_t Now() const { return m_now; }

    sim::Session& Session() { return m_session; }
    const std::vector<TimedWrite>& Writes() const { return m_writes; }
    // Everything written so far, in order.
    Bytes Stream() const;
    // The stream cut into packets by their size field; an incomplete tail is left out.
    std::vector<Bytes> Packets() const;

  private:
    sim::Session m_session;
    SessionCommand m_command;
    std::int64_t m_now = 0;
    std::vector<TimedWrite> m_writes;
};

// One handler call of the decoder: its name, its scalar arguments and its text argument.
struct Call {
    std::string handler;
    std::vector<double> args;
    std::u16string text;
};

// Records the handler calls the tool's decoder makes for each packet.
class RecordingReceiver final : public TrackerApi::CTrackerReceive {
  public:
    std::vector<Call> calls;
    int rejected = 0;  // packets ReceivePacket returned false for

    void Feed(const std::vector<Bytes>& packets);
    std::vector<std::string> Names() const;
    // The calls of one handler, in order.
    std::vector<Call> Of(const std::string& handler) const;

    void OnCommandAnswer(const std::uint8_t* packet) override;
    void OnErrorAnswer(const std::uint8_t* packet) override;
    void OnSystemStatusChange(const std::uint8_t* packet) override;
    void OnUnknownAnswer() override { Add("OnUnknownAnswer"); }
    void OnSingleMeasurementAnswer(const std::uint8_t* packet) override;
    void OnReflectorPosAnswer(const std::uint8_t* packet) override;
    void OnSetUnitsAnswer() override { Add("OnSetUnitsAnswer"); }
    void OnGetUnitsAnswer(const TrackerApi::UnitSettings* units) override;
    void OnInitializeAnswer() override { Add("OnInitializeAnswer"); }
    void OnSetMeasurementModeAnswer() override { Add("OnSetMeasurementModeAnswer"); }
    void OnGetMeasurementModeAnswer(std::int32_t mode) override;
    void OnSetCoordinateSystemTypeAnswer() override { Add("OnSetCoordinateSystemTypeAnswer"); }
    void OnSetReflectorAnswer() override { Add("OnSetReflectorAnswer"); }
    void OnGetReflectorAnswer(std::int32_t id) override;
    void OnGetReflectorsAnswer(std::int32_t total, std::int32_t id, std::int32_t value24,
                               double value28, const char16_t* name) override;
    void OnSetSystemSettingsAnswer() override { Add("OnSetSystemSettingsAnswer"); }
    void OnGetSystemSettingsAnswer(const TrackerApi::SystemSettings* settings) override;
    void OnStartMeasurementAnswer() override { Add("OnStartMeasurementAnswer"); }
    void OnPositionRelativeHVAnswer() override { Add("OnPositionRelativeHVAnswer"); }
    void OnFindReflectorAnswer() override { Add("OnFindReflectorAnswer"); }
    void OnSetLongSystemParamAnswer() override { Add("OnSetLongSystemParamAnswer"); }
    void OnGetLongSystemParamAnswer(std::int32_t value) override;
    void OnChangeFaceAnswer() override { Add("OnChangeFaceAnswer"); }
    void OnGetFaceAnswer(std::int32_t face) override { Add("OnGetFaceAnswer", {double(face)}); }
    void OnGetTrackerInfoAnswer(std::int32_t value16, const char16_t* productName,
                                std::int32_t serialNumber, std::int32_t value88, bool flag92,
                                bool flag96, bool flag100, double value104, double value112,
                                double value120, std::int32_t value128, std::int32_t value132,
                                double value136, double value144, std::int32_t value152,
                                std::int32_t value156, std::int32_t value160) override;

  private:
    void Add(std::string handler, std::vector<double> args = {}, std::u16string text = {});
};

// Little-endian readers for test checks.
std::int32_t I32(const Bytes& packet, std::size_t offset);
double F64(const Bytes& packet, std::size_t offset);

// One measurement through the protocol (StartMeasurement, its answer within a second), read
// back by the tool's decoder; a failed expectation and zeros when no answer came.
MeasurementResult Measure(Harness& h);

}  // namespace simtest
