// The answer decoder: dispatch, the handlers' arguments, the base lines, and bad input.
//
// Every observation goes into one ordered trace log: the decoder's own diagnostic lines, the
// base handlers' "virtual ...() call" lines, and the lines the recording subclass writes for
// the handlers it overrides (name and arguments, addresses as offsets into the packet).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "link/tracker_receive.h"
#include "platform/trace.h"

namespace {

using TrackerApi::CTrackerReceive;
using TrackerApi::Record12;
using Lines = std::vector<std::string>;

// ---- Building packets. Every int32 word from the first field on holds its own offset, so an
// argument shows where it was read from; doubles are set explicitly to offset + 0.5.

struct Packet {
    // The setters below do no bounds check; the offset plus the width of the value must lie within
    // this vector.
    std::vector<std::uint8_t> bytes;

    // Returns the packet itself so that calls can be chained; a later call overwrites what an
    // earlier one wrote at the same place.
    Packet& i32(std::int32_t offset, std::int32_t value) {
        std::memcpy(bytes.data() + offset, &value, sizeof value);
        return *this;
    }
    Packet& f64(std::int32_t offset, double value) {
        // Copied bytewise because fields are packed: the double at offset 28 is not aligned to
        // eight bytes.
        std::memcpy(bytes.data() + offset, &value, sizeof value);
        return *this;
    }
    // Each double replaces two of the offset words. The added half tells it apart from an integer
    // field: offset 136 yields 136.5.
    Packet& doubles(std::initializer_list<std::int32_t> offsets) {
        for (std::int32_t offset : offsets) {
            f64(offset, offset + 0.5);
        }
        return *this;
    }
    // Changes only the size stated in the packet, not the vector, which is how a row makes the two
    // disagree.
    Packet& sizeField(std::int32_t value) { return i32(0, value); }
};

// The size and data type are written last, from the arguments. Length must be at least 8 to hold
// them. Bytes left over after the last whole word stay zero.
Packet Kind(std::int32_t dataType, std::int32_t length, std::int32_t firstField = 8) {
    Packet p{std::vector<std::uint8_t>(static_cast<std::size_t>(length))};
    for (std::int32_t offset = firstField; offset + 4 <= length; offset += 4) {
        p.i32(offset, offset);
    }
    return p.i32(0, length).i32(4, dataType);
}

// A command answer has data type 0, its code at 8 and its status at 12, so result fields start at
// 16 and length must be at least 16. A status of 0 means success; the other values used here
// suppress the result handler.
Packet Answer(std::int32_t code, std::int32_t length, std::int32_t status = 0) {
    return Kind(0, length, 16).i32(8, code).i32(12, status);
}

// ---- The recording subclass.

class Recorder : public CTrackerReceive {
  public:
    // Must be called before a packet is dispatched, because pointer arguments are logged as
    // distances from this address.
    void SetBase(const std::uint8_t* base) { m_base = base; }

    // Logs the call and then hands over to the base decoder; without that second step no handler
    // would be reached.
    bool ReceiveData(const std::uint8_t* data, std::int32_t size) override {
        Record("ReceiveData", size);
        return CTrackerReceive::ReceiveData(data, size);
    }

