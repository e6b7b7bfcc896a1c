/*
 * Checks the exact bytes of the outgoing tracker commands without a connection. A subclass of the
 * encoder overrides SendPacket, the one point where finished packets leave, and keeps a copy of
 * what it gets. A table pairs calls with expected packets, built from small little-endian helpers
 * or written out as literal bytes. Further tests cover the returned result, extreme values and the
 * constructor's trace line. A new command needs a table row and a new total in the count check.
 */
#include "link/tracker_command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/trace.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Records every packet handed to SendPacket.
class RecordingCommand : public TrackerApi::CTrackerCommand {
  public:
    // Copies the bytes during the call, so the checks do not depend on how long the encoder keeps
    // its packet alive. The size must not be negative, because it forms the end of the copied
    // range.
    bool SendPacket(const void* packet, std::int32_t size) override {
        const auto* bytes = static_cast<const std::uint8_t*>(packet);
        packets.emplace_back(bytes, bytes + size);
        sizes.push_back(size);
        return result;
    }
    std::vector<Bytes> packets;
    // Kept apart from the packet bytes so that the size argument can be compared with the size
    // written inside the packet.
    std::vector<std::int32_t> sizes;
    // Handed back to the encoder as the outcome of sending; a test sets it to false to see that
    // the command method passes it on.
    bool result = true;
};

// Copies the host's own representation, so the result is little-endian only on a little-endian
// machine. There 22 becomes 16 00 00 00 in hex.
Bytes Le32(std::int32_t v) {
    Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}
// Same host-order copy for the eight bytes of a double: 200.0 gives six zero bytes, then 69 40 in
// hex.
Bytes LeDouble(double v) {
    Bytes b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}
// Joins the parts without padding, so a double may follow directly at offset 12, which is not a
// multiple of eight.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}
// Twelve bytes: total size, a zero word, the command code. The size includes the header itself, so
// one int32 argument gives 12 + 4 = 16 and two doubles give 12 + 16 = 28.
Bytes Header(std::int32_t size, std::int32_t code) {
    return Cat({Le32(size), Le32(0), Le32(code)});
}

// The call is stored as a function taking the recorder, so commands with different arguments fit
// into one table.
struct CommandCase {
    const char* name;
    std::function<bool(RecordingCommand&)> send;
    Bytes expected;
};

