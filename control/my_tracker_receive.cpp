// The tool's reactions to the tracker's answers.
//
// Every handler reaches the dialog as the main window; with no dialog registered (a decoder
// used on its own) the reactions have nothing to show and do nothing. Follow-up commands go
// through m_followUp, never through the dialog's encoder.
//
// Addresses passed in point into the transport's receive buffer. The two handlers that open a
// modal box (which runs a nested event loop, during which the next packet may land in that
// buffer) format their text from the packet before anything else.
#include "control/my_tracker_receive.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstring>

#include "app/quillet_dlg.h"
#include "control/answer_texts.h"
#include "control/measurement_modes.h"
#include "platform/desktop.h"
#include "platform/trace.h"

namespace {

// The tone of a failure the tracker reports.
constexpr int kFailureToneHz = 2000;
constexpr int kFailureToneMs = 100;

// Parameter of the FindReflector that follows every relative turn.
constexpr double kFindReflectorParameter = 0.0001;

// Values of the inclination-sensor parameter.
constexpr std::int32_t kInclinationOn = 2;
constexpr std::int32_t kInclinationOff = 0;

// Value 6 of the system settings: 0 while a measurement is started, 1 otherwise.
constexpr int kMeasurementSettingIndex = 5;

// The decoder hands over only packets long enough for the handler's fields, so the offsets
// below are inside the packet; memcpy because the fields are only 4-aligned.
template <typename T>
T FieldAt(const std::uint8_t* packet, int offset) {
    T value;
    std::memcpy(&value, packet + offset, sizeof value);
    return value;
}

// The labels beside "Product name:", "Temperature:" and the others are narrow in the
// template; with the pinned font a pressure such as "1013.3mBar" or a long product name would
// be cut. They have free room to their right, so they widen (never narrow) to show the text.
void ShowFitting(QLabel* label, const QString& text) {
    label->setText(text);
    const int needed = label->sizeHint().width();
    if (needed > label->width()) {
        label->resize(needed, label->height());
    }
}

void ReportTrackerFailure(const QString& text) {
    platform::TheDesktop().Beep(kFailureToneHz, kFailureToneMs);
    platform::TheDesktop().MessageBox(text);
}

}  // namespace

CMyTrackerReceive::CMyTrackerReceive() = default;

void CMyTrackerReceive::OnCommandAnswer(const std::uint8_t* packet) {
    const auto command = FieldAt<std::int32_t>(packet, 8);
    const auto status = FieldAt<std::int32_t>(packet, 12);
    platform::Trace("OnCommandAnswer, command %d, status %d\n", command, status);
    if (status != TrackerApi::kResultSuccess) {
        ReportTrackerFailure(CommandAnswerText(command, status));
    }
}

void CMyTrackerReceive::OnErrorAnswer(const std::uint8_t* packet) {
    const auto command = FieldAt<std::int32_t>(packet, 8);
    const auto error = FieldAt<std::int32_t>(packet, 12);
    const QString text = ErrorAnswerText(command, error);
    platform::TheDesktop().Beep(kFailureToneHz, kFailureToneMs);
    platform::Trace("OnErrorAnswer, command %d, error %d\n", command, error);
    platform::TheDesktop().MessageBox(text);
}

void CMyTrackerReceive::OnSystemStatusChange(const std::uint8_t* packet) {
    platform::Trace("OnSystemStatusChange, status %d\n", FieldAt<std::int32_t>(packet, 8));
}

