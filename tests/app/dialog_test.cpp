// The main dialog as built from its template, and its start-up state.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <vector>

#include "app/dialog_controls.h"
#include "app/dialog_template.h"
#include "app/quillet_dlg.h"
#include "platform/desktop.h"

namespace {

using dialog_template::Kind;

int IdOf(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        const QVariant id = widget->property("controlId");
        if (id.isValid()) {
            return id.toInt();
        }
    }
    return dialog_template::kStaticId;
}

// The widget of a template row: by id, or for labels by their caption.
QWidget* WidgetOf(const CQuilletDlg& dlg, const dialog_template::Row& row) {
    if (row.id != dialog_template::kStaticId) {
        return dlg.Control(row.id);
    }
    const QString caption = QString::fromLatin1(row.caption);
    for (QLabel* label : dlg.findChildren<QLabel*>()) {
        if (label->text() == caption) {
            return label;
        }
    }
    for (QGroupBox* group : dlg.findChildren<QGroupBox*>()) {
        if (group->title() == caption) {
            return group;
        }
    }
    return nullptr;
}

class DialogTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(m_dlg.OnInitDialog()); }

    platform::RecordingDesktop m_desktop;
    CQuilletDlg m_dlg;
};

TEST_F(DialogTest, EveryTemplateRowIsAControlWithItsIdAndCaption) {
    for (const dialog_template::Row& row : dialog_template::Rows()) {
        SCOPED_TRACE(row.caption);
        SCOPED_TRACE(row.id);
        QWidget* widget = WidgetOf(m_dlg, row);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget(), &m_dlg);
        EXPECT_TRUE(widget->isVisibleTo(&m_dlg));
        if (row.id != dialog_template::kStaticId) {
            EXPECT_EQ(widget->objectName(), QString::number(row.id));
            EXPECT_EQ(IdOf(widget), row.id);
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_EQ(button->text(), QString::fromLatin1(row.caption));
        }
    }
    EXPECT_EQ(m_dlg.Control(4711), nullptr);
    EXPECT_EQ(m_dlg.windowTitle(), QStringLiteral("Morvane"));
}

TEST_F(DialogTest, MembersAreAttachedToTheirControls) {
    const std::vector<std::pair<const QWidget*, int>> members{
        {Controls(m_dlg).m_editIpAddress, 1003},    {Controls(m_dlg).m_txtStatus, 1002},
        {Controls(m_dlg).m_btnConnect, 1000},       {Controls(m_dlg).m_txtPosition, 1006},
        {Controls(m_dlg).m_txtResult, 1010},        {Controls(m_dlg).m_listMeasurements, 1005},
        {Controls(m_dlg).m_btnStore, 1028},         {Controls(m_dlg).m_btnProtocol, 1008},
        {Controls(m_dlg).m_picStatus, 1052},        {Controls(m_dlg).m_btnInitialization, 1025},
        {Controls(m_dlg).m_btnMeasure, 1024},       {Controls(m_dlg).m_btnApply, 1004},
        {Controls(m_dlg).m_txtSerialNumber, 1053},  {Controls(m_dlg).m_comboReflector, 1001},
        {Controls(m_dlg).m_txtProductName, 1054},   {Controls(m_dlg).m_editReflectorSerial, 1026},
        {Controls(m_dlg).m_chkStability, 1055},     {Controls(m_dlg).m_editCompensation, 1007},
        {Controls(m_dlg).m_txtTemperature, 1058},   {Controls(m_dlg).m_txtPressure, 1059},
        {Controls(m_dlg).m_txtHumidity, 1060},      {Controls(m_dlg).m_radInclinationOff, 1061},
        {Controls(m_dlg).m_radInclinationOn, 1062}, {Controls(m_dlg).m_comboMode, 1064},
        {Controls(m_dlg).m_btnRotate, 1057},        {Controls(m_dlg).m_btnChangeMode, 1063},
    };
    QSet<const QWidget*> distinct;
    for (const auto& [member, id] : members) {
        SCOPED_TRACE(id);
        EXPECT_NE(member, nullptr);
        EXPECT_EQ(member, m_dlg.Control(id));
        distinct.insert(member);
    }
    EXPECT_EQ(distinct.size(), static_cast<qsizetype>(members.size()));
}