// The lambdas that use the local settings capture them by value, because the returned table
// outlives this function. Rows spelled out as raw bytes do not rely on the helpers and so check
// the byte order independently: 5002 is 0x138A and must appear as 8A 13 00 00.
std::vector<CommandCase> AllCommands() {
    // The values differ from one another, so two swapped fields would change the expected bytes.
    const TrackerApi::UnitSettings units{{1, 2, 3, 4, 5}};
    const TrackerApi::SystemSettings settings{{10, 11, 12, 13, 14, 0, 16, 17, 18}};
    return {
        {"SetUnits", [=](auto& c) { return c.SetUnits(units); },
         Cat({Header(32, 5), Le32(1), Le32(2), Le32(3), Le32(4), Le32(5)})},
        {"GetUnits", [](auto& c) { return c.GetUnits(); }, Header(12, 6)},
        // Initialize: exactly 0C 00 00 00 00 00 00 00 07 00 00 00.
        {"Initialize",
         [](auto& c) { return c.Initialize(); },
         {0x0C, 0, 0, 0, 0, 0, 0, 0, 0x07, 0, 0, 0}},
        {"SetMeasurementMode", [](auto& c) { return c.SetMeasurementMode(22); },
         Cat({Header(16, 24), Le32(22)})},
        {"GetMeasurementMode", [](auto& c) { return c.GetMeasurementMode(); }, Header(12, 25)},
        {"SetCoordinateSystemType", [](auto& c) { return c.SetCoordinateSystemType(6); },
         Cat({Header(16, 26), Le32(6)})},
        {"SetReflector", [](auto& c) { return c.SetReflector(-7); },
         Cat({Header(16, 40), Le32(-7)})},
        {"GetReflector", [](auto& c) { return c.GetReflector(); }, Header(12, 41)},
        {"GetReflectors", [](auto& c) { return c.GetReflectors(); }, Header(12, 42)},
        {"SetSystemSettings", [=](auto& c) { return c.SetSystemSettings(settings); },
         Cat({Header(48, 47), Le32(10), Le32(11), Le32(12), Le32(13), Le32(14), Le32(0), Le32(16),
              Le32(17), Le32(18)})},
        {"GetSystemSettings", [](auto& c) { return c.GetSystemSettings(); }, Header(12, 48)},
        {"StartMeasurement", [](auto& c) { return c.StartMeasurement(); }, Header(12, 49)},
        // PositionRelativeHV(200, 0): the first double right after the header, at +12.
        {"PositionRelativeHV",
         [](auto& c) { return c.PositionRelativeHV(200.0, 0.0); },
         {0x1C, 0, 0, 0, 0,    0,    0, 0, 0x39, 0, 0, 0, 0, 0,
          0,    0, 0, 0, 0x69, 0x40, 0, 0, 0,    0, 0, 0, 0, 0}},
        {"FindReflector",
         [](auto& c) { return c.FindReflector(0.0001); },
         {0x14, 0, 0,    0,    0,    0,    0,    0,    0x3F, 0,
          0,    0, 0x2D, 0x43, 0x1C, 0xEB, 0xE2, 0x36, 0x1A, 0x3F}},
        {"SetLongSystemParam",
         [](auto& c) { return c.SetLongSystemParam(5002, 2); },
         {0x14, 0, 0, 0, 0, 0, 0, 0, 0x78, 0, 0, 0, 0x8A, 0x13, 0, 0, 0x02, 0, 0, 0}},
        {"GetLongSystemParam",
         [](auto& c) { return c.GetLongSystemParam(5002); },
         {0x10, 0, 0, 0, 0, 0, 0, 0, 0x79, 0, 0, 0, 0x8A, 0x13, 0, 0}},
        {"GetTrackerInfo", [](auto& c) { return c.GetTrackerInfo(); }, Header(12, 132)},
    };
}

TEST(CommandEncoder, EveryCommandIsSentOnceByteForByte) {
    const std::vector<CommandCase> cases = AllCommands();
    // Fails when a row is added or removed without adjusting the total.
    ASSERT_EQ(cases.size(), 17u) << "the tool sends seventeen commands";
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each row, so the count of one packet below belongs to this command
        // alone.
        RecordingCommand encoder;
        EXPECT_TRUE(c.send(encoder));
        // ASSERT rather than EXPECT, since the lines below index the first packet and would read
        // past an empty vector.
        ASSERT_EQ(encoder.packets.size(), 1u);
        EXPECT_EQ(encoder.packets[0], c.expected);
        std::int32_t sizeField = 0;
        std::memcpy(&sizeField, encoder.packets[0].data(), 4);
        EXPECT_EQ(encoder.sizes[0], sizeField) << "size passed equals the size field";
    }
}

// A refused send does not stop later commands from being encoded: three calls are made, so the
// double arguments are found in packets[2].
TEST(CommandEncoder, ReturnsWhatSendPacketReturnsAndPassesValuesUnchanged) {
    RecordingCommand encoder;
    encoder.result = false;
    EXPECT_FALSE(encoder.GetUnits());
    EXPECT_FALSE(encoder.SetReflector(0));
    const double odd = -1.0e300;
    EXPECT_FALSE(encoder.PositionRelativeHV(odd, 1.5));
    EXPECT_EQ(encoder.packets[2], Cat({Header(28, 57), LeDouble(odd), LeDouble(1.5)}));
}

TEST(CommandEncoder, ConstructorWritesItsTraceLine) {
    // The capture has to exist before the encoder, because the line is written during
    // construction.
    platform::TraceCapture capture;
    RecordingCommand encoder;
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{"CTrackerCommand()\n"});
}

}  // namespace
