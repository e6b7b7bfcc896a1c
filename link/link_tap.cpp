#include "link/link_tap.h"

#include <algorithm>
#include <vector>

namespace {

// The link lives on the UI thread; so do its taps.
std::vector<LinkTap*>& Taps() {
    static std::vector<LinkTap*> taps;
    return taps;
}

// By index, without a copy (this runs for every packet): a tap that removes itself while it
// is told only makes the next one miss this notification.
template <typename Call>
void TellAll(Call call) {
    std::vector<LinkTap*>& taps = Taps();
    for (std::size_t i = 0; i < taps.size(); ++i) {
        call(*taps[i]);
    }
}

}  // namespace

void InstallLinkTap(LinkTap* tap) {
    if (tap != nullptr && std::find(Taps().begin(), Taps().end(), tap) == Taps().end()) {
        Taps().push_back(tap);
    }
}

void RemoveLinkTap(LinkTap* tap) {
    Taps().erase(std::remove(Taps().begin(), Taps().end(), tap), Taps().end());
}

namespace linktap {

void Connected() {
    TellAll([](LinkTap& tap) { tap.OnConnected(); });
}

void BytesReceived(const std::uint8_t* data, std::size_t size) {
    TellAll([=](LinkTap& tap) { tap.OnBytesReceived(data, size); });
}

void PacketReceived(const std::uint8_t* packet, std::int32_t size) {
    TellAll([=](LinkTap& tap) { tap.OnPacketReceived(packet, size); });
}

void PacketSent(const std::uint8_t* packet, std::int32_t size) {
    TellAll([=](LinkTap& tap) { tap.OnPacketSent(packet, size); });
}

void Disconnected(bool lost) {
    TellAll([=](LinkTap& tap) { tap.OnDisconnected(lost); });
}

}  // namespace linktap
