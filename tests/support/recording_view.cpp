#include "tests/support/recording_view.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace testsupport {

bool SessionHost::Deliver(const QByteArray& packet) {
    std::vector<std::uint32_t> aligned((packet.size() + 3) / 4);
    std::memcpy(aligned.data(), packet.constData(), packet.size());
    return MainReceiver().ReceivePacket(reinterpret_cast<const std::uint8_t*>(aligned.data()),
                                        static_cast<std::int32_t>(packet.size()));
}

}  // namespace testsupport
