// A tracker session without widgets, connected to a loopback stand-in for the tracker: the
// fixture of the session's and the safeguards' tests.
#pragma once

#include <gtest/gtest.h>

#include "platform/desktop.h"
#include "tests/check/example_series.h"
#include "tests/control/tracker_packets.h"
#include "tests/support/recording_view.h"
#include "tests/support/scripted_server.h"

namespace testsupport {

// The last three values are the same for each packet, so packets differ only in what the
// MeasurementResult holds.
inline trackerpackets::Measurement PacketOf(const MeasurementResult& m) {
    return {m.hz, m.hzSigma, m.v, m.vSigma, m.distance, m.distanceSigma, 20.0, 1013.0, 50.0};
}

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The server chose its port when it was constructed, so the address is known only at run
        // time.
        m_host.view.inputs[control::Input::Address] = m_server.Address();
        m_host.view.inputs[control::Input::Compensation] = QStringLiteral("0.0150");
        ASSERT_TRUE(m_host.session.Start());
    }
    void Connect() {
        m_host.session.Connect();
        ASSERT_TRUE(m_host.session.Connected());
        // Drops the messages recorded so far, so a test sees only those that come after
        // connecting.
        m_desktop.messages.clear();
    }
    void Arrives(const MeasurementResult& m) {
        ASSERT_TRUE(m_host.Deliver(trackerpackets::SingleMeasurement(PacketOf(m))));
    }
    // A measurement arrives and the operator presses Store.
    void Store(const MeasurementResult& m) {
        // A failed ASSERT in a helper only leaves that helper; the wrapper makes Store return too,
        // before it stores without a new measurement.
        ASSERT_NO_FATAL_FAILURE(Arrives(m));
        m_host.session.Store();
    }
    void StoreExample(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            // The index wraps around: with six entries, n = 8 stores entries 0 to 5, then 0 and 1
            // again.
            ASSERT_NO_FATAL_FAILURE(
                Store(check_test::kSixEntries[i % check_test::kSixEntries.size()]));
        }
        // Stored() counts the whole series, so this holds only if the series was empty before the
        // call.
        ASSERT_EQ(Stored(), n);
    }
    std::size_t Stored() const { return m_host.session.Check().Series().Count(); }
    const control::EnableStates& Shown() const { return m_host.view.states; }

    // Members are destroyed in reverse order, so the session host goes first, while the server and
    // the desktop still exist.
    platform::RecordingDesktop m_desktop;
    ScriptedServer m_server;
    SessionHost m_host;
};

}  // namespace testsupport
