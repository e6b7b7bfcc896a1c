// The framer alone: every framing case under every segmentation, and handlers that nest.
#include "link/stream_framer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/link/framing_cases.h"

namespace {

using framing::Bytes;
using framing::Event;

struct RecordingSink : FramerSink {
    void OnPacket(const std::uint8_t* packet, std::int32_t size) override {
        events.push_back(framing::Got(Bytes(packet, packet + size)));
        if (onPacket) {
            onPacket(packet, size);
        }
    }
    void OnOversizedPacket(std::int32_t size) override {
        events.push_back(framing::Oversized(size));
    }
    void OnBrokenStream(std::int32_t size) override { events.push_back(framing::Broken(size)); }

    std::vector<Event> events;
    std::function<void(const std::uint8_t*, std::int32_t)> onPacket;
};

void FeedInPieces(StreamFramer& framer, const Bytes& stream, const std::vector<std::size_t>& pieces,
                  FramerSink& sink) {
    std::size_t at = 0;
    for (std::size_t i = 0; at < stream.size(); ++i) {
        const std::size_t piece = pieces.empty()
                                      ? stream.size()
                                      : std::min(pieces[i % pieces.size()], stream.size() - at);
        framer.Feed({stream.data() + at, piece}, sink);
        at += piece;
    }
}

std::string Describe(const Event& event) {
    switch (event.kind) {
        case framing::Kind::Packet:
            return "packet of " + std::to_string(event.size);
        case framing::Kind::Oversized:
            return "oversized " + std::to_string(event.size);
        case framing::Kind::Broken:
            return "broken " + std::to_string(event.size);
    }
    return {};
}

std::vector<std::string> Describe(const std::vector<Event>& events) {
    std::vector<std::string> lines;
    std::transform(events.begin(), events.end(), std::back_inserter(lines),
                   [](const Event& e) { return Describe(e); });
    return lines;
}

class FramingCase
    : public testing::TestWithParam<std::tuple<framing::Case, framing::Segmentation>> {};

TEST_P(FramingCase, ReceiverGetsTheSamePacketsWhateverTheSegmentation) {
    const auto& [row, segmentation] = GetParam();
    StreamFramer framer;
    RecordingSink sink;
    FeedInPieces(framer, row.stream, segmentation.pieces, sink);

    // Sizes first for a readable failure, then the bytes themselves.
    ASSERT_EQ(Describe(sink.events), Describe(row.expected));
    EXPECT_EQ(sink.events, row.expected);
    const bool broken = !row.expected.empty() && row.expected.back().kind == framing::Kind::Broken;
    EXPECT_EQ(framer.Broken(), broken);
    if (!broken) {
        EXPECT_EQ(framer.Pending(), row.pending);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, FramingCase,
                         testing::Combine(testing::ValuesIn(framing::Cases()),
                                          testing::ValuesIn(framing::Segmentations())),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + "_" +
                                    std::get<1>(info.param).name;
                         });

// A handler that runs a nested event loop lets the socket read and drain again before it
// returns. Each row feeds nested[k] from inside the handler of the k-th packet.
struct NestingCase {
    std::string name;
    Bytes outer;
    std::vector<Bytes> nested;
    std::vector<Bytes> expected;
};

void PrintTo(const NestingCase& row, std::ostream* out) {
    *out << row.name;
}

class NestedHandlers : public testing::TestWithParam<NestingCase> {};

TEST_P(NestedHandlers, KeepOrderAndLeaveEachPacketIntactUntilItsHandlerReturns) {
    const NestingCase& row = GetParam();
    StreamFramer framer;
    RecordingSink sink;
    std::vector<bool> intact;
    std::size_t handled = 0;
    sink.onPacket = [&](const std::uint8_t* packet, std::int32_t size) {
        const std::size_t k = handled++;
        const Bytes before(packet, packet + size);
        if (k < row.nested.size()) {
            framer.Feed(row.nested[k], sink);
        }
        intact.push_back(Bytes(packet, packet + size) == before);
    };
    framer.Feed(row.outer, sink);

    std::vector<Event> expected;
    for (const Bytes& packet : row.expected) {
        expected.push_back(framing::Got(packet));
    }
    EXPECT_EQ(sink.events, expected);
    EXPECT_EQ(intact, std::vector<bool>(row.expected.size(), true));
    EXPECT_EQ(framer.Pending(), 0u);
}

std::vector<NestingCase> NestingCases() {
    using framing::Concat;
    using framing::Packet;
    const Bytes a = Packet(12, 10), b = Packet(300, 20), c = Packet(16, 30), d = Packet(24, 40);
    const Bytes largest = Packet(262144, 50);
    const Bytes bHead(b.begin(), b.begin() + 5), bTail(b.begin() + 5, b.end());
    // More than two staging areas of packets, read while the first packet is out where it
    // lies: its area fills and reading goes on in others without moving its bytes.
    std::vector<Bytes> flood;
    Bytes floodBytes;
    while (floodBytes.size() <= 2 * StreamFramer::kStageSize) {
        flood.push_back(Packet(300, static_cast<std::uint8_t>(flood.size())));
        floodBytes.insert(floodBytes.end(), flood.back().begin(), flood.back().end());
    }
    std::vector<Bytes> afterFlood{a, b};
    afterFlood.insert(afterFlood.end(), flood.begin(), flood.end());
    return {
        // b was read before c arrived, so b comes first.
        {"ReadAheadBeforeNestedArrival", Concat({a, b}), {c}, {a, b, c}},
        {"PartialPacketCompletedByNestedRead", Concat({a, bHead}), {Concat({bTail, c})}, {a, b, c}},
        {"NestedTwoDeep", Concat({a, b}), {c, d}, {a, b, c, d}},
        // The first handler reads nothing: the second is the first to nest.
        {"FirstNestingAfterAPlainPacket", Concat({a, b}), {{}, c}, {a, b, c}},
        {"LargestPacketsNest", largest, {largest, a}, {largest, largest, a}},
        {"NestedReadsFillTheStagingArea", Concat({a, b}), {floodBytes}, afterFlood},
    };
}

INSTANTIATE_TEST_SUITE_P(Framer, NestedHandlers, testing::ValuesIn(NestingCases()),
                         [](const auto& info) { return info.param.name; });

TEST(StreamFramer, ResetStartsTheNextStreamAtItsFirstByte) {
    // A connection lost while a handler runs: what the old stream still held is gone, the
    // packet being handled keeps its bytes, and the new stream frames from its first byte.
    const Bytes a = framing::Packet(12, 1), b = framing::Packet(40, 2), c = framing::Packet(20, 3);
    StreamFramer framer;
    RecordingSink sink;
    bool intact = false;
    sink.onPacket = [&](const std::uint8_t* packet, std::int32_t size) {
        if (sink.events.size() == 1) {
            const Bytes before(packet, packet + size);
            framer.Reset();
            framer.Feed(c, sink);
            intact = Bytes(packet, packet + size) == before;
        }
    };
    framer.Feed(framing::Concat({a, Bytes(b.begin(), b.begin() + 9)}), sink);
    EXPECT_EQ(sink.events, (std::vector<Event>{framing::Got(a), framing::Got(c)}));
    EXPECT_TRUE(intact);
    EXPECT_EQ(framer.Pending(), 0u);
}

TEST(StreamFramer, BrokenStreamStopsUntilReset) {
    const Bytes a = framing::Packet(12, 1);
    StreamFramer framer;
    RecordingSink sink;
    framer.Feed(framing::Concat({framing::SizeField(3), a}), sink);
    framer.Feed(a, sink);
    EXPECT_EQ(sink.events, std::vector<Event>{framing::Broken(3)});
    EXPECT_TRUE(framer.Broken());

    framer.Reset();
    framer.Feed(a, sink);
    EXPECT_FALSE(framer.Broken());
    EXPECT_EQ(sink.events, (std::vector<Event>{framing::Broken(3), framing::Got(a)}));
}

}  // namespace
