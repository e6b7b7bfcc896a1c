// Encoding cost: each command the tool sends, built and handed to a SendPacket that only
// copies the bytes. A command without parameters is measured against a plain memcpy of the
// same bytes, one with parameters against building the same record and copying it (see
// AddJustBuilt). Every copy takes its size at run time, as the transport's does, so the
// difference is what the encoder adds: one virtual call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>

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

// The reference for a command with parameters: the same record built from the same values,
// laundered so that they arrive as the caller's do (scalars in registers, an array of settings
// in memory), then copied. The values are stored into the record just before the copy's wide
// loads read it back across those narrower stores, which the processor cannot forward: the
// loads wait for the stores to reach the cache. A copy of bytes already in memory never pays
// that, and no encoder that builds such a record before handing it over can avoid it.
template <typename Record, typename... Values>
void AddJustBuilt(const std::string& name, Values... values) {
    const std::tuple<Values...> given(values...);
    benchmark::RegisterBenchmark(
        ("encode/" + name + "/just-built").c_str(), [given](benchmark::State& state) {
            alignas(64) std::uint8_t target[64];
            std::size_t size = sizeof(Record);
            for (auto _ : state) {
                std::tuple<Values...> laundered = given;
                std::apply([](auto&... v) { (benchmark::DoNotOptimize(v), ...); }, laundered);
                const Record packet = std::make_from_tuple<Record>(laundered);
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
    // Every command with parameters against its record built and copied.
    namespace T = TrackerApi;
    AddJustBuilt<T::SetUnitsCommand>("SetUnits", T::UnitSettings{{1, 2, 3, 4, 5}});
    AddJustBuilt<T::SetMeasurementModeCommand>("SetMeasurementMode", std::int32_t{21});
    AddJustBuilt<T::SetCoordinateSystemTypeCommand>("SetCoordinateSystemType", std::int32_t{6});
    AddJustBuilt<T::SetReflectorCommand>("SetReflector", std::int32_t{3});
    AddJustBuilt<T::SetSystemSettingsCommand>(
        "SetSystemSettings", T::SystemSettings{{10, 11, 12, 13, 14, 1, 16, 17, 18}});
    AddJustBuilt<T::PositionRelativeHVCommand>("PositionRelativeHV", 200.0, 0.0);
    AddJustBuilt<T::FindReflectorCommand>("FindReflector", 0.0001);
    AddJustBuilt<T::SetLongSystemParamCommand>("SetLongSystemParam", std::int32_t{5002},
                                               std::int32_t{2});
    AddJustBuilt<T::GetLongSystemParamCommand>("GetLongSystemParam", std::int32_t{5002});
    benchmark::RegisterBenchmark("memcpy/just-built", MemcpyJustBuilt);
    return true;
}

[[maybe_unused]] const bool g_registered = RegisterAll();

}  // namespace
