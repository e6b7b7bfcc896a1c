// AnswerTimeouts: every command the tool sends waits for its answer, each with a time-out.
//
// The tracker's server answers every command with a command answer, or with an error packet
// that names the command. A measurement is one wait from StartMeasurement to its
// single-measurement packet: the command answer may come before the measurement or not at all
// when the measurement comes, and a refused start (an answer with a non-zero status) ends the
// wait. The session reports what it sent and what arrived; a wait that outlasts its duration
// is handed to the expiry handler, once, oldest first.
//
// Durations (the simulator answers within milliseconds and measures in 300 ms; a tracker's
// server on a network answers a setting well within a second, turns its head by 200 gon in
// a few seconds, may search for a reflector for tens of seconds, and measures in a few
// seconds, longer in the precise mode or while it re-locks):
// - kAnswerMs, 10 s: the settings and queries.
// - kMotionMs, 45 s: Initialize, PositionRelativeHV and FindReflector, which move the head.
// - kMeasurementMs, 60 s: StartMeasurement until the measurement has arrived.
// Tests give their own, short durations.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "link/packets.h"

class QTimer;

class AnswerTimeouts {
  public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration kAnswerMs{10000};
    static constexpr Duration kMotionMs{45000};
    static constexpr Duration kMeasurementMs{60000};

    struct Durations {
        Duration answer = kAnswerMs;
        Duration motion = kMotionMs;
        Duration measurement = kMeasurementMs;
    };

    struct Expired {
        TrackerApi::CommandCode command;
        // StartMeasurement was accepted, and its measurement is what did not come.
        bool measurementOnly = false;
        Duration waited;
    };

    AnswerTimeouts();  // the tool's own durations
    explicit AnswerTimeouts(Durations durations);
    ~AnswerTimeouts();
    AnswerTimeouts(const AnswerTimeouts&) = delete;
    AnswerTimeouts& operator=(const AnswerTimeouts&) = delete;

    // Applies to the waits that start from now on.
    void SetDurations(Durations durations);
    Duration DurationFor(TrackerApi::CommandCode command) const;
    // Called from the event loop when a wait has run out. The handler may send, clear or open
    // a modal box; a wait that runs out meanwhile is handed over after it returns.
    void SetExpiredHandler(std::function<void(const Expired&)> handler);

    // A command went out; its answer is awaited from now.
    void Sent(TrackerApi::CommandCode command);
    // Sent for a packet as it goes out: the command code at +8 of a command packet.
    void SentPacket(const void* packet, std::int32_t size);
    // A command answer with its status, or an error packet for the command (failed). Ends the
    // oldest wait for that command; a successful StartMeasurement goes on waiting for its
    // measurement.
    void Answered(TrackerApi::CommandCode command, bool succeeded);
    // A single measurement arrived: ends the oldest measurement's wait.
    void MeasurementArrived();
    // Forgets every wait (the connection is gone).
    void Clear();

    bool Waiting() const { return !m_waits.empty(); }
    bool WaitingFor(TrackerApi::CommandCode command) const;

  private:
    using Clock = std::chrono::steady_clock;
    struct Wait {
        TrackerApi::CommandCode command;
        bool answered;  // StartMeasurement: its answer came, the measurement not yet
        Clock::time_point started;
        Clock::time_point deadline;
    };

    void Arm();
    void Forget(std::vector<Wait>::iterator wait);
    void OnTimer();

    Durations m_durations;
    std::vector<Wait> m_waits;  // in the order sent
    std::function<void(const Expired&)> m_onExpired;
    std::unique_ptr<QTimer> m_timer;
    bool m_handling = false;
    // While m_timer runs: the deadline it runs for, never later than the earliest one.
    Clock::time_point m_armedFor;
};
