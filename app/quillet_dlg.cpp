// The main dialog: the controls of template 102, the start-up steps and the return to Not
// connected when the link is lost.
#include "app/quillet_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "app/dialog_template.h"
#include "platform/desktop.h"

namespace {

using dialog_template::Kind;
using dialog_template::Row;

constexpr const char* kControlIdProperty = "controlId";

QWidget* MakeControl(const Row& row, QDialog* dialog) {
    const QString caption = QString::fromLatin1(row.caption);
    switch (row.kind) {
        case Kind::DefaultButton: {
            auto* button = new QPushButton(caption, dialog);
            button->setDefault(true);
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
    const int h = row.kind == Kind::Combo ? 14 : row.h;
    return units.Rect(row.x, row.y, row.w, h);
}

template <typename Widget>
void Attach(Widget*& member, QWidget* control) {
    member = qobject_cast<Widget*>(control);
    Q_ASSERT(member != nullptr);
}

}  // namespace

CQuilletDlg::CQuilletDlg(const QString& defaultAddress) : m_defaultAddress(defaultAddress) {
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
    m_hIcon = QIcon(QStringLiteral(":/icons/icon132.png"));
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

    platform::SetMainWnd(this);
}

CQuilletDlg::~CQuilletDlg() {
    if (platform::AfxGetMainWnd() == this) {
        platform::SetMainWnd(nullptr);
    }
}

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

QWidget* CQuilletDlg::Control(int id) const {
    return m_controls.value(id, nullptr);
}

bool CQuilletDlg::OnInitDialog() {
    bool usable = true;
    if (!m_socket.Create()) {
        platform::TheDesktop().MessageBox(
            QStringLiteral("Failed to create socket - fatal error, exiting"));
        done(QDialog::Rejected);
        usable = false;
    }
    m_editIpAddress->setText(m_defaultAddress);
    m_btnStore->setEnabled(false);
    m_btnProtocol->setEnabled(false);
    SetTrackerButtonsEnabled(false);
    FillModeCombo();
    ShowStatusPicture(QStringLiteral("baseline.bmp"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/icon128.png")));
    return usable;
}

void CQuilletDlg::SetTrackerButtonsEnabled(bool enabled) {
    for (QPushButton* button :
         {m_btnInitialization, m_btnMeasure, m_btnApply, m_btnRotate, m_btnChangeMode}) {
        button->setEnabled(enabled);
    }
}

void CQuilletDlg::FillModeCombo() {
    for (const char* mode : {"Standard", "Fast", "Precise", "Outdoor"}) {
        m_comboMode->addItem(QString::fromLatin1(mode));
    }
    m_comboMode->setCurrentIndex(-1);
}

void CQuilletDlg::ShowStatusPicture(const QString& bareFileName) {
    const QPixmap picture = platform::LoadBitmap(bareFileName);
    if (picture.isNull()) {
        m_picStatus->clear();
        return;
    }
    m_picStatus->setPixmap(picture);
    m_picStatus->resize(picture.size());
}

void CQuilletDlg::OnLinkNotice(const QString& text) {
    m_txtStatus->setText(text);
}

void CQuilletDlg::OnConnectionLost(const QString& reason) {
    // Back to Not connected first, so that nothing clicked while the box is open reaches the
    // dead link. The series stays: the check can go on after a new Connect.
    m_bConnected = false;
    m_seriesEndedBeforeLoss = m_btnProtocol->isEnabled();
    m_btnConnect->setEnabled(true);
    m_btnStore->setEnabled(false);
    m_btnProtocol->setEnabled(false);
    SetTrackerButtonsEnabled(false);
    m_btnApply->setText(QStringLiteral("Apply"));
    m_btnChangeMode->setText(QStringLiteral("Change mode"));

    // The next Connect rebuilds the reflector list from nothing.
    m_comboReflector->clear();
    m_comboReflector->setEnabled(true);
    m_reflectorCount = 0;
    m_reflectorAnswerCounter = -1;
    m_systemSettingsKnown = false;
    m_comboMode->setEnabled(true);
    m_comboMode->setCurrentIndex(-1);

    m_txtStatus->setText(QStringLiteral("Connection lost"));
    QString text = QStringLiteral("Connection lost");
    if (!reason.isEmpty()) {
        text += QLatin1Char('\n') + reason;
    }
    platform::TheDesktop().MessageBox(text);
}
