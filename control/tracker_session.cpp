// The tracker session: the buttons' commands and the reactions to the tracker's answers.
//
// No button waits for the tracker: each sends its command(s), says so in the status line and
// changes the session's state; the answer reactions complete the operation. Apply and Change
// mode work in two clicks: the first lets the operator choose, the second sends the choice.
//
// Two operations open a modal box (which runs a nested event loop, during which packets are
// handled and the link may be lost): they check the connection again afterwards.
#include "control/tracker_session.h"

#include <algorithm>

#include "check/geometry.h"
#include "check/plausibility.h"
#include "control/answer_texts.h"
#include "control/measurement_modes.h"
#include "link/command_names.h"
#include "platform/desktop.h"
#include "platform/trace.h"

namespace control {
namespace {

// Long enough for a tracker on a slow network, short enough that a wrong address does not
// look like a hang.
constexpr int kConnectTimeoutMs = 5000;

// The tone of a failure the tracker reports.
constexpr int kFailureToneHz = 2000;
constexpr int kFailureToneMs = 100;

// Parameter of the FindReflector that follows every relative turn.
constexpr double kFindReflectorParameter = 0.0001;
constexpr double kRotateHzStep = 200.0;  // gon, half a turn

// Values of the inclination-sensor parameter.
constexpr std::int32_t kInclinationOn = 2;
constexpr std::int32_t kInclinationOff = 0;

// Value 6 of the system settings: 0 while a measurement is started, 1 otherwise.
constexpr int kMeasurementSettingIndex = 5;

// The commands Connect sends to set the tracker up.
constexpr std::size_t kSetUpCommandCount = 7;

// What the window shows, and the report prints, for a value the tracker has not sent yet
// (the first text of its label).
QString NotSentYet() {
    return QStringLiteral("-");
}

}  // namespace

TrackerSession::TrackerSession(ITrackerView& view) : m_view(view), m_live(view), m_check(view) {
    m_receive.Attach(this);
    // The result shows the check's geometry, and warns of sights too steep to trust.
    m_check.SetResultNotes(&check::GeometryResultLines);
    // Every command that leaves, from a button or as a follow-up, waits for its answer.
    m_socket.SetSentObserver(
        [this](const void* packet, int size) { m_timeouts.SentPacket(packet, size); });
    m_timeouts.SetExpiredHandler(
        [this](const AnswerTimeouts::Expired& expired) { OnAnswerTimedOut(expired); });
    m_measuringClock.setInterval(1000);
    m_measuringClock.callOnTimeout([this] { ShowMeasuringTime(); });
}

EnableStates TrackerSession::CurrentEnableStates() const {
    return EnableStatesFor(m_state, m_check.SeriesEnded(), m_check.Series().Count() > 0);
}

void TrackerSession::Refresh() {
    m_view.ShowEnableStates(CurrentEnableStates());
}

void TrackerSession::ReportTrackerFailure(const QString& text) {
    platform::TheDesktop().Beep(kFailureToneHz, kFailureToneMs);
    platform::TheDesktop().MessageBox(text);
}

bool TrackerSession::Start() {
    bool usable = true;
    if (!m_socket.Create()) {
        platform::TheDesktop().MessageBox(
            QStringLiteral("Failed to create socket - fatal error, exiting"));
        usable = false;
    }
    Refresh();
    m_view.ShowPicture(QStringLiteral("baseline.bmp"));
    return usable;
}

// ---- Buttons.

void TrackerSession::Connect() {
    const QString address = m_view.InputText(Input::Address).trimmed();
    // The attempt may take up to its bound; the window repaints meanwhile and says why.
    m_state.connecting = true;
    Refresh();
    m_view.SetStatusText(QStringLiteral("Connecting..."));
    QString reason;
    const bool connected = m_socket.Connect(address, kConnectTimeoutMs, &reason);
    m_state.connecting = false;
    Refresh();
    if (!connected) {
        m_view.SetStatusText(QStringLiteral("Connection failed"));
        QString text = QStringLiteral(
            "Connection failed. make sure server is running and IP address is correct");
        if (!reason.isEmpty()) {
            text += QLatin1Char('\n') + reason;
        }
        platform::TheDesktop().MessageBox(text);
        return;
    }

    m_state.connected = true;
    // A series that had ended before a lost connection goes on with Protocol, not with more
    // measurements.
    m_state.measureReady = !m_check.SeriesEnded();
    m_state.rotateReady = true;
    Refresh();

    using TrackerApi::CommandCode;
    m_setUpPending = {CommandCode::SetCoordinateSystemType,
                      CommandCode::GetSystemSettings,
                      CommandCode::GetReflectors,
                      CommandCode::GetTrackerInfo,
                      CommandCode::GetUnits,
                      CommandCode::GetMeasurementMode,
                      CommandCode::GetLongSystemParam};
    Q_ASSERT(m_setUpPending.size() == kSetUpCommandCount);
    m_reflectorTotal = 0;
    m_reflectorListTold = false;
    m_command.SetCoordinateSystemType(6);
    m_command.GetSystemSettings();
    m_command.GetReflectors();
    m_command.GetTrackerInfo();
    m_command.GetUnits();
    m_command.GetMeasurementMode();
    // The parameter the inclination-sensor buttons set.
    m_command.GetLongSystemParam(TrackerApi::kInclinationSensorParam);
    // A send that failed has already reported the lost connection: claim no success.
    if (!m_state.connected) {
        return;
    }

    platform::TheDesktop().MessageBox(QStringLiteral("Connection succesful"));
    // The link may have died while the box was open; its own message then stands.
    if (!m_state.connected) {
        return;
    }
    m_view.SetStatusText(QStringLiteral("Connection succesful"));
    // The first stand for a new series; a series begun before a lost connection goes on at
    // the stand of its next measurement.
    m_view.ShowPicture(m_check.NextStandPicture());
}

void TrackerSession::Measure() {
    if (!m_state.connected) {
        return;
    }
    // Until the tracker's settings have arrived there are no values to send back with value 6
    // switched; sending zeros would overwrite the tracker's settings.
    if (!m_systemSettingsKnown) {
        // Refused at Connect, they would never come: they are asked for once more.
        if (m_systemSettingsRefused) {
            m_systemSettingsRefused = false;
            m_command.GetSystemSettings();
            platform::TheDesktop().MessageBox(
                QStringLiteral("The tracker refused its system settings when connecting, and "
                               "without them no measurement can be started. They have been "
                               "asked for again: press Measure once more in a moment."));
            return;
        }
        platform::TheDesktop().MessageBox(
            QStringLiteral("The system settings of the tracker have not arrived yet. "
                           "Please wait a moment and measure again."));
        return;
    }
    m_state.measureReady = false;
    m_state.measurementPending = true;
    // While another window listens (the dialog waits behind it), the measurement is that
    // window's: it never becomes the one Store keeps.
    m_measuringForListener = m_listener != nullptr;
    Refresh();
    m_systemSettings.value[kMeasurementSettingIndex] = 0;
    m_command.SetSystemSettings(m_systemSettings);
    m_live.ClearPosition();
    m_live.ClearResult();
    m_command.StartMeasurement();
    m_view.SetStatusText(QStringLiteral("Measuring..."));
    // The link may have died on the way out (it has then been told).
    if (m_state.measurementPending) {
        m_measuringSince.start();
        m_measuringClock.start();
    }
}

void TrackerSession::ShowMeasuringTime() {
    // In the result's place, which stays empty until the measurement comes: that time passes,
    // how long the wait may still last, and where the reflector was when it began (the tracker
    // sends no positions while it measures).
    // The clock ticks on the second, give or take the timer's slack.
    const qint64 seconds = (m_measuringSince.elapsed() + 500) / 1000;
    const double limit =
        static_cast<double>(
            m_timeouts.DurationFor(TrackerApi::CommandCode::StartMeasurement).count()) /
        1000.0;
    QString text = QStringLiteral("Measuring: %1 s of at most %2 s").arg(seconds).arg(limit);
    if (const QString position = m_live.LastPositionText(); !position.isEmpty()) {
        text += QStringLiteral("\nPosition when it began:\n") + position;
    }
    m_view.SetLabel(Label::Result, text);
}

void TrackerSession::StopMeasuringClock() {
    m_measuringClock.stop();
}

bool TrackerSession::ChangeFace() {
    if (!m_state.connected) {
        return false;
    }
    m_view.SetStatusText(QStringLiteral("Changing face..."));
    return m_command.ChangeFace();
}

bool TrackerSession::GetFace() {
    return m_state.connected && m_command.GetFace();
}

void TrackerSession::OnFaceChanged() {
    m_view.SetStatusText(QStringLiteral("Face changed"));
    if (m_listener) {
        m_listener->OnFaceChanged();
    }
}

void TrackerSession::OnFace(std::int32_t face) {
    if (m_listener) {
        m_listener->OnFace(face);
    }
}

void TrackerSession::Initialization() {
    if (!m_state.connected) {
        return;
    }
    m_command.Initialize();
    m_view.SetStatusText(QStringLiteral("Initializating...."));
}

void TrackerSession::Apply() {
    if (!m_state.connected) {
        return;
    }
    if (!m_state.reflectorChoosing) {
        m_state.reflectorChoosing = true;
        Refresh();
        m_view.SetCaption(Caption::Apply, QStringLiteral("Apply reflector"));
        return;
    }
    // Only a listed reflector has an id: no selection, or a typed text that is not the
    // selected item's, names none.
    const int index = m_view.ReflectorIndex();
    const bool listed = index >= 0 && index < std::min(m_reflectorCount, kMaxReflectors) &&
                        m_view.ReflectorText() == m_reflectorNames[index];
    if (!listed) {
        platform::TheDesktop().MessageBox(
            QStringLiteral("Please choose a reflector from the list."));
        return;
    }
    m_command.SetReflector(m_reflectorIds[index]);
}

void TrackerSession::Rotate() {
    if (!m_state.connected) {
        return;
    }
    m_command.PositionRelativeHV(kRotateHzStep, 0.0);
    m_view.SetStatusText(QStringLiteral("Rotating..."));
    m_state.rotateReady = false;
    m_turning = true;
    Refresh();
}

// The click has already moved the check mark; the handlers leave it alone.
void TrackerSession::InclinationOn() {
    if (!m_state.connected) {
        return;
    }
    m_command.SetLongSystemParam(TrackerApi::kInclinationSensorParam, kInclinationOn);
    m_view.SetStatusText(QStringLiteral("Inclination sensor on"));
}

void TrackerSession::InclinationOff() {
    if (!m_state.connected) {
        return;
    }
    m_command.SetLongSystemParam(TrackerApi::kInclinationSensorParam, kInclinationOff);
    m_view.SetStatusText(QStringLiteral("Inclination sensor off"));
}

void TrackerSession::ChangeMode() {
    if (!m_state.connected) {
        return;
    }
    if (!m_state.modeChoosing) {
        m_state.modeChoosing = true;
        Refresh();
        m_view.SetCaption(Caption::ChangeMode, QStringLiteral("Apply mode"));
        return;
    }
    if (const auto mode = ModeNumberForText(m_view.ModeText())) {
        m_command.SetMeasurementMode(*mode);
    }
    m_state.modeChoosing = false;
    Refresh();
    m_view.SetCaption(Caption::ChangeMode, QStringLiteral("Change mode"));
}

void TrackerSession::Store() {
    // A measurement on its way would replace the one this Store would keep.
    if (!m_state.connected || m_state.measurementPending) {
        return;
    }
    m_state.measurementWaiting = false;
    m_state.measureReady = true;
    Refresh();

    m_live.Flush();  // the window shows the weather kept with the measurement
    check::StoreContext context;
    context.trackerAddress = m_view.InputText(Input::Address);
    context.productName = ProductNameText();
    context.trackerSerial = TrackerSerialText();
    context.target = m_view.ReflectorText();
    context.targetSerial = m_view.InputText(Input::TargetSerial);
    context.temperature = TemperatureShown();
    context.pressure = PressureShown();
    context.humidity = HumidityShown();
    context.weather = m_weather;
    const check::CheckRun::Guidance guidance =
        m_check.Store(m_result, m_view.StabilityControl(), context);
    Refresh();
    if (guidance == check::CheckRun::Guidance::Refused) {
        return;  // the check run has said why; the measurement is not kept for a second try
    }
    if (guidance == check::CheckRun::Guidance::ChangePosition) {
        // The link may have died while the box was open: the measurement stays stored, and
        // the status line keeps telling the operator about the loss.
        if (!m_state.connected) {
            return;
        }
    } else if (guidance == check::CheckRun::Guidance::EndOfSeries) {
        m_state.measureReady = false;
        Refresh();
    }
    m_view.SetStatusText(QStringLiteral("Measurement stored"));
}

void TrackerSession::Protocol() {
    if (!m_state.connected) {
        return;
    }
    m_live.Flush();  // the window shows the weather the report names
    check::ProtocolInputs inputs;
    inputs.compensation = m_view.InputText(Input::Compensation);
    inputs.ipAddress = m_view.InputText(Input::Address);
    inputs.productName = ProductNameText();
    inputs.serialNumber = TrackerSerialText();
    inputs.target = m_view.ReflectorText();
    inputs.targetSerial = m_view.InputText(Input::TargetSerial);
    inputs.temperature = TemperatureShown();
    inputs.humidity = HumidityShown();
    inputs.pressure = PressureShown();
    m_check.Protocol(inputs);
}

void TrackerSession::RemoveLast() {
    if (m_state.measurementPending || !m_check.RemoveLast()) {
        return;
    }
    // A series that no longer ends offers Measure again, unless a measurement is on its way.
    m_state.measureReady = m_state.connected && !m_check.SeriesEnded();
    Refresh();
}

void TrackerSession::NewSeries() {
    if (m_state.measurementPending || !m_check.NewSeries()) {
        return;
    }
    m_state.measureReady = m_state.connected;
    Refresh();
}

bool TrackerSession::MayClose() {
    return m_check.MayClose(QStringLiteral("Close and throw it away"));
}

void TrackerSession::ResumeSeries(const MeasurementSeries& series, bool stabilityControl) {
    m_check.Resume(series, stabilityControl);
    m_state.measureReady = m_state.connected && !m_check.SeriesEnded();
    Refresh();
}

void TrackerSession::FillReflectorCombo() {
    // A reconnect rebuilds the list from nothing: item i must stay reflector i.
    QStringList names;
    const std::int32_t count = std::clamp(m_reflectorCount, 0, kMaxReflectors);
    for (std::int32_t i = 0; i < count; ++i) {
        names << m_reflectorNames[i];
    }
    m_view.SetReflectorItems(names);
    // The tracker's answer to GetReflector chooses the selection, not the first item.
    m_view.SetReflectorIndex(-1);
    m_command.GetReflector();
}

// ---- Answers.

void TrackerSession::OnCommandAnswer(const TrackerApi::AnswerHeader& answer) {
    const auto command = static_cast<std::int32_t>(answer.command);
    const auto status = static_cast<std::int32_t>(answer.status);
    platform::Trace("OnCommandAnswer, command %d, status %d\n", command, status);
    m_timeouts.Answered(answer.command, status == TrackerApi::kResultSuccess);
    const bool setUp = TakeSetUpAnswer(command);
    if (status != TrackerApi::kResultSuccess) {
        if (setUp) {
            m_setUpRefusals.push_back({command, CommandAnswerText(command, status)});
        } else {
            OnCommandFailed(command, CommandAnswerText(command, status));
        }
    }
    if (setUp) {
        OnSetUpAnswered();
    }
}

void TrackerSession::OnErrorAnswer(const TrackerApi::ErrorPacket& error) {
    const auto command = static_cast<std::int32_t>(error.command);
    platform::Trace("OnErrorAnswer, command %d, error %d\n", command, error.error);
    m_timeouts.Answered(error.command, false);
    if (TakeSetUpAnswer(command)) {
        m_setUpRefusals.push_back({command, ErrorAnswerText(command, error.error)});
        OnSetUpAnswered();
    } else {
        OnCommandFailed(command, ErrorAnswerText(command, error.error));
    }
}

bool TrackerSession::TakeSetUpAnswer(std::int32_t command) {
    const auto found = std::find(m_setUpPending.begin(), m_setUpPending.end(),
                                 static_cast<TrackerApi::CommandCode>(command));
    if (found == m_setUpPending.end()) {
        return false;
    }
    m_setUpPending.erase(found);
    return true;
}

void TrackerSession::OnSetUpAnswered() {
    if (!m_setUpPending.empty() || m_setUpRefusals.empty()) {
        return;
    }
    const std::vector<SetUpRefusal> refusals = std::move(m_setUpRefusals);
    m_setUpRefusals.clear();
    if (refusals.size() == 1) {
        // One command refused: its own box, and the link goes on.
        OnCommandFailed(refusals.front().command, refusals.front().diagnosticLine);
        return;
    }
    // A tracker that refuses its set-up (not ready, or held by another client) would give a
    // box per command and leave a link on which nothing works: one box says so, and the link
    // is closed.
    QStringList names;
    QStringList lines;
    for (const SetUpRefusal& refusal : refusals) {
        names << QString::fromStdString(
            TrackerApi::CommandName(static_cast<TrackerApi::CommandCode>(refusal.command)));
        lines << refusal.diagnosticLine.trimmed();
    }
    m_socket.Close();
    GoNotConnected();
    m_view.SetStatusText(QStringLiteral("Set-up refused by the tracker"));
    ReportTrackerFailure(
        QStringLiteral("The tracker refused its set-up: %1 of its %2 commands (%3).\n%4\nThe "
                       "connection was closed and the stored measurements are kept. Check that "
                       "the tracker is switched on, initialised and not used by another "
                       "program, then press Connect again.")
            .arg(refusals.size())
            .arg(kSetUpCommandCount)
            .arg(names.join(QStringLiteral(", ")), lines.join(QLatin1Char('\n'))));
}

void TrackerSession::OnCommandFailed(std::int32_t command, const QString& diagnosticLine) {
    QString text = diagnosticLine;
    const auto code = static_cast<TrackerApi::CommandCode>(command);
    if (code == TrackerApi::CommandCode::GetSystemSettings && !m_systemSettingsKnown) {
        m_systemSettingsRefused = true;
    }
    // Only a refusal of what this session is waiting for gives a button back: a stray
    // failure must not enable Measure in the middle of someone else's measurement.
    if (code == TrackerApi::CommandCode::StartMeasurement && m_state.measurementPending) {
        m_state.measurementPending = false;
        StopMeasuringClock();
        m_live.ClearResult();
        m_state.measureReady = true;
        m_view.SetStatusText(QStringLiteral("Measurement refused"));
        text += RefusedCommandAdvice(command);
        Refresh();
    } else if (code == TrackerApi::CommandCode::PositionRelativeHV && m_turning) {
        m_turning = false;
        m_state.rotateReady = true;
        m_view.SetStatusText(QStringLiteral("Rotation refused"));
        text += RefusedCommandAdvice(command);
        Refresh();
    } else if (code == TrackerApi::CommandCode::FindReflector && m_finding) {
        m_finding = false;
        m_view.SetStatusText(QStringLiteral("Reflector not found"));
        // From the outside stand both targets lie one way: a half turn there points at
        // nothing, and the box says so.
        const std::size_t stored = m_check.Series().Count();
        if (stored == 2 || stored == 3) {
            text += RefusedCommandAdvice(command);
        }
    }
    ReportTrackerFailure(text);
    if (m_listener) {
        m_listener->OnCommandRefused(command);
    }
}

void TrackerSession::OnSystemStatusChange(const TrackerApi::SystemStatusChangePacket& change) {
    platform::Trace("OnSystemStatusChange, status %d\n", change.status);
}

void TrackerSession::OnSingleMeasurement(const TrackerApi::SingleMeasurementPacket& p) {
    m_timeouts.MeasurementArrived();
    m_state.measurementPending = false;
    StopMeasuringClock();
    MeasurementResult result;
    result.distance = p.distance;            // mm
    result.distanceSigma = p.distanceSigma;  // mm
    result.hz = p.hz;                        // gon
    result.hzSigma = p.hzSigma;              // gon
    result.v = p.v;                          // zenith angle, gon
    result.vSigma = p.vSigma;                // gon
    const bool forListener = m_measuringForListener && m_listener;
    m_measuringForListener = false;
    const auto unusable = check::UnusableValue(result);
    if (forListener) {
        // The other window's measurement: Store and "Measurement result" keep the first
        // check's own (the one still waiting to be stored, if any).
        if (m_state.measurementWaiting) {
            m_live.SetMeasurement(m_result);
        } else {
            m_live.ClearResult();
        }
    } else {
        m_result = result;
        // The texts wait for the display refresh; what decides the next step does not.
        m_live.SetMeasurement(m_result);
        // A value that is not a number, or none a tracker sends, is never stored: Store
        // stays off, the operator is told.
        m_state.measurementWaiting = !unusable;
    }
    m_view.SetStatusText(unusable ? QStringLiteral("Measurement not usable")
                                  : QStringLiteral("Measurement Done!"));
    // Writing made-up settings to the tracker would be worse than leaving value 6 as it is:
    // without a GetSystemSettings answer the record holds no values of the tracker's.
    if (m_systemSettingsKnown) {
        m_systemSettings.value[kMeasurementSettingIndex] = 1;
        m_receive.m_followUp.SetSystemSettings(m_systemSettings);
    }
    m_state.measureReady = true;
    Refresh();
    m_weather = Weather{p.temperature, p.pressure, p.humidity};  // °C, mbar, %
    m_live.SetWeather(p.temperature, p.pressure, p.humidity);
    if (unusable) {
        platform::TheDesktop().MessageBox(QString::fromStdString(unusable->Message()));
    }
    if (forListener && !unusable) {
        m_listener->OnMeasurement(result);
    }
}

// Up to a thousand a second: kept as numbers, shown by the display refresh.
void TrackerSession::OnReflectorPosition(double hz, double v, double distance) {
    m_live.SetPosition(hz, v, distance);
}

void TrackerSession::OnUnits(const TrackerApi::UnitSettings& units) {
    TrackerApi::UnitSettings reply = units;
    reply.value[1] = 2;
    m_receive.m_followUp.SetUnits(reply);
}

void TrackerSession::OnInitialized() {
    m_view.SetStatusText(QStringLiteral("Initialization done"));
    m_state.measureReady = true;
    Refresh();
}

void TrackerSession::OnMeasurementModeSet() {
    m_view.SetStatusText(QStringLiteral("Measurement mode changed"));
}

void TrackerSession::OnMeasurementMode(std::int32_t mode) {
    if (const int index = ModeIndexForNumber(mode); index >= 0) {
        m_view.SetModeIndex(index);
    }
    m_state.modeChoosing = false;
    Refresh();
}

void TrackerSession::OnReflectorSet() {
    m_view.SetStatusText(QStringLiteral("Reflector changed"));
    m_state.reflectorChoosing = false;
    Refresh();
    m_view.SetCaption(Caption::Apply, QStringLiteral("Change reflector"));
}

void TrackerSession::OnReflector(std::int32_t reflectorId) {
    const std::int32_t count = std::clamp(m_reflectorCount, 0, kMaxReflectors);
    const auto ids = m_reflectorIds.begin();
    const auto found = std::find(ids, ids + count, reflectorId);
    if (found != ids + count) {
        m_view.SetReflectorIndex(static_cast<int>(found - ids));
    }
    m_state.reflectorChoosing = false;
    Refresh();
    m_view.SetCaption(Caption::Apply, QStringLiteral("Change reflector"));
}

void TrackerSession::OnReflectorEntry(std::int32_t total, std::int32_t reflectorId,
                                      const char16_t* name) {
    // The answers come in one run, in list order, each carrying the same total; the counter
    // gives this answer's place in the list.
    const std::int32_t c = ++m_reflectorAnswerCounter;
    if (c == 0) {
        m_reflectorTotal = total;
    } else if (total != m_reflectorTotal && !m_reflectorListTold) {
        // The list completes by its count of answers against their total: totals that differ
        // may leave it empty for good. Said once, not per answer.
        m_reflectorListTold = true;
        platform::TheDesktop().MessageBox(
            QStringLiteral("The tracker's reflector list contradicts itself: its answers give "
                           "%1 and then %2 reflectors. The list may stay empty; press Connect "
                           "again, or restart the tracker's server.")
                .arg(m_reflectorTotal)
                .arg(total));
    }
    // The table has room for 24: later entries are dropped, but the list still completes.
    if (c < kMaxReflectors) {
        m_reflectorIds[c] = reflectorId;
        m_reflectorNames[c] = ReduceTrackerName(name);
    }
    // Widened: a total of INT32_MIN from the wire must not overflow "total - 1".
    if (std::int64_t{c} == std::int64_t{total} - 1) {
        m_reflectorCount = std::min(total, kMaxReflectors);
        FillReflectorCombo();
        if (total > kMaxReflectors && !m_reflectorListTold) {
            m_reflectorListTold = true;
            platform::TheDesktop().MessageBox(
                QStringLiteral("The tracker knows %1 reflectors; the list shows the first %2.")
                    .arg(total)
                    .arg(kMaxReflectors));
        }
    }
}

void TrackerSession::OnSystemSettings(const TrackerApi::SystemSettings& settings) {
    m_systemSettings = settings;
    m_systemSettingsKnown = true;
    m_systemSettings.value[kMeasurementSettingIndex] = 1;
    m_receive.m_followUp.SetSystemSettings(m_systemSettings);
}

void TrackerSession::OnTurned() {
    m_finding = true;
    m_receive.m_followUp.FindReflector(kFindReflectorParameter);
    m_view.SetStatusText(QStringLiteral("finding reflector..."));
    m_state.rotateReady = true;
    m_turning = false;
    Refresh();
}

void TrackerSession::OnReflectorFound() {
    m_finding = false;
    m_view.SetStatusText(QStringLiteral("Reflector found"));
}

void TrackerSession::OnInclinationParam(std::int32_t value) {
    // The tracker's state wins over a mark the operator set before connecting: "on" and
    // "off" are never both checked.
    if (value == kInclinationOn) {
        m_view.SetInclinationMark(true);
    } else if (value == kInclinationOff) {
        m_view.SetInclinationMark(false);
    }
}

void TrackerSession::OnTrackerInfo(const char16_t* productName, std::int32_t serialNumber) {
    m_trackerSerial = serialNumber;
    m_productName = ReduceTrackerName(productName);
    m_view.SetLabel(Label::SerialNumber, TrackerSerialText());
    m_view.SetLabel(Label::ProductName, ProductNameText());
}

// The labels' texts, built from the values as the labels are built from them.
QString TrackerSession::ProductNameText() const {
    return m_productName.value_or(NotSentYet());
}

QString TrackerSession::TrackerSerialText() const {
    return m_trackerSerial ? QString::asprintf("%d", *m_trackerSerial) : NotSentYet();
}

QString TrackerSession::TemperatureShown() const {
    return m_weather ? TemperatureText(m_weather->celsius) : NotSentYet();
}

QString TrackerSession::PressureShown() const {
    return m_weather ? PressureText(m_weather->millibar) : NotSentYet();
}

QString TrackerSession::HumidityShown() const {
    return m_weather ? HumidityText(m_weather->percent) : NotSentYet();
}

// ---- Link.

void TrackerSession::OnLinkNotice(const QString& text) {
    m_view.SetStatusText(text);
}

void TrackerSession::OnConnectionLost(const QString& reason) {
    // Back to Not connected first, so that nothing clicked while the box is open reaches the
    // dead link. The series stays: the check can go on after a new Connect.
    GoNotConnected();
    m_view.SetStatusText(QStringLiteral("Connection lost"));
    QString text = QStringLiteral("Connection lost");
    if (!reason.isEmpty()) {
        text += QLatin1Char('\n') + reason;
    }
    platform::TheDesktop().MessageBox(text);
}

void TrackerSession::OnAnswerTimedOut(const AnswerTimeouts::Expired& expired) {
    // A server that takes commands and answers none would leave "Measuring..." for ever: the
    // link is given up, so that Connect is offered again; the series stays.
    const QString seconds = QString::number(static_cast<double>(expired.waited.count()) / 1000.0);
    const QString command = QString::fromStdString(TrackerApi::CommandName(expired.command));
    const QString what =
        expired.measurementOnly
            ? QStringLiteral("%1 was accepted, but no measurement came within %2 s.")
                  .arg(command, seconds)
            : QStringLiteral("No answer to %1 within %2 s.").arg(command, seconds);
    m_socket.Close();
    GoNotConnected();
    m_view.SetStatusText(QStringLiteral("The tracker does not answer"));
    platform::TheDesktop().MessageBox(
        QStringLiteral("The tracker does not answer. %1\nThe connection was closed and the "
                       "stored measurements are kept: check the tracker and its server, then "
                       "press Connect.")
            .arg(what));
}

void TrackerSession::GoNotConnected() {
    m_timeouts.Clear();
    m_state.measurementPending = false;
    StopMeasuringClock();
    m_turning = false;
    m_finding = false;
    m_setUpPending.clear();
    m_setUpRefusals.clear();
    // The last live values and a measurement not stored came from the link that is gone.
    m_live.Forget();
    m_state.connected = false;
    m_state.measurementWaiting = false;
    // The next Connect rebuilds the reflector list from nothing.
    m_state.reflectorChoosing = true;
    m_state.modeChoosing = true;
    Refresh();
    m_view.SetCaption(Caption::Apply, QStringLiteral("Apply"));
    m_view.SetCaption(Caption::ChangeMode, QStringLiteral("Change mode"));

    m_view.SetReflectorItems({});
    m_reflectorCount = 0;
    m_reflectorAnswerCounter = -1;
    m_systemSettingsKnown = false;
    m_systemSettingsRefused = false;
    m_view.SetModeIndex(-1);
}

}  // namespace control
