// The main dialog: the controls of template 102, built from the template table, and the view
// the tracker session shows itself in.
#include "app/quillet_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "app/dialog_template.h"
#include "app/lab_link.h"
#include "app/result_panel.h"
#include "check/judgement_settings.h"
#include "check/report_file.h"
#include "control/measurement_modes.h"
#include "documents/certificate.h"
#include "platform/desktop.h"
#include "platform/widget_desktop.h"
#include "register/check_recorder.h"
#include "register/register.h"

namespace {

using dialog_template::Kind;
using dialog_template::Row;

// Dynamic property that carries the numeric id on the template's controls. Those added beside the
// template have their id only as object name and in m_controls.
constexpr const char* kControlIdProperty = "controlId";

QWidget* MakeControl(const Row& row, QDialog* dialog) {
    const QString caption = QString::fromLatin1(row.caption);
    switch (row.kind) {
        case Kind::DefaultButton: {
            // Not the default button, as the template has it: Enter typed anywhere (an
            // address, a serial number) would end the program. Space on it, Escape and the
            // close box still end the dialog.
            auto* button = new QPushButton(caption, dialog);
            QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
            return button;
        }
        case Kind::Button:
            return new QPushButton(caption, dialog);
        case Kind::Label:
        case Kind::Text: {
            auto* label = new QLabel(caption, dialog);
            label->setTextFormat(Qt::PlainText);
            if (row.style & dialog_template::kThinBorder) {
                label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                label->setMargin(1);
            }
            if (row.style & dialog_template::kMultiLine) {
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                label->setWordWrap(row.kind == Kind::Label);
            } else {
                label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            }
            return label;
        }
        case Kind::Edit:
            return new QLineEdit(caption, dialog);
        case Kind::Combo: {
            auto* combo = new QComboBox(dialog);
            combo->setEditable(true);
            // Typing into the field must never add an item: item i is table entry i.
            combo->setInsertPolicy(QComboBox::NoInsert);
            return combo;
        }
        case Kind::List: {
            auto* list = new QListWidget(dialog);
            list->setSortingEnabled(true);
            list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            return list;
        }
        case Kind::Picture: {
            auto* picture = new QLabel(dialog);
            picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            return picture;
        }
        case Kind::CheckBox:
            return new QCheckBox(caption, dialog);
        case Kind::Radio: {
            // Each radio button is checked on its own (an answer may clear both); a click
            // moves the mark as the operator expects. They are not tab stops.
            auto* radio = new QRadioButton(caption, dialog);
            radio->setAutoExclusive(false);
            radio->setFocusPolicy(Qt::ClickFocus);
            return radio;
        }
        case Kind::GroupBox: {
            auto* group = new QGroupBox(caption, dialog);
            group->setFocusPolicy(Qt::NoFocus);
            return group;
        }
    }
    return nullptr;
}

// The closed combo box shows one edit line; the template gives the height of its open list.
QRect ControlRect(const Row& row, const dialog_template::DialogUnits& units) {
    // With the template's height of 77 the mode combo at y 87 would reach down to 164, across the
    // Measure button at 125; with 14 it ends at 101.
    const int h = row.kind == Kind::Combo ? 14 : row.h;
    return units.Rect(row.x, row.y, row.w, h);
}

// The labels beside "Product name:", "Temperature:" and the others are narrow in the
// template; with the pinned font a pressure such as "1013.3mBar" or a long product name would
// be cut. They have free room to their right, so they widen (never narrow) to show the text.
void ShowFitting(QLabel* label, const QString& text) {
    // The text has to be set first, because sizeHint is worked out from it. A label widened for a
    // long text keeps that width when a shorter one follows.
    label->setText(text);
    const int needed = label->sizeHint().width();
    if (needed > label->width()) {
        label->resize(needed, label->height());
    }
}

// Fills a typed member from the control with the matching id. The member's type picks the cast, so
// it must agree with what MakeControl makes for that row. Q_ASSERT catches a mismatch in debug
// builds only; elsewhere the member stays null.
template <typename Widget>
void Attach(Widget*& member, QWidget* control) {
    member = qobject_cast<Widget*>(control);
    Q_ASSERT(member != nullptr);
}

}  // namespace

