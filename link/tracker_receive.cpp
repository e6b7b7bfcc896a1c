// The answer decoder.
//
// Protocol notes. The transport hands over one complete packet: its first int32 is the packet
// size, the second the data type. A packet is accepted only when the size field equals the
// byte count. A data type outside 0..11 is ignored (true, one diagnostic line). Every command
// answer reaches OnCommandAnswer; only a result status of 0 goes on to the handler of its
// command code, and an unassigned code rejects the packet. Every handler has a minimum length
// that follows from its argument forms; a shorter packet never reaches it and is rejected with
// a line naming the handler, the length needed and the length given. All field reads go
// through PacketReader, which cannot read outside the bytes given. Nothing is kept between
// packets, nothing is allocated, nothing throws.
#include "link/tracker_receive.h"

#include <array>
#include <iterator>
#include <string_view>

#include "platform/trace.h"

namespace TrackerApi {
namespace {

// ---- The dispatch table, generated from the handler table.

using Invoker = void (*)(CTrackerReceive&, const PacketReader&);

struct Row {
    const char* name;
    bool byCode;            // selected by a command code, else by a data type
    std::int32_t selector;  // the code or the data type
    std::int32_t minimum;   // bytes the packet needs before the handler may run
    Invoker invoke;
};

template <auto Handler, typename... Field>
void Invoke(CTrackerReceive& receiver, const PacketReader& packet) {
    (receiver.*Handler)(Field::Read(packet)...);
}

template <auto Handler, typename... Field>
constexpr Row MakeRow(const char* name, DataType type) {
    return {name, false, static_cast<std::int32_t>(type),
            MinimumLength<Field...>(sizeof(PacketHeader)), &Invoke<Handler, Field...>};
}

template <auto Handler, typename... Field>
constexpr Row MakeRow(const char* name, CommandCode code) {
    return {name, true, static_cast<std::int32_t>(code),
            MinimumLength<Field...>(sizeof(AnswerHeader)), &Invoke<Handler, Field...>};
}

constexpr Row kRows[] = {
#define MORVANE_ROW(name, kind, which, ...) \
    MakeRow<&CTrackerReceive::name __VA_OPT__(, ) __VA_ARGS__>(#name, kind::which),
    MORVANE_ANSWER_HANDLERS(MORVANE_ROW)
#undef MORVANE_ROW
};
constexpr std::int16_t kNoRow = -1;

// Row of each data type.
constexpr auto kTypeRows = [] {
    std::array<std::int16_t, kDataTypeCount> rows{};
    rows.fill(kNoRow);
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        if (!kRows[i].byCode) {
            rows[kRows[i].selector] = static_cast<std::int16_t>(i);
        }
    }
    return rows;
}();

// Rows of each command code, in table order (GetATInfo has two).
struct CodeRows {
    std::array<std::int16_t, 2> rows{kNoRow, kNoRow};
    std::int16_t count = 0;
};
constexpr auto kCodeRows = [] {
    std::array<CodeRows, kHighestCommandCode + 1> codes{};
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        if (kRows[i].byCode) {
            CodeRows& entry = codes[kRows[i].selector];
            entry.rows[entry.count++] = static_cast<std::int16_t>(i);
        }
    }
    return codes;
}();

constexpr bool EveryDataTypeHasOneRow() {
    int byType = 0;
    for (const Row& row : kRows) {
        byType += row.byCode ? 0 : 1;
    }
    for (std::int16_t row : kTypeRows) {
        if (row == kNoRow) {
            return false;
        }
    }
    return byType == kDataTypeCount;
}

constexpr bool ExactlyTheAssignedCodesHaveRows() {
    for (std::int32_t code = 0; code <= kHighestCommandCode; ++code) {
        if ((kCodeRows[code].count > 0) != IsAssignedCommandCode(code)) {
            return false;
        }
    }
    return true;
}

static_assert(std::size(kRows) == 154, "the decoder's interface has 154 answer handlers");
static_assert(EveryDataTypeHasOneRow());
static_assert(ExactlyTheAssignedCodesHaveRows());

// The packet is long enough for the row's handler; otherwise says so.
bool Fits(const Row& row, const PacketReader& packet) {
    if (packet.size() >= row.minimum) {
        return true;
    }
    platform::Trace("Packet too short for %s: needs %ld bytes, has %ld (dropped)\n", row.name,
                    static_cast<long>(row.minimum), static_cast<long>(packet.size()));
    return false;
}

// The base line of every handler is "virtual <name>() call"; OnCallTransformationAnswer has
// always written its own form, which existing trace logs are searched for.
constexpr const char* BaseLinePrefix(std::string_view name) {
    return name == "OnCallTransformationAnswer" ? "virtual void " : "virtual ";
}

}  // namespace

