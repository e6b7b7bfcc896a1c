// The simulator's answers to every command the tool sends, read back by the tool's decoder.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "sim_harness.h"

namespace simtest {
namespace {

using TrackerApi::AnswerHeader;
using TrackerApi::CommandCode;
using TrackerApi::CTrackerCommand;

constexpr int kCode(CommandCode c) {
    return static_cast<int>(c);
}

struct CommandCase {
    const char* name;
    std::function<void(CTrackerCommand&)> send;
    CommandCode code;
    const char* handler;
    std::size_t answerSize;
};

class EveryCommand : public testing::TestWithParam<CommandCase> {};

TEST_P(EveryCommand, IsAnsweredWithItsLayoutAndReachesItsHandler) {
    const CommandCase& c = GetParam();
    Harness h;
    c.send(h.Command());
    h.RunFor(0);
    // Command answers only: Initialize is also followed by a system-status packet.
    std::vector<Bytes> packets;
    for (const Bytes& p : h.Packets()) {
        if (I32(p, 4) == static_cast<int>(TrackerApi::DataType::Command)) {
            packets.push_back(p);
        }
    }
    ASSERT_FALSE(packets.empty());
    const std::size_t expectedAnswers =
        c.code == CommandCode::GetReflectors ? h.Session().Reflectors().size() : 1;
    ASSERT_EQ(packets.size(), expectedAnswers);
    for (const Bytes& p : packets) {
        EXPECT_EQ(p.size(), c.answerSize);
        EXPECT_EQ(I32(p, 8), kCode(c.code));
    }

    RecordingReceiver decoder;
    decoder.Feed({packets.front()});
    EXPECT_EQ(decoder.rejected, 0);
    ASSERT_EQ(decoder.Names(), (std::vector<std::string>{"OnCommandAnswer", c.handler}));
    EXPECT_EQ(decoder.calls[0].args, (std::vector<double>{double(kCode(c.code)), 0.0}));
}

const std::size_t kBare = sizeof(AnswerHeader);

INSTANTIATE_TEST_SUITE_P(
    Sim, EveryCommand,
    testing::Values(
        CommandCase{"SetUnits",
                    [](auto& c) {
                        c.SetUnits({{1, 2, 1, 0, 0}});
                    },
                    CommandCode::SetUnits, "OnSetUnitsAnswer", kBare},
        CommandCase{"GetUnits", [](auto& c) { c.GetUnits(); }, CommandCode::GetUnits,
                    "OnGetUnitsAnswer", kBare + sizeof(TrackerApi::UnitSettings)},
        CommandCase{"Initialize", [](auto& c) { c.Initialize(); }, CommandCode::Initialize,
                    "OnInitializeAnswer", kBare},
        CommandCase{"SetMeasurementMode", [](auto& c) { c.SetMeasurementMode(22); },
                    CommandCode::SetMeasurementMode, "OnSetMeasurementModeAnswer", kBare},
        CommandCase{"GetMeasurementMode", [](auto& c) { c.GetMeasurementMode(); },
                    CommandCode::GetMeasurementMode, "OnGetMeasurementModeAnswer", kBare + 4},
        CommandCase{"SetCoordinateSystemType", [](auto& c) { c.SetCoordinateSystemType(6); },
                    CommandCode::SetCoordinateSystemType, "OnSetCoordinateSystemTypeAnswer", kBare},
        CommandCase{"SetReflector", [](auto& c) { c.SetReflector(7); }, CommandCode::SetReflector,
                    "OnSetReflectorAnswer", kBare},
        CommandCase{"GetReflector", [](auto& c) { c.GetReflector(); }, CommandCode::GetReflector,
                    "OnGetReflectorAnswer", kBare + 4},
        CommandCase{"GetReflectors", [](auto& c) { c.GetReflectors(); }, CommandCode::GetReflectors,
                    "OnGetReflectorsAnswer", sizeof(TrackerApi::ReflectorEntry)},
        CommandCase{"SetSystemSettings",
                    [](auto& c) {
                        c.SetSystemSettings({{1, 1, 0, 1, 0, 0, 0, 0, 1}});
                    },
                    CommandCode::SetSystemSettings, "OnSetSystemSettingsAnswer", kBare},
        CommandCase{"GetSystemSettings", [](auto& c) { c.GetSystemSettings(); },
                    CommandCode::GetSystemSettings, "OnGetSystemSettingsAnswer",
                    kBare + sizeof(TrackerApi::SystemSettings)},
        CommandCase{"StartMeasurement", [](auto& c) { c.StartMeasurement(); },
                    CommandCode::StartMeasurement, "OnStartMeasurementAnswer", kBare},
        CommandCase{"PositionRelativeHV", [](auto& c) { c.PositionRelativeHV(200.0, 0.0); },
                    CommandCode::PositionRelativeHV, "OnPositionRelativeHVAnswer", kBare},
        CommandCase{"FindReflector", [](auto& c) { c.FindReflector(0.0001); },
                    CommandCode::FindReflector, "OnFindReflectorAnswer", kBare},
        CommandCase{"SetLongSystemParam", [](auto& c) { c.SetLongSystemParam(5002, 0); },
                    CommandCode::SetLongSystemParam, "OnSetLongSystemParamAnswer", kBare},
        CommandCase{"GetLongSystemParam", [](auto& c) { c.GetLongSystemParam(5002); },
                    CommandCode::GetLongSystemParam, "OnGetLongSystemParamAnswer", kBare + 8},
        CommandCase{"GetTrackerInfo", [](auto& c) { c.GetTrackerInfo(); },
                    CommandCode::GetTrackerInfo, "OnGetTrackerInfoAnswer",
                    sizeof(TrackerApi::TrackerInfoAnswer)}),
    [](const auto& info) { return std::string(info.param.name); });

// A setting changed by its Set command is what the Get command then reports.
struct RoundTripCase {
    const char* name;
    std::function<void(Harness&)> set;
    std::function<void(CTrackerCommand&)> get;
    const char* handler;
    std::function<std::vector<double>(Harness&)> expected;
};

class SettingRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(SettingRoundTrip, GetReportsWhatSetChanged) {
    const RoundTripCase& c = GetParam();
    Harness h;
    c.get(h.Command());
    c.set(h);
    c.get(h.Command());
    h.RunFor(0);
    RecordingReceiver decoder;
    decoder.Feed(h.Packets());
    const std::vector<Call> answers = decoder.Of(c.handler);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_NE(answers[0].args, answers[1].args) << "the test must change the setting";
    EXPECT_EQ(answers[1].args, c.expected(h));
    for (const Call& call : decoder.Of("OnCommandAnswer")) {
        EXPECT_EQ(call.args[1], 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sim, SettingRoundTrip,
    testing::Values(
        RoundTripCase{"Units",
                      [](Harness& h) {
                          h.Command().SetUnits({{3, 2, 5, 1, 4}});
                      },
                      [](auto& c) { c.GetUnits(); }, "OnGetUnitsAnswer",
                      [](Harness&) {
                          return std::vector<double>{3, 2, 5, 1, 4};
                      }},
        RoundTripCase{"SystemSettings",
                      [](Harness& h) {
                          h.Command().SetSystemSettings({{9, 8, 7, 6, 5, 0, 3, 2, 1}});
                      },
                      [](auto& c) { c.GetSystemSettings(); }, "OnGetSystemSettingsAnswer",
                      [](Harness&) { return std::vector<double>{9, 8, 7, 6, 5, 0, 3, 2, 1}; }},
        RoundTripCase{"MeasurementMode", [](Harness& h) { h.Command().SetMeasurementMode(23); },
                      [](auto& c) { c.GetMeasurementMode(); }, "OnGetMeasurementModeAnswer",
                      [](Harness&) { return std::vector<double>{23}; }},
        RoundTripCase{
            "Reflector",
            [](Harness& h) { h.Command().SetReflector(h.Session().Reflectors().back().id); },
            [](auto& c) { c.GetReflector(); }, "OnGetReflectorAnswer",
            [](Harness& h) {
                return std::vector<double>{double(h.Session().Reflectors().back().id)};
            }},
        RoundTripCase{
            "InclinationSensor",
            [](Harness& h) {
                h.Command().SetLongSystemParam(5002, h.Session().Inclination() == 2 ? 0 : 2);
            },
            [](auto& c) { c.GetLongSystemParam(5002); }, "OnGetLongSystemParamAnswer",
            [](Harness& h) { return std::vector<double>{double(h.Session().Inclination())}; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Values a tracker would not take are refused with a status and change nothing.
struct RefusedCase {
    const char* name;
    std::function<void(CTrackerCommand&)> send;
    CommandCode code;
};

class RefusedParameter : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedParameter, IsAnsweredWithInvalidParameterAndChangesNothing) {
    Harness h;
    const auto units = h.Session().Units();
    const auto mode = h.Session().MeasurementMode();
    const auto reflector = h.Session().CurrentReflector();
    const auto inclination = h.Session().Inclination();
    GetParam().send(h.Command());
    h.RunFor(0);
    const std::vector<Bytes> packets = h.Packets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(I32(packets[0], 8), kCode(GetParam().code));
    EXPECT_EQ(I32(packets[0], 12), sim::kStatusInvalidParameter);
    EXPECT_EQ(std::memcmp(&units, &h.Session().Units(), sizeof units), 0);
    EXPECT_EQ(mode, h.Session().MeasurementMode());
    EXPECT_EQ(reflector, h.Session().CurrentReflector());
    EXPECT_EQ(inclination, h.Session().Inclination());
}

INSTANTIATE_TEST_SUITE_P(
    Sim, RefusedParameter,
    testing::Values(RefusedCase{"ModeBelowTable", [](auto& c) { c.SetMeasurementMode(19); },
                                CommandCode::SetMeasurementMode},
                    RefusedCase{"ModeAboveTable", [](auto& c) { c.SetMeasurementMode(24); },
                                CommandCode::SetMeasurementMode},
                    RefusedCase{"ReflectorNotInList", [](auto& c) { c.SetReflector(99); },
                                CommandCode::SetReflector},
                    RefusedCase{"InclinationValue", [](auto& c) { c.SetLongSystemParam(5002, 1); },
                                CommandCode::SetLongSystemParam},
                    RefusedCase{"OtherParameterSet", [](auto& c) { c.SetLongSystemParam(5003, 2); },
                                CommandCode::SetLongSystemParam},
                    RefusedCase{"OtherParameterGet", [](auto& c) { c.GetLongSystemParam(5003); },
                                CommandCode::GetLongSystemParam},
                    RefusedCase{"LengthUnit",
                                [](auto& c) {
                                    c.SetUnits({{1, 7, 1, 0, 0}});
                                },
                                CommandCode::SetUnits}),
    [](const auto& info) { return std::string(info.param.name); });

Bytes Packet(std::initializer_list<std::int32_t> words) {
    Bytes b;
    for (std::int32_t w : words) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&w);
        b.insert(b.end(), p, p + 4);
    }
    return b;
}

TEST(SimCommands, CodesTheServerDoesNotServeGetANonZeroStatus) {
    for (std::int32_t code : {0, 1, 27, 50, 64, 135, 140, 144, 145, -1, 100000}) {
        SCOPED_TRACE(code);
        Harness h;
        h.SendRaw(Packet({12, 0, code}));
        h.RunFor(0);
        const std::vector<Bytes> packets = h.Packets();
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets[0], Packet({16, 0, code, sim::kStatusUnsupported}));
        RecordingReceiver decoder;
        decoder.Feed(packets);
        EXPECT_EQ(decoder.Names(), std::vector<std::string>{"OnCommandAnswer"});
    }
}

// Bytes that are not a command of the protocol get an error packet, and the session goes on
// serving the commands that follow.
struct MalformedCase {
    const char* name;
    Bytes bytes;
    std::int32_t command;  // in the error packet
    std::int32_t error;
};

class MalformedInput : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedInput, GetsAnErrorPacketAndTheSessionGoesOn) {
    const MalformedCase& c = GetParam();
    Harness h;
    h.SendRaw(c.bytes);
    h.Command().GetUnits();
    h.RunFor(0);
    RecordingReceiver decoder;
    decoder.Feed(h.Packets());
    EXPECT_EQ(decoder.rejected, 0);
    ASSERT_EQ(decoder.Names(),
              (std::vector<std::string>{"OnErrorAnswer", "OnCommandAnswer", "OnGetUnitsAnswer"}));
    EXPECT_EQ(decoder.calls[0].args, (std::vector<double>{double(c.command), double(c.error)}));
}

INSTANTIATE_TEST_SUITE_P(
    Sim, MalformedInput,
    testing::Values(
        MalformedCase{"DataType12", Packet({12, 12, 6}), 6, sim::kErrorUnexpectedDataType},
        MalformedCase{"DataTypeMinus1", Packet({12, -1, 7}), 7, sim::kErrorUnexpectedDataType},
        MalformedCase{"MeasurementFromClient", Packet({16, 2, 49, 0}), 49,
                      sim::kErrorUnexpectedDataType},
        MalformedCase{"ShortNonCommand", Packet({8, 3}), -1, sim::kErrorUnexpectedDataType},
        MalformedCase{"NoCommandCode", Packet({8, 0}), -1, sim::kErrorMalformed},
        MalformedCase{"SetUnitsWithoutAllUnits", Packet({16, 0, 5, 1}), 5, sim::kErrorMalformed},
        MalformedCase{"RotationWithoutVStep", Packet({20, 0, 57, 0, 0}), 57, sim::kErrorMalformed},
        MalformedCase{"SizeBelowHeader", Packet({4, 0, 6}), -1, sim::kErrorMalformed},
        MalformedCase{"SizeZero", Packet({0, 0, 6}), -1, sim::kErrorMalformed},
        MalformedCase{"SizeNegative", Packet({-12, 0, 6}), -1, sim::kErrorMalformed},
        MalformedCase{"SizeHuge", Packet({5000, 0, 6}), -1, sim::kErrorMalformed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimCommands, ALongerCommandIsAcceptedAndTheRestIgnored) {
    Harness h;
    h.SendRaw(Packet({20, 0, kCode(CommandCode::SetMeasurementMode), 22, 99}));
    h.RunFor(0);
    EXPECT_EQ(h.Packets(), (std::vector<Bytes>{Packet({16, 0, 24, 0})}));
    EXPECT_EQ(h.Session().MeasurementMode(), 22);
}

TEST(SimCommands, ACommandInPiecesIsAnsweredOnceComplete) {
    Harness h;
    const Bytes command = Packet({16, 0, kCode(CommandCode::GetLongSystemParam), 5002});
    for (std::size_t i = 0; i + 1 < command.size(); ++i) {
        h.SendRaw({command[i]});
        h.RunFor(0);
        ASSERT_TRUE(h.Writes().empty()) << "answered after " << i + 1 << " bytes";
    }
    h.SendRaw({command.back()});
    h.RunFor(0);
    RecordingReceiver decoder;
    decoder.Feed(h.Packets());
    EXPECT_EQ(decoder.Of("OnGetLongSystemParamAnswer").size(), 1u);
}

TEST(SimCommands, TheStartUpSequenceIsAnsweredInOrder) {
    Harness h;
    CTrackerCommand& c = h.Command();
    c.SetCoordinateSystemType(6);
    c.GetSystemSettings();
    c.GetReflectors();
    c.GetTrackerInfo();
    c.GetUnits();
    c.GetMeasurementMode();
    c.GetLongSystemParam(5002);
    h.RunFor(0);
    std::vector<int> codes;
    for (const Bytes& p : h.Packets()) {
        codes.push_back(I32(p, 8));
    }
    std::vector<int> expected{26, 48};
    expected.insert(expected.end(), h.Session().Reflectors().size(), 42);
    expected.insert(expected.end(), {132, 6, 25, 121});
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(h.Session().CoordinateSystemType(), 6);
}

class ReflectorList : public testing::TestWithParam<int> {};

TEST_P(ReflectorList, OneAnswerPerReflectorEachWithTheTotal) {
    sim::SessionConfig config = QuietConfig();
    config.reflectorCount = GetParam();
    Harness h(config);
    h.Command().GetReflectors();
    h.Command().GetReflector();
    h.RunFor(0);
    RecordingReceiver decoder;
    decoder.Feed(h.Packets());
    const std::vector<Call> entries = decoder.Of("OnGetReflectorsAnswer");
    ASSERT_EQ(entries.size(), std::size_t(GetParam()));
    std::set<double> ids;
    bool idDiffersFromPosition = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].args[0], GetParam());
        EXPECT_EQ(entries[i].args[1], h.Session().Reflectors()[i].id);
        ids.insert(entries[i].args[1]);
        idDiffersFromPosition = idDiffersFromPosition || entries[i].args[1] != double(i);
        const std::size_t end = entries[i].text.find(u'\0');
        ASSERT_NE(end, std::u16string::npos) << "name " << i << " has no terminating zero";
        EXPECT_GT(end, 0u);
        EXPECT_EQ(entries[i].text.substr(0, end), h.Session().Reflectors()[i].name);
    }
    EXPECT_EQ(ids.size(), entries.size()) << "reflector ids repeat";
    EXPECT_TRUE(idDiffersFromPosition);
    const std::vector<Call> current = decoder.Of("OnGetReflectorAnswer");
    ASSERT_EQ(current.size(), 1u);
    EXPECT_TRUE(ids.count(current[0].args[0]));
}

INSTANTIATE_TEST_SUITE_P(Sim, ReflectorList, testing::Values(1, 3, 24, 30));

TEST(SimCommands, TrackerInfoCarriesProductNameAndSerialNumber) {
    sim::SessionConfig config = QuietConfig();
    config.serialNumber = 4242;
    Harness h(config);
    h.Command().GetTrackerInfo();
    h.RunFor(0);
    RecordingReceiver decoder;
    decoder.Feed(h.Packets());
    const std::vector<Call> info = decoder.Of("OnGetTrackerInfoAnswer");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].args[0], 4242);
    const std::size_t end = info[0].text.find(u'\0');
    ASSERT_NE(end, std::u16string::npos);
    EXPECT_GT(end, 0u);
}