    // Overriding replaces the base handler, so its "virtual ...() call" line is absent from the
    // recorder's log. Handlers left alone still write theirs.
    void OnCommandAnswer(const std::uint8_t* p) override { Record("OnCommandAnswer", p); }
    void OnErrorAnswer(const std::uint8_t* p) override { Record("OnErrorAnswer", p); }
    void OnSingleMeasurementAnswer(const std::uint8_t* p) override {
        Record("OnSingleMeasurementAnswer", p);
    }
    // Logs the first and last of the five values, enough to show where the structure begins and
    // ends: 16 and 32 for a structure at offset 16.
    void OnGetUnitsAnswer(const TrackerApi::UnitSettings* u) override {
        Record("OnGetUnitsAnswer", u, u->value[0], u->value[4]);
    }
    void OnGetSystemStatusAnswer(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                 Record12 r, std::int32_t e, std::int32_t f,
                                 std::int32_t g) override {
        Record("OnGetSystemStatusAnswer", a, b, c, d, r, e, f, g);
    }
    void OnGetReflectorsAnswer(std::int32_t total, std::int32_t id, std::int32_t value24,
                               double value28, const char16_t* name) override {
        Record("OnGetReflectorsAnswer", total, id, value24, value28, name);
    }
    // The expected log for code 99 ends in 16, the value of the word at offset 16: the count comes
    // first in the packet but is passed last.
    void OnGetCamerasAnswer(std::int32_t a, std::int32_t b, std::int32_t c, const char16_t* name,
                            const std::uint8_t* rest, std::int32_t count) override {
        Record("OnGetCamerasAnswer", a, b, c, name, rest, count);
    }
    void OnGetLongSystemParamAnswer(std::int32_t value) override {
        Record("OnGetLongSystemParamAnswer", value);
    }
    void OnGetTrackerInfoAnswer(std::int32_t a, const char16_t* product, std::int32_t serial,
                                std::int32_t b, bool f1, bool f2, bool f3, double d1, double d2,
                                double d3, std::int32_t c, std::int32_t d, double d4, double d5,
                                std::int32_t e, std::int32_t f, std::int32_t g) override {
        Record("OnGetTrackerInfoAnswer", a, product, serial, b, f1, f2, f3, d1, d2, d3, c, d, d4,
               d5, e, f, g);
    }
// Two handlers share this list of 21 parameters. The macros keep both overrides identical and are
// undefined right after use.
#define MORVANE_AT_INFO_PARAMS                                                                    \
    std::int32_t a, const char16_t *name, std::int32_t b, std::int32_t c, std::int32_t d,         \
        std::int32_t e, std::int32_t f, std::int32_t g, std::int32_t h, std::int32_t i,           \
        std::int32_t j, std::int32_t k, std::int32_t l, std::int32_t m, std::int32_t n, double o, \
        double p, double q, double r, double s, double t
// Must keep the order of the parameter list above, since the log shows arguments by position only.
#define MORVANE_AT_INFO_ARGS a, name, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t
    void OnGetATInfoAnswer(MORVANE_AT_INFO_PARAMS) override {
        Record("OnGetATInfoAnswer", MORVANE_AT_INFO_ARGS);
    }
    void OnGetModelInfoAnswer(MORVANE_AT_INFO_PARAMS) override {
        Record("OnGetModelInfoAnswer", MORVANE_AT_INFO_ARGS);
    }
#undef MORVANE_AT_INFO_PARAMS
#undef MORVANE_AT_INFO_ARGS

