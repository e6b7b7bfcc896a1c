// A started dialog on the offscreen platform, a recording desktop, captured trace lines and a
// loopback stand-in for the tracker. Answers are handed to the dialog's decoder directly;
// what the tool sends is read back from the stand-in.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <memory>
#include <vector>

#include "app/dialog_controls.h"
#include "app/quillet_dlg.h"
#include "platform/desktop.h"
#include "platform/trace.h"
#include "tests/support/scripted_server.h"

class ControlTest : public ::testing::Test {
  protected:
    void SetUp() override;

    // Clicks Connect and waits for the seven start-up commands; forgets its box.
    void Connect();

    // Hands one packet to the dialog's decoder, as the socket would (from a 4-aligned
    // buffer). Returns what the decoder returned.
    bool Deliver(const QByteArray& packet);

    // Every packet the tool sent since the previous call (or since Connect). A marker
    // command sent behind them shows that nothing is still on its way.
    std::vector<QByteArray> Sent();

    // Makes the system settings known, as the connect sequence would, and forgets the
    // follow-up it causes.
    void ReceiveSystemSettings(std::initializer_list<std::int32_t> values = {1, 2, 3, 4, 5, 1, 7, 8,
                                                                             9});
    // Fills the reflector table and combo box with these ids (names "R<id>").
    void ReceiveReflectors(const std::vector<std::int32_t>& ids);

    CQuilletDlg& Dlg() { return *m_dlg; }

    platform::RecordingDesktop m_desktop;
    platform::TraceCapture m_trace;
    ScriptedServer m_server;
    std::unique_ptr<CQuilletDlg> m_dlg;

  private:
    std::size_t m_mark = 0;
};

// True when exactly this line (with its line feed) was traced.
bool HasTraceLine(const platform::TraceCapture& trace, const std::string& line);
