// The streamed position allocates nothing per packet: a thousand packets through the decoder
// into the session cost no heap allocation, and their refresh builds one text. This binary
// counts every operator new of the process, so it holds only this test.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "control/answer_texts.h"
#include "tests/control/tracker_packets.h"
#include "tests/support/qt_wait.h"
#include "tests/support/recording_view.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// The pointers come from the malloc above; mingw's GCC takes them for operator new's own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

TEST(StreamedPosition, AllocatesNothingPerPacket) {
    constexpr int kPackets = 1000;
    // The packets as the socket's buffer holds them, built before counting.
    std::vector<std::vector<std::uint32_t>> packets;
    for (int i = 0; i < kPackets; ++i) {
        const QByteArray bytes =
            trackerpackets::ReflectorPos(10 + i * 0.0001, 100 - i * 0.0001, 2500 + i * 0.001);
        packets.emplace_back((bytes.size() + 3) / 4);
        std::memcpy(packets.back().data(), bytes.constData(), bytes.size());
    }
    const auto deliver = [&](testsupport::SessionHost& host, int i) {
        return host.MainReceiver().ReceivePacket(
            reinterpret_cast<const std::uint8_t*>(packets[i].data()),
            static_cast<std::int32_t>(sizeof(TrackerApi::ReflectorPosPacket)));
    };
    testsupport::SessionHost host;
    // The first packet arms the display refresh (the timer's registration may allocate).
    ASSERT_TRUE(deliver(host, 0));
    const long before = g_allocations.load();
    for (int i = 1; i < kPackets; ++i) {
        ASSERT_TRUE(deliver(host, i));
    }
    EXPECT_EQ(g_allocations.load() - before, 0) << "allocations for " << kPackets - 1 << " packets";
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return host.view.labelSets[control::Label::Position] == 1; }, 1000));
    EXPECT_EQ(host.view.labels[control::Label::Position],
              ReflectorPositionText(10 + 999 * 0.0001, 100 - 999 * 0.0001, 2500 + 999 * 0.001));
}

}  // namespace