// ---- The base handlers.
//
// A function cannot be defined through a typedef of its type, so the definitions spell each
// argument form out as its type: MORVANE_PARAMS(I32<16>, F64<20>) gives
// "typename I32<16>::Type, typename F64<20>::Type". The repeated rescans of MORVANE_EXPAND
// let the list recurse (64 steps, more than the longest argument list).
#define MORVANE_PARENS ()
#define MORVANE_EXPAND(...) \
    MORVANE_EXPAND3(MORVANE_EXPAND3(MORVANE_EXPAND3(MORVANE_EXPAND3(__VA_ARGS__))))
#define MORVANE_EXPAND3(...) \
    MORVANE_EXPAND2(MORVANE_EXPAND2(MORVANE_EXPAND2(MORVANE_EXPAND2(__VA_ARGS__))))
#define MORVANE_EXPAND2(...) \
    MORVANE_EXPAND1(MORVANE_EXPAND1(MORVANE_EXPAND1(MORVANE_EXPAND1(__VA_ARGS__))))
#define MORVANE_EXPAND1(...) __VA_ARGS__
#define MORVANE_PARAMS(...) __VA_OPT__(MORVANE_EXPAND(MORVANE_PARAMS_STEP(__VA_ARGS__)))
#define MORVANE_PARAMS_STEP(first, ...) \
    typename first::Type __VA_OPT__(, MORVANE_PARAMS_AGAIN MORVANE_PARENS(__VA_ARGS__))
#define MORVANE_PARAMS_AGAIN() MORVANE_PARAMS_STEP

#define MORVANE_DEFINE_HANDLER(name, kind, which, ...)                  \
    void CTrackerReceive::name(MORVANE_PARAMS(__VA_ARGS__)) {           \
        platform::Trace("%s" #name "() call\n", BaseLinePrefix(#name)); \
    }
MORVANE_ANSWER_HANDLERS(MORVANE_DEFINE_HANDLER)
#undef MORVANE_DEFINE_HANDLER

CTrackerReceive::CTrackerReceive() {
    platform::Trace("CTrackerReceive()\n");
}

bool CTrackerReceive::ReceivePacket(const std::uint8_t* data, std::int32_t size) {
    if (data == nullptr || size <= 0) {
        return false;
    }
    return ReceiveData(data, size);
}

bool CTrackerReceive::ReceiveData(const std::uint8_t* data, std::int32_t size) {
    if (data == nullptr) {
        return false;
    }
    const PacketReader packet(data, size);
    if (!packet.covers(0, sizeof(PacketHeader))) {
        platform::Trace("Packet of %ld bytes is shorter than its header (%ld) !\n",
                        static_cast<long>(size), static_cast<long>(sizeof(PacketHeader)));
        return false;
    }
    const std::int32_t packetSize = packet.i32(0);  // +0
    if (packetSize != size) {
        platform::Trace("PacketSize (%ld) differs from TotalBytes (%ld) !\n",
                        static_cast<long>(packetSize), static_cast<long>(size));
        return false;
    }
    // Unsigned, so that negative data types fail too.
    const auto dataType = static_cast<std::uint32_t>(packet.i32(4));  // +4
    if (dataType >= static_cast<std::uint32_t>(kDataTypeCount)) {
        platform::Trace("Unexpected data received (ignored)\n");
        return true;
    }

    const Row& typeRow = kRows[kTypeRows[dataType]];
    if (!Fits(typeRow, packet)) {
        return false;
    }
    const bool isCommand = dataType == static_cast<std::uint32_t>(DataType::Command);
    // The answer header is taken before OnCommandAnswer runs: an override that lets the event
    // loop run may see the caller's buffer refilled, and the choice of handler must still
    // follow the packet that arrived. The command answer's 16 bytes were checked above.
    const ResultStatus status = isCommand ? packet.i32(12) : kResultSuccess;  // +12
    const std::int32_t code = isCommand ? packet.i32(8) : 0;                  // +8
    typeRow.invoke(*this, packet);
    if (!isCommand || status != kResultSuccess) {
        return true;
    }
    if (!IsAssignedCommandCode(code)) {
        return false;
    }

    // Every row of the code is checked before the first runs, so a short GetATInfo answer
    // reaches neither of its handlers.
    const CodeRows& codeRows = kCodeRows[code];
    for (std::int16_t i = 0; i < codeRows.count; ++i) {
        if (!Fits(kRows[codeRows.rows[i]], packet)) {
            return false;
        }
    }
    for (std::int16_t i = 0; i < codeRows.count; ++i) {
        kRows[codeRows.rows[i]].invoke(*this, packet);
    }
    return true;
}

}  // namespace TrackerApi
