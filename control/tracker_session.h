// TrackerSession: one operator's session with the tracker. It holds the connection state, the
// copy of the tracker's system settings, the reflector table and the last measurement; it
// knows what each button sends and how each answer changes the window; and it owns the check
// run. It talks to the window only through ITrackerView, and to the operator's desk through
// platform::Desktop.
//
// The link reaches the session through the main window (platform::IMainWindow), which owns
// it: the dialog in the program, a plain host in tests.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "check/check_run.h"
#include "check/measurement_series.h"
#include "control/enable_states.h"
#include "control/live_display.h"
#include "control/my_tracker_receive.h"
#include "control/tracker_view.h"
#include "link/answer_timeouts.h"
#include "link/my_socket.h"
#include "link/my_tracker_command.h"
#include "link/packets.h"

namespace control {

inline constexpr int kMaxReflectors = 24;

// Another window on the same session (the two-face check) that hears the answers its own
// commands bring: every measurement, the face answers, a refused command.
class IAnswerListener {
  public:
    virtual void OnMeasurement(const MeasurementResult& measurement) = 0;
    virtual void OnFaceChanged() = 0;
    virtual void OnFace(std::int32_t face) = 0;
    virtual void OnCommandRefused(std::int32_t command) = 0;

  protected:
    ~IAnswerListener() = default;
};

class TrackerSession {
  public:
    explicit TrackerSession(ITrackerView& view);
    TrackerSession(const TrackerSession&) = delete;
    TrackerSession& operator=(const TrackerSession&) = delete;

    // The start-up steps: the socket layer, the enable states and the first picture. False
    // when the socket layer failed (the operator has been told).
    bool Start();

    // ---- What the buttons do.
    void Connect();
    void Measure();
    void Initialization();
    void Apply();
    void Rotate();
    void InclinationOn();
    void InclinationOff();
    void ChangeMode();
    void Store();
    void Protocol();
    // The two-face check's commands; false when not connected or not sent.
    bool ChangeFace();
    bool GetFace();
    // Who else hears the answers (nullptr: no one).
    void Listen(IAnswerListener* listener) { m_listener = listener; }
    // Takes the last stored measurement back / throws the series away for a new one (after
    // asking, when it has not gone into a protocol). Neither needs the tracker.
    void RemoveLast();
    void NewSeries();
    // Whether the window may close: a stored series not yet in a protocol goes only after
    // the operator agreed.
    bool MayClose();
    // Takes over a series stored earlier (see check::CheckRun::Resume); Measure and Protocol
    // follow it.
    void ResumeSeries(const MeasurementSeries& series, bool stabilityControl);
    // Shows the reflector table in the combo box and asks which reflector is in use.
    void FillReflectorCombo();

    // ---- What the answers do (called by CMyTrackerReceive, one call per handler).
    void OnCommandAnswer(const TrackerApi::AnswerHeader& answer);
    void OnErrorAnswer(const TrackerApi::ErrorPacket& error);
    void OnSystemStatusChange(const TrackerApi::SystemStatusChangePacket& change);
    void OnSingleMeasurement(const TrackerApi::SingleMeasurementPacket& packet);
    void OnReflectorPosition(double hz, double v, double distance);  // gon, gon, mm
    void OnUnits(const TrackerApi::UnitSettings& units);
    void OnInitialized();
    void OnMeasurementModeSet();
    void OnMeasurementMode(std::int32_t mode);
    void OnReflectorSet();
    void OnReflector(std::int32_t reflectorId);
    void OnReflectorEntry(std::int32_t total, std::int32_t reflectorId, const char16_t* name);
    void OnSystemSettings(const TrackerApi::SystemSettings& settings);
    void OnTurned();
    void OnReflectorFound();
    void OnInclinationParam(std::int32_t value);
    void OnTrackerInfo(const char16_t* productName, std::int32_t serialNumber);
    void OnFaceChanged();
    void OnFace(std::int32_t face);

    // Shows the streamed values now instead of at the next display refresh (see LiveDisplay).
    void ShowStreamedValuesNow() { m_live.Flush(); }

    // ---- What the link reports.
    void OnConnectionLost(const QString& reason);
    void OnLinkNotice(const QString& text);

