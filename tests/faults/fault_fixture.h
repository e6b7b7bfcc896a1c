// The dialog facing a tracker server that misbehaves: the simulator process with its fault
// options, or a scripted loopback server for faults at exact bytes.
//
// Every fault test watches three things besides its own checks: the window's event loop
// never stalls (a 10 ms timer records the longest gap between its firings: a hang detector
// with a generous bound, not a speed goal), the stored series stays as it was, and a report
// written before the fault is still on disk byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "platform/desktop.h"
#include "platform/trace.h"
#include "tests/replay/replay_harness.h"

// Records the longest gap between firings of a 10 ms timer on the UI thread.
class EventLoopProbe {
  public:
    EventLoopProbe();
    void Restart();
    qint64 LargestGapMs() const { return m_largest; }

  private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_largest = 0;
};

class FaultTest : public ::testing::Test {
  protected:
    static constexpr qint64 kHangBoundMs = 500;

    void SetUp() override;
    void TearDown() override;

    // The dialog, pointed at the address, with a series of four stored measurements and a
    // report of them already written (the things a fault must not touch).
    void StartDialog(const QString& address);
    // Clicks Connect; true when the dialog is connected afterwards.
    bool ConnectTool();
    // Pumps events until the predicate holds (or the time is up).
    bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000);
    // Packets the decoder was handed since StartDialog, and the handler calls they made.
    int Dispatched() const { return m_dispatched; }
    bool Called(const QString& call) const { return m_calls.contains(call); }
    QString Calls() const { return m_calls.join(QStringLiteral(" | ")); }
    QString Status() const;
    QString Messages() const { return m_desktop.messages.join(QStringLiteral(" | ")); }
    bool Toned(int hz, int ms) const;

    // The series and the report are as StartDialog left them; the loop never stalled.
    void ExpectSeriesReportAndLoopIntact();

    platform::TraceCapture m_trace;
    platform::RecordingDesktop m_desktop;
    std::unique_ptr<replay::ReplayDialog> m_dlg;
    EventLoopProbe m_probe;

  private:
    QTemporaryDir m_dir;
    QString m_previousDir;
    QByteArray m_report;
    std::size_t m_seriesCount = 0;
    int m_dispatched = 0;
    QStringList m_calls;
};
