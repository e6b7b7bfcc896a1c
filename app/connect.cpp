// Connect (button 1000): opens the link and sends the start-up commands whose answers fill
// the dialog.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/quillet_dlg.h"
#include "platform/desktop.h"

namespace {
// Long enough for a tracker on a slow network, short enough that a wrong address does not
// look like a hang.
constexpr int kConnectTimeoutMs = 5000;
}  // namespace

void CQuilletDlg::OnBnClickedConnect() {
    const QString address = m_editIpAddress->text().trimmed();
    QString reason;
    if (!m_socket.Connect(address, kConnectTimeoutMs, &reason)) {
        m_txtStatus->setText(QStringLiteral("Connection failed"));
        QString text = QStringLiteral(
            "Connection failed. make sure server is running and IP address is correct");
        if (!reason.isEmpty()) {
            text += QLatin1Char('\n') + reason;
        }
        platform::TheDesktop().MessageBox(text);
        return;
    }

    m_bConnected = true;
    m_btnConnect->setEnabled(false);
    m_btnInitialization->setEnabled(true);
    m_btnApply->setEnabled(true);
    m_btnMeasure->setEnabled(true);
    m_btnChangeMode->setEnabled(true);
    m_btnRotate->setEnabled(true);
    if (m_seriesEndedBeforeLoss) {
        m_btnProtocol->setEnabled(true);
        m_btnMeasure->setEnabled(false);
    }

    m_command.SetCoordinateSystemType(6);
    m_command.GetSystemSettings();
    m_command.GetReflectors();
    m_command.GetTrackerInfo();
    m_command.GetUnits();
    m_command.GetMeasurementMode();
    // The parameter the inclination-sensor buttons set.
    m_command.GetLongSystemParam(5002);
    // A send that failed has already reported the lost connection: claim no success.
    if (!m_bConnected) {
        return;
    }

    platform::TheDesktop().MessageBox(QStringLiteral("Connection succesful"));
    // The link may have died while the box was open; its own message then stands.
    if (!m_bConnected) {
        return;
    }
    m_txtStatus->setText(QStringLiteral("Connection succesful"));
    // A series begun before a lost connection goes on at its own stand; Store shows that
    // stand's picture.
    if (m_series.Count() == 0) {
        ShowStatusPicture(QStringLiteral("first.bmp"));
    }
}