    // ---- The link objects (the main window hands them out) and the state, for the window
    // and for tests.
    CMySocket& Socket() { return m_socket; }
    CMyTrackerReceive& Receiver() { return m_receive; }
    CMyTrackerCommand& Command() { return m_command; }
    // The waits for the tracker's answers (tests give them short durations).
    AnswerTimeouts& Timeouts() { return m_timeouts; }
    check::CheckRun& Check() { return m_check; }
    const check::CheckRun& Check() const { return m_check; }
    const SessionState& State() const { return m_state; }
    EnableStates CurrentEnableStates() const;
    bool Connected() const { return m_state.connected; }
    // Connected, and every start-up command answered (the units are the tool's from then on).
    bool SetUpDone() const { return m_state.connected && m_setUpPending.empty(); }
    bool SystemSettingsKnown() const { return m_systemSettingsKnown; }
    const TrackerApi::SystemSettings& SystemSettings() const { return m_systemSettings; }
    const MeasurementResult& LastMeasurement() const { return m_result; }
    std::int32_t ReflectorCount() const { return m_reflectorCount; }
    const std::array<std::int32_t, kMaxReflectors>& ReflectorIds() const { return m_reflectorIds; }
    const std::array<QString, kMaxReflectors>& ReflectorNames() const { return m_reflectorNames; }
    std::int32_t ReflectorAnswerCounter() const { return m_reflectorAnswerCounter; }

  private:
    void Refresh();
    void ReportTrackerFailure(const QString& text);
    // A command the tracker refused or answered with an error packet. A refused measurement
    // or half turn gives its button back and says so.
    void OnCommandFailed(std::int32_t command, const QString& diagnosticLine);
    // An answer to a start-up command came. Once all are in, refusals among them are told:
    // one alone as any refused command; more than one as a refused set-up, in one box, and
    // the link is closed, so that nothing waits for settings that will not come.
    void OnSetUpAnswered();
    // True (once) when the answer is the first to a start-up command still awaited.
    bool TakeSetUpAnswer(std::int32_t command);
    // Shows how long the measurement on its way has taken, against its limit.
    void ShowMeasuringTime();
    void StopMeasuringClock();
    // Back to Not connected: the link's state is forgotten, the series is kept, and what the
    // window showed of the tracker's live values is emptied (it no longer holds).
    void GoNotConnected();
    void OnAnswerTimedOut(const AnswerTimeouts::Expired& expired);
    // The texts of the tracker's values, as the labels show them.
    QString ProductNameText() const;
    QString TrackerSerialText() const;
    QString TemperatureShown() const;
    QString PressureShown() const;
    QString HumidityShown() const;

    ITrackerView& m_view;
    // The reflector position, kept as numbers and shown by the display refresh.
    LiveDisplay m_live;
    CMyTrackerCommand m_command;
    CMySocket m_socket;
    CMyTrackerReceive m_receive;
    check::CheckRun m_check;
    SessionState m_state;
    AnswerTimeouts m_timeouts;
    // Sent and not yet answered: a half turn (Rotate). A measurement on its way is
    // m_state.measurementPending.
    IAnswerListener* m_listener = nullptr;
    // The measurement on its way was started while the listener listened: it is the listener's.
    bool m_measuringForListener = false;
    bool m_turning = false;
    // FindReflector sent after a half turn, not yet answered.
    bool m_finding = false;
    // The start-up commands of this connection not yet answered.
    std::vector<TrackerApi::CommandCode> m_setUpPending;
    struct SetUpRefusal {
        std::int32_t command;
        QString diagnosticLine;
    };
    std::vector<SetUpRefusal> m_setUpRefusals;
    // Ticks once a second while a measurement is on its way; the time since it was started.
    QTimer m_measuringClock;
    QElapsedTimer m_measuringSince;
    // The reflector list of this connection: the total of its first answer, and whether a
    // list cut to the table's room or totals that contradict each other have been told.
    std::int32_t m_reflectorTotal = 0;
    bool m_reflectorListTold = false;

    TrackerApi::SystemSettings m_systemSettings = {};
    // False until a GetSystemSettings answer has filled m_systemSettings.
    bool m_systemSettingsKnown = false;
    // The tracker refused GetSystemSettings and no answer has filled m_systemSettings since:
    // the next Measure asks again.
    bool m_systemSettingsRefused = false;
    std::int32_t m_reflectorCount = 0;
    std::array<std::int32_t, kMaxReflectors> m_reflectorIds = {};
    std::array<QString, kMaxReflectors> m_reflectorNames;
    // Raised by one for each GetReflectors answer; -1 before the first of a connection.
    std::int32_t m_reflectorAnswerCounter = -1;
    MeasurementResult m_result;
    // What the tracker sent, kept as it came: the labels only show it, Store and Protocol
    // take it from here. Unset until the tracker has sent it.
    std::optional<Weather> m_weather;
    std::optional<QString> m_productName;
    std::optional<std::int32_t> m_trackerSerial;
};

}  // namespace control