  private:
    // The Format overloads choose the text by argument type, so a handler argument of a new type
    // needs an overload of its own.
    std::string Format(std::int32_t v) const {
        return std::to_string(v);
    }
    // Flags arrive as bool and show as words, which exposes the conversion: a packet word of 7 is
    // logged as true, not 7.
    std::string Format(bool v) const {
        return v ? "true" : "false";
    }
    // %g drops trailing zeros and keeps six significant digits, enough for the offset-plus-half
    // values such as 104.5.
    std::string Format(double v) const {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    // Reads the twelve raw bytes as three words. A record copied from offset 32 of a test packet
    // therefore prints as r[32 36 40].
    std::string Format(const Record12& r) const {
        std::int32_t words[3];
        std::memcpy(words, r.bytes, sizeof words);
        return "r[" + Format(words[0]) + " " + Format(words[1]) + " " + Format(words[2]) + "]";
    }
    // Takes pointers of every type used by the handlers, since overload resolution prefers the
    // conversion to const void* over the one to bool. The distance is meaningful only for an
    // address inside the packet given to SetBase.
    std::string Format(const void* address) const {
        if (address == nullptr) {
            return "null";
        }
        return "+" + std::to_string(static_cast<const std::uint8_t*>(address) - m_base);
    }

    // The fold expression appends the arguments from left to right. The separator starts empty and
    // becomes a comma after the first one, so arguments 1 and 2 give "name(1, 2)" and no arguments
    // give "name()".
    template <typename... Arg>
    void Record(const char* name, Arg... args) {
        std::string line = std::string(name) + "(";
        const char* separator = "";
        ((line += separator, line += Format(args), separator = ", "), ...);
        line += ")\n";
        // The line goes through "%s" so that it is treated as text and not as a format string.
        platform::Trace("%s", line.c_str());
    }

    // Not owned; the packet of the test case must outlive the dispatch.
    const std::uint8_t* m_base = nullptr;
};

// A receiver with the base handlers only.
class Plain : public CTrackerReceive {};

// ---- Dispatch through the recorder.

enum class Address { Packet, Null };

// One packet and the complete trace it must produce, in order; an extra line fails the test as
// surely as a missing one. The legend becomes part of the test name, so it must be unique and
// consist of letters and digits.
struct DispatchCase {
    const char* legend;
    Packet packet;
    bool expected;
    Lines log;
    // Null hands over a null pointer while the packet itself still exists, so the byte count stays
    // plausible and only the address is wrong.
    Address address = Address::Packet;
    // Optional instead of a special number, because zero and negative counts are themselves cases
    // to test.
    std::optional<std::int32_t> given = {};  // byte count handed over, else the packet's length
};

// GoogleTest finds this overload by argument type and prints the legend instead of a dump of the
// object's bytes.
void PrintTo(const DispatchCase& c, std::ostream* os) {
    *os << c.legend;
}

// Expected for both handlers of code 140. Numbers equal their offsets in the packet; the name
// starts at 20 and the next field at 84, so 64 bytes lie between them.
const char* const kATInfoArgs =
    "(16, +20, 84, 88, 92, 96, 100, 104, 108, 112, 116, 120, 124, 128, 132, 136.5, 144.5, "
    "152.5, 160.5, 168.5, 176.5)\n";
// The last double starts at 176 and ends at 184, which is the minimum length for code 140.
const std::initializer_list<std::int32_t> kATInfoDoubles = {136, 144, 152, 160, 168, 176};
// Two groups of doubles with int32 fields at 128 and 132 between them; three more words from 152
// on bring the packet to 164 bytes.
const std::initializer_list<std::int32_t> kTrackerInfoDoubles = {104, 112, 120, 136, 144};

class DecoderDispatch : public testing::TestWithParam<DispatchCase> {};

// Compares the returned value and the whole log, so it also proves which handlers did not run.
TEST_P(DecoderDispatch, CallsTheSelectedHandlersInOrder) {
    const DispatchCase& c = GetParam();
    Recorder receiver;
    const std::uint8_t* data = c.address == Address::Null ? nullptr : c.packet.bytes.data();
    // Uses the packet's real length unless the row overrides it, as the rows with 0, -8 and 4
    // bytes do.
    const std::int32_t given = c.given.value_or(static_cast<std::int32_t>(c.packet.bytes.size()));
    receiver.SetBase(c.packet.bytes.data());

    // Started after the receiver is built, so the constructor's trace line does not end up in the
    // expected log.
    platform::TraceCapture trace;
    EXPECT_EQ(receiver.ReceivePacket(data, given), c.expected);
    EXPECT_EQ(trace.Lines(), c.log);
}

// OnCommandAnswer runs before the code is looked up, so unassigned codes still log it although the
// packet is then refused. A nonzero status ends the work there with true: code 42 with status 7 is
// accepted at 16 bytes, while with status 0 it is refused at 60 because 100 are needed. Error
// packets go to OnErrorAnswer whatever code they carry. For code 140 a packet of 180 bytes reaches
// neither handler, since the first already needs 184.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecoderDispatch,
    testing::Values(
        DispatchCase{"SizeFieldDiffersFromCount",
                     Answer(6, 24).sizeField(20),
                     false,
                     {"ReceiveData(24)\n", "PacketSize (20) differs from TotalBytes (24) !\n"}},
        DispatchCase{"DataType12Ignored",
                     Kind(12, 16),
                     true,
                     {"ReceiveData(16)\n", "Unexpected data received (ignored)\n"}},
        DispatchCase{"DataTypeMinus1Ignored",
                     Kind(-1, 16),
                     true,
                     {"ReceiveData(16)\n", "Unexpected data received (ignored)\n"}},
        DispatchCase{
            "GetUnitsSucceeds",
            Answer(6, 36),
            true,
            {"ReceiveData(36)\n", "OnCommandAnswer(+0)\n", "OnGetUnitsAnswer(+16, 16, 32)\n"}},
        DispatchCase{"GetUnitsFailedWithStatus5",
                     Answer(6, 36, 5),
                     true,
                     {"ReceiveData(36)\n", "OnCommandAnswer(+0)\n"}},
        DispatchCase{"FailedAnswerShorterThanItsResults",
                     Answer(42, 16, 7),
                     true,
                     {"ReceiveData(16)\n", "OnCommandAnswer(+0)\n"}},
        DispatchCase{"UnassignedCode50",
                     Answer(50, 16),
                     false,
                     {"ReceiveData(16)\n", "OnCommandAnswer(+0)\n"}},
        DispatchCase{"UnassignedCode145",
                     Answer(145, 16),
                     false,
                     {"ReceiveData(16)\n", "OnCommandAnswer(+0)\n"}},
        DispatchCase{
            "NegativeCode", Answer(-3, 16), false, {"ReceiveData(16)\n", "OnCommandAnswer(+0)\n"}},
        DispatchCase{
            "Code64ReachesOnUnknownAnswer",
            Answer(64, 16),
            true,
            {"ReceiveData(16)\n", "OnCommandAnswer(+0)\n", "virtual OnUnknownAnswer() call\n"}},
        DispatchCase{"Code140ReachesATInfoThenModelInfo",
                     Answer(140, 184).doubles(kATInfoDoubles),
                     true,
                     {"ReceiveData(184)\n", "OnCommandAnswer(+0)\n",
                      std::string("OnGetATInfoAnswer") + kATInfoArgs,
                      std::string("OnGetModelInfoAnswer") + kATInfoArgs}},
        DispatchCase{
            "Code121PassesTheValueAt20",
            Answer(121, 24),
            true,
            {"ReceiveData(24)\n", "OnCommandAnswer(+0)\n", "OnGetLongSystemParamAnswer(20)\n"}},
        DispatchCase{"TrackerInfoFlag7IsTrue",
                     Answer(132, 164).doubles(kTrackerInfoDoubles).i32(92, 7).i32(96, 0),
                     true,
                     {"ReceiveData(164)\n", "OnCommandAnswer(+0)\n",
                      "OnGetTrackerInfoAnswer(16, +20, 84, 88, true, false, true, 104.5, 112.5, "
                      "120.5, 128, 132, 136.5, 144.5, 152, 156, 160)\n"}},
        DispatchCase{"TrackerInfoFlag0IsFalse",
                     Answer(132, 164).doubles(kTrackerInfoDoubles).i32(92, 0),
                     true,
                     {"ReceiveData(164)\n", "OnCommandAnswer(+0)\n",
                      "OnGetTrackerInfoAnswer(16, +20, 84, 88, false, true, true, 104.5, 112.5, "
                      "120.5, 128, 132, 136.5, 144.5, 152, 156, 160)\n"}},
        DispatchCase{"ReflectorEntry",
                     Answer(42, 100).doubles({28}),
                     true,
                     {"ReceiveData(100)\n", "OnCommandAnswer(+0)\n",
                      "OnGetReflectorsAnswer(16, 20, 24, 28.5, +36)\n"}},
        DispatchCase{"ListAnswerPassesItsCountLast",
                     Answer(99, 120),
                     true,
                     {"ReceiveData(120)\n", "OnCommandAnswer(+0)\n",
                      "OnGetCamerasAnswer(20, 24, 28, +32, +96, 16)\n"}},
        DispatchCase{"SystemStatusCopiesTheRecordAt32",
                     Answer(1, 56),
                     true,
                     {"ReceiveData(56)\n", "OnCommandAnswer(+0)\n",
                      "OnGetSystemStatusAnswer(16, 20, 24, 28, r[32 36 40], 44, 48, 52)\n"}},
        DispatchCase{"ErrorPacketCarryingGetUnits",
                     Kind(1, 16).i32(8, 6),
                     true,
                     {"ReceiveData(16)\n", "OnErrorAnswer(+0)\n"}},
        DispatchCase{"ErrorPacketCarryingUnassignedCode",
                     Kind(1, 16).i32(8, 145),
                     true,
                     {"ReceiveData(16)\n", "OnErrorAnswer(+0)\n"}},
        DispatchCase{"SingleMeasurement",
                     Kind(2, 156),
                     true,
                     {"ReceiveData(156)\n", "OnSingleMeasurementAnswer(+0)\n"}},
        DispatchCase{"KindNothingInterpretsNeedsOnlyItsHeader",
                     Kind(3, 8),
                     true,
                     {"ReceiveData(8)\n", "virtual OnMultiMeasurementAnswer() call\n"}},
        DispatchCase{"NullAddress", Answer(6, 36), false, {}, Address::Null},
        DispatchCase{"ZeroBytes", Answer(6, 36), false, {}, Address::Packet, 0},
        DispatchCase{"NegativeByteCount", Answer(6, 36), false, {}, Address::Packet, -8},
        DispatchCase{"TruncatedReflectorEntry",
                     Answer(42, 60),
                     false,
                     {"ReceiveData(60)\n", "OnCommandAnswer(+0)\n",
                      "Packet too short for OnGetReflectorsAnswer: needs 100 bytes, has 60 "
                      "(dropped)\n"}},
        DispatchCase{"TruncatedATInfoReachesNeitherHandler",
                     Answer(140, 180),
                     false,
                     {"ReceiveData(180)\n", "OnCommandAnswer(+0)\n",
                      "Packet too short for OnGetATInfoAnswer: needs 184 bytes, has 180 "
                      "(dropped)\n"}},
        DispatchCase{"TruncatedSingleMeasurement",
                     Kind(2, 152),
                     false,
                     {"ReceiveData(152)\n",
                      "Packet too short for OnSingleMeasurementAnswer: needs 156 bytes, has 152 "
                      "(dropped)\n"}},
        DispatchCase{"CommandAnswerWithoutStatus",
                     Kind(0, 12).i32(8, 6),
                     false,
                     {"ReceiveData(12)\n",
                      "Packet too short for OnCommandAnswer: needs 16 bytes, has 12 (dropped)\n"}},
        DispatchCase{"ShorterThanTheHeader",
                     Kind(0, 8).sizeField(4),
                     false,
                     {"ReceiveData(4)\n", "Packet of 4 bytes is shorter than its header (8) !\n"},
                     Address::Packet,
                     4}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return info.param.legend; });

// ---- The base handlers' lines, one sample of every argument form.

struct BaseLineCase {
    // Serves as test name and as printed description, with the same limits on its characters as in
    // DispatchCase.
    const char* legend;
    Packet packet;
    Lines log;
};

void PrintTo(const BaseLineCase& c, std::ostream* os) {
    *os << c.legend;
}

class DecoderBaseLines : public testing::TestWithParam<BaseLineCase> {};

// Nothing is overridden here, so the log holds the base class's own lines and no
// "ReceiveData(...)" line, which only the recorder writes.
TEST_P(DecoderBaseLines, WriteOneLineEach) {
    const BaseLineCase& c = GetParam();
    Plain receiver;
    // Created after the receiver for the same reason as in the dispatch test: the constructor's
    // line is not part of the expected log.
    platform::TraceCapture trace;
    EXPECT_TRUE(receiver.ReceivePacket(c.packet.bytes.data(),
                                       static_cast<std::int32_t>(c.packet.bytes.size())));
    EXPECT_EQ(trace.Lines(), c.log);
}

// Long enough for every handler's fields.
constexpr std::int32_t kRoomy = 700;
// Comes first for every command answer that is long enough, whatever its code, which is why the
// length sweep further down has to leave it out of its count.
const char* const kCommandLine = "virtual OnCommandAnswer() call\n";

// Rows with a short fixed length double as layout checks, such as 16 + 5 * 4 = 36 for the units;
// the others use the roomy length because only the trace line matters. Code 13 reaches its handler
// with 16 bytes, so nothing has to follow the status. The line for code 74 contains "void" and is
// expected exactly so.
INSTANTIATE_TEST_SUITE_P(
    Forms, DecoderBaseLines,
    testing::Values(
        BaseLineCase{
            "NoArguments", Answer(7, 16), {kCommandLine, "virtual OnInitializeAnswer() call\n"}},
        BaseLineCase{
            "Int32", Answer(25, 20), {kCommandLine, "virtual OnGetMeasurementModeAnswer() call\n"}},
        BaseLineCase{"Doubles",
                     Answer(65, kRoomy),
                     {kCommandLine, "virtual OnLookForTargetAnswer() call\n"}},
        BaseLineCase{
            "Bool", Answer(100, kRoomy), {kCommandLine, "virtual OnGetCameraAnswer() call\n"}},
        BaseLineCase{"Record12",
                     Answer(1, kRoomy),
                     {kCommandLine, "virtual OnGetSystemStatusAnswer() call\n"}},
        BaseLineCase{
            "UnitSettings", Answer(6, 36), {kCommandLine, "virtual OnGetUnitsAnswer() call\n"}},
        BaseLineCase{"SystemSettings",
                     Answer(48, 52),
                     {kCommandLine, "virtual OnGetSystemSettingsAnswer() call\n"}},
        BaseLineCase{
            "Text", Answer(42, 100), {kCommandLine, "virtual OnGetReflectorsAnswer() call\n"}},
        BaseLineCase{"Bytes256",
                     Answer(86, kRoomy),
                     {kCommandLine, "virtual OnGetCompensationsAnswer() call\n"}},
        BaseLineCase{"FieldToTheEnd",
                     Answer(13, 16),
                     {kCommandLine, "virtual OnGetStationOrientationParamsAnswer() call\n"}},
        BaseLineCase{"WholePacket", Kind(7, 36), {"virtual OnReflectorPosAnswer() call\n"}},
        BaseLineCase{"StatusChange", Kind(8, 12), {"virtual OnSystemStatusChange() call\n"}},
        BaseLineCase{"Error", Kind(1, 16), {"virtual OnErrorAnswer() call\n"}},
        BaseLineCase{"HandlerWithoutAnswerSuffix",
                     Answer(133, kRoomy),
                     {kCommandLine, "virtual OnGetNivelInfo2() call\n"}},
        BaseLineCase{"CallTransformationKeepsItsOwnLine",
                     Answer(74, kRoomy),
                     {kCommandLine, "virtual void OnCallTransformationAnswer() call\n"}},
        BaseLineCase{"TwoHandlersOfOneCode",
                     Answer(140, kRoomy),
                     {kCommandLine, "virtual OnGetATInfoAnswer() call\n",
                      "virtual OnGetModelInfoAnswer() call\n"}}),
    [](const testing::TestParamInfo<BaseLineCase>& info) { return info.param.legend; });

// Here the capture comes before the receiver, the reverse of the other tests, because the
// constructor's line is the one under test.
TEST(DecoderConstruction, WritesItsLine) {
    platform::TraceCapture trace;
    Plain receiver;
    EXPECT_EQ(trace.Lines(), Lines{"CTrackerReceive()\n"});
}

// ---- The reader's bounds.

struct ReaderCase {
    // Becomes the test name through the generator at the end of the instantiation.
    const char* legend;
    std::int32_t offset;
    std::int32_t length;
    bool covered;
};

class PacketReaderBounds : public testing::TestWithParam<ReaderCase> {};

// Checks that covers, address and i32 agree about the same range of a 20-byte packet.
TEST_P(PacketReaderBounds, RefusesWhatLiesOutside) {
    const ReaderCase& c = GetParam();
    std::vector<std::uint8_t> bytes(20);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Fills with 1 to 20, so no byte is zero and a word really read cannot be mistaken for the
        // 0 returned for a refused one.
        bytes[i] = static_cast<std::uint8_t>(i + 1);
    }
    const TrackerApi::PacketReader reader(bytes.data(), 20);
    EXPECT_EQ(reader.covers(c.offset, c.length), c.covered);
    // An empty field at offset 20 counts as covered, so its address is non-null even though it
    // points just past the last byte.
    EXPECT_EQ(reader.address(c.offset, c.length) != nullptr, c.covered);
    // i32 reads four bytes, so only rows of that length can predict its result. A refused read
    // yields 0 and leaves the caller to test covers when the difference matters.
    if (c.length == 4) {
        std::int32_t expected = 0;
        if (c.covered) {
            std::memcpy(&expected, bytes.data() + c.offset, 4);
        }
        EXPECT_EQ(reader.i32(c.offset), expected);
    }
}

