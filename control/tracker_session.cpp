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
        platform::TheDesktop().MessageBox(
            QStringLiteral("The system settings of the tracker have not arrived yet. "
                           "Please wait a moment and measure again."));
        return;
    }
    m_state.measureReady = false;
    m_measuring = true;
    Refresh();
    m_systemSettings.value[kMeasurementSettingIndex] = 0;
    m_command.SetSystemSettings(m_systemSettings);
    m_live.ClearPosition();
    m_live.ClearResult();
    m_command.StartMeasurement();
    m_view.SetStatusText(QStringLiteral("Measuring..."));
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
    if (!m_state.connected) {
        return;
    }
    m_state.measurementWaiting = false;
    m_state.measureReady = true;
    Refresh();

    m_live.Flush();  // the weather kept with the measurement is the one shown
    check::StoreContext context;
    context.trackerAddress = m_view.InputText(Input::Address);
    context.productName = m_view.LabelText(Label::ProductName);
    context.trackerSerial = m_view.LabelText(Label::SerialNumber);
    context.target = m_view.ReflectorText();
    context.targetSerial = m_view.InputText(Input::TargetSerial);
    context.temperature = m_view.LabelText(Label::Temperature);
    context.pressure = m_view.LabelText(Label::Pressure);
    context.humidity = m_view.LabelText(Label::Humidity);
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
    m_live.Flush();  // the report names the weather shown
    check::ProtocolInputs inputs;
    inputs.compensation = m_view.InputText(Input::Compensation);
    inputs.ipAddress = m_view.InputText(Input::Address);
    inputs.productName = m_view.LabelText(Label::ProductName);
    inputs.serialNumber = m_view.LabelText(Label::SerialNumber);
    inputs.target = m_view.ReflectorText();
    inputs.targetSerial = m_view.InputText(Input::TargetSerial);
    inputs.temperature = m_view.LabelText(Label::Temperature);
    inputs.humidity = m_view.LabelText(Label::Humidity);
    inputs.pressure = m_view.LabelText(Label::Pressure);
    m_check.Protocol(inputs);
}

void TrackerSession::RemoveLast() {
    if (!m_check.RemoveLast()) {
        return;
    }
    // A series that no longer ends offers Measure again, unless a measurement is on its way.
    m_state.measureReady = m_state.connected && !m_measuring && !m_check.SeriesEnded();
    Refresh();
}

void TrackerSession::NewSeries() {
    if (!m_check.NewSeries()) {
        return;
    }
    m_state.measureReady = m_state.connected && !m_measuring;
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
    if (status != TrackerApi::kResultSuccess) {
        OnCommandFailed(command, CommandAnswerText(command, status));
    }
}

void TrackerSession::OnErrorAnswer(const TrackerApi::ErrorPacket& error) {
    const auto command = static_cast<std::int32_t>(error.command);
    platform::Trace("OnErrorAnswer, command %d, error %d\n", command, error.error);
    m_timeouts.Answered(error.command, false);
    OnCommandFailed(command, ErrorAnswerText(command, error.error));
}

void TrackerSession::OnCommandFailed(std::int32_t command, const QString& diagnosticLine) {
    QString text = diagnosticLine;
    const auto code = static_cast<TrackerApi::CommandCode>(command);
    // Only a refusal of what this session is waiting for gives a button back: a stray
    // failure must not enable Measure in the middle of someone else's measurement.
    if (code == TrackerApi::CommandCode::StartMeasurement && m_measuring) {
        m_measuring = false;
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
    }
    ReportTrackerFailure(text);
}

void TrackerSession::OnSystemStatusChange(const TrackerApi::SystemStatusChangePacket& change) {
    platform::Trace("OnSystemStatusChange, status %d\n", change.status);
}

void TrackerSession::OnSingleMeasurement(const TrackerApi::SingleMeasurementPacket& p) {
    m_timeouts.MeasurementArrived();
    m_measuring = false;
    m_result.distance = p.distance;            // mm
    m_result.distanceSigma = p.distanceSigma;  // mm
    m_result.hz = p.hz;                        // gon
    m_result.hzSigma = p.hzSigma;              // gon
    m_result.v = p.v;                          // zenith angle, gon
    m_result.vSigma = p.vSigma;                // gon

    // The texts wait for the display refresh; what decides the next step does not.
    m_live.SetMeasurement(m_result);
    const auto unusable = check::UnusableValue(m_result);
    m_view.SetStatusText(unusable ? QStringLiteral("Measurement not usable")
                                  : QStringLiteral("Measurement Done!"));
    // Writing made-up settings to the tracker would be worse than leaving value 6 as it is:
    // without a GetSystemSettings answer the record holds no values of the tracker's.
    if (m_systemSettingsKnown) {
        m_systemSettings.value[kMeasurementSettingIndex] = 1;
        m_receive.m_followUp.SetSystemSettings(m_systemSettings);
    }
    // A value that is not a number, or none a tracker sends, is never stored: Store stays
    // off, the operator is told.
    m_state.measurementWaiting = !unusable;
    m_state.measureReady = true;
    Refresh();
    m_live.SetWeather(p.temperature, p.pressure, p.humidity);
    if (unusable) {
        platform::TheDesktop().MessageBox(QString::fromStdString(unusable->Message()));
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
    // The table has room for 24: later entries are dropped, but the list still completes.
    if (c < kMaxReflectors) {
        m_reflectorIds[c] = reflectorId;
        m_reflectorNames[c] = ReduceTrackerName(name);
    }
    // Widened: a total of INT32_MIN from the wire must not overflow "total - 1".
    if (std::int64_t{c} == std::int64_t{total} - 1) {
        m_reflectorCount = std::min(total, kMaxReflectors);
        FillReflectorCombo();
    }
}

void TrackerSession::OnSystemSettings(const TrackerApi::SystemSettings& settings) {
    m_systemSettings = settings;
    m_systemSettingsKnown = true;
    m_systemSettings.value[kMeasurementSettingIndex] = 1;
    m_receive.m_followUp.SetSystemSettings(m_systemSettings);
}

void TrackerSession::OnTurned() {
    m_receive.m_followUp.FindReflector(kFindReflectorParameter);
    m_view.SetStatusText(QStringLiteral("finding reflector..."));
    m_state.rotateReady = true;
    m_turning = false;
    Refresh();
}

void TrackerSession::OnReflectorFound() {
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
    m_view.SetLabel(Label::SerialNumber, QString::asprintf("%d", serialNumber));
    m_view.SetLabel(Label::ProductName, ReduceTrackerName(productName));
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
    m_measuring = false;
    m_turning = false;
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
    m_view.SetModeIndex(-1);
}

}  // namespace control
