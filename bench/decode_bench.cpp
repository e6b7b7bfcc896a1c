// Decoding cost: one single-measurement packet (156 bytes) through ReceivePacket to a handler
// that only copies the six measured values out, against a memcpy of the same 156 bytes.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "link/packets.h"
#include "link/tracker_receive.h"

namespace {

struct SixValues {
    double hz, v, distance, hzSigma, vSigma, distanceSigma;
};

class CopyingReceive : public TrackerApi::CTrackerReceive {
  public:
    // The decoder has checked that the packet holds at least 156 bytes.
    void OnSingleMeasurementAnswer(const std::uint8_t* packet) override {
        std::memcpy(&m_values, packet + offsetof(TrackerApi::SingleMeasurementPacket, hz),
                    sizeof m_values);
    }
    SixValues m_values{};
};
static_assert(offsetof(TrackerApi::SingleMeasurementPacket, distanceSigma) + sizeof(double) ==
              offsetof(TrackerApi::SingleMeasurementPacket, hz) + sizeof(SixValues));

TrackerApi::SingleMeasurementPacket Sample() {
    TrackerApi::SingleMeasurementPacket p{};
    p.header = {static_cast<std::int32_t>(sizeof p), TrackerApi::DataType::SingleMeasurement};
    p.hz = 12.3456;
    p.v = 100.0123;
    p.distance = 2512.3456;
    p.hzSigma = 0.0003;
    p.vSigma = 0.0004;
    p.distanceSigma = 0.0021;
    return p;
}

void Decode(benchmark::State& state) {
    alignas(8) std::uint8_t buffer[sizeof(TrackerApi::SingleMeasurementPacket)];
    const TrackerApi::SingleMeasurementPacket packet = Sample();
    std::memcpy(buffer, &packet, sizeof buffer);
    CopyingReceive receive;
    for (auto _ : state) {
        benchmark::DoNotOptimize(buffer);
        benchmark::DoNotOptimize(receive.ReceivePacket(buffer, sizeof buffer));
        benchmark::ClobberMemory();
    }
    if (receive.m_values.distance != packet.distance) {
        state.SkipWithError("the handler did not receive the packet's values");
    }
}

void Memcpy(benchmark::State& state) {
    alignas(8) std::uint8_t source[sizeof(TrackerApi::SingleMeasurementPacket)];
    alignas(8) std::uint8_t target[sizeof source];
    const TrackerApi::SingleMeasurementPacket packet = Sample();
    std::memcpy(source, &packet, sizeof source);
    std::size_t size = sizeof source;
    for (auto _ : state) {
        benchmark::DoNotOptimize(size);
        std::memcpy(target, source, size);
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(Decode)->Name("decode/SingleMeasurement");
BENCHMARK(Memcpy)->Name("decode/SingleMeasurement/memcpy");
