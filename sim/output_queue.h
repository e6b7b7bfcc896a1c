// The bytes a session has to send, each packet with the moment it is due.
//
// Packets leave in the order of their due times, and in the order queued when those are the
// same; so answers (all due "now" plus the same delay) keep their order, while an answer to a
// command sent during a measurement overtakes the measurement packet still due later. A
// packet is never cut into by another: once its first byte is out, the rest follow before
// anything else. A close is always queued last. Two shaping faults act here, on the bytes as
// they leave:
// - split N: every write carries at most N bytes and writes are kSplitGapMs apart, so the
//   peer sees each piece in a read of its own;
// - coalesce: packets queued within kCoalesceWindowMs of each other leave in one write.
// Together they cut the run-together stream into pieces that straddle packet boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t kSplitGapMs = 2;
inline constexpr std::int64_t kCoalesceWindowMs = 20;

// One send on the socket. closeAfter: close the connection once these bytes are out.
struct Write {
    Bytes bytes;
    bool closeAfter = false;
};

// Called with each packet whose first byte leaves in a write (the whole packet as queued).
using SentPacketTrace = std::function<void(const Bytes& packet)>;

class OutputQueue {
  public:
    OutputQueue(int splitBytes, bool coalesce) : m_splitBytes(splitBytes), m_coalesce(coalesce) {}

    // Queues a packet due at dueMs. With closeAfter it goes after everything queued, and the
    // connection closes once it is out (an empty packet just closes).
    void Push(Bytes packet, std::int64_t dueMs, bool closeAfter = false);
    // The writes due by nowMs, in order.
    std::vector<Write> Take(std::int64_t nowMs, const SentPacketTrace& trace);
    // When Take will next return something; kNever when empty.
    std::int64_t NextDueMs() const;
    bool Empty() const { return m_chunks.empty(); }

  private:
    struct Chunk {
        std::int64_t firstDueMs;  // of its first packet
        std::int64_t dueMs;       // when it leaves
        Bytes bytes;
        std::vector<std::size_t> packetStarts;
        std::size_t sent = 0;
        bool closeAfter = false;
    };

    int m_splitBytes;
    bool m_coalesce;
    std::deque<Chunk> m_chunks;
    std::int64_t m_holdUntilMs = std::numeric_limits<std::int64_t>::min();
};

}  // namespace sim
