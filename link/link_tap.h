// LinkTap: what the tracker link moves, seen from beside it: the packet trace and the
// session recording watch the link this way. The socket tells every installed tap, in the
// order installed; with none installed a notification costs one test of an empty list.
//
// Pure C++ without Qt.
#pragma once

#include <cstddef>
#include <cstdint>

class LinkTap {
  public:
    // A connection stands.
    virtual void OnConnected() {}
    // Bytes as one read returned them, before they are cut into packets.
    virtual void OnBytesReceived(const std::uint8_t* /*data*/, std::size_t /*size*/) {}
    // One complete packet, before its handler runs.
    virtual void OnPacketReceived(const std::uint8_t* /*packet*/, std::int32_t /*size*/) {}
    // One packet, after the whole of it has been sent.
    virtual void OnPacketSent(const std::uint8_t* /*packet*/, std::int32_t /*size*/) {}
    // The connection ended: lost (the server closed it, or it failed), or closed by the tool.
    virtual void OnDisconnected(bool /*lost*/) {}

  protected:
    ~LinkTap() = default;
};

// A tap stays installed until removed; it must outlive its installation.
void InstallLinkTap(LinkTap* tap);
void RemoveLinkTap(LinkTap* tap);

// For the socket: tells every installed tap.
namespace linktap {
void Connected();
void BytesReceived(const std::uint8_t* data, std::size_t size);
void PacketReceived(const std::uint8_t* packet, std::int32_t size);
void PacketSent(const std::uint8_t* packet, std::int32_t size);
void Disconnected(bool lost);
}  // namespace linktap
