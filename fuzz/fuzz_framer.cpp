// Fuzz target: the stream framer fed an arbitrary byte stream in an arbitrary segmentation.
//
// Input: byte 0 holds flags, byte 1 the number k of segmentation bytes (k % 16); with flag
// bit 1 five filler bytes follow, then the k segmentation bytes, then the stream.
// - Flag bit 0: the sink reads the next piece from inside OnPacket, as a modal box's nested
//   event loop would.
// - Flag bit 1: a run of filler bytes is inserted into the stream, so that packets up to the
//   largest and oversized ones with the packet after them need no input of that size (a
//   quarter of a megabyte per input would cost as much as a hundred small ones). Filler
//   bytes 0-2 give its length (little-endian, modulo kMaxFiller + 1), bytes 3-4 the stream
//   offset where it goes (clamped to the stream's end).
// - Piece sizes cycle through the segmentation bytes (b below 200 gives b + 1 bytes, larger b
//   gives (b - 199) KiB); k = 0 feeds the stream whole. Every piece is one read into the
//   framer's staging area, as the socket does it, bounded by the free space there. After
//   kPatternReads reads the rest comes in reads as large as the staging area takes: the
//   later reads of a stream fed byte by byte reach no code the first ones did not.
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

// What the framer must report, in order. A packet is identified by where it lies in the
// stream, so that no event copies bytes: the fuzzer's throughput is the point.
struct Event {
    char kind;  // 'P' packet, 'O' oversized, 'B' broken
    std::int32_t size;
    std::size_t offset;  // of a packet's first byte in the stream
};