void CMyTrackerReceive::OnSingleMeasurementAnswer(const std::uint8_t* packet) {
    CQuilletDlg* dlg = TheDialog();
    if (dlg == nullptr) {
        return;
    }
    MeasurementResult& result = dlg->m_result;
    result.distance = FieldAt<double>(packet, 36);       // mm
    result.distanceSigma = FieldAt<double>(packet, 60);  // mm
    result.hz = FieldAt<double>(packet, 20);             // gon
    result.hzSigma = FieldAt<double>(packet, 44);        // gon
    result.v = FieldAt<double>(packet, 28);              // zenith angle, gon
    result.vSigma = FieldAt<double>(packet, 52);         // gon
    const auto temperature = FieldAt<double>(packet, 132);
    const auto pressure = FieldAt<double>(packet, 140);
    const auto humidity = FieldAt<double>(packet, 148);

    dlg->m_txtResult->setText(MeasurementResultText(result));
    dlg->m_txtStatus->setText(QStringLiteral("Measurement Done!"));
    // Writing made-up settings to the tracker would be worse than leaving value 6 as it is:
    // without a GetSystemSettings answer the record holds no values of the tracker's.
    if (dlg->m_systemSettingsKnown) {
        dlg->m_systemSettings.value[kMeasurementSettingIndex] = 1;
        m_followUp.SetSystemSettings(dlg->m_systemSettings);
    }
    dlg->m_btnStore->setEnabled(true);
    dlg->m_btnMeasure->setEnabled(true);
    ShowFitting(dlg->m_txtTemperature, TemperatureText(temperature));
    ShowFitting(dlg->m_txtPressure, PressureText(pressure));
    ShowFitting(dlg->m_txtHumidity, HumidityText(humidity));
}

void CMyTrackerReceive::OnReflectorPosAnswer(const std::uint8_t* packet) {
    CQuilletDlg* dlg = TheDialog();
    if (dlg == nullptr) {
        return;
    }
    dlg->m_txtPosition->setText(ReflectorPositionText(
        FieldAt<double>(packet, 12), FieldAt<double>(packet, 20), FieldAt<double>(packet, 28)));
}

void CMyTrackerReceive::OnGetUnitsAnswer(const TrackerApi::UnitSettings* units) {
    TrackerApi::UnitSettings reply;
    std::memcpy(&reply, units, sizeof reply);
    reply.value[1] = 2;
    m_followUp.SetUnits(reply);
}

void CMyTrackerReceive::OnInitializeAnswer() {
    CQuilletDlg* dlg = TheDialog();
    if (dlg == nullptr) {
        return;
    }
    dlg->m_txtStatus->setText(QStringLiteral("Initialization done"));
    dlg->m_btnMeasure->setEnabled(true);
}

void CMyTrackerReceive::OnSetMeasurementModeAnswer() {
    CQuilletDlg* dlg = TheDialog();
    if (dlg == nullptr) {
        return;
    }
    dlg->m_txtStatus->setText(QStringLiteral("Measurement mode changed"));
}

void CMyTrackerReceive::OnGetMeasurementModeAnswer(std::int32_t mode) {
    CQuilletDlg* dlg = TheDialog();
    if (dlg == nullptr) {
        return;
    }
    if (const int index = ModeIndexForNumber(mode); index >= 0) {
        dlg->m_comboMode->setCurrentIndex(index);
    }
    dlg->m_comboMode->setEnabled(false);
}

void CMyTrackerReceive::OnSetReflectorAnswer() {
    CQuilletDlg* dlg = TheDialog();
    if (dlg == nullptr) {
        return;
    }
    dlg->m_txtStatus->setText(QStringLiteral("Reflector changed"));
    dlg->m_comboReflector->setEnabled(false);
    dlg->m_btnApply->setText(QStringLiteral("Change reflector"));
}

void CMyTrackerReceive::OnGetReflectorAnswer(std::int32_t reflectorId) {
    CQuilletDlg* dlg = TheDialog();
    if (dlg == nullptr) {
        return;
    }
    const std::int32_t count = std::clamp(dlg->m_reflectorCount, 0, kMaxReflectors);
    const std::int32_t* ids = dlg->m_reflectorIds;
    const std::int32_t* found = std::find(ids, ids + count, reflectorId);
    if (found != ids + count) {
        dlg->m_comboReflector->setCurrentIndex(static_cast<int>(found - ids));
    }
    dlg->m_comboReflector->setEnabled(false);
    dlg->m_btnApply->setText(QStringLiteral("Change reflector"));
}

