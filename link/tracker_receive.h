// CTrackerReceive: the answer decoder. It takes one complete packet at a time, checks it and
// calls the virtual handler that its data type, result status and command code select, with
// the packet's fields unpacked into arguments. Every base handler only writes one diagnostic
// line; subclasses override the handlers they react to.
//
// The handlers are declared from the table in answer_handlers.h, in its order, each with the
// types of its argument forms, for example
//   OnGetUnitsAnswer(const UnitSettings*)
//   OnGetReflectorsAnswer(std::int32_t, std::int32_t, std::int32_t, double, const char16_t*)
//   OnCommandAnswer(const std::uint8_t* packet)
// Addresses point into the caller's buffer and are valid only while the handler runs. The
// buffer should be at least 4-aligned (the records and texts are viewed in place).
#pragma once

#include <cstdint>

#include "link/answer_handlers.h"
#include "link/packet_reader.h"
#include "link/packets.h"

namespace TrackerApi {

class CTrackerReceive {
  public:
    CTrackerReceive();

    // The 154 answer handlers, in table order.
#define MORVANE_DECLARE_HANDLER(name, kind, which, ...) virtual AnswerHandler<__VA_ARGS__> name;
    MORVANE_ANSWER_HANDLERS(MORVANE_DECLARE_HANDLER)
#undef MORVANE_DECLARE_HANDLER

    // What the transport calls for each complete packet: false for a null address or a count
    // of 0 or less (nothing called), otherwise what ReceiveData returns.
    bool ReceivePacket(const std::uint8_t* data, std::int32_t size);

    // Checks and dispatches one packet. False when it is rejected (size field differs from
    // the count, shorter than its header or than its handler's fields, unassigned command
    // code); true otherwise, also for an ignored data type and a failed command answer.
    virtual bool ReceiveData(const std::uint8_t* data, std::int32_t size);

  protected:
    // Not virtual: decoders are held by value and never deleted through this base.
    ~CTrackerReceive() = default;
    CTrackerReceive(const CTrackerReceive&) = default;
    CTrackerReceive& operator=(const CTrackerReceive&) = default;
};

}  // namespace TrackerApi