// The end of a field may equal the size but not exceed it: 16 + 4 = 20 passes, 17 + 4 = 21 does
// not. The rows near INT32_MAX catch a check that simply adds offset and length, since that sum
// would overflow a 32-bit integer.
INSTANTIATE_TEST_SUITE_P(Cases, PacketReaderBounds,
                         testing::Values(ReaderCase{"FirstWord", 0, 4, true},
                                         ReaderCase{"LastWord", 16, 4, true},
                                         ReaderCase{"OneByteOver", 17, 4, false},
                                         ReaderCase{"EmptyFieldAtTheEnd", 20, 0, true},
                                         ReaderCase{"EmptyFieldBeyondTheEnd", 21, 0, false},
                                         ReaderCase{"NegativeOffset", -4, 4, false},
                                         ReaderCase{"NegativeLength", 0, -1, false},
                                         ReaderCase{"OffsetNearTheLimit", INT32_MAX - 2, 4, false},
                                         ReaderCase{"LengthNearTheLimit", 4, INT32_MAX, false}),
                         [](const testing::TestParamInfo<ReaderCase>& info) {
                             return info.param.legend;
                         });

// ---- Every data type and code at every length: each handler has one minimum length below
// which it never runs, and the answers the tool reads need exactly the lengths of their layout.
// Each packet lies in an allocation of exactly its length, so a sanitizer build sees any read
// past it.

