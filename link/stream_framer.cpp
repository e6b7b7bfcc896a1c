#include "link/stream_framer.h"

#include <algorithm>
#include <cstring>

namespace {

std::int32_t LittleEndianInt32(const std::uint8_t* bytes) {
    const std::uint32_t value = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
    return static_cast<std::int32_t>(value);
}

constexpr std::int32_t kSizeFieldBytes = 4;

// m_assembly from a packet's dispatch until the next packet's first byte: the buffer for it
// is chosen then, if a handler is still out, and is the first one otherwise.
constexpr std::size_t kNoBufferYet = static_cast<std::size_t>(-1);

}  // namespace

StreamFramer::StreamFramer() {
    m_stages.emplace_back(new std::uint8_t[kStageSize]);
    m_pins.push_back(0);
    m_stage = m_stages.front().get();
    m_buffers.emplace_back(new std::uint8_t[kMaxPacketSize]);
}

std::span<std::uint8_t> StreamFramer::FreeSpace() {
    if (m_pins[m_stageIndex] > 0) {
        // A handler reads a packet where it lies in this area: nothing here may move. Reads go
        // on behind the last byte, then in another area.
        if (m_stageEnd == kStageSize) {
            MoveToFreeStage();
        }
    } else if (m_stageBegin == m_stageEnd) {
        m_stageBegin = m_stageEnd = 0;  // the usual case: everything read has been framed
    } else if (m_stageBegin > 0) {
        std::memmove(m_stage, m_stage + m_stageBegin, m_stageEnd - m_stageBegin);
        m_stageEnd -= m_stageBegin;
        m_stageBegin = 0;
    }
    return {m_stage + m_stageEnd, kStageSize - m_stageEnd};
}

void StreamFramer::Commit(std::size_t count) {
    m_stageEnd = std::min(kStageSize, m_stageEnd + count);
}

void StreamFramer::Drain(FramerSink& sink) {
    // State is brought up to date before every sink call: a call may drain again (nested).
    while (!m_broken && m_stageBegin < m_stageEnd) {
        const std::uint8_t* in = m_stage + m_stageBegin;
        const std::size_t available = m_stageEnd - m_stageBegin;
        if (m_skip > 0) {
            const std::size_t count = std::min<std::size_t>(available, m_skip);
            m_stageBegin += count;
            m_skip -= static_cast<std::int64_t>(count);
            continue;
        }
        if (m_need == 0 && m_have == 0 && available >= kSizeFieldBytes) {
            // The usual case: the whole packet is staged; one copy, no partial state.
            const std::int32_t declared = LittleEndianInt32(in);
            if (declared >= kMinPacketSize && declared <= kMaxPacketSize &&
                available >= static_cast<std::size_t>(declared)) {
                // Records and texts are viewed in place, so only a 4-aligned packet stays.
                if (reinterpret_cast<std::uintptr_t>(in) % 4 == 0) {
                    DispatchStaged(sink, in, declared);
                    continue;
                }
                if (m_assembly == kNoBufferYet) {
                    m_assembly = FreeBuffer();
                }
                std::memcpy(AssemblyBuffer(), in, static_cast<std::size_t>(declared));
                m_stageBegin += static_cast<std::size_t>(declared);
                m_have = declared;
                m_need = declared;
                Dispatch(sink);
                continue;
            }
        }
        if (m_need == 0) {
            // Every packet starts here, so this is the one place where a handler that drains
            // again (nests) needs a buffer other than those of the packets still out.
            if (m_assembly == kNoBufferYet) {
                m_assembly = FreeBuffer();
            }
            const std::size_t count = std::min<std::size_t>(available, kSizeFieldBytes - m_have);
            std::memcpy(AssemblyBuffer() + m_have, in, count);
            m_have += static_cast<std::int32_t>(count);
            m_stageBegin += count;
            if (m_have < kSizeFieldBytes) {
                break;
            }
            const std::int32_t declared = LittleEndianInt32(AssemblyBuffer());
            if (declared < kMinPacketSize || declared > kMaxSkippedSize) {
                m_broken = true;
                sink.OnBrokenStream(declared);
                return;
            }
            if (declared > kMaxPacketSize) {
                m_skip = std::int64_t{declared} - kSizeFieldBytes;
                m_have = 0;
                sink.OnOversizedPacket(declared);
                continue;
            }
            m_need = declared;
            continue;
        }
        const std::size_t count = std::min<std::size_t>(available, m_need - m_have);
        std::memcpy(AssemblyBuffer() + m_have, in, count);
        m_have += static_cast<std::int32_t>(count);
        m_stageBegin += count;
        if (m_have == m_need) {
            Dispatch(sink);
        }
    }
}

