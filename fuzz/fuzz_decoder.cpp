// Fuzz target: the answer decoder fed one arbitrary packet.
//
// Each input is decoded twice: as it is, and with its size field set to its length, so that
// most inputs get past the size check and reach the handlers. Every handler logs its
// arguments through LoggingReceive, which reads every byte an argument promises (a sanitizer
// then catches any field outside the packet) and counts null addresses. The dispatch rules
// that hold for every packet are checked on each call; a broken rule aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "link/tracker_receive.h"
#include "platform/trace.h"
#include "tests/replay/handler_log.h"

namespace {

using Decoder = replay::LoggingReceive<TrackerApi::CTrackerReceive>;

struct Calls {
    std::vector<std::string> lines;
    bool Only(const char* handler) const {
        return lines.size() == 1 && lines[0].starts_with(std::string(handler) + "(");
    }
};

void Require(bool rule) {
    if (!rule) {
        std::abort();
    }
}

std::int32_t Le32(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void DecodeAndCheck(Decoder& decoder, Calls& calls, const std::uint8_t* data, std::int32_t size) {
    calls.lines.clear();
    decoder.nullArguments = 0;
    const bool accepted = decoder.ReceivePacket(data, size);
    Require(decoder.nullArguments == 0);
    if (size < 8 || Le32(data) != size) {
        Require(!accepted && calls.lines.empty());
        return;
    }
    const std::int32_t type = Le32(data + 4);
    if (type < 0 || type > 11) {
        Require(accepted && calls.lines.empty());
        return;
    }
    if (type == 1) {  // Error: its own handler only, never OnCommandAnswer
        Require(size < 16 ? !accepted && calls.lines.empty()
                          : accepted && calls.Only("OnErrorAnswer"));
        return;
    }
    if (type != 0) {
        Require(calls.lines.size() <= 1 && accepted == (calls.lines.size() == 1));
        return;
    }
    // A command answer: OnCommandAnswer first whenever the answer header is there.
    if (size < 16) {
        Require(!accepted && calls.lines.empty());
        return;
    }
    Require(!calls.lines.empty() && calls.lines[0].starts_with("OnCommandAnswer("));
    const std::int32_t code = Le32(data + 8);
    const std::int32_t status = Le32(data + 12);
    if (status != 0) {
        Require(accepted && calls.lines.size() == 1);
    } else if (!TrackerApi::IsAssignedCommandCode(code)) {
        Require(!accepted && calls.lines.size() == 1);
    } else if (code == 140) {
        Require(accepted ? calls.lines.size() == 3 : calls.lines.size() == 1);
    } else {
        Require(accepted ? calls.lines.size() == 2 : calls.lines.size() == 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        platform::SetTraceSink([](const char*, void*) {}, nullptr);
        return true;
    }();
    (void)quiet;
    static Decoder decoder;
    static Calls calls;
    decoder.onCall = [](const std::string& line) { calls.lines.push_back(line); };

    if (size > static_cast<std::size_t>(TrackerApi::kMaxPacketSize)) {
        return 0;  // the transport never hands over more than its buffer
    }
    const auto length = static_cast<std::int32_t>(size);
    // A copy in a buffer of exactly the packet's length, as the transport's buffer would be
    // seen by a sanitizer if the decoder read past the count it was given.
    std::vector<std::uint8_t> packet(data, data + size);
    DecodeAndCheck(decoder, calls, packet.empty() ? nullptr : packet.data(), length);
    if (length >= 4) {
        std::memcpy(packet.data(), &length, sizeof length);
        DecodeAndCheck(decoder, calls, packet.data(), length);
    }
    return 0;
}
