// CQuilletDlg: the main dialog. It builds the controls of the template, owns them and the
// tracker session, shows what the session asks (it is the session's view) and forwards the
// buttons to it. It is the hub the link reaches as the application's main window: the
// session's socket and receiver are handed out from here.
#pragma once

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QString>
#include <memory>
#include <optional>

#include "app/dialog_template.h"
#include "control/tracker_session.h"
#include "control/tracker_view.h"
#include "platform/main_window.h"
#include "platform/remembered_entries.h"
#include "register/register_result.h"

namespace records {
class CheckRecorder;
class Register;
struct TrackerTrend;
}  // namespace records
namespace app {
class LabLink;
}  // namespace app

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class ResultPanel;

// Controls beside the template's: not part of template 102, found by these ids all the same.
inline constexpr int kRemoveLastId = 1100;
inline constexpr int kNewSeriesId = 1101;
inline constexpr int kResultPanelId = 1102;
inline constexpr int kHistoryId = 1103;
inline constexpr int kLabStatusId = 1104;
inline constexpr int kTwoFaceId = 1105;

// Life cycle: the constructor builds every control of the template and registers the dialog
// as the main window; it opens no socket. OnInitDialog runs the start-up steps;
// CQuilletApp::InitInstance calls it once before exec(), and a test that needs the started
// dialog calls it itself, once. The destructor unregisters the dialog.
class CQuilletDlg : public QDialog, public platform::IMainWindow, public control::ITrackerView {
  public:
    // defaultAddress pre-fills the address field ("HOST[:PORT]").
    explicit CQuilletDlg(const QString& defaultAddress = QStringLiteral("127.0.0.1"));
    ~CQuilletDlg() override;
    CQuilletDlg(const CQuilletDlg&) = delete;
    CQuilletDlg& operator=(const CQuilletDlg&) = delete;

    // Runs the initialisation of the dialog (socket, address, enable states, mode list,
    // picture, icon). False when the dialog must end (the socket layer failed: the operator
    // has been told and the result is Rejected).
    bool OnInitDialog();
    void FillModeCombo();
    void FillReflectorCombo() { m_session.FillReflectorCombo(); }
    // Where the last tracker address and the target serial are kept between runs (nothing
    // is kept unless this is called), and where the lab's settings are read from. Pre-fills
    // an empty target serial field.
    void KeepEntriesIn(const platform::RememberedEntries& entries);

    // Button handlers.
    void OnBnClickedConnect();
    void OnBnClickedMeasure() { m_session.Measure(); }
    void OnBnClickedInitialization() { m_session.Initialization(); }
    void OnBnClickedApply() { m_session.Apply(); }
    void OnBnClickedRotate() { m_session.Rotate(); }
    void OnBnClickedInclinationOn() { m_session.InclinationOn(); }
    void OnBnClickedInclinationOff() { m_session.InclinationOff(); }
    void OnBnClickedChangeMode() { m_session.ChangeMode(); }
    void OnBnClickedStore() { m_session.Store(); }
    void OnBnClickedProtocol();
    void OnBnClickedRemoveLast() { m_session.RemoveLast(); }
    void OnBnClickedNewSeries() { m_session.NewSeries(); }

    // Close, Escape and the close box end here: a stored series that has not gone into a
    // protocol is thrown away only after the operator agreed.
    void done(int result) override;

    // The program's icon (from the resources), which the window shows.
    const QIcon& Icon() const { return m_hIcon; }
    // The control of the template with this id (nullptr for an unknown id).
    QWidget* Control(int id) const;
    control::TrackerSession& Session() { return m_session; }
    const control::TrackerSession& Session() const { return m_session; }

    // ---- The check register (app/register_link.cpp); a dialog without one keeps nothing.
    // Opens the register at path (or tells why there is none, once) and keeps every Store,
    // undo, new series and Protocol in it from now on.
    void UseRegister(const records::Result<QString>& path);
    // Offers an unfinished series of the register for resuming with one question: Yes lists
    // its measurements and goes on with the next, No marks it discarded.
    void OfferResume();
    // The "History" button: the checks of the connected tracker, the lab's when it can be
    // read, else the register's.
    void OnBnClickedHistory();
    // The "Two-face check..." button: the two-face window on this session, while connected
    // (app/two_face_link.cpp).
    void OnBnClickedTwoFace();
    records::Register* Register() const { return m_register.get(); }

