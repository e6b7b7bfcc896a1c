#include "link/packet_trace.h"

#include "link/link_tap.h"
#include "platform/trace_category.h"

namespace {

class PacketTrace final : public LinkTap {
  public:
    void OnPacketReceived(const std::uint8_t* packet, std::int32_t size) override {
        Write("received", packet, size);
    }
    void OnPacketSent(const std::uint8_t* packet, std::int32_t size) override {
        Write("sent", packet, size);
    }

  private:
    static void Write(const char* direction, const std::uint8_t* packet, std::int32_t size) {
        if (platform::PacketCategory().isDebugEnabled()) {
            qCDebug(platform::PacketCategory, "%s",
                    DescribePacket(direction, packet, size).constData());
        }
    }
};

}  // namespace

QByteArray DescribePacket(const char* direction, const std::uint8_t* packet, std::int32_t size) {
    QByteArray line = QByteArray(direction) + ' ' + QByteArray::number(size) + " bytes:";
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(packet), size > 0 ? size : 0);
    for (qsizetype at = 0; at < bytes.size(); at += 4) {
        line += ' ' + bytes.mid(at, 4).toHex();
    }
    return line;
}

void StartLinkTrace(bool turnOn) {
    platform::RouteTraceToLogging(turnOn);
    static PacketTrace trace;
    InstallLinkTap(&trace);
}
