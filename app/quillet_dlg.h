// CQuilletDlg: the main dialog and the hub of the tool. It holds all state for its whole
// life; the link objects and the answer handlers reach it as the main window.
//
// Its operations are defined where their subject lives: the template, initialisation and
// Connect in app/, the tracker buttons and FillReflectorCombo in control/, Store and
// Protocol in check/.
#pragma once

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QString>
#include <cstdint>

#include "check/measurement_series.h"
#include "control/my_tracker_receive.h"
#include "link/my_socket.h"
#include "link/my_tracker_command.h"
#include "link/packets.h"
#include "platform/main_window.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

inline constexpr int kMaxReflectors = 24;

// Life cycle: the constructor builds every control of the template (so all control members
// are valid right after construction) and registers the dialog as the main window; it opens
// no socket. OnInitDialog runs the start-up steps; CQuilletApp::InitInstance calls it once
// before exec(), and a test that needs the started dialog calls it itself, once. The
// destructor unregisters the dialog.
class CQuilletDlg : public QDialog, public platform::IMainWindow {
  public:
    // defaultAddress pre-fills the address field ("HOST[:PORT]").
    explicit CQuilletDlg(const QString& defaultAddress = QStringLiteral("127.0.0.1"));
    ~CQuilletDlg() override;

    // Runs the initialisation of the dialog (socket, address, enable states, mode list,
    // picture, icon). Called once the controls exist; false when the dialog must end (the
    // socket layer failed: the operator has been told and the result is Rejected).
    bool OnInitDialog();
    void FillModeCombo();
    void FillReflectorCombo();

    // Button handlers.
    void OnBnClickedConnect();
    void OnBnClickedMeasure();
    void OnBnClickedInitialization();
    void OnBnClickedApply();
    void OnBnClickedRotate();
    void OnBnClickedInclinationOn();
    void OnBnClickedInclinationOff();
    void OnBnClickedChangeMode();
    void OnBnClickedStore();
    void OnBnClickedProtocol();

    // The control of the template with this id (nullptr for an unknown id).
    QWidget* Control(int id) const;

    // Loads the picture by bare file name (platform::LoadBitmap) into the status picture
    // 1052, which takes its size; a missing file leaves the picture empty.
    void ShowStatusPicture(const QString& bareFileName);

    // platform::IMainWindow
    CMySocket& MainSocket() override { return m_socket; }
    TrackerApi::CTrackerReceive& MainReceiver() override { return m_receive; }
    void OnConnectionLost(const QString& reason) override;
    void OnLinkNotice(const QString& text) override;

    // ---- Members, in declaration order.
    QIcon m_hIcon;
    bool m_bConnected = false;
    CMyTrackerCommand m_command;
    CMySocket m_socket;
    CMyTrackerReceive m_receive;
    QLineEdit* m_editIpAddress = nullptr;        // 1003
    QLabel* m_txtStatus = nullptr;               // 1002
    QPushButton* m_btnConnect = nullptr;         // 1000
    QLabel* m_txtPosition = nullptr;             // 1006
    QLabel* m_txtResult = nullptr;               // 1010
    QListWidget* m_listMeasurements = nullptr;   // 1005, sorted
    QPushButton* m_btnStore = nullptr;           // 1028
    QPushButton* m_btnProtocol = nullptr;        // 1008
    QLabel* m_picStatus = nullptr;               // 1052
    QPushButton* m_btnInitialization = nullptr;  // 1025
    QPushButton* m_btnMeasure = nullptr;         // 1024
    QPushButton* m_btnApply = nullptr;           // 1004
    QLabel* m_txtSerialNumber = nullptr;         // 1053
    QComboBox* m_comboReflector = nullptr;       // 1001
    std::int32_t m_reflectorCount = 0;
    std::int32_t m_reflectorIds[kMaxReflectors] = {};
    QString m_reflectorNames[kMaxReflectors];
    TrackerApi::SystemSettings m_systemSettings = {};
    // False until a GetSystemSettings answer has filled m_systemSettings.
    bool m_systemSettingsKnown = false;
    // Raised by one for each GetReflectors answer; -1 before the first of a connection.
    std::int32_t m_reflectorAnswerCounter = -1;
    MeasurementResult m_result;
    MeasurementSeries m_series;
    QLabel* m_txtProductName = nullptr;           // 1054
    QLineEdit* m_editReflectorSerial = nullptr;   // 1026
    QCheckBox* m_chkStability = nullptr;          // 1055
    QLineEdit* m_editCompensation = nullptr;      // 1007
    QLabel* m_txtTemperature = nullptr;           // 1058
    QLabel* m_txtPressure = nullptr;              // 1059
    QLabel* m_txtHumidity = nullptr;              // 1060
    QRadioButton* m_radInclinationOff = nullptr;  // 1061
    QRadioButton* m_radInclinationOn = nullptr;   // 1062
    QComboBox* m_comboMode = nullptr;             // 1064
    QPushButton* m_btnRotate = nullptr;           // 1057
    QPushButton* m_btnChangeMode = nullptr;       // 1063

  private:
    // Attaches the control members to their controls, in member order.
    void DoDataExchange();
    // The tracker buttons that only a connection enables.
    void SetTrackerButtonsEnabled(bool enabled);

    QString m_defaultAddress;
    QHash<int, QWidget*> m_controls;
    // The series had ended (Protocol enabled) when the link was lost: a new Connect brings
    // back the end-of-series state instead of asking for more measurements.
    bool m_seriesEndedBeforeLoss = false;
};

// The registered main dialog, or nullptr (for the answer handlers and button code).
inline CQuilletDlg* TheDialog() {
    return dynamic_cast<CQuilletDlg*>(platform::AfxGetMainWnd());
}
