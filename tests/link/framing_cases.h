// Byte streams of the framing cases, shared by the framer's own tests and the socket tests:
// each row is a stream and what a receiver must make of it, whatever its segmentation.
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace framing {

using Bytes = std::vector<std::uint8_t>;

// A packet of the given total size: the size field, data type 7, then a running fill that
// makes every byte's position visible in a comparison.
inline Bytes Packet(std::int32_t size, std::uint8_t seed) {
    Bytes bytes(static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    }
    const std::int32_t header[2] = {size, 7};
    std::memcpy(bytes.data(), header, std::min<std::size_t>(sizeof header, bytes.size()));
    return bytes;
}

// Only a size field (what a stream holds before a packet of that size, or garbage).
inline Bytes SizeField(std::int32_t size) {
    Bytes bytes(4);
    std::memcpy(bytes.data(), &size, 4);
    return bytes;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

enum class Kind { Packet, Oversized, Broken };

struct Event {
    Kind kind;
    std::int32_t size;
    Bytes bytes;  // the packet, for Kind::Packet
    bool operator==(const Event&) const = default;
};

inline Event Got(const Bytes& packet) {
    return {Kind::Packet, static_cast<std::int32_t>(packet.size()), packet};
}
inline Event Oversized(std::int32_t size) {
    return {Kind::Oversized, size, {}};
}
inline Event Broken(std::int32_t size) {
    return {Kind::Broken, size, {}};
}

struct Case {
    std::string name;
    Bytes stream;
    std::vector<Event> expected;
    // Bytes held after the stream: an incomplete packet at its end.
    std::size_t pending = 0;
};

inline std::vector<Case> Cases() {
    const Bytes a = Packet(12, 1);
    const Bytes b = Packet(40, 2);
    const Bytes c = Packet(8, 3);  // header only: the smallest packet
    const Bytes largest = Packet(262144, 4);
    const Bytes tooLarge = Packet(262145, 5);
    const Bytes largestSkipped = Packet(1048576, 8);
    const Bytes garbage = {0xff, 0xff, 0xff, 0xff, 0x13, 0x37};
    const Bytes half = Bytes(b.begin(), b.begin() + 17);
    return {
        {"OnePacket", a, {Got(a)}},
        {"SeveralPackets", Concat({a, b, c, a}), {Got(a), Got(b), Got(c), Got(a)}},
        {"FewerThanFourBytes", Bytes(a.begin(), a.begin() + 3), {}, 3},
        {"PartialPacketAfterOne", Concat({a, half}), {Got(a)}, half.size()},
        {"LargestPacket", Concat({largest, a}), {Got(largest), Got(a)}},
        {"TooLargeIsSkippedExactly", Concat({tooLarge, a}), {Oversized(262145), Got(a)}},
        {"SizeZero", Concat({SizeField(0), a}), {Broken(0)}},
        {"SizeFour", Concat({SizeField(4), a}), {Broken(4)}},
        {"SizeSeven", Concat({Packet(7, 6), a}), {Broken(7)}},
        {"SizeMinusOne", Concat({SizeField(-1), a}), {Broken(-1)}},
        {"PacketThenGarbage", Concat({a, garbage}), {Got(a), Broken(-1)}},
        // Above the buffer but within four buffers: skipped, as a packet unknown here.
        {"LargestSkippedSizeIsSkippedExactly",
         Concat({largestSkipped, a}),
         {Oversized(1048576), Got(a)}},
        // Beyond that no packet can be: the stream is broken at once, nothing is skipped.
        {"SizeAboveTheLargestSkipped", Concat({SizeField(1048577), a}), {Broken(1048577)}},
        {"PacketThenHugeSize",
         Concat({a, SizeField(0x7fffffff), Bytes(100, 0)}),
         {Got(a), Broken(0x7fffffff)}},
    };
}

inline void PrintTo(const Case& row, std::ostream* out) {
    *out << row.name;
}

// Ways to cut a stream into reads: piece sizes, used cyclically.
struct Segmentation {
    std::string name;
    std::vector<std::size_t> pieces;
};

inline std::vector<Segmentation> Segmentations() {
    return {
        {"Whole", {}},
        {"OneByte", {1}},
        {"Uneven", {3, 1, 7, 2, 13}},
        {"Large", {70000}},
    };
}

inline void PrintTo(const Segmentation& segmentation, std::ostream* out) {
    *out << segmentation.name;
}

}  // namespace framing
