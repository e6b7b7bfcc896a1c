// The tracker buttons: the guard, what each click sends, the two-click patterns of Apply and
// Change mode, and the enable states and captions they leave.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "tests/control/control_fixture.h"
#include "tests/control/qstring_print.h"
#include "tests/control/tracker_packets.h"

namespace {

using namespace trackerpackets;
using TrackerApi::CommandCode;

using Handler = void (CQuilletDlg::*)();

const QString kUntouched = QStringLiteral("(untouched)");

// What the operator sees of the controls these handlers touch.
struct ControlState {
    QString status, position, result, apply, changeMode;
    bool measure, rotate, reflectorCombo, modeCombo, on, off;
    bool operator==(const ControlState&) const = default;
};

ControlState StateOf(const CQuilletDlg& dlg) {
    const DialogControls d(dlg);
    return {d.m_txtStatus->text(),
            d.m_txtPosition->text(),
            d.m_txtResult->text(),
            d.m_btnApply->text(),
            d.m_btnChangeMode->text(),
            d.m_btnMeasure->isEnabled(),
            d.m_btnRotate->isEnabled(),
            d.m_comboReflector->isEnabled(),
            d.m_comboMode->isEnabled(),
            d.m_radInclinationOn->isChecked(),
            d.m_radInclinationOff->isChecked()};
}

class OperatorCommands : public ControlTest {};

TEST_F(OperatorCommands, NoHandlerDoesAnythingBeforeAConnection) {
    const std::pair<const char*, Handler> handlers[] = {
        {"Measure", &CQuilletDlg::OnBnClickedMeasure},
        {"Initialization", &CQuilletDlg::OnBnClickedInitialization},
        {"Apply", &CQuilletDlg::OnBnClickedApply},
        {"Rotate", &CQuilletDlg::OnBnClickedRotate},
        {"on", &CQuilletDlg::OnBnClickedInclinationOn},
        {"off", &CQuilletDlg::OnBnClickedInclinationOff},
        {"Change mode", &CQuilletDlg::OnBnClickedChangeMode},
    };
    // Enable everything, so that a handler without its guard would visibly change something.
    for (QWidget* w : {static_cast<QWidget*>(Controls(Dlg()).m_btnMeasure),
                       static_cast<QWidget*>(Controls(Dlg()).m_btnRotate)}) {
        w->setEnabled(true);
    }
    Controls(Dlg()).m_comboReflector->setEnabled(false);
    Controls(Dlg()).m_comboMode->setEnabled(false);
    Controls(Dlg()).m_txtStatus->setText(kUntouched);
    Controls(Dlg()).m_txtPosition->setText("position");
    Controls(Dlg()).m_txtResult->setText("result");
    const ControlState before = StateOf(Dlg());
    for (const auto& [name, handler] : handlers) {
        (Dlg().*handler)();
        EXPECT_EQ(StateOf(Dlg()) == before, true) << name;
    }
    EXPECT_TRUE(m_desktop.messages.isEmpty());
}

TEST_F(OperatorCommands, ClickingOffBeforeConnectingOnlyMovesTheCheckMark) {
    Controls(Dlg()).m_txtStatus->setText(kUntouched);
    Controls(Dlg()).m_radInclinationOff->click();
    EXPECT_TRUE(Controls(Dlg()).m_radInclinationOff->isChecked());
    EXPECT_EQ(Controls(Dlg()).m_txtStatus->text(), kUntouched);
}

class Connected : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Connect());
    }
};

TEST_F(Connected, MeasureSwitchesValueSixOffThenStartsTheMeasurement) {
    ReceiveSystemSettings({10, 20, 30, 40, 50, 1, 70, 80, 90});
    Controls(Dlg()).m_txtPosition->setText("HZ=1.0000g, V=2.0000g, Distance=3.0000mm");
    Controls(Dlg()).m_txtResult->setText("old result");
    Dlg().OnBnClickedMeasure();
    const std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(CodeOf(sent[0]), CommandCode::SetSystemSettings);
    EXPECT_EQ(sent[0].size(), 48);
    EXPECT_EQ(I32At(sent[0], 32), 0);
    EXPECT_EQ(Int32Params(sent[0]), (std::vector<std::int32_t>{10, 20, 30, 40, 50, 0, 70, 80, 90}));
    EXPECT_EQ(sent[1], FromHex("0C000000 00000000 31000000"));
    EXPECT_EQ(Controls(Dlg()).m_txtPosition->text(), "");
    EXPECT_EQ(Controls(Dlg()).m_txtResult->text(), "");
    EXPECT_EQ(Controls(Dlg()).m_txtStatus->text(), "Measuring...");
    EXPECT_FALSE(Controls(Dlg()).m_btnMeasure->isEnabled());
}

