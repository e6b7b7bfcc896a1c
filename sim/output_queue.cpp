/*
 * Holds outgoing packets in chunks sorted by leaving time and hands out the parts that are due.
 * Push joins a packet to a waiting chunk or inserts a new one; Take drains from the front alone,
 * so only the front chunk can be partly sent. NextDueMs and Take must be given the same clock as
 * the due times.
 */
#include "sim/output_queue.h"

#include <algorithm>
#include <utility>

namespace sim {

void OutputQueue::Push(Bytes packet, std::int64_t dueMs, bool closeAfter) {
    // A close must not overtake queued bytes, so its due time is raised to that of the last chunk.
    if (closeAfter && !m_chunks.empty()) {
        dueMs = std::max(dueMs, m_chunks.back().dueMs);
    }
    if (m_coalesce) {
        // Join a chunk still waiting whose window covers this packet.
        for (auto it = m_chunks.rbegin(); it != m_chunks.rend(); ++it) {
            // With a chunk opened at 100 and leaving at 120, a packet due at 115 joins it and one
            // due at 121 does not. A close may join only the last chunk, or it would cut off the
            // chunks behind.
            if (it->sent == 0 && !it->closeAfter && it->firstDueMs <= dueMs && dueMs <= it->dueMs &&
                (!closeAfter || it == m_chunks.rbegin())) {
                it->packetStarts.push_back(it->bytes.size());
                it->bytes.insert(it->bytes.end(), packet.begin(), packet.end());
                it->closeAfter = closeAfter;
                return;
            }
        }
    }
    Chunk chunk;
    chunk.firstDueMs = dueMs;
    // Held back a little when coalescing, so that the packets that follow join it.
    chunk.dueMs = m_coalesce ? dueMs + kCoalesceWindowMs : dueMs;
    if (!packet.empty()) {
        chunk.packetStarts.push_back(0);
    }
    chunk.bytes = std::move(packet);
    chunk.closeAfter = closeAfter;
    // After every chunk due no later, and never before one that has begun to leave.
    auto at = std::upper_bound(m_chunks.begin(), m_chunks.end(), chunk.dueMs,
                               [](std::int64_t due, const Chunk& c) { return due < c.dueMs; });
    if (at == m_chunks.begin() && !m_chunks.empty() && m_chunks.front().sent > 0) {
        ++at;
    }
    m_chunks.insert(at, std::move(chunk));
}

std::vector<Write> OutputQueue::Take(std::int64_t nowMs, const SentPacketTrace& trace) {
    std::vector<Write> writes;
    while (!m_chunks.empty() && NextDueMs() <= nowMs) {
        Chunk& chunk = m_chunks.front();
        const std::size_t remaining = chunk.bytes.size() - chunk.sent;
        const std::size_t n = m_splitBytes > 0
                                  ? std::min(remaining, static_cast<std::size_t>(m_splitBytes))
                                  : remaining;
        if (trace) {
            for (std::size_t i = 0; i < chunk.packetStarts.size(); ++i) {
                const std::size_t start = chunk.packetStarts[i];
                // With packets starting at 0 and 16 and pieces of 10 bytes, the second piece,
                // bytes 10 to 19, traces the packet at 16.
                if (start >= chunk.sent && start < chunk.sent + n) {
                    const std::size_t end = i + 1 < chunk.packetStarts.size()
                                                ? chunk.packetStarts[i + 1]
                                                : chunk.bytes.size();
                    trace(Bytes(chunk.bytes.begin() + start, chunk.bytes.begin() + end));
                }
            }
        }
        Write write;
        write.bytes.assign(chunk.bytes.begin() + chunk.sent, chunk.bytes.begin() + chunk.sent + n);
        chunk.sent += n;
        if (chunk.sent == chunk.bytes.size()) {
            write.closeAfter = chunk.closeAfter;
            m_chunks.pop_front();
        }
        writes.push_back(std::move(write));
        // This moves NextDueMs past nowMs and ends the loop, so a split queue yields at most one
        // write per call.
        if (m_splitBytes > 0) {
            m_holdUntilMs = nowMs + kSplitGapMs;
        }
    }
    return writes;
}

std::int64_t OutputQueue::NextDueMs() const {
    if (m_chunks.empty()) {
        return kNever;
    }
    return std::max(m_chunks.front().dueMs, m_holdUntilMs);
}

}  // namespace sim