constexpr std::int32_t kLongest = 720;

// Shortest length accepted for (dataType, code), or -1 when none up to kLongest is.
std::int32_t ShortestAccepted(std::int32_t dataType, std::int32_t code) {
    // One receiver serves all 721 lengths, so the sweep also relies on a refused packet not
    // affecting the next one.
    Plain receiver;
    platform::TraceCapture trace;
    std::int32_t shortest = -1;
    for (std::int32_t length = 0; length <= kLongest; ++length) {
        // The bytes behind the header hold 0xA5 instead of zero, and the size matches the length
        // exactly, so that reading too far leaves the allocation.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length), 0xA5);
        // The status is 0, because any other value would stop a command answer before its result
        // handler and hide the length it needs.
        const std::int32_t header[4] = {length, dataType, code, 0};
        // An empty vector may return a null pointer, which memcpy must not receive even for zero
        // bytes. The minimum cuts the header to short packets: at length 12 the size, type and
        // code are present but the status is not.
        if (!bytes.empty()) {
            std::memcpy(bytes.data(), header, std::min(sizeof header, bytes.size()));
        }
        // Drops the lines of the previous length; otherwise an earlier handler call would be
        // counted for this packet.
        trace.Clear();
        const bool accepted = receiver.ReceivePacket(bytes.data(), length);

        // A handler of the code (or of a kind other than Command) ran.
        int handlerLines = 0;
        for (const std::string& line : trace.Lines()) {
            // rfind with position 0 tests whether the line starts with "virtual ". The decoder's
            // diagnostics do not, and the general command line is excluded by comparison, so what
            // remains are the specific handlers.
            handlerLines += line.rfind("virtual ", 0) == 0 && line != kCommandLine ? 1 : 0;
        }
        // Ties the result to the effect: true only if a handler ran, false only if none did. The
        // test is for more than zero because code 140 calls two.
        EXPECT_EQ(accepted, handlerLines > 0) << dataType << "/" << code << " at " << length;
        if (shortest < 0 && accepted) {
            shortest = length;
        }
        // Once a length is accepted, every greater one must be too. With code 6 first accepted at
        // 36, a refusal at 40 would fail here.
        EXPECT_TRUE(shortest < 0 || accepted)
            << dataType << "/" << code << " refused at " << length << " after " << shortest;
    }
    return shortest;
}

