// Encoding cost: each command the tool sends, built and handed to a SendPacket that only
// copies the bytes, against a plain memcpy of the same bytes. Both copies take their size at
// run time, as the transport's does, so the difference is what the encoder adds: building
// the record and one virtual call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "link/tracker_command.h"

namespace {

class CopyingCommand : public TrackerApi::CTrackerCommand {
  public:
    bool SendPacket(const void* packet, std::int32_t size) override {
        std::memcpy(m_bytes, packet, static_cast<std::size_t>(size));
        m_size = size;
        return true;
    }
    alignas(64) std::uint8_t m_bytes[64] = {};
    std::int32_t m_size = 0;
};

template <typename Op>
void Encode(benchmark::State& state, Op op) {
    CopyingCommand command;
    for (auto _ : state) {
        benchmark::DoNotOptimize(op(command));
        benchmark::ClobberMemory();
    }
}

template <typename Op>
void Memcpy(benchmark::State& state, Op op) {
    CopyingCommand sample;
    op(sample);
    alignas(64) std::uint8_t source[64];
    alignas(64) std::uint8_t target[64];
    std::memcpy(source, sample.m_bytes, sizeof source);
    std::size_t size = static_cast<std::size_t>(sample.m_size);
    for (auto _ : state) {
        // Laundered so that the compiler cannot turn the copy into fixed-size moves, which
        // the transport's copy (size known only at run time) could not do either.
        benchmark::DoNotOptimize(size);
        std::memcpy(target, source, size);
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
}

// The encoder's pattern without the encoder: a record built on the stack just before it is
// copied. The copy's wide loads span the record's narrower stores, which the processor cannot
// forward, so this costs what an encode costs; shown beside the plain memcpy to say why.
void MemcpyJustBuilt(benchmark::State& state) {
    alignas(64) std::uint8_t target[64];
    std::size_t size = sizeof(TrackerApi::GetUnitsCommand);
    for (auto _ : state) {
        const TrackerApi::GetUnitsCommand packet{};
        benchmark::DoNotOptimize(size);
        std::memcpy(target, &packet, size);
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
}

// The reference for a record that carries the caller's array of settings (SetUnits,
// SetSystemSettings): the same record built from a laundered array, then copied. The array is
// copied into the record at offset 12 with stores that the copy's 16-byte loads straddle, so
// the loads wait for the stores to reach the cache: a copy of bytes already in memory never
// pays that, and no encoder that builds such a record before handing it over can avoid it.
template <typename Record, typename Settings>
void AddJustBuilt(const std::string& name, Settings settings) {
    benchmark::RegisterBenchmark(("encode/" + name + "/just-built").c_str(),
                                 [settings](benchmark::State& state) {
                                     alignas(64) std::uint8_t target[64];
                                     std::size_t size = sizeof(Record);
                                     for (auto _ : state) {
                                         Settings s = settings;
                                         benchmark::DoNotOptimize(s);
                                         const Record packet(s);
                                         benchmark::DoNotOptimize(size);
                                         std::memcpy(target, &packet, size);
                                         benchmark::DoNotOptimize(target);
                                         benchmark::ClobberMemory();
                                     }
                                 });
}

// Each op is its own lambda type, so Encode is instantiated per command and the call to the
// encoder's operation is direct.
template <typename Op>
void Add(const std::string& name, Op op) {
    benchmark::RegisterBenchmark(("encode/" + name).c_str(),
                                 [op](benchmark::State& s) { Encode(s, op); });
    benchmark::RegisterBenchmark(("encode/" + name + "/memcpy").c_str(),
                                 [op](benchmark::State& s) { Memcpy(s, op); });
}

using Cmd = TrackerApi::CTrackerCommand;

bool RegisterAll() {
    Add("SetUnits", [](Cmd& c) { return c.SetUnits({{1, 2, 3, 4, 5}}); });
    Add("GetUnits", [](Cmd& c) { return c.GetUnits(); });
    Add("Initialize", [](Cmd& c) { return c.Initialize(); });
    Add("SetMeasurementMode", [](Cmd& c) { return c.SetMeasurementMode(21); });
    Add("GetMeasurementMode", [](Cmd& c) { return c.GetMeasurementMode(); });
    Add("SetCoordinateSystemType", [](Cmd& c) { return c.SetCoordinateSystemType(6); });
    Add("SetReflector", [](Cmd& c) { return c.SetReflector(3); });
    Add("GetReflector", [](Cmd& c) { return c.GetReflector(); });
    Add("GetReflectors", [](Cmd& c) { return c.GetReflectors(); });
    Add("SetSystemSettings", [](Cmd& c) {
        return c.SetSystemSettings({{10, 11, 12, 13, 14, 1, 16, 17, 18}});
    });
    Add("GetSystemSettings", [](Cmd& c) { return c.GetSystemSettings(); });
    Add("StartMeasurement", [](Cmd& c) { return c.StartMeasurement(); });
    Add("PositionRelativeHV", [](Cmd& c) { return c.PositionRelativeHV(200.0, 0.0); });
    Add("FindReflector", [](Cmd& c) { return c.FindReflector(0.0001); });
    Add("SetLongSystemParam", [](Cmd& c) { return c.SetLongSystemParam(5002, 2); });
    Add("GetLongSystemParam", [](Cmd& c) { return c.GetLongSystemParam(5002); });
    Add("GetTrackerInfo", [](Cmd& c) { return c.GetTrackerInfo(); });
    AddJustBuilt<TrackerApi::SetUnitsCommand>("SetUnits",
                                              TrackerApi::UnitSettings{{1, 2, 3, 4, 5}});
    AddJustBuilt<TrackerApi::SetSystemSettingsCommand>(
        "SetSystemSettings", TrackerApi::SystemSettings{{10, 11, 12, 13, 14, 1, 16, 17, 18}});
    benchmark::RegisterBenchmark("memcpy/just-built", MemcpyJustBuilt);
    return true;
}

[[maybe_unused]] const bool g_registered = RegisterAll();

}  // namespace