TEST_F(Connected, MeasureBeforeTheSettingsArriveSendsNothingAndSaysWhy) {
    ASSERT_FALSE(Dlg().Session().SystemSettingsKnown());
    Controls(Dlg()).m_txtStatus->setText(kUntouched);
    Dlg().OnBnClickedMeasure();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(m_desktop.messages.size(), 1);
    EXPECT_TRUE(Controls(Dlg()).m_btnMeasure->isEnabled());
    EXPECT_EQ(Controls(Dlg()).m_txtStatus->text(), kUntouched);
}

TEST_F(Connected, EachSingleClickSendsItsCommandAndSaysSo) {
    struct Case {
        const char* legend;
        Handler handler;
        const char* bytes;  // hex of the one packet sent
        const char* status;
    };
    const Case cases[] = {
        {"Initialization", &CQuilletDlg::OnBnClickedInitialization, "0C000000 00000000 07000000",
         "Initializating...."},
        {"Rotate", &CQuilletDlg::OnBnClickedRotate,
         "1C000000 00000000 39000000 0000000000006940 0000000000000000", "Rotating..."},
        {"on", &CQuilletDlg::OnBnClickedInclinationOn,
         "14000000 00000000 78000000 8A130000 02000000", "Inclination sensor on"},
        {"off", &CQuilletDlg::OnBnClickedInclinationOff,
         "14000000 00000000 78000000 8A130000 00000000", "Inclination sensor off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        for (int click = 0; click < 2; ++click) {  // every click sends again
            Controls(Dlg()).m_txtStatus->setText(kUntouched);
            (Dlg().*c.handler)();
            const std::vector<QByteArray> sent = Sent();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0], FromHex(c.bytes));
            EXPECT_EQ(Controls(Dlg()).m_txtStatus->text(), c.status);
        }
    }
}

TEST_F(Connected, RotateStaysDisabledUntilItsAnswer) {
    Dlg().OnBnClickedRotate();
    EXPECT_FALSE(Controls(Dlg()).m_btnRotate->isEnabled());
    ASSERT_TRUE(Deliver(Answer(CommandCode::PositionRelativeHV, 0)));
    EXPECT_TRUE(Controls(Dlg()).m_btnRotate->isEnabled());
}

TEST_F(Connected, TheInclinationHandlersLeaveTheCheckMarks) {
    Controls(Dlg()).m_radInclinationOn->setChecked(true);
    Dlg().OnBnClickedInclinationOff();
    EXPECT_TRUE(Controls(Dlg()).m_radInclinationOn->isChecked());
    EXPECT_FALSE(Controls(Dlg()).m_radInclinationOff->isChecked());
}

// ---- Apply: shown -> choosing -> sent -> (answer) shown.

TEST_F(Connected, ApplyFirstLetsTheOperatorChooseThenSendsTheChosenId) {
    ReceiveReflectors({7, 3, 12});
    ASSERT_TRUE(Deliver(Answer(CommandCode::GetReflector, 0, Int32s({12}))));
    ASSERT_FALSE(Controls(Dlg()).m_comboReflector->isEnabled());

    Dlg().OnBnClickedApply();
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Controls(Dlg()).m_comboReflector->isEnabled());
    EXPECT_EQ(Controls(Dlg()).m_btnApply->text(), "Apply reflector");

    Controls(Dlg()).m_comboReflector->setCurrentIndex(1);
    Dlg().OnBnClickedApply();
    std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], FromHex("10000000 00000000 28000000 03000000"));
    EXPECT_TRUE(Controls(Dlg()).m_comboReflector->isEnabled());
    EXPECT_EQ(Controls(Dlg()).m_btnApply->text(), "Apply reflector");

    // A failed answer keeps the choosing state, so the next click sends again.
    ASSERT_TRUE(Deliver(Answer(CommandCode::SetReflector, 4)));
    EXPECT_TRUE(Controls(Dlg()).m_comboReflector->isEnabled());
    Dlg().OnBnClickedApply();
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(I32At(sent[0], 12), 3);

    ASSERT_TRUE(Deliver(Answer(CommandCode::SetReflector, 0)));
    EXPECT_FALSE(Controls(Dlg()).m_comboReflector->isEnabled());
    EXPECT_EQ(Controls(Dlg()).m_btnApply->text(), "Change reflector");
    EXPECT_EQ(Controls(Dlg()).m_txtStatus->text(), "Reflector changed");
}

