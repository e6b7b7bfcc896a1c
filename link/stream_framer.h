// StreamFramer: cuts the tracker's TCP byte stream into packets.
//
// Protocol notes
// - Every packet starts with its size: a little-endian int32 counting the whole packet, header
//   included. The framer takes the first 4 bytes, then exactly that many bytes as one packet.
// - The socket reads whatever the kernel has into the staging area (one read per
//   notification), then Drain cuts every complete packet out of it, in stream order. A packet
//   that is not complete yet stays in its packet buffer with the count so far and is finished
//   by later reads; nothing read is dropped except by the two size rules below.
// - A size above kMaxPacketSize (the receive buffer) up to kMaxSkippedSize: exactly that many
//   bytes are skipped, the sink hears OnOversizedPacket once, and the packet after it is
//   framed normally. Such a packet may be one this program does not know.
// - A size below kMinPacketSize cannot describe a packet (the header alone is 8 bytes), and
//   one above kMaxSkippedSize is far beyond any packet of the protocol (the largest layout
//   read here is 164 bytes): skipping it would wait for up to 2 GiB that never come. Either
//   leaves no way to find the next packet: the sink hears OnBrokenStream once, the framer
//   stops, and the connection must be given up. Such bytes never reach OnPacket.
// - A packet that lies whole and 4-aligned in the staging area is handed over where it lies;
//   only one that spans reads (or sits unaligned) is assembled in a packet buffer first.
// - Re-entrancy: OnPacket may run a nested event loop (a modal box) in which the socket reads
//   and drains again. All progress lives in members, so the nested drain continues where the
//   outer one stopped and packets stay in order. The packet being handled is never
//   overwritten: while it is out, nothing in its staging area moves and the next packet is
//   assembled in another buffer; a nested read that finds its staging area full goes on in
//   another one (buffers made once on first need and kept), so the packet's addresses stay
//   valid until its handler returns.
// - Memory: the receive buffer and the staging area are allocated once with the framer and
//   reused; cutting a packet allocates nothing unless handlers nest.
//
// Pure C++ without Qt, so that it can be fuzzed and benchmarked alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class FramerSink {
  public:
    // One complete packet; the bytes stay valid until this call returns.
    virtual void OnPacket(const std::uint8_t* packet, std::int32_t size) = 0;
    // A declared size above the receive buffer; its bytes are being skipped.
    virtual void OnOversizedPacket(std::int32_t declaredSize) = 0;
    // A declared size below the header's or far above any packet's; the stream cannot be
    // framed any further.
    virtual void OnBrokenStream(std::int32_t declaredSize) = 0;

  protected:
    ~FramerSink() = default;
};

class StreamFramer {
  public:
    static constexpr std::int32_t kMaxPacketSize = 262144;
    static constexpr std::int32_t kMinPacketSize = 8;
    // Four receive buffers: room for a packet larger than the buffer that a tracker might
    // send, far below what a garbled size field usually reads as.
    static constexpr std::int32_t kMaxSkippedSize = 4 * kMaxPacketSize;
    static constexpr std::size_t kStageSize = 65536;

    StreamFramer();
    StreamFramer(const StreamFramer&) = delete;
    StreamFramer& operator=(const StreamFramer&) = delete;

    // Where the next read may store its bytes; empty when the staging area is full (only while
    // a broken stream waits to be reset).
    std::span<std::uint8_t> FreeSpace();
    // The last read stored count bytes at FreeSpace().data().
    void Commit(std::size_t count);
    // Hands every complete packet of what has been committed to the sink.
    void Drain(FramerSink& sink);
    // Commit and drain arbitrary input in staging-sized steps (tests, replay). Bytes that do not
    // fit the staging area at once wait in this call, so a sink that feeds again from inside
    // OnPacket must do it as a socket read does (FreeSpace, Commit, Drain): a nested Feed
    // would put its bytes before the ones still waiting here.
    void Feed(std::span<const std::uint8_t> bytes, FramerSink& sink);

    // Forgets the stream (a new connection starts from its first byte). A packet whose
    // handler is still running keeps its bytes.
    void Reset();

    bool Broken() const { return m_broken; }
    // Bytes held that belong to no dispatched packet yet: the partial packet plus unread
    // staging bytes.
    std::size_t Pending() const;

  private:
    std::uint8_t* AssemblyBuffer() { return m_buffers[m_assembly].get(); }
    void Dispatch(FramerSink& sink);
    void DispatchStaged(FramerSink& sink, const std::uint8_t* packet, std::int32_t size);
    std::size_t FreeBuffer();
    void MoveToFreeStage();

    // Staging areas of kStageSize: [0] always exists; more only while a handler of a staged
    // packet reads so much that its area fills. m_pins counts the handlers out per area.
    std::vector<std::unique_ptr<std::uint8_t[]>> m_stages;
    std::vector<int> m_pins;
    std::size_t m_stageIndex = 0;  // the area being read into and framed
    std::uint8_t* m_stage = nullptr;
    std::size_t m_stageBegin = 0;  // first byte not yet framed
    std::size_t m_stageEnd = 0;    // one past the last byte read

    // Packet buffers of kMaxPacketSize: [0] always exists; more only while handlers nest.
    std::vector<std::unique_ptr<std::uint8_t[]>> m_buffers;
    std::vector<std::size_t> m_dispatching;  // buffers whose packet is out, innermost last
    std::size_t m_assembly = 0;              // buffer of the packet being assembled
    std::int32_t m_have = 0;                 // bytes of that packet so far
    std::int32_t m_need = 0;                 // its declared size; 0 until 4 bytes are in
    std::int64_t m_skip = 0;                 // bytes of an oversized packet still to skip
    bool m_broken = false;
};