CQuilletDlg::CQuilletDlg(const QString& defaultAddress)
    : m_defaultAddress(defaultAddress), m_session(*this) {
    // The session's boxes are shown on this window (a test's own desktop still wins).
    platform::UseWidgetDesktop();
    setWindowTitle(QStringLiteral("Morvane"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(dialog_template::DialogFont());
    const dialog_template::DialogUnits units(font());
    setFixedSize(units.X(dialog_template::kWidthDu), units.Y(dialog_template::kHeightDu));

    QList<QGroupBox*> groups;
    for (const Row& row : dialog_template::Rows()) {
        QWidget* control = MakeControl(row, this);
        control->setGeometry(ControlRect(row, units));
        if (row.id != dialog_template::kStaticId) {
            control->setObjectName(QString::number(row.id));
            control->setProperty(kControlIdProperty, row.id);
            m_controls.insert(row.id, control);
        }
        if (auto* group = qobject_cast<QGroupBox*>(control)) {
            groups.append(group);
        }
    }
    // A group box is only a frame: it must not cover (and take the clicks of) the buttons
    // drawn inside it, which come before it in the template.
    for (QGroupBox* group : groups) {
        group->lower();
    }

    DoDataExchange();
    AddControlsBesideTheTemplate(units);
    // Enter is the dialog's to give (keyPressEvent): no button becomes a default one when
    // focused, so none is drawn as one and none catches an Enter typed in a field.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    m_hIcon = QIcon(QStringLiteral(":/icons/icon132.png"));
    // The certificate goes beside every report the check run writes, numbered by the check
    // the register kept of it and with its tracker's trend up to it (neither without a
    // register).
    m_session.Check().SetCompanion(
        [this](const check::ComposedReport& report, const check::ReportTexts& texts,
               const MeasurementSeries& series, std::string* path, std::string* reason) {
            records::CertificateInput certificate = records::CertificateOf(report, texts, series);
            certificate.frame = records::FrameFromSettings(m_remembered.File());
            if (m_recorder && m_recorder->LastCheckId() > 0) {
                certificate.number =
                    records::CertificateNumber(certificate.frame, m_recorder->LastCheckId());
            }
            certificate.measuredAt = certificate.evaluatedAt;
            certificate.trend = TrendOfKeptCheck();
            *path = records::CertificatePathBeside(check::kReportFileName);
            return records::WriteCertificate(*path, certificate, reason);
        });
    connect(m_btnConnect, &QPushButton::clicked, this, &CQuilletDlg::OnBnClickedConnect);
    connect(m_btnMeasure, &QPushButton::clicked, this, &CQuilletDlg::OnBnClickedMeasure);
    connect(m_btnInitialization, &QPushButton::clicked, this,
            &CQuilletDlg::OnBnClickedInitialization);
    connect(m_btnStore, &QPushButton::clicked, this, &CQuilletDlg::OnBnClickedStore);
    connect(m_btnProtocol, &QPushButton::clicked, this, &CQuilletDlg::OnBnClickedProtocol);
    connect(m_btnApply, &QPushButton::clicked, this, &CQuilletDlg::OnBnClickedApply);
    connect(m_btnRotate, &QPushButton::clicked, this, &CQuilletDlg::OnBnClickedRotate);
    connect(m_radInclinationOn, &QRadioButton::clicked, this, [this] {
        m_radInclinationOn->setChecked(true);
        m_radInclinationOff->setChecked(false);
        OnBnClickedInclinationOn();
    });
    connect(m_radInclinationOff, &QRadioButton::clicked, this, [this] {
        m_radInclinationOff->setChecked(true);
        m_radInclinationOn->setChecked(false);
        OnBnClickedInclinationOff();
    });
    connect(m_btnChangeMode, &QPushButton::clicked, this, &CQuilletDlg::OnBnClickedChangeMode);
    connect(m_btnRemoveLast, &QPushButton::clicked, this, &CQuilletDlg::OnBnClickedRemoveLast);
    connect(m_btnNewSeries, &QPushButton::clicked, this, &CQuilletDlg::OnBnClickedNewSeries);
    connect(m_btnHistory, &QPushButton::clicked, this, &CQuilletDlg::OnBnClickedHistory);
    connect(m_btnTwoFace, &QPushButton::clicked, this, &CQuilletDlg::OnBnClickedTwoFace);

    platform::SetMainWnd(this);
}

CQuilletDlg::~CQuilletDlg() {
    // Clears the registration only if it is still this dialog's, so that no dangling pointer stays
    // behind and another window's entry is not wiped.
    if (platform::AfxGetMainWnd() == this) {
        platform::SetMainWnd(nullptr);
    }
}

// Binds each typed member to its template control by id. The rows in dialog_template.cpp decide
// which ids exist and what type they have. The controls outside the template are not bound here:
// AddControlsBesideTheTemplate sets those members itself.
void CQuilletDlg::DoDataExchange() {
    Attach(m_editIpAddress, Control(1003));
    Attach(m_txtStatus, Control(1002));
    Attach(m_btnConnect, Control(1000));
    Attach(m_txtPosition, Control(1006));
    Attach(m_txtResult, Control(1010));
    Attach(m_listMeasurements, Control(1005));
    Attach(m_btnStore, Control(1028));
    Attach(m_btnProtocol, Control(1008));
    Attach(m_picStatus, Control(1052));
    Attach(m_btnInitialization, Control(1025));
    Attach(m_btnMeasure, Control(1024));
    Attach(m_btnApply, Control(1004));
    Attach(m_txtSerialNumber, Control(1053));
    Attach(m_comboReflector, Control(1001));
    Attach(m_txtProductName, Control(1054));
    Attach(m_editReflectorSerial, Control(1026));
    Attach(m_chkStability, Control(1055));
    Attach(m_editCompensation, Control(1007));
    Attach(m_txtTemperature, Control(1058));
    Attach(m_txtPressure, Control(1059));
    Attach(m_txtHumidity, Control(1060));
    Attach(m_radInclinationOff, Control(1061));
    Attach(m_radInclinationOn, Control(1062));
    Attach(m_comboMode, Control(1064));
    Attach(m_btnRotate, Control(1057));
    Attach(m_btnChangeMode, Control(1063));
}

void CQuilletDlg::AddControlsBesideTheTemplate(const dialog_template::DialogUnits& units) {
    // Undo and a new series, in the free room between "Current position" and the list, on
    // the line of the "Measurements" label. They come after the template's controls in the
    // tab order.
    m_btnRemoveLast = new QPushButton(QStringLiteral("Remove last"), this);
    m_btnRemoveLast->setGeometry(units.Rect(62, 259, 56, 14));
    m_btnRemoveLast->setToolTip(QStringLiteral("Take the last stored measurement back"));
    m_btnNewSeries = new QPushButton(QStringLiteral("New series"), this);
    m_btnNewSeries->setGeometry(units.Rect(122, 259, 56, 14));
    m_btnNewSeries->setToolTip(QStringLiteral("Throw the stored series away and start again"));
    // The register's history, bottom right: level with Close, flush with the list's right edge.
    m_btnHistory = new QPushButton(QStringLiteral("History"), this);
    m_btnHistory->setAutoDefault(false);
    m_btnHistory->setGeometry(units.Rect(416, 319, 50, 14));
    m_btnHistory->setToolTip(QStringLiteral("The checks kept in the check register"));
    // The second kind of check, beside History: its own window, enabled while connected.
    m_btnTwoFace = new QPushButton(QStringLiteral("Two-face check..."), this);
    m_btnTwoFace->setAutoDefault(false);
    m_btnTwoFace->setGeometry(units.Rect(346, 319, 66, 14));
    m_btnTwoFace->setToolTip(QStringLiteral("Check the angle system in both faces"));
    m_btnTwoFace->setEnabled(false);
    // The result covers the stand picture (top right) while it is shown.
    m_resultPanel = new ResultPanel(this);
    m_resultPanel->setGeometry(units.Rect(231, 7, 235, 140));
    // The lab register's state, in the free line just below the result; empty without a lab.
    m_txtLab = new QLabel(this);
    m_txtLab->setTextFormat(Qt::PlainText);
    m_txtLab->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_txtLab->setGeometry(units.Rect(241, 147, 225, 8));
    const std::pair<int, QWidget*> added[] = {
        {kRemoveLastId, m_btnRemoveLast}, {kNewSeriesId, m_btnNewSeries},
        {kResultPanelId, m_resultPanel},  {kHistoryId, m_btnHistory},
        {kLabStatusId, m_txtLab},         {kTwoFaceId, m_btnTwoFace},
    };
    for (const auto& [id, widget] : added) {
        widget->setObjectName(QString::number(id));
        m_controls.insert(id, widget);
    }
}

// Gives null for an id that is not in the map, so callers have to test or cast the result.
QWidget* CQuilletDlg::Control(int id) const {
    return m_controls.value(id, nullptr);
}

bool CQuilletDlg::OnInitDialog() {
    m_editIpAddress->setText(m_defaultAddress);
    // The first thing to do is to say where the tracker is.
    m_editIpAddress->setFocus(Qt::OtherFocusReason);
    FillModeCombo();
    const bool usable = m_session.Start();
    if (!usable) {
        done(QDialog::Rejected);
    }
    setWindowIcon(QIcon(QStringLiteral(":/icons/icon128.png")));
    return usable;
}

// Adds the modes in table order, so that a combo index is also an index into kMeasurementModes;
// SetModeIndex depends on that.
void CQuilletDlg::FillModeCombo() {
    for (const MeasurementMode& mode : kMeasurementModes) {
        m_comboMode->addItem(QString::fromLatin1(mode.text));
    }
    // The first item added to an empty combo box selects itself. -1 takes that back, so no mode is
    // claimed before one is set.
    m_comboMode->setCurrentIndex(-1);
}

void CQuilletDlg::ShowStatusPicture(const QString& bareFileName) {
    const QPixmap picture = platform::LoadBitmap(bareFileName);
    // A picture that cannot be loaded empties the label, so that the previous step's picture does
    // not stay on show.
    if (picture.isNull()) {
        m_picStatus->clear();
        return;
    }
    m_picStatus->setPixmap(picture);
    // The template's 15 by 13 units are only a starting size; the label takes the size of the
    // picture.
    m_picStatus->resize(picture.size());
}

// ---- The view.

void CQuilletDlg::SetStatusText(const QString& text) {
    m_txtStatus->setText(text);
}

void CQuilletDlg::AddListLine(const QString& line) {
    auto* item = new QListWidgetItem(line);
    // The list takes ownership of the item and puts it at its sorted place.
    m_listMeasurements->addItem(item);
    // The list shows four lines: the one just stored must be among them.
    m_listMeasurements->scrollToItem(item);
}

void CQuilletDlg::RemoveListLine(const QString& line) {
    const QList<QListWidgetItem*> found = m_listMeasurements->findItems(line, Qt::MatchExactly);
    // Equal lines may occur more than once; only the first match goes, so one call undoes one
    // AddListLine. takeItem hands the item over to the caller, hence the delete. A line that is
    // not found changes nothing.
    if (!found.isEmpty()) {
        delete m_listMeasurements->takeItem(m_listMeasurements->row(found.front()));
    }
}

void CQuilletDlg::ClearList() {
    m_listMeasurements->clear();
}

void CQuilletDlg::ShowResult(const check::ResultSummary& summary) {
    m_resultPanel->Show(summary);
}

void CQuilletDlg::KeepEntriesIn(const platform::RememberedEntries& entries) {
    m_remembered = entries;
    ReadJudgementSettings();
    if (m_editReflectorSerial->text().isEmpty()) {
        m_editReflectorSerial->setText(m_remembered.TargetSerial());
    }
}

void CQuilletDlg::ReadJudgementSettings() {
    const platform::RememberedEntries::JudgementTexts judgement = m_remembered.Judgement();
    std::string reason;
    std::optional<check::JudgementSettings> settings = check::ParseJudgementSettings(
        judgement.rule.toStdString(), judgement.reflectorCentringMm.toStdString(),
        judgement.targetStabilityMm.toStdString(), &reason, judgement.stray.toStdString(),
        judgement.unreadable.toStdString());
    m_session.Check().SetJudgementSettings(
        std::move(settings), "The [judgement] settings in " + m_remembered.File().toStdString() +
                                 " are refused: " + reason +
                                 " Mend them (see the manual) and press Protocol again.");
}

void CQuilletDlg::OnBnClickedConnect() {
    m_session.Connect();
    // Remembered only once the session is connected, so a mistyped address does not replace the
    // last one that worked.
    if (m_session.Connected()) {
        m_remembered.SetAddress(m_editIpAddress->text().trimmed());
    }
}

void CQuilletDlg::OnBnClickedProtocol() {
    const int kept = m_recorder ? m_recorder->ChecksKept() : 0;
    ReadJudgementSettings();
    m_session.Protocol();
    m_remembered.SetTargetSerial(m_editReflectorSerial->text());
    if (m_lab) {
        if (m_recorder && m_recorder->ChecksKept() > kept) {
            m_lab->CheckMade();
        }
        m_lab->Push();
    }
}

void CQuilletDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter connects from the address field and presses the focused button; it never closes
    // the window (Close is pressed with Space, like every button) and does nothing elsewhere.
    QWidget* focused = focusWidget();
    QPushButton* pressed = qobject_cast<QPushButton*>(focused);
    if (focused == m_editIpAddress) {
        pressed = m_btnConnect;
    }
    if (pressed != nullptr && pressed != Control(1) && pressed->isEnabled()) {
        pressed->click();
    }
    event->accept();
}

// The Close button, Escape and the title bar's close box all arrive here through accept() or
// reject(). While the session refuses, nothing is stored and the dialog stays open.
void CQuilletDlg::done(int result) {
    if (!m_session.MayClose()) {
        return;
    }
    m_remembered.SetTargetSerial(m_editReflectorSerial->text());
    QDialog::done(result);
}

// Maps the session's label names to widgets. A value without a case falls back to the status line,
// so the result is not null once DoDataExchange has run.
QLabel* CQuilletDlg::LabelOf(control::Label label) const {
    using control::Label;
    switch (label) {
        case Label::Position:
            return m_txtPosition;
        case Label::Result:
            return m_txtResult;
        case Label::SerialNumber:
            return m_txtSerialNumber;
        case Label::ProductName:
            return m_txtProductName;
        case Label::Temperature:
            return m_txtTemperature;
        case Label::Pressure:
            return m_txtPressure;
        case Label::Humidity:
            return m_txtHumidity;
    }
    return m_txtStatus;
}

void CQuilletDlg::SetLabel(control::Label label, const QString& text) {
    QLabel* shown = LabelOf(label);
    // These two have wide framed fields of a fixed size; the others are narrow and may grow to the
    // right.
    if (label == control::Label::Position || label == control::Label::Result) {
        shown->setText(text);
    } else {
        ShowFitting(shown, text);
    }
}

void CQuilletDlg::MarkStale(control::Label label, bool stale) {
    QLabel* shown = LabelOf(label);
    shown->setEnabled(!stale);
    shown->setToolTip(stale ? QStringLiteral("From before the connection was lost") : QString());
}

void CQuilletDlg::SetCaption(control::Caption caption, const QString& text) {
    (caption == control::Caption::Apply ? m_btnApply : m_btnChangeMode)->setText(text);
}

void CQuilletDlg::ShowEnableStates(const control::EnableStates& states) {
    const std::pair<QWidget*, bool control::EnableStates::*> controls[] = {
        {m_btnConnect, &control::EnableStates::connect},
        {m_btnInitialization, &control::EnableStates::initialization},
        {m_btnMeasure, &control::EnableStates::measure},
        {m_btnApply, &control::EnableStates::apply},
        {m_btnRotate, &control::EnableStates::rotate},
        {m_btnChangeMode, &control::EnableStates::changeMode},
        {m_btnStore, &control::EnableStates::store},
        {m_btnProtocol, &control::EnableStates::protocol},
        {m_comboReflector, &control::EnableStates::reflectorCombo},
        {m_comboMode, &control::EnableStates::modeCombo},
        {m_btnRemoveLast, &control::EnableStates::removeLast},
        {m_btnNewSeries, &control::EnableStates::newSeries},
    };
    // A button that disables itself (Store, Measure) passes the focus on to the next control
    // in the tab order: the target's serial number field with its text selected, or a tracker
    // command such as Initialization, where a stray key would do harm. The focus goes to the
    // button of the next step instead.
    m_btnTwoFace->setEnabled(m_session.Connected());
    const QWidget* focused = focusWidget();
    bool focusLost = false;
    // A measurement that arrives is to be stored next: Store takes the focus, unless the
    // operator is typing (a serial number, the compensation) meanwhile.
    const bool typing = qobject_cast<const QLineEdit*>(focused) != nullptr;
    const bool storeOffered = states.store && !m_btnStore->isEnabled() && !typing;
    for (const auto& [widget, state] : controls) {
        const bool holdsFocus =
            focused != nullptr && (widget == focused || widget->isAncestorOf(focused));
        focusLost = focusLost || (holdsFocus && widget->isEnabled() && !(states.*state));
        widget->setEnabled(states.*state);
    }
    if (storeOffered) {
        m_btnStore->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (focusLost) {
        for (QPushButton* next : {m_btnStore, m_btnMeasure, m_btnProtocol}) {
            if (next->isEnabled()) {
                next->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        m_listMeasurements->setFocus(Qt::OtherFocusReason);
    }
}

// Replaces the whole list, so indexes from the old one no longer apply. Filling an empty combo box
// can select its first item; set the index after the names.
void CQuilletDlg::SetReflectorItems(const QStringList& names) {
    m_comboReflector->clear();
    m_comboReflector->addItems(names);
}

void CQuilletDlg::SetReflectorIndex(int index) {
    m_comboReflector->setCurrentIndex(index);
}

int CQuilletDlg::ReflectorIndex() const {
    return m_comboReflector->currentIndex();
}

// The field can be typed into and typing adds no item, so this text need not be the name at
// ReflectorIndex().
QString CQuilletDlg::ReflectorText() const {
    return m_comboReflector->currentText();
}

void CQuilletDlg::SetModeIndex(int index) {
    m_comboMode->setCurrentIndex(index);
}

// Empty while no mode is selected, and possibly typed text that matches no table entry.
QString CQuilletDlg::ModeText() const {
    return m_comboMode->currentText();
}

// setChecked does not emit clicked, so showing a state here does not run the handlers that send
// the inclination commands.
void CQuilletDlg::SetInclinationMark(bool on) {
    m_radInclinationOn->setChecked(on);
    m_radInclinationOff->setChecked(!on);
}

// Returns the field as typed, blanks included; trimming and checking are up to the caller. A value
// without a case gives an empty string.
QString CQuilletDlg::InputText(control::Input input) const {
    switch (input) {
        case control::Input::Address:
            return m_editIpAddress->text();
        case control::Input::Compensation:
            return m_editCompensation->text();
        case control::Input::TargetSerial:
            return m_editReflectorSerial->text();
    }
    return QString();
}

bool CQuilletDlg::StabilityControl() const {
    return m_chkStability->isChecked();
}