void CMyTrackerReceive::OnGetReflectorsAnswer(std::int32_t total, std::int32_t reflectorId,
                                              std::int32_t, double, const char16_t* name) {
    CQuilletDlg* dlg = TheDialog();
    if (dlg == nullptr) {
        return;
    }
    // The answers come in one run, in list order, each carrying the same total; the counter
    // gives this answer's place in the list.
    const std::int32_t c = ++dlg->m_reflectorAnswerCounter;
    // The table has room for 24: later entries are dropped, but the list still completes.
    if (c < kMaxReflectors) {
        dlg->m_reflectorIds[c] = reflectorId;
        dlg->m_reflectorNames[c] = ReduceTrackerName(name);
    }
    // Widened: a total of INT32_MIN from the wire must not overflow "total - 1".
    if (std::int64_t{c} == std::int64_t{total} - 1) {
        dlg->m_reflectorCount = std::min(total, kMaxReflectors);
        dlg->FillReflectorCombo();
    }
}

void CMyTrackerReceive::OnGetSystemSettingsAnswer(const TrackerApi::SystemSettings* settings) {
    CQuilletDlg* dlg = TheDialog();
    if (dlg == nullptr) {
        return;
    }
    std::memcpy(&dlg->m_systemSettings, settings, sizeof dlg->m_systemSettings);
    dlg->m_systemSettingsKnown = true;
    dlg->m_systemSettings.value[kMeasurementSettingIndex] = 1;
    m_followUp.SetSystemSettings(dlg->m_systemSettings);
}

void CMyTrackerReceive::OnPositionRelativeHVAnswer() {
    CQuilletDlg* dlg = TheDialog();
    if (dlg == nullptr) {
        return;
    }
    m_followUp.FindReflector(kFindReflectorParameter);
    dlg->m_txtStatus->setText(QStringLiteral("finding reflector..."));
    dlg->m_btnRotate->setEnabled(true);
}

void CMyTrackerReceive::OnFindReflectorAnswer() {
    CQuilletDlg* dlg = TheDialog();
    if (dlg == nullptr) {
        return;
    }
    dlg->m_txtStatus->setText(QStringLiteral("Reflector found"));
}

void CMyTrackerReceive::OnGetLongSystemParamAnswer(std::int32_t value) {
    CQuilletDlg* dlg = TheDialog();
    if (dlg == nullptr) {
        return;
    }
    // The tracker's state wins over a mark the operator set before connecting: "on" and
    // "off" are never both checked.
    if (value == kInclinationOn) {
        dlg->m_radInclinationOn->setChecked(true);
        dlg->m_radInclinationOff->setChecked(false);
    } else if (value == kInclinationOff) {
        dlg->m_radInclinationOff->setChecked(true);
        dlg->m_radInclinationOn->setChecked(false);
    }
}

void CMyTrackerReceive::OnGetTrackerInfoAnswer(std::int32_t, const char16_t* productName,
                                               std::int32_t serialNumber, std::int32_t, bool, bool,
                                               bool, double, double, double, std::int32_t,
                                               std::int32_t, double, double, std::int32_t,
                                               std::int32_t, std::int32_t) {
    CQuilletDlg* dlg = TheDialog();
    if (dlg == nullptr) {
        return;
    }
    ShowFitting(dlg->m_txtSerialNumber, QString::asprintf("%d", serialNumber));
    ShowFitting(dlg->m_txtProductName, ReduceTrackerName(productName));
}

void CQuilletDlg::FillReflectorCombo() {
    // A reconnect rebuilds the list from nothing: item i must stay reflector i.
    m_comboReflector->clear();
    const std::int32_t count = std::clamp(m_reflectorCount, 0, kMaxReflectors);
    for (std::int32_t i = 0; i < count; ++i) {
        m_comboReflector->addItem(m_reflectorNames[i]);
    }
    // Qt selects the first item added to an empty combo box; the tracker's answer to
    // GetReflector chooses the selection instead.
    m_comboReflector->setCurrentIndex(-1);
    m_command.GetReflector();
}