TEST_F(Connected, ApplyWithoutAListedReflectorSendsNothingAndAsksForOne) {
    struct Case {
        const char* legend;
        std::vector<std::int32_t> ids;
        int index;          // selected item, -1 for none
        const char* typed;  // text typed over it, nullptr for none
    };
    const Case cases[] = {
        {"list not arrived", {}, -1, nullptr},
        {"nothing selected", {7, 3, 12}, -1, nullptr},
        {"text typed over the selection", {7, 3, 12}, 1, "CCR 1.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        m_desktop.messages.clear();
        // The list arrives once per connection; the cases that need it share it.
        if (!c.ids.empty() && Dlg().Session().ReflectorCount() == 0) {
            ReceiveReflectors(c.ids);
        }
        Controls(Dlg()).m_comboReflector->setEnabled(true);
        Controls(Dlg()).m_btnApply->setText("Apply reflector");
        Controls(Dlg()).m_comboReflector->setCurrentIndex(c.index);
        if (c.typed != nullptr) {
            Controls(Dlg()).m_comboReflector->setEditText(c.typed);
        }
        Dlg().OnBnClickedApply();
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(m_desktop.messages.size(), 1);
        EXPECT_TRUE(Controls(Dlg()).m_comboReflector->isEnabled());
        EXPECT_EQ(Controls(Dlg()).m_btnApply->text(), "Apply reflector");
    }
}

// ---- Change mode: shown -> choosing -> (second click) sent and shown.

TEST_F(Connected, ChangeModeSendsTheNumberOfAnExactlyMatchingText) {
    struct Case {
        const char* legend;
        int index;          // item chosen, -1 for none
        const char* typed;  // text typed instead, nullptr for none
        int mode;           // -1: nothing sent
    };
    const Case cases[] = {
        {"Precise chosen", 2, nullptr, 22},  {"Standard chosen", 0, nullptr, 21},
        {"Fast chosen", 1, nullptr, 20},     {"Outdoor chosen", 3, nullptr, 23},
        {"Fast typed", -1, "Fast", 20},      {"lower-case fast typed", -1, "fast", -1},
        {"nothing chosen", -1, nullptr, -1}, {"Standart typed", -1, "Standart", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // The tracker's mode is shown and fixed, as after its answer to GetMeasurementMode.
        ASSERT_TRUE(Deliver(Answer(CommandCode::GetMeasurementMode, 0, Int32s({21}))));
        ASSERT_FALSE(Controls(Dlg()).m_comboMode->isEnabled());
        Dlg().OnBnClickedChangeMode();
        EXPECT_TRUE(Sent().empty());
        EXPECT_TRUE(Controls(Dlg()).m_comboMode->isEnabled());
        EXPECT_EQ(Controls(Dlg()).m_btnChangeMode->text(), "Apply mode");

        Controls(Dlg()).m_comboMode->setCurrentIndex(c.index);
        if (c.typed != nullptr) {
            Controls(Dlg()).m_comboMode->setEditText(c.typed);
        }
        Dlg().OnBnClickedChangeMode();
        const std::vector<QByteArray> sent = Sent();
        if (c.mode < 0) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].size(), 16);
            EXPECT_EQ(CodeOf(sent[0]), CommandCode::SetMeasurementMode);
            EXPECT_EQ(I32At(sent[0], 12), c.mode);
        }
        EXPECT_FALSE(Controls(Dlg()).m_comboMode->isEnabled());
        EXPECT_EQ(Controls(Dlg()).m_btnChangeMode->text(), "Change mode");
    }
}

// The focus follows the work: Measure, then Store once the measurement is there, then Measure
// again; an operator typing meanwhile keeps the field.
TEST_F(Connected, FocusGoesToStoreWhenAMeasurementArrivesAndBackToMeasure) {
    ReceiveSystemSettings();
    Dlg().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dlg()));
    const Measurement measured{10.0, 0.0003, 100.0, 0.0004, 2500.0, 0.002, 20.0, 1013.0, 50.0};
    Controls(Dlg()).m_btnMeasure->setFocus();
    QTest::keyClick(Controls(Dlg()).m_btnMeasure, Qt::Key_Space);
    ASSERT_FALSE(Controls(Dlg()).m_btnMeasure->isEnabled());
    ASSERT_TRUE(Deliver(SingleMeasurement(measured)));
    EXPECT_EQ(Dlg().focusWidget(), Controls(Dlg()).m_btnStore);
    QTest::keyClick(Controls(Dlg()).m_btnStore, Qt::Key_Space);
    ASSERT_EQ(Dlg().Session().Check().Series().Count(), 1u);
    EXPECT_EQ(Dlg().focusWidget(), Controls(Dlg()).m_btnMeasure);

    // Typing the target's serial number while the tracker measures: the field keeps it.
    QTest::keyClick(Controls(Dlg()).m_btnMeasure, Qt::Key_Space);
    Controls(Dlg()).m_editReflectorSerial->setFocus();
    Measurement second = measured;
    second.hz = 210.0;
    ASSERT_TRUE(Deliver(SingleMeasurement(second)));
    EXPECT_EQ(Dlg().focusWidget(), Controls(Dlg()).m_editReflectorSerial);
    EXPECT_TRUE(Controls(Dlg()).m_btnStore->isEnabled());
}

}  // namespace
