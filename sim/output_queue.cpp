#include "sim/output_queue.h"

#include <algorithm>
#include <utility>

namespace sim {

void OutputQueue::Push(Bytes packet, std::int64_t dueMs, bool closeAfter) {
    if (m_coalesce && !m_chunks.empty()) {
        Chunk& last = m_chunks.back();
        if (last.sent == 0 && !last.closeAfter && dueMs <= last.dueMs) {
            last.packetStarts.push_back(last.bytes.size());
            last.bytes.insert(last.bytes.end(), packet.begin(), packet.end());
            last.closeAfter = closeAfter;
            return;
        }
    }
    Chunk chunk;
    // Held back a little when coalescing, so that the packets that follow join it.
    chunk.dueMs = m_coalesce ? dueMs + kCoalesceWindowMs : dueMs;
    if (!packet.empty()) {
        chunk.packetStarts.push_back(0);
    }
    chunk.bytes = std::move(packet);
    chunk.closeAfter = closeAfter;
    m_chunks.push_back(std::move(chunk));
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