    // ---- The lab register (app/lab_link.h); after UseRegister.
    // Pushes the register to the lab at conninfo from now on (at once, after every Protocol,
    // and again while it fails) and shows the state beside the result. Empty: no lab, and
    // nothing is shown. A connection string that cannot be used is shown as refused.
    void UseLab(const QString& conninfo);
    app::LabLink* Lab() const { return m_lab.get(); }

    // Loads the picture by bare file name (platform::LoadBitmap) into the status picture
    // 1052, which takes its size; a missing file leaves the picture empty.
    void ShowStatusPicture(const QString& bareFileName);

    // platform::IMainWindow
    CMySocket& MainSocket() override { return m_session.Socket(); }
    TrackerApi::CTrackerReceive& MainReceiver() override { return m_session.Receiver(); }
    void OnConnectionLost(const QString& reason) override { m_session.OnConnectionLost(reason); }
    void OnLinkNotice(const QString& text) override { m_session.OnLinkNotice(text); }

    // control::ITrackerView
    void SetStatusText(const QString& text) override;
    void AddListLine(const QString& line) override;
    void RemoveListLine(const QString& line) override;
    void ClearList() override;
    void ShowResult(const check::ResultSummary& summary) override;
    void ShowPicture(const QString& bareFileName) override { ShowStatusPicture(bareFileName); }
    void SetLabel(control::Label label, const QString& text) override;
    void MarkStale(control::Label label, bool stale) override;
    void SetCaption(control::Caption caption, const QString& text) override;
    void ShowEnableStates(const control::EnableStates& states) override;
    void SetReflectorItems(const QStringList& names) override;
    void SetReflectorIndex(int index) override;
    int ReflectorIndex() const override;
    QString ReflectorText() const override;
    void SetModeIndex(int index) override;
    QString ModeText() const override;
    void SetInclinationMark(bool on) override;
    QString InputText(control::Input input) const override;
    bool StabilityControl() const override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The [judgement] settings of the settings file for the next Protocol; refused ones make
    // Protocol refuse with their reason (never judged by the default rule instead). Read again
    // at every Protocol, so that settings mended meanwhile count.
    void ReadJudgementSettings();
    // The trend the certificate of the check the last Protocol kept carries: that check's
    // tracker in this laptop's register, as the history gives it for that check. None when
    // the Protocol kept nothing or the register cannot be read (app/register_link.cpp).
    std::optional<records::TrackerTrend> TrendOfKeptCheck();
    QLabel* LabelOf(control::Label label) const;
    // Attaches the control members to their controls, in member order.
    void DoDataExchange();
    void AddControlsBesideTheTemplate(const dialog_template::DialogUnits& units);

    QIcon m_hIcon;
    QLineEdit* m_editIpAddress = nullptr;         // 1003
    QLabel* m_txtStatus = nullptr;                // 1002
    QPushButton* m_btnConnect = nullptr;          // 1000
    QLabel* m_txtPosition = nullptr;              // 1006
    QLabel* m_txtResult = nullptr;                // 1010
    QListWidget* m_listMeasurements = nullptr;    // 1005, sorted
    QPushButton* m_btnStore = nullptr;            // 1028
    QPushButton* m_btnProtocol = nullptr;         // 1008
    QLabel* m_picStatus = nullptr;                // 1052
    QPushButton* m_btnInitialization = nullptr;   // 1025
    QPushButton* m_btnMeasure = nullptr;          // 1024
    QPushButton* m_btnApply = nullptr;            // 1004
    QLabel* m_txtSerialNumber = nullptr;          // 1053
    QComboBox* m_comboReflector = nullptr;        // 1001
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
    QPushButton* m_btnRemoveLast = nullptr;       // beside the template
    QPushButton* m_btnNewSeries = nullptr;
    ResultPanel* m_resultPanel = nullptr;
    platform::RememberedEntries m_remembered;

    QPushButton* m_btnHistory = nullptr;
    QPushButton* m_btnTwoFace = nullptr;
    QLabel* m_txtLab = nullptr;

    QString m_defaultAddress;
    QHash<int, QWidget*> m_controls;
    control::TrackerSession m_session;
    std::unique_ptr<records::Register> m_register;
    std::unique_ptr<records::CheckRecorder> m_recorder;
    // Why there is no register, for the History button.
    QString m_registerProblem;
    QString m_registerPath;
    // Last: its pushes stop first.
    std::unique_ptr<app::LabLink> m_lab;
};