TEST_F(DialogTest, StartsNotConnectedWithOnlyCloseConnectAndInputsEnabled) {
    struct Case {
        int id;
        bool enabled;
    };
    const Case cases[] = {
        {1, true},     {1000, true},  {1001, true},  {1003, true},  {1005, true},  {1007, true},
        {1026, true},  {1055, true},  {1061, true},  {1062, true},  {1064, true},  {1028, false},
        {1008, false}, {1025, false}, {1024, false}, {1004, false}, {1057, false}, {1063, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(m_dlg.Control(c.id)->isEnabled(), c.enabled);
    }
    EXPECT_FALSE(m_dlg.Session().Connected());
    EXPECT_EQ(Controls(m_dlg).m_editIpAddress->text(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(m_desktop.messages.isEmpty());
}

TEST_F(DialogTest, ModeListHoldsTheFourModesWithNoneChosen) {
    const QStringList expected{"Standard", "Fast", "Precise", "Outdoor"};
    QStringList items;
    for (int i = 0; i < Controls(m_dlg).m_comboMode->count(); ++i) {
        items << Controls(m_dlg).m_comboMode->itemText(i);
    }
    EXPECT_EQ(items, expected);
    EXPECT_EQ(Controls(m_dlg).m_comboMode->currentIndex(), -1);
    EXPECT_TRUE(Controls(m_dlg).m_comboMode->currentText().isEmpty());
}

TEST_F(DialogTest, CombosAreEditableAndTypingAddsNoItem) {
    for (QComboBox* combo : {Controls(m_dlg).m_comboReflector, Controls(m_dlg).m_comboMode}) {
        SCOPED_TRACE(IdOf(combo));
        ASSERT_TRUE(combo->isEditable());
        const int before = combo->count();
        combo->lineEdit()->setText(QStringLiteral("Typed"));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(combo->count(), before);
        EXPECT_EQ(combo->currentText(), QStringLiteral("Typed"));
    }
}

TEST_F(DialogTest, ListBoxKeepsItsLinesSorted) {
    for (const char* line : {"3  2000.0001", "1  1000.0002", "2  1000.0001"}) {
        Controls(m_dlg).m_listMeasurements->addItem(QString::fromLatin1(line));
    }
    QStringList shown;
    for (int i = 0; i < Controls(m_dlg).m_listMeasurements->count(); ++i) {
        shown << Controls(m_dlg).m_listMeasurements->item(i)->text();
    }
    EXPECT_EQ(shown, (QStringList{"1  1000.0002", "2  1000.0001", "3  2000.0001"}));
}

TEST_F(DialogTest, RadioButtonsMoveTheMarkOnClickAndCanBothBeCleared) {
    QRadioButton* on = Controls(m_dlg).m_radInclinationOn;
    QRadioButton* off = Controls(m_dlg).m_radInclinationOff;
    on->click();
    EXPECT_TRUE(on->isChecked());
    EXPECT_FALSE(off->isChecked());
    off->click();
    EXPECT_TRUE(off->isChecked());
    EXPECT_FALSE(on->isChecked());
    // A tracker that reports neither state clears both marks.
    off->setChecked(false);
    EXPECT_FALSE(off->isChecked());
    EXPECT_FALSE(on->isChecked());
}

TEST_F(DialogTest, TabOrderFollowsTheTemplateAndSkipsTheRadioButtons) {
    std::vector<int> expected;
    for (const dialog_template::Row& row : dialog_template::Rows()) {
        const bool tabStop = row.kind != Kind::Label && row.kind != Kind::Text &&
                             row.kind != Kind::Picture && row.kind != Kind::GroupBox &&
                             row.kind != Kind::Radio;
        if (tabStop) {
            expected.push_back(row.id);
        }
    }
    std::vector<int> chain;
    QWidget* first = m_dlg.Control(expected.front());
    QWidget* w = first;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w != &m_dlg) {
            const int id = IdOf(w);
            // An editable combo box's line edit follows the combo box itself.
            if (id != dialog_template::kStaticId && (chain.empty() || chain.back() != id)) {
                chain.push_back(id);
            }
        }
        w = w->nextInFocusChain();
    } while (w != first && chain.size() <= expected.size() + 1);
    EXPECT_EQ(chain, expected);
    EXPECT_FALSE(Controls(m_dlg).m_radInclinationOn->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(Controls(m_dlg).m_radInclinationOff->focusPolicy() & Qt::TabFocus);
}

TEST_F(DialogTest, DialogFontIsThePinnedOne) {
    const QFontInfo info(m_dlg.font());
    EXPECT_EQ(info.family(), dialog_template::DialogFont().family());
    EXPECT_EQ(info.pixelSize(), dialog_template::DialogFont().pixelSize());
}

TEST_F(DialogTest, GeometryFollowsDialogUnitsOfTheFont) {
    // The base units measured here from the font, independently of the dialog's own code.
    const QFontMetrics metrics(m_dlg.font());
    const double charWidth = metrics.horizontalAdvance(QStringLiteral(
                                 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                             52.0;
    ASSERT_GT(charWidth, 3.0);
    struct Case {
        int id;
        int x, y, w, h;
    };
    const Case cases[] = {
        {1, 213, 319, 50, 14},     {1000, 93, 17, 50, 14},  {1005, 7, 276, 459, 39},
        {1008, 238, 250, 228, 26}, {1010, 7, 156, 218, 32}, {1055, 138, 87, 76, 13},
    };
    const int lineHeight = metrics.height();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QRect g = m_dlg.Control(c.id)->geometry();
        // The base unit is a whole number of pixels: up to half a pixel per four units.
        EXPECT_NEAR(g.x(), c.x * charWidth / 4, c.x / 8.0 + 1);
        EXPECT_EQ(g.y(), c.y * lineHeight / 8);
        EXPECT_NEAR(g.width(), c.w * charWidth / 4, c.w / 8.0 + 1);
        EXPECT_EQ(g.height(), c.h * lineHeight / 8);
    }
    const dialog_template::DialogUnits units(m_dlg.font());
    EXPECT_EQ(m_dlg.size(), QSize(units.X(473), units.Y(340)));
    // Every control lies inside the dialog.
    for (const dialog_template::Row& row : dialog_template::Rows()) {
        SCOPED_TRACE(row.caption);
        EXPECT_TRUE(m_dlg.rect().contains(WidgetOf(m_dlg, row)->geometry()));
    }
}

TEST_F(DialogTest, CaptionsFitTheirControls) {
    for (const dialog_template::Row& row : dialog_template::Rows()) {
        QWidget* widget = WidgetOf(m_dlg, row);
        QString text;
        int room = widget->width();
        if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && !label->wordWrap()) {
            text = label->text();
            room = label->contentsRect().width();
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            text = button->text();
            room = button->width() - 6;
        } else if (auto* check = qobject_cast<QAbstractButton*>(widget)) {
            text = check->text();
            room = check->width() - check->iconSize().width() - 6;
        }
        if (text.isEmpty()) {
            continue;
        }
        SCOPED_TRACE(text.toStdString());
        EXPECT_LE(widget->fontMetrics().horizontalAdvance(text), room);
    }
}

TEST_F(DialogTest, ResultTextShowsThreeLines) {
    Controls(m_dlg).m_txtResult->setText(
        QStringLiteral("Hz=1.0000g\nV=100.0000g\nDistance=2000.0000mm"));
    const QFontMetrics metrics(Controls(m_dlg).m_txtResult->font());
    EXPECT_GE(Controls(m_dlg).m_txtResult->contentsRect().height(), 3 * metrics.lineSpacing());
    EXPECT_EQ(Controls(m_dlg).m_txtResult->alignment() & Qt::AlignTop, Qt::AlignTop);
}

TEST_F(DialogTest, BaselinePictureAndIconsAreShown) {
    const QImage expected = platform::LoadBitmap(QStringLiteral("baseline.bmp")).toImage();
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(Controls(m_dlg).m_picStatus->pixmap().toImage(), expected);
    EXPECT_EQ(Controls(m_dlg).m_picStatus->size(), expected.size());
    // It fits the room beside the controls on the left, above the weather values.
    const dialog_template::DialogUnits units(m_dlg.font());
    EXPECT_LE(Controls(m_dlg).m_picStatus->geometry().right(), units.X(466));
    EXPECT_LE(Controls(m_dlg).m_picStatus->geometry().bottom(), units.Y(156));
    EXPECT_FALSE(m_dlg.windowIcon().isNull());
    EXPECT_FALSE(m_dlg.Icon().isNull());
}

TEST_F(DialogTest, MissingPictureLeavesItEmpty) {
    m_dlg.ShowStatusPicture(QStringLiteral("no-such-picture.bmp"));
    EXPECT_TRUE(Controls(m_dlg).m_picStatus->pixmap().isNull());
    EXPECT_TRUE(m_desktop.messages.isEmpty());
}

TEST_F(DialogTest, CloseAcceptsEscapeAndCloseBoxReject) {
    struct Case {
        const char* legend;
        void (*end)(CQuilletDlg&);
        int result;
    };
    const Case cases[] = {
        {"Close", [](CQuilletDlg& d) { static_cast<QPushButton*>(d.Control(1))->click(); },
         QDialog::Accepted},
        {"Escape", [](CQuilletDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }, QDialog::Rejected},
        {"close box", [](CQuilletDlg& d) { d.close(); }, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        CQuilletDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.setResult(-7);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        c.end(dlg);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), c.result);
    }
}

TEST_F(DialogTest, RegistersAsMainWindowForItsLifetime) {
    EXPECT_EQ(platform::AfxGetMainWnd(), static_cast<platform::IMainWindow*>(&m_dlg));
    {
        CQuilletDlg other;
        EXPECT_EQ(platform::AfxGetMainWnd(), static_cast<platform::IMainWindow*>(&other));
    }
    EXPECT_EQ(platform::AfxGetMainWnd(), nullptr);
}

TEST_F(DialogTest, ScreenshotShowsTheDialog) {
    m_dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_dlg));
    const QImage shot = m_dlg.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QDir::current().filePath(QStringLiteral("dialog.png"))));
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 7) {
        for (int x = 0; x < shot.width(); x += 7) {
            colours.insert(shot.pixel(x, y));
        }
    }
    EXPECT_GT(colours.size(), 2);
}