TEST(SimCommands, InitializeIsFollowedByASystemStatusChange) {
    Harness h;
    h.Command().Initialize();
    h.RunFor(0);
    RecordingReceiver decoder;
    decoder.Feed(h.Packets());
    ASSERT_EQ(decoder.Names(), (std::vector<std::string>{"OnCommandAnswer", "OnInitializeAnswer",
                                                         "OnSystemStatusChange"}));
    EXPECT_EQ(decoder.calls[2].args[0], sim::kSystemStatusReady);
}

TEST(SimCommands, SystemStatusComesEveryPeriod) {
    sim::SessionConfig config = QuietConfig();
    config.statusPeriodMs = 1000;
    Harness h(config);
    h.RunFor(999);
    EXPECT_TRUE(h.Writes().empty());
    h.RunFor(2001);
    RecordingReceiver decoder;
    decoder.Feed(h.Packets());
    EXPECT_EQ(decoder.Names(), std::vector<std::string>(3, "OnSystemStatusChange"));
}

TEST(SimCommands, TheTraceSeesEveryPacketReceivedAndSent) {
    Harness h;
    std::vector<std::string> lines;
    h.Session().SetTrace(
        [&](sim::Direction d, const Bytes& p) { lines.push_back(sim::FormatPacketLine(d, p)); });
    h.Command().GetMeasurementMode();
    h.RunFor(0);
    const std::vector<Bytes> answers = h.Packets();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"recv 12: 0c 00 00 00 00 00 00 00 19 00 00 00",
                                        sim::FormatPacketLine(sim::Direction::Sent, answers[0])}));
    EXPECT_EQ(lines[1].rfind("send 20: 14 00 00 00 00 00 00 00 19 00 00 00 00 00 00 00 ", 0), 0u);
}