// Sweeps data type 0 over the assigned codes and a few on both sides of them. Assigned codes need
// a minimum; only the listed ones have it pinned to an exact number.
TEST(DecoderAllLengths, CommandAnswersHaveOneMinimumEach) {
    struct Known {
        std::int32_t code;
        std::int32_t length;
    };
    // Each length is where the last required field ends. Code 48 needs 16 + 9 * 4 = 52, and code
    // 121 needs 24 because its value lies at offset 20.
    const Known known[] = {{6, 36},   {7, 16},  {24, 16}, {25, 20}, {40, 16},  {41, 20},
                           {42, 100}, {48, 52}, {57, 16}, {63, 16}, {121, 24}, {132, 164}};
    // Starts and ends two codes outside the assigned range of 0 to 144, so both edges of the
    // lookup are exercised.
    for (std::int32_t code = -2; code <= 146; ++code) {
        const std::int32_t shortest = ShortestAccepted(0, code);
        const bool unassigned =
            code < 0 || code > 144 || code == 50 || code == 135 || code == 141 || code == 143;
        if (unassigned) {
            // -1 means refused at every length tried, so a longer packet does not make an
            // unassigned code acceptable.
            EXPECT_EQ(shortest, -1) << "code " << code;
        } else {
            // The status word ends at byte 16, so no command answer can be complete before that.
            // Code 7, which has no result fields, needs exactly this much.
            EXPECT_GE(shortest, 16) << "code " << code;
        }
        for (const Known& k : known) {
            if (k.code == code) {
                EXPECT_EQ(shortest, k.length) << "code " << code;
            }
        }
    }
}

TEST(DecoderAllLengths, OtherKindsHaveOneMinimumEach) {
    struct Known {
        std::int32_t dataType;
        std::int32_t length;
    };
    // Kinds with a minimum of 8 need only their size and data type words. The others must also
    // contain the fields their handlers are given, such as the single word that brings type 8 to
    // 12 bytes.
    const Known known[] = {{1, 16}, {2, 156}, {3, 8}, {4, 8},  {5, 8}, {6, 8},
                           {7, 36}, {8, 12},  {9, 8}, {10, 8}, {11, 8}};
    for (const Known& k : known) {
        // The 6 lands at offset 8, where a command answer has its code. These kinds are selected
        // by data type alone, so one value is enough for them.
        EXPECT_EQ(ShortestAccepted(k.dataType, 6), k.length) << "data type " << k.dataType;
    }
}

}  // namespace
