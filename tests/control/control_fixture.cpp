/*
 * Drives a real dialog against a loopback server for the tests of the tracker buttons. Answers go
 * straight into the session's decoder through Deliver, while the commands the dialog sends travel
 * over the socket and are read back by Sent. A mark into the server's packet list separates what
 * has been looked at from what is new; Connect places it behind the start-up commands, so Connect
 * has to come before Sent. The Receive helpers deliver an answer and then call Sent to drop the
 * commands it sets off.
 */
#include "tests/control/control_fixture.h"

#include <QLineEdit>
#include <algorithm>
#include <cstring>

#include "tests/control/tracker_packets.h"
#include "tests/support/qt_wait.h"

using namespace trackerpackets;

void ControlTest::SetUp() {
    m_dlg = std::make_unique<CQuilletDlg>(m_server.Address());
    ASSERT_TRUE(m_dlg->OnInitDialog());
}

void ControlTest::Connect() {
    m_dlg->OnBnClickedConnect();
    ASSERT_TRUE(m_dlg->Session().Connected()) << m_desktop.messages.join(" | ").toStdString();
    // The start-up commands must all have arrived before the mark is set, or a late one would show
    // up in the first Sent of a test.
    ASSERT_TRUE(m_server.WaitForPackets(7, 5000));
    m_mark = 7;
    m_desktop.messages.clear();
    m_desktop.beeps.clear();
}

bool ControlTest::Deliver(const QByteArray& packet) {
    // Words instead of bytes give the alignment the decoder is promised. The length is rounded up,
    // so 13 bytes take 4 words, while the true size is still what gets passed on.
    std::vector<std::uint32_t> aligned((packet.size() + 3) / 4);
    std::memcpy(aligned.data(), packet.constData(), packet.size());
    return m_dlg->Session().Receiver().ReceivePacket(
        reinterpret_cast<const std::uint8_t*>(aligned.data()),
        static_cast<std::int32_t>(packet.size()));
}

std::vector<QByteArray> ControlTest::Sent() {
    // GetTrackerInfo as the marker: the tool sends it only once, in the connect sequence.
    m_dlg->Session().Command().GetTrackerInfo();
    std::vector<QByteArray> sent;
    const bool marked = testsupport::WaitUntil([&] {
        const std::vector<QByteArray> packets = m_server.Packets();
        // Starts at the mark, which lies behind the marker's own use in the connect sequence, so
        // that earlier packet is not mistaken for this one.
        for (std::size_t i = m_mark; i < packets.size(); ++i) {
            if (CodeOf(packets[i]) == TrackerApi::CommandCode::GetTrackerInfo) {
                sent.assign(packets.begin() + m_mark, packets.begin() + i);
                // Steps over the marker itself, so the next call starts with the first packet sent
                // after it.
                m_mark = i + 1;
                return true;
            }
        }
        return false;
    });
    EXPECT_TRUE(marked) << "the marker command never reached the stand-in";
    return sent;
}

void ControlTest::ReceiveSystemSettings(std::initializer_list<std::int32_t> values) {
    ASSERT_TRUE(Deliver(Answer(TrackerApi::CommandCode::GetSystemSettings, 0, Int32s(values))));
    ASSERT_TRUE(m_dlg->Session().SystemSettingsKnown());
    Sent();
}

void ControlTest::ReceiveReflectors(const std::vector<std::int32_t>& ids) {
    const auto total = static_cast<std::int32_t>(ids.size());
    for (std::int32_t id : ids) {
        // Widened to UTF-16 character by character below, which is right only because the name is
        // plain ASCII.
        const std::string name = "R" + std::to_string(id);
        ASSERT_TRUE(Deliver(ReflectorEntry(total, id, std::u16string(name.begin(), name.end()))));
    }
    // The session keeps at most kMaxReflectors entries, so a longer list is expected to be cut and
    // not to fail.
    ASSERT_EQ(m_dlg->Session().ReflectorCount(), std::min(total, control::kMaxReflectors));
    Sent();
}

bool HasTraceLine(const platform::TraceCapture& trace, const std::string& line) {
    const auto& lines = trace.Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
