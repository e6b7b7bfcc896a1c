// The tracker buttons of the dialog. None waits for the tracker: each sends its command(s)
// through the dialog's encoder, says so in the status line and changes enable states; the
// answer reactions (my_tracker_receive.cpp) complete the operation.
//
// Apply and Change mode work in two clicks, decided by whether their combo box is enabled:
// the first click lets the operator choose, the second sends the choice.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "app/quillet_dlg.h"
#include "control/measurement_modes.h"
#include "platform/desktop.h"

namespace {

constexpr std::int32_t kInclinationOn = 2;
constexpr std::int32_t kInclinationOff = 0;
constexpr int kMeasurementSettingIndex = 5;
constexpr double kRotateHzStep = 200.0;  // gon, half a turn

}  // namespace

void CQuilletDlg::OnBnClickedMeasure() {
    if (!m_bConnected) {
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
    m_btnMeasure->setEnabled(false);
    m_systemSettings.value[kMeasurementSettingIndex] = 0;
    m_command.SetSystemSettings(m_systemSettings);
    m_txtPosition->setText(QString());
    m_txtResult->setText(QString());
    m_command.StartMeasurement();
    m_txtStatus->setText(QStringLiteral("Measuring..."));
}

void CQuilletDlg::OnBnClickedInitialization() {
    if (!m_bConnected) {
        return;
    }
    m_command.Initialize();
    m_txtStatus->setText(QStringLiteral("Initializating...."));
}

void CQuilletDlg::OnBnClickedApply() {
    if (!m_bConnected) {
        return;
    }
    if (!m_comboReflector->isEnabled()) {
        m_comboReflector->setEnabled(true);
        m_btnApply->setText(QStringLiteral("Apply reflector"));
        return;
    }
    // Only a listed reflector has an id: no selection, or a typed text that is not the
    // selected item's, names none.
    const int index = m_comboReflector->currentIndex();
    const bool listed = index >= 0 && index < std::min(m_reflectorCount, kMaxReflectors) &&
                        m_comboReflector->currentText() == m_comboReflector->itemText(index);
    if (!listed) {
        platform::TheDesktop().MessageBox(
            QStringLiteral("Please choose a reflector from the list."));
        return;
    }
    m_command.SetReflector(m_reflectorIds[index]);
}

void CQuilletDlg::OnBnClickedRotate() {
    if (!m_bConnected) {
        return;
    }
    m_command.PositionRelativeHV(kRotateHzStep, 0.0);
    m_txtStatus->setText(QStringLiteral("Rotating..."));
    m_btnRotate->setEnabled(false);
}

// The click has already moved the check mark; the handlers leave it alone.
void CQuilletDlg::OnBnClickedInclinationOn() {
    if (!m_bConnected) {
        return;
    }
    m_command.SetLongSystemParam(TrackerApi::kInclinationSensorParam, kInclinationOn);
    m_txtStatus->setText(QStringLiteral("Inclination sensor on"));
}

void CQuilletDlg::OnBnClickedInclinationOff() {
    if (!m_bConnected) {
        return;
    }
    m_command.SetLongSystemParam(TrackerApi::kInclinationSensorParam, kInclinationOff);
    m_txtStatus->setText(QStringLiteral("Inclination sensor off"));
}

void CQuilletDlg::OnBnClickedChangeMode() {
    if (!m_bConnected) {
        return;
    }
    if (!m_comboMode->isEnabled()) {
        m_comboMode->setEnabled(true);
        m_btnChangeMode->setText(QStringLiteral("Apply mode"));
        return;
    }
    if (const auto mode = ModeNumberForText(m_comboMode->currentText())) {
        m_command.SetMeasurementMode(*mode);
    }
    m_comboMode->setEnabled(false);
    m_btnChangeMode->setText(QStringLiteral("Change mode"));
}