// The stream read by the rules alone, all at once. Returns the bytes a framer that is not
// skipping should still hold at the end (a partial packet).
std::size_t ReferenceEvents(std::span<const std::uint8_t> s, std::vector<Event>* events) {
    std::size_t at = 0;
    while (s.size() - at >= 4) {
        const std::int32_t n = Le32(s.data() + at);
        if (n < StreamFramer::kMinPacketSize || n > StreamFramer::kMaxSkippedSize) {
            events->push_back({'B', n, at});
            return 0;
        }
        if (n > StreamFramer::kMaxPacketSize) {
            events->push_back({'O', n, at});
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
        events->push_back({'P', n, at});
        at += n;
    }
    return s.size() - at;
}

constexpr int kMaxNesting = 4;
constexpr std::size_t kPatternReads = 1024;
// Enough to skip the largest size the framer skips and frame what follows it.
constexpr std::size_t kMaxFiller = StreamFramer::kMaxSkippedSize;

constexpr std::size_t kMaxFillerAt = 0xFFFF;

// The stream with the filler inserted, built in one buffer kept across inputs. The filler
// lies there once and for all, after room for the longest part before it; an input copies
// in only its own bytes around it, and the next one puts back the filler bytes that the
// part after it covered. A megabyte of filler thus costs no copy per input.
class FilledStream {
  public:
    std::span<const std::uint8_t> Make(std::span<const std::uint8_t> before, std::size_t length,
                                       std::span<const std::uint8_t> after) {
        const std::size_t needed = kMaxFillerAt + kMaxFiller + after.size();
        if (m_bytes.size() < needed) {
            m_bytes.resize(needed);
            for (std::size_t i = 0; i < kMaxFiller; ++i) {
                m_bytes[kMaxFillerAt + i] = FillerByte(i);
            }
        } else {
            for (std::size_t i = m_afterAt; i < m_afterEnd; ++i) {
                m_bytes[kMaxFillerAt + i] = FillerByte(i);
            }
        }
        std::uint8_t* filler = m_bytes.data() + kMaxFillerAt;
        std::memcpy(filler - before.size(), before.data(), before.size());
        std::memcpy(filler + length, after.data(), after.size());
        m_afterAt = length;
        m_afterEnd = std::min(kMaxFiller, length + after.size());
        return {filler - before.size(), before.size() + length + after.size()};
    }

  private:
    // Each byte differs from its neighbours, so a shifted copy shows.
    static std::uint8_t FillerByte(std::size_t i) { return static_cast<std::uint8_t>(i * 7 + 1); }

    std::vector<std::uint8_t> m_bytes;
    std::size_t m_afterAt = 0;  // the filler bytes [m_afterAt, m_afterEnd) are overwritten
    std::size_t m_afterEnd = 0;
};

// Feeds the stream piece by piece and checks each event of the framer, as it comes, against
// the next one the reference reading expects.
class Feeder : public FramerSink {
  public:
    Feeder(StreamFramer& framer, std::span<const std::uint8_t> stream,
           std::span<const std::uint8_t> pattern, bool nest, const std::vector<Event>& expected)
        : m_framer(framer),
          m_stream(stream),
          m_rest(stream),
          m_pattern(pattern),
          m_nest(nest),
          m_expected(expected) {}

    // Feeds one piece as one socket read would: the staging area's free space bounds it, and
    // what does not fit stays in the stream for the next read. (Handing the framer more than
    // fits in one call would put a nested read's bytes before the rest of the outer one.)
    // False when the stream is used up.
    bool FeedNext() {
        if (m_rest.empty() || m_framer.Broken()) {
            return false;
        }
        std::size_t piece = m_rest.size();
        if (!m_pattern.empty() && m_step < kPatternReads) {
            const std::uint8_t b = m_pattern[m_step++ % m_pattern.size()];
            piece = b < 200 ? b + 1u : (b - 199u) * 1024u;
        }
        std::span<std::uint8_t> space = m_framer.FreeSpace();
        if (space.empty()) {
            m_framer.Drain(*this);
            space = m_framer.FreeSpace();
            if (space.empty()) {
                return false;  // only a broken stream leaves the staging area full
            }
        }
        piece = std::min({piece, m_rest.size(), space.size()});
        std::memcpy(space.data(), m_rest.data(), piece);
        m_rest = m_rest.subspan(piece);
        m_framer.Commit(piece);
        m_framer.Drain(*this);
        return true;
    }

    void OnPacket(const std::uint8_t* packet, std::int32_t size) override {
        Require(size >= StreamFramer::kMinPacketSize && size <= StreamFramer::kMaxPacketSize);
        Require(Le32(packet) == size);
        const Event& e = Next('P', size);
        const std::uint8_t* original = m_stream.data() + e.offset;
        Require(std::memcmp(packet, original, static_cast<std::size_t>(size)) == 0);
        if (m_nest && m_depth < kMaxNesting) {
            ++m_depth;
            FeedNext();
            --m_depth;
            // The nested reads must not have touched the packet still being handled.
            Require(std::memcmp(packet, original, static_cast<std::size_t>(size)) == 0);
        }
    }
    void OnOversizedPacket(std::int32_t declaredSize) override {
        Require(declaredSize > StreamFramer::kMaxPacketSize &&
                declaredSize <= StreamFramer::kMaxSkippedSize);
        Next('O', declaredSize);
    }
    void OnBrokenStream(std::int32_t declaredSize) override {
        Require(declaredSize < StreamFramer::kMinPacketSize ||
                declaredSize > StreamFramer::kMaxSkippedSize);
        Next('B', declaredSize);
    }

    bool AllSeen() const { return m_seen == m_expected.size(); }

  private:
    const Event& Next(char kind, std::int32_t size) {
        Require(m_seen < m_expected.size());
        const Event& e = m_expected[m_seen++];
        Require(e.kind == kind && e.size == size);
        return e;
    }

    StreamFramer& m_framer;
    std::span<const std::uint8_t> m_stream;
    std::span<const std::uint8_t> m_rest;
    std::span<const std::uint8_t> m_pattern;
    std::size_t m_step = 0;
    bool m_nest;
    int m_depth = 0;
    const std::vector<Event>& m_expected;
    std::size_t m_seen = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const bool nest = (data[0] & 1) != 0;
    const bool fill = (data[0] & 2) != 0;
    std::span<const std::uint8_t> rest(data + 2, size - 2);
    std::size_t fillerLength = 0;
    std::size_t fillerAt = 0;
    if (fill) {
        if (rest.size() < 5) {
            return 0;
        }
        fillerLength =
            (std::size_t{rest[0]} | std::size_t{rest[1]} << 8 | std::size_t{rest[2]} << 16) %
            (kMaxFiller + 1);
        fillerAt = std::size_t{rest[3]} | std::size_t{rest[4]} << 8;
        rest = rest.subspan(5);
    }
    const std::size_t k = std::min<std::size_t>(data[1] % 16, rest.size());
    const std::span<const std::uint8_t> pattern = rest.first(k);
    std::span<const std::uint8_t> stream = rest.subspan(k);
    if (fillerLength > 0) {
        static FilledStream filled;
        fillerAt = std::min(fillerAt, stream.size());
        stream = filled.Make(stream.first(fillerAt), fillerLength, stream.subspan(fillerAt));
    }

    // Reused across inputs (cleared, capacity kept), as the framer is.
    static std::vector<Event> expected;
    expected.clear();
    const std::size_t held = ReferenceEvents(stream, &expected);

    static StreamFramer framer;  // reused, as the socket reuses it across connections
    framer.Reset();
    Feeder feeder(framer, stream, pattern, nest, expected);
    while (feeder.FeedNext()) {
    }
    Require(feeder.AllSeen());
    const bool broken = !expected.empty() && expected.back().kind == 'B';
    Require(framer.Broken() == broken);
    if (!broken) {
        Require(framer.Pending() == held);
    }
    return 0;
}