void StreamFramer::Dispatch(FramerSink& sink) {
    const std::size_t buffer = m_assembly;
    const std::uint8_t* packet = m_buffers[buffer].get();  // stays put if m_buffers grows
    const std::int32_t size = m_need;
    m_dispatching.push_back(buffer);
    // Most handlers return without reading; the next packet then reuses this buffer, and
    // no search for a free one is made.
    m_assembly = kNoBufferYet;
    m_have = 0;
    m_need = 0;
    sink.OnPacket(packet, size);
    m_dispatching.pop_back();
    if (m_dispatching.empty() && m_have == 0) {
        m_assembly = 0;  // back to the one buffer when handlers no longer nest
    }
}

void StreamFramer::DispatchStaged(FramerSink& sink, const std::uint8_t* packet, std::int32_t size) {
    const std::size_t stage = m_stageIndex;  // a nested read may move on to another area
    m_stageBegin += static_cast<std::size_t>(size);
    ++m_pins[stage];
    sink.OnPacket(packet, size);
    --m_pins[stage];
}

// The unread rest goes to the front of an area no handler reads from (made on first need),
// which becomes the one read into; the full one keeps its bytes for its handlers.
void StreamFramer::MoveToFreeStage() {
    std::size_t free = 0;
    while (free < m_stages.size() && (free == m_stageIndex || m_pins[free] > 0)) {
        ++free;
    }
    if (free == m_stages.size()) {
        m_stages.emplace_back(new std::uint8_t[kStageSize]);
        m_pins.push_back(0);
    }
    std::uint8_t* target = m_stages[free].get();
    std::memcpy(target, m_stage + m_stageBegin, m_stageEnd - m_stageBegin);
    m_stageEnd -= m_stageBegin;
    m_stageBegin = 0;
    m_stageIndex = free;
    m_stage = target;
}

std::size_t StreamFramer::FreeBuffer() {
    for (std::size_t i = 0; i < m_buffers.size(); ++i) {
        if (std::find(m_dispatching.begin(), m_dispatching.end(), i) == m_dispatching.end()) {
            return i;
        }
    }
    m_buffers.emplace_back(new std::uint8_t[kMaxPacketSize]);
    return m_buffers.size() - 1;
}

void StreamFramer::Feed(std::span<const std::uint8_t> bytes, FramerSink& sink) {
    while (!bytes.empty() && !m_broken) {
        const std::span<std::uint8_t> space = FreeSpace();
        if (space.empty()) {
            return;
        }
        const std::size_t count = std::min(space.size(), bytes.size());
        std::memcpy(space.data(), bytes.data(), count);
        Commit(count);
        bytes = bytes.subspan(count);
        Drain(sink);
    }
}

void StreamFramer::Reset() {
    // A staged packet still out keeps its bytes: reading then goes on behind them.
    m_stageBegin = m_pins[m_stageIndex] > 0 ? m_stageEnd : 0;
    m_stageEnd = m_stageBegin;
    m_have = 0;
    m_need = 0;
    m_skip = 0;
    m_broken = false;
}

std::size_t StreamFramer::Pending() const {
    return static_cast<std::size_t>(m_have) + (m_stageEnd - m_stageBegin);
}