// Collects encoded commands instead of sending them.
class CommandBytes final : public CTrackerCommand {
  public:
    bool SendPacket(const void* packet, std::int32_t size) override {
        const auto* p = static_cast<const std::uint8_t*>(packet);
        bytes.insert(bytes.end(), p, p + size);
        return true;
    }
    Bytes bytes;
};

void AnyCommand(CTrackerCommand& c, std::uint32_t pick) {
    switch (pick % 9) {
        case 0:
            c.StartMeasurement();
            break;
        case 1:
            c.GetReflectors();
            break;
        case 2:
            c.PositionRelativeHV(200.0, 0.0);
            break;
        case 3:
            c.FindReflector(0.0001);
            break;
        case 4:
            c.SetSystemSettings({{1, 1, 0, 1, 0, int(pick % 2), 0, 0, 1}});
            break;
        case 5:
            c.SetUnits({{1, int(pick % 3), 1, 0, 0}});
            break;
        case 6:
            c.GetTrackerInfo();
            break;
        case 7:
            c.GetLongSystemParam(5002);
            break;
        default:
            c.Initialize();
            break;
    }
}

// A stream of commands, damaged commands and garbage, cut at random places, never breaks the
// session: whatever it answers is a stream of whole packets that the tool's decoder accepts.
TEST(SimCommands, DamagedStreamsOnlyEverGetWellFormedAnswers) {
    std::set<std::int32_t> kinds;  // data types answered, to show every path was reached
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        CommandBytes stream;
        for (int item = 0; item < 40; ++item) {
            const std::size_t start = stream.bytes.size();
            const std::uint32_t kind = rng() % 4;
            if (kind < 3) {
                AnyCommand(stream, rng());
            }
            if (kind == 1) {  // one byte of the command changed
                stream.bytes[start + rng() % (stream.bytes.size() - start)] ^=
                    static_cast<std::uint8_t>(1u << (rng() % 8));
            }
            if (kind == 3) {
                for (std::uint32_t n = rng() % 24; n > 0; --n) {
                    stream.bytes.push_back(static_cast<std::uint8_t>(rng() % 64));
                }
            }
        }
        Harness h;
        for (std::size_t at = 0; at < stream.bytes.size();) {
            const std::size_t n = std::min<std::size_t>(1 + rng() % 48, stream.bytes.size() - at);
            h.SendRaw(Bytes(stream.bytes.begin() + at, stream.bytes.begin() + at + n));
            at += n;
            h.RunFor(rng() % 400);
        }
        h.RunFor(1000);
        const std::vector<Bytes> packets = h.Packets();
        std::size_t framed = 0;
        for (const Bytes& p : packets) {
            framed += p.size();
            ASSERT_GE(p.size(), sizeof(TrackerApi::SystemStatusChangePacket));
            kinds.insert(I32(p, 4));
        }
        EXPECT_EQ(framed, h.Stream().size()) << "the answers must frame completely";
        RecordingReceiver decoder;
        decoder.Feed(packets);
        EXPECT_EQ(decoder.rejected, 0);
    }
    EXPECT_EQ(kinds, (std::set<std::int32_t>{0, 1, 2, 8}))
        << "answers, errors, measurements, status";
}

}  // namespace
}  // namespace simtest
