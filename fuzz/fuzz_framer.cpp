// Fuzz target: the stream framer fed an arbitrary byte stream in an arbitrary segmentation.
//
// Input: byte 0 holds flags (bit 0: the sink feeds the next piece from inside OnPacket, as a
// modal box's nested event loop would), byte 1 the number k of segmentation bytes (k % 16)
// that follow; the rest is the stream. Piece sizes cycle through the segmentation bytes (b
// below 200 gives b + 1 bytes, larger b gives (b - 199) KiB); k = 0 feeds the stream whole.
//
// The framer's events (packets, oversized sizes, a broken stream) must equal those of a
// plain reference reading of the whole stream, whatever the segmentation and nesting; every
// packet must carry its own size within the limits; a packet whose handler is still running
// must keep its bytes while nested reads go on. A broken rule aborts.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "link/stream_framer.h"

namespace {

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

struct Event {
    char kind;  // 'P' packet, 'O' oversized, 'B' broken
    std::int32_t size;
    std::vector<std::uint8_t> bytes;
    bool operator==(const Event&) const = default;
};

// The stream read by the rules alone, all at once. Returns the bytes a framer that is not
// skipping should still hold at the end (a partial packet).
std::size_t ReferenceEvents(std::span<const std::uint8_t> s, std::vector<Event>* events) {
    std::size_t at = 0;
    while (s.size() - at >= 4) {
        const std::int32_t n = Le32(s.data() + at);
        if (n < StreamFramer::kMinPacketSize || n > StreamFramer::kMaxSkippedSize) {
            events->push_back({'B', n, {}});
            return 0;
        }
        if (n > StreamFramer::kMaxPacketSize) {
            events->push_back({'O', n, {}});
            const std::size_t skip = static_cast<std::size_t>(n);
            if (s.size() - at < skip) {
                return 0;  // still skipping: nothing is held
            }
            at += skip;
            continue;
        }
        if (s.size() - at < static_cast<std::size_t>(n)) {
            break;
        }
        events->push_back({'P', n, {s.begin() + at, s.begin() + at + n}});
        at += n;
    }
    return s.size() - at;
}

constexpr int kMaxNesting = 4;

class Feeder : public FramerSink {
  public:
    Feeder(StreamFramer& framer, std::span<const std::uint8_t> stream,
           std::span<const std::uint8_t> pattern, bool nest)
        : m_framer(framer), m_rest(stream), m_pattern(pattern), m_nest(nest) {}

    // Feeds one piece; false when the stream is used up.
    bool FeedNext() {
        if (m_rest.empty()) {
            return false;
        }
        std::size_t piece = m_rest.size();
        if (!m_pattern.empty()) {
            const std::uint8_t b = m_pattern[m_step++ % m_pattern.size()];
            piece = b < 200 ? b + 1u : (b - 199u) * 1024u;
        }
        piece = std::min(piece, m_rest.size());
        const std::span<const std::uint8_t> bytes = m_rest.first(piece);
        m_rest = m_rest.subspan(piece);
        m_framer.Feed(bytes, *this);
        return true;
    }

    void OnPacket(const std::uint8_t* packet, std::int32_t size) override {
        Require(size >= StreamFramer::kMinPacketSize && size <= StreamFramer::kMaxPacketSize);
        Require(Le32(packet) == size);
        events.push_back({'P', size, {packet, packet + size}});
        if (m_nest && m_depth < kMaxNesting) {
            const std::vector<std::uint8_t> before(packet, packet + size);
            ++m_depth;
            FeedNext();
            --m_depth;
            Require(std::equal(before.begin(), before.end(), packet));
        }
    }
    void OnOversizedPacket(std::int32_t declaredSize) override {
        Require(declaredSize > StreamFramer::kMaxPacketSize &&
                declaredSize <= StreamFramer::kMaxSkippedSize);
        events.push_back({'O', declaredSize, {}});
    }
    void OnBrokenStream(std::int32_t declaredSize) override {
        Require(declaredSize < StreamFramer::kMinPacketSize ||
                declaredSize > StreamFramer::kMaxSkippedSize);
        events.push_back({'B', declaredSize, {}});
    }

    std::vector<Event> events;

  private:
    StreamFramer& m_framer;
    std::span<const std::uint8_t> m_rest;
    std::span<const std::uint8_t> m_pattern;
    std::size_t m_step = 0;
    bool m_nest;
    int m_depth = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const bool nest = (data[0] & 1) != 0;
    const std::size_t k = std::min<std::size_t>(data[1] % 16, size - 2);
    const std::span<const std::uint8_t> pattern(data + 2, k);
    const std::span<const std::uint8_t> stream(data + 2 + k, size - 2 - k);

    std::vector<Event> expected;
    const std::size_t held = ReferenceEvents(stream, &expected);

    static StreamFramer framer;  // reused, as the socket reuses it across connections
    framer.Reset();
    Feeder feeder(framer, stream, pattern, nest);
    while (feeder.FeedNext()) {
    }
    Require(feeder.events == expected);
    const bool broken = !expected.empty() && expected.back().kind == 'B';
    Require(framer.Broken() == broken);
    if (!broken) {
        Require(framer.Pending() == held);
    }
    return 0;
}