// Without file descriptors to spare no socket can be made: the operator is told and the
// dialog ends with Cancel.
TEST(DialogStartTest, NoSocketLayerEndsTheDialogWithTheFatalBox) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no per-process descriptor limit to use up; sockets there run "
                    "out only with memory";
#else
    platform::RecordingDesktop desktop;
    // Under the sanitizers the first call through each type is checked with the help of a
    // pipe, which needs descriptors: run the whole start-up once while there are some, so
    // that every type it touches has been checked before the descriptors run out.
    {
        CQuilletDlg primer;
        primer.OnInitDialog();
        platform::TheDesktop().MessageBox(QString());
        primer.done(QDialog::Rejected);
    }
    CQuilletDlg dlg;
    desktop.messages.clear();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::vector<int> filler;
    rlimit tight = saved;
    tight.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) {
        filler.push_back(fd);
    }
    const bool usable = dlg.OnInitDialog();
    for (int fd : filler) {
        close(fd);
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

    EXPECT_FALSE(usable);
    EXPECT_EQ(desktop.messages,
              QStringList{QStringLiteral("Failed to create socket - fatal error, exiting")});
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
#endif
}

// The address is what the operator types first; Enter there connects, and no Enter anywhere
// ends the program: Close is no default button.
TEST(DialogKeyboardTest, FocusStartsInTheAddressAndNoEnterClosesTheWindow) {
    platform::RecordingDesktop desktop;
    CQuilletDlg dlg(QStringLiteral("127.0.0.1:1"));
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.setResult(-7);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.focusWidget(), Controls(dlg).m_editIpAddress);
    for (QPushButton* button : dlg.findChildren<QPushButton*>()) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_FALSE(button->isDefault());
    }
    const std::pair<const char*, QWidget*> places[] = {
        {"Close", dlg.Control(1)},
        {"target serial", Controls(dlg).m_editReflectorSerial},
        {"compensation", Controls(dlg).m_editCompensation},
        {"list", Controls(dlg).m_listMeasurements},
        {"stability control", Controls(dlg).m_chkStability},
        {"mode combo", Controls(dlg).m_comboMode},
    };
    for (const auto& [legend, widget] : places) {
        SCOPED_TRACE(legend);
        widget->setFocus();
        QWidget* focused = dlg.focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, Qt::Key_Return);
        QTest::keyClick(focused, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), -7);
    }
    EXPECT_TRUE(desktop.messages.isEmpty()) << desktop.messages.join(" | ").toStdString();
    // Space on Close still closes.
    dlg.Control(1)->setFocus();
    QTest::keyClick(dlg.Control(1), Qt::Key_Space);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

}  // namespace
