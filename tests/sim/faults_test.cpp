// Each fault the simulator can be told to make does what it says.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "sim_harness.h"

namespace simtest {
namespace {

using TrackerApi::CommandCode;
using TrackerApi::CTrackerCommand;

void StartUp(CTrackerCommand& c) {
    c.SetCoordinateSystemType(6);
    c.GetSystemSettings();
    c.GetReflectors();
    c.GetTrackerInfo();
    c.GetUnits();
    c.GetMeasurementMode();
    c.GetLongSystemParam(5002);
}

// The start-up commands (and a measurement) answered for a second.
std::unique_ptr<Harness> StartedUp(const sim::SessionConfig& config, bool measure = true) {
    auto h = std::make_unique<Harness>(config);
    StartUp(h->Command());
    if (measure) {
        h->Command().StartMeasurement();
    }
    h->RunFor(1000);
    return h;
}

struct CommandFault {
    const char* name;
    CommandCode code;
    std::function<void(CTrackerCommand&)> send;
    std::int32_t number;  // the status or error number asked for
};

const CommandFault kCommandFaults[] = {
    {"GetUnits", CommandCode::GetUnits, [](auto& c) { c.GetUnits(); }, 7},
    {"StartMeasurement", CommandCode::StartMeasurement, [](auto& c) { c.StartMeasurement(); }, 5},
    {"GetReflectors", CommandCode::GetReflectors, [](auto& c) { c.GetReflectors(); }, 9},
    {"SetMeasurementMode", CommandCode::SetMeasurementMode,
     [](auto& c) { c.SetMeasurementMode(22); }, 3},
    {"FindReflector", CommandCode::FindReflector, [](auto& c) { c.FindReflector(0.0001); }, 12},
};

class FailStatus : public testing::TestWithParam<CommandFault> {};

TEST_P(FailStatus, AnswersTheCommandWithThatStatusAloneAndChangesNothing) {
    const CommandFault& c = GetParam();
    sim::SessionConfig config = QuietConfig();
    config.faults.failStatus[static_cast<int>(c.code)] = c.number;
    Harness h(config);
    const std::int32_t mode = h.Session().MeasurementMode();
    c.send(h.Command());
    h.RunFor(1000);  // long enough for a measurement that must not come
    RecordingReceiver decoder;
    decoder.Feed(h.Packets());
    ASSERT_EQ(decoder.Names(), std::vector<std::string>{"OnCommandAnswer"});
    EXPECT_EQ(decoder.calls[0].args,
              (std::vector<double>{double(static_cast<int>(c.code)), double(c.number)}));
    EXPECT_EQ(h.Packets()[0].size(), sizeof(TrackerApi::AnswerHeader));
    EXPECT_EQ(h.Session().MeasurementMode(), mode);
}

INSTANTIATE_TEST_SUITE_P(Sim, FailStatus, testing::ValuesIn(kCommandFaults),
                         [](const auto& info) { return std::string(info.param.name); });

class ErrorFor : public testing::TestWithParam<CommandFault> {};

TEST_P(ErrorFor, SendsAnErrorPacketInsteadOfTheAnswer) {
    const CommandFault& c = GetParam();
    sim::SessionConfig config = QuietConfig();
    config.faults.errorFor[static_cast<int>(c.code)] = c.number;
    Harness h(config);
    c.send(h.Command());
    h.Command().GetMeasurementMode();  // the next command is still answered
    h.RunFor(1000);
    RecordingReceiver decoder;
    decoder.Feed(h.Packets());
    ASSERT_EQ(decoder.Names(), (std::vector<std::string>{"OnErrorAnswer", "OnCommandAnswer",
                                                         "OnGetMeasurementModeAnswer"}));
    EXPECT_EQ(decoder.calls[0].args,
              (std::vector<double>{double(static_cast<int>(c.code)), double(c.number)}));
}

INSTANTIATE_TEST_SUITE_P(Sim, ErrorFor, testing::ValuesIn(kCommandFaults),
                         [](const auto& info) { return std::string(info.param.name); });

class Split : public testing::TestWithParam<int> {};

TEST_P(Split, CutsTheSameStreamIntoPiecesOfAtMostNBytesSentApart) {
    sim::SessionConfig config = QuietConfig();
    const auto whole = StartedUp(config);
    config.faults.splitBytes = GetParam();
    Harness split(config);
    StartUp(split.Command());
    split.Command().StartMeasurement();
    split.RunFor(100000);

    EXPECT_EQ(split.Stream(), whole->Stream());
    ASSERT_GT(split.Writes().size(), whole->Writes().size());
    for (std::size_t i = 0; i < split.Writes().size(); ++i) {
        EXPECT_LE(split.Writes()[i].write.bytes.size(), std::size_t(GetParam()));
        EXPECT_FALSE(split.Writes()[i].write.bytes.empty());
        if (i > 0) {
            EXPECT_GE(split.Writes()[i].atMs - split.Writes()[i - 1].atMs, sim::kSplitGapMs);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sim, Split, testing::Values(1, 5, 16, 99));

TEST(SimFaults, DelayHoldsBackEveryAnswerAndTheMeasurementAfterIt) {
    sim::SessionConfig config = QuietConfig();
    config.faults.delayMs = 150;
    config.measureTimeMs = 200;
    Harness h(config);
    h.Command().GetUnits();
    h.Command().StartMeasurement();
    h.RunFor(149);
    EXPECT_TRUE(h.Writes().empty());
    h.RunFor(1);
    EXPECT_EQ(h.Packets().size(), 2u);
    h.RunFor(199);
    EXPECT_EQ(h.Packets().size(), 2u);
    h.RunFor(1);
    ASSERT_EQ(h.Packets().size(), 3u);
    EXPECT_EQ(I32(h.Packets()[2], 4), static_cast<int>(TrackerApi::DataType::SingleMeasurement));
}

// Where the packets of the stream begin.
std::vector<std::size_t> PacketStarts(const Harness& h) {
    std::vector<std::size_t> starts;
    std::size_t offset = 0;
    for (const Bytes& p : h.Packets()) {
        starts.push_back(offset);
        offset += p.size();
    }
    return starts;
}

TEST(SimFaults, CoalesceSendsTheStartUpAnswersInOneWrite) {
    sim::SessionConfig config = QuietConfig();
    const auto plain = StartedUp(config, false);
    EXPECT_EQ(plain->Writes().size(), plain->Packets().size()) << "one packet per write";

    config.faults.coalesce = true;
    const auto joined = StartedUp(config, false);
    ASSERT_EQ(joined->Writes().size(), 1u);
    EXPECT_EQ(joined->Stream(), plain->Stream());
    EXPECT_GE(joined->Packets().size(), 7u);
}

TEST(SimFaults, CoalesceWithSplitMakesPiecesThatStraddlePackets) {
    sim::SessionConfig config = QuietConfig();
    config.faults.coalesce = true;
    config.faults.splitBytes = 30;
    const auto h = StartedUp(config, false);
    const std::vector<std::size_t> starts = PacketStarts(*h);
    std::size_t offset = 0;
    int straddling = 0;
    for (const TimedWrite& w : h->Writes()) {
        const std::size_t end = offset + w.write.bytes.size();
        for (std::size_t s : starts) {
            straddling += s > offset && s < end;
        }
        offset = end;
    }
    EXPECT_GT(straddling, 0);
}

class CloseAfter : public testing::TestWithParam<int> {};

TEST_P(CloseAfter, ClosesAfterNPacketsAndSendsNothingMore) {
    sim::SessionConfig config = QuietConfig();
    config.positionRateHz = 20;
    config.faults.closeAfterPackets = GetParam();
    const auto h = StartedUp(config);
    h->Command().GetUnits();
    h->RunFor(1000);
    const std::vector<Bytes> packets = h->Packets();
    EXPECT_EQ(packets.size(), std::size_t(GetParam()));
    std::size_t bytes = 0;
    for (const Bytes& p : packets) {
        bytes += p.size();
    }
    EXPECT_EQ(h->Stream().size(), bytes) << "only whole packets";
    ASSERT_FALSE(h->Writes().empty());
    EXPECT_TRUE(h->Writes().back().write.closeAfter);
    for (std::size_t i = 0; i + 1 < h->Writes().size(); ++i) {
        EXPECT_FALSE(h->Writes()[i].write.closeAfter);
    }
    EXPECT_TRUE(h->Session().Closing());
    EXPECT_EQ(h->Session().NextWakeMs(), sim::kNever);
}

INSTANTIATE_TEST_SUITE_P(Sim, CloseAfter, testing::Values(0, 1, 4));

class CloseMidPacket : public testing::TestWithParam<int> {};

TEST_P(CloseMidPacket, SendsNWholePacketsThenPartOfOneAndCloses) {
    sim::SessionConfig config = QuietConfig();
    config.faults.closeAfterPackets = GetParam();
    config.faults.closeMidPacket = true;
    const auto h = StartedUp(config);
    const std::vector<Bytes> whole = h->Packets();
    ASSERT_EQ(whole.size(), std::size_t(GetParam()));
    std::size_t wholeBytes = 0;
    for (const Bytes& p : whole) {
        wholeBytes += p.size();
    }
    const Bytes stream = h->Stream();
    ASSERT_GT(stream.size(), wholeBytes + 4) << "a size field of the cut packet is sent";
    EXPECT_GT(I32(stream, wholeBytes), static_cast<int>(stream.size() - wholeBytes));
    EXPECT_TRUE(h->Writes().back().write.closeAfter);
}

INSTANTIATE_TEST_SUITE_P(Sim, CloseMidPacket, testing::Values(0, 2));

struct LyingCase {
    const char* name;
    std::int32_t key;
    std::int32_t size;
    std::int32_t dataType;  // of the packet that lies
};

class LyingSize : public testing::TestWithParam<LyingCase> {};

TEST_P(LyingSize, WritesTheFalseSizeIntoThatPacketAndNothingElseChanges) {
    const LyingCase& c = GetParam();
    sim::SessionConfig config = QuietConfig();
    const auto honest = StartedUp(config);
    config.faults.lyingSize[c.key] = c.size;
    const auto lying = StartedUp(config);

    ASSERT_EQ(lying->Writes().size(), honest->Writes().size());
    int lies = 0;
    for (std::size_t i = 0; i < honest->Writes().size(); ++i) {
        const Bytes& truth = honest->Writes()[i].write.bytes;
        const Bytes& sent = lying->Writes()[i].write.bytes;
        ASSERT_EQ(sent.size(), truth.size());
        EXPECT_TRUE(std::equal(sent.begin() + 4, sent.end(), truth.begin() + 4));
        if (I32(sent, 0) != I32(truth, 0)) {
            ++lies;
            EXPECT_EQ(I32(sent, 0), c.size);
            EXPECT_EQ(I32(sent, 4), c.dataType);
            RecordingReceiver decoder;
            decoder.Feed({sent});
            EXPECT_EQ(decoder.rejected, 1) << "the decoder must see the lie";
        }
    }
    EXPECT_EQ(lies, 1);
}

INSTANTIATE_TEST_SUITE_P(Sim, LyingSize,
                         testing::Values(LyingCase{"UnitsShort", 6, 20, 0},
                                         LyingCase{"UnitsBeyondBuffer", 6, 262145, 0},
                                         LyingCase{"SettingsBelowHeader", 48, 4, 0},
                                         LyingCase{"Measurement", sim::kLyingMeasurement, 100, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimFaults, LongNamesFillAll32CodeUnits) {
    sim::SessionConfig config = QuietConfig();
    config.longNames = true;
    const auto h = StartedUp(config, false);
    RecordingReceiver decoder;
    decoder.Feed(h->Packets());
    std::vector<Call> named = decoder.Of("OnGetReflectorsAnswer");
    const std::vector<Call> info = decoder.Of("OnGetTrackerInfoAnswer");
    named.insert(named.end(), info.begin(), info.end());
    ASSERT_EQ(named.size(), h->Session().Reflectors().size() + 1);
    for (const Call& c : named) {
        ASSERT_EQ(c.text.size(), 32u);
        EXPECT_EQ(c.text.find(u'\0'), std::u16string::npos) << c.handler;
    }
}

}  // namespace
}  // namespace simtest
