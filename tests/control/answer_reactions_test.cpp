// The dialog's reactions to the tracker's answers: texts, state, follow-up commands.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <optional>

#include "tests/control/comma_locale.h"
#include "tests/control/control_fixture.h"
#include "tests/control/qstring_print.h"
#include "tests/control/tracker_packets.h"
#include "tests/support/qt_wait.h"

namespace {

using namespace trackerpackets;
using TrackerApi::CommandCode;

const QString kUntouched = QStringLiteral("(untouched)");

// Control ids of the template.
constexpr int kMeasure = 1024;
constexpr int kRotate = 1057;
constexpr int kReflectorCombo = 1001;

class Reactions : public ControlTest {};

// True when the label is wide enough for its whole text.
bool ShowsInFull(const QLabel* label) {
    return label->width() >= label->sizeHint().width();
}

// ---- Answers whose reaction is a status text and at most one enable state.

TEST_F(Reactions, SuccessfulAnswersShowTheirStatusAndEnableState) {
    struct Case {
        CommandCode code;
        const char* status;
        int control;  // 0: no enable state changes
        bool enabledAfter;
    };
    const Case cases[] = {
        {CommandCode::Initialize, "Initialization done", kMeasure, true},
        {CommandCode::PositionRelativeHV, "finding reflector...", kRotate, true},
        {CommandCode::SetReflector, "Reflector changed", kReflectorCombo, false},
        {CommandCode::SetMeasurementMode, "Measurement mode changed", 0, false},
        {CommandCode::FindReflector, "Reflector found", 0, false},
    };
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Controls(Dlg()).m_txtStatus->setText(kUntouched);
        QWidget* control = c.control != 0 ? Dlg().Control(c.control) : nullptr;
        if (control != nullptr) {
            control->setEnabled(!c.enabledAfter);
        }
        ASSERT_TRUE(Deliver(Answer(c.code, 0)));
        EXPECT_EQ(Controls(Dlg()).m_txtStatus->text(), c.status);
        if (control != nullptr) {
            EXPECT_EQ(control->isEnabled(), c.enabledAfter);
        }
        EXPECT_TRUE(m_desktop.messages.isEmpty());
        EXPECT_TRUE(m_desktop.beeps.empty());
    }
}

TEST_F(Reactions, ASuccessfulAnswerIsTracedWithoutBoxOrTone) {
    ASSERT_TRUE(Deliver(Answer(CommandCode::SetSystemSettings, 0)));
    EXPECT_TRUE(HasTraceLine(m_trace, "OnCommandAnswer, command 47, status 0\n"));
    EXPECT_TRUE(m_desktop.messages.isEmpty());
    EXPECT_TRUE(m_desktop.beeps.empty());
}

// A failed answer beeps and shows its line; the command's own reaction does not run.
TEST_F(Reactions, AFailedAnswerBeepsShowsItsLineAndCompletesNothing) {
    struct Case {
        CommandCode code;
        std::int32_t status;
        const char* text;
        int control;  // stays disabled
    };
    const Case cases[] = {
        {CommandCode::StartMeasurement, 5, "OnCommandAnswer, command 49, status 5\n", kMeasure},
        {CommandCode::Initialize, 3, "OnCommandAnswer, command 7, status 3\n", kMeasure},
        {CommandCode::PositionRelativeHV, -1, "OnCommandAnswer, command 57, status -1\n", kRotate},
        {CommandCode::SetReflector, 2, "OnCommandAnswer, command 40, status 2\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_desktop.messages.clear();
        m_desktop.beeps.clear();
        Controls(Dlg()).m_txtStatus->setText(kUntouched);
        Controls(Dlg()).m_btnMeasure->setEnabled(false);
        Controls(Dlg()).m_btnRotate->setEnabled(false);
        Controls(Dlg()).m_comboReflector->setEnabled(true);
        ASSERT_TRUE(Deliver(Answer(c.code, c.status)));
        EXPECT_EQ(m_desktop.beeps, (std::vector<std::pair<int, int>>{{2000, 100}}));
        EXPECT_EQ(m_desktop.messages, QStringList{c.text});
        EXPECT_TRUE(HasTraceLine(m_trace, c.text));
        EXPECT_EQ(Controls(Dlg()).m_txtStatus->text(), kUntouched);
        if (c.control != 0) {
            EXPECT_FALSE(Dlg().Control(c.control)->isEnabled());
        }
        EXPECT_TRUE(Controls(Dlg()).m_comboReflector->isEnabled());
    }
}

TEST_F(Reactions, AnErrorPacketBeepsAndShowsItsLine) {
    ASSERT_TRUE(Deliver(Error(CommandCode::FindReflector, 12)));
    EXPECT_EQ(m_desktop.beeps, (std::vector<std::pair<int, int>>{{2000, 100}}));
    EXPECT_EQ(m_desktop.messages, QStringList{"OnErrorAnswer, command 63, error 12\n"});
    EXPECT_TRUE(HasTraceLine(m_trace, "OnErrorAnswer, command 63, error 12\n"));
}

TEST_F(Reactions, AStatusChangeIsOnlyTraced) {
    Controls(Dlg()).m_txtStatus->setText(kUntouched);
    ASSERT_TRUE(Deliver(StatusChange(7)));
    EXPECT_TRUE(HasTraceLine(m_trace, "OnSystemStatusChange, status 7\n"));
    EXPECT_TRUE(m_desktop.messages.isEmpty());
    EXPECT_TRUE(m_desktop.beeps.empty());
    EXPECT_EQ(Controls(Dlg()).m_txtStatus->text(), kUntouched);
}

// ---- Measurement and position.

class MeasurementReaction : public ControlTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MeasurementReaction, ShowsTheSixEntryValuesAndTheWeather) {
    std::optional<CommaLocale> comma;
    if (GetParam()) {
        comma.emplace();
        ASSERT_TRUE(comma->Active()) << comma->Reason().toStdString();
    }
    Connect();
    ReceiveSystemSettings({9, 8, 7, 6, 5, 0, 3, 2, 1});
    Dlg().OnBnClickedMeasure();  // leaves value 6 of the settings at 0
    Sent();
    Controls(Dlg()).m_btnStore->setEnabled(false);
    Controls(Dlg()).m_btnMeasure->setEnabled(false);

    ASSERT_TRUE(Deliver(SingleMeasurement(
        {123.45678, 0.00012, 98.7654321, 0.0003, 2500.123456, 0.0102, 20.04, 1013.26, 45.0})));
    // The texts come with the next display refresh.
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return !Controls(Dlg()).m_txtResult->text().isEmpty(); }));

    const MeasurementResult& r = Dlg().Session().LastMeasurement();
    EXPECT_EQ((std::vector<double>{r.distance, r.distanceSigma, r.hz, r.hzSigma, r.v, r.vSigma}),
              (std::vector<double>{2500.123456, 0.0102, 123.45678, 0.00012, 98.7654321, 0.0003}));
    EXPECT_EQ(Controls(Dlg()).m_txtResult->text(),
              "Hz=123.4568 +-0.0001g\nZ=98.7654 +-0.0003g\nDistance=2500.1235 +-0.0102mm");
    EXPECT_EQ(Controls(Dlg()).m_txtStatus->text(), "Measurement Done!");
    EXPECT_EQ(Controls(Dlg()).m_txtTemperature->text(), QStringLiteral("20.0\u00B0C"));
    EXPECT_EQ(Controls(Dlg()).m_txtPressure->text(), "1013.3mBar");
    EXPECT_EQ(Controls(Dlg()).m_txtHumidity->text(), "45.0%");
    for (const QLabel* label : {Controls(Dlg()).m_txtResult, Controls(Dlg()).m_txtTemperature,
                                Controls(Dlg()).m_txtPressure, Controls(Dlg()).m_txtHumidity}) {
        EXPECT_TRUE(ShowsInFull(label)) << label->text().toStdString();
    }
    EXPECT_TRUE(Controls(Dlg()).m_btnStore->isEnabled());
    EXPECT_TRUE(Controls(Dlg()).m_btnMeasure->isEnabled());

    const std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 48);
    EXPECT_EQ(CodeOf(sent[0]), CommandCode::SetSystemSettings);
    EXPECT_EQ(Int32Params(sent[0]), (std::vector<std::int32_t>{9, 8, 7, 6, 5, 1, 3, 2, 1}));
}

INSTANTIATE_TEST_SUITE_P(Locales, MeasurementReaction, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DecimalComma" : "C"; });

TEST_F(Reactions, AMeasurementBeforeTheSettingsSendsNoMadeUpSettings) {
    Connect();
    ASSERT_FALSE(Dlg().Session().SystemSettingsKnown());
    ASSERT_TRUE(Deliver(SingleMeasurement({1, 0, 2, 0, 3, 0, 4, 5, 6})));
    EXPECT_EQ(Controls(Dlg()).m_txtStatus->text(), "Measurement Done!");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(Reactions, EveryPositionPacketRewritesTheCurrentPosition) {
    const std::pair<TrackerApi::ReflectorPosPacket, const char*> cases[] = {
        {{{}, {}, 1.5, 100, 2000}, "HZ=1.5000g, V=100.0000g, Distance=2000.0000mm"},
        {{{}, {}, -1.23456, 399.99999, 0.12345}, "HZ=-1.2346g, V=400.0000g, Distance=0.1235mm"},
        {{{}, {}, 0.25, 0.75, 1.00005}, "HZ=0.2500g, V=0.7500g, Distance=1.0001mm"},
    };
    // Each shown by the display refresh that follows it.
    for (const auto& entry : cases) {
        // Named, not bound: clang 14 cannot capture a structured binding in a lambda.
        const TrackerApi::ReflectorPosPacket& position = entry.first;
        const char* const shown = entry.second;
        ASSERT_TRUE(Deliver(ReflectorPos(position.hz, position.v, position.distance)));
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] { return Controls(Dlg()).m_txtPosition->text() == shown; }, 1000))
            << Controls(Dlg()).m_txtPosition->text().toStdString();
    }
}

// ---- Follow-up commands.

TEST_F(Reactions, UnitsGoBackWithTheSecondSetToTwo) {
    Connect();
    const std::pair<std::vector<std::int32_t>, std::vector<std::int32_t>> cases[] = {
        {{1, 1, 1, 1, 1}, {1, 2, 1, 1, 1}},
        {{3, 7, 0, -1, 9}, {3, 2, 0, -1, 9}},
    };
    for (const auto& [received, expected] : cases) {
        QByteArray results;
        for (std::int32_t v : received) {
            results += Int32s({v});
        }
        ASSERT_TRUE(Deliver(Answer(CommandCode::GetUnits, 0, results)));
        const std::vector<QByteArray> sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].size(), 32);
        EXPECT_EQ(CodeOf(sent[0]), CommandCode::SetUnits);
        EXPECT_EQ(Int32Params(sent[0]), expected);
    }
}

TEST_F(Reactions, SystemSettingsAreKeptWithValueSixOneAndSentBack) {
    Connect();
    ASSERT_TRUE(
        Deliver(Answer(CommandCode::GetSystemSettings, 0, Int32s({0, 1, 2, 3, 4, 0, 6, 7, 8}))));
    const std::vector<std::int32_t> expected = {0, 1, 2, 3, 4, 1, 6, 7, 8};
    EXPECT_TRUE(Dlg().Session().SystemSettingsKnown());
    EXPECT_EQ(std::vector<std::int32_t>(std::begin(Dlg().Session().SystemSettings().value),
                                        std::end(Dlg().Session().SystemSettings().value)),
              expected);
    const std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 48);
    EXPECT_EQ(CodeOf(sent[0]), CommandCode::SetSystemSettings);
    EXPECT_EQ(Int32Params(sent[0]), expected);
}

TEST_F(Reactions, ARelativeTurnIsFollowedByFindReflector) {
    Connect();
    ASSERT_TRUE(Deliver(Answer(CommandCode::PositionRelativeHV, 0)));
    const std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], FromHex("14000000 00000000 3F000000 2D431CEBE2361A3F"));
}

// ---- The reflector list.

TEST_F(Reactions, ReflectorAnswersFillTheListThenAskForTheCurrentOne) {
    Connect();
    const std::pair<std::int32_t, std::u16string> answers[] = {
        {7, u"Sphere 1.5in"}, {3, u"CCR 0.5"}, {12, u"Glass prism"}};
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(Deliver(ReflectorEntry(3, answers[i].first, answers[i].second)));
        if (i < 2) {
            EXPECT_EQ(Controls(Dlg()).m_comboReflector->count(), 0);
            EXPECT_TRUE(Sent().empty()) << "GetReflector before the list was complete";
        }
    }
    EXPECT_EQ(Dlg().Session().ReflectorCount(), 3);
    EXPECT_EQ((std::vector<std::int32_t>(Dlg().Session().ReflectorIds().begin(),
                                         Dlg().Session().ReflectorIds().begin() + 3)),
              (std::vector<std::int32_t>{7, 3, 12}));
    ASSERT_EQ(Controls(Dlg()).m_comboReflector->count(), 3);
    EXPECT_EQ(Controls(Dlg()).m_comboReflector->itemText(0), "Sphere 1.5in");
    EXPECT_EQ(Controls(Dlg()).m_comboReflector->itemText(1), "CCR 0.5");
    EXPECT_EQ(Controls(Dlg()).m_comboReflector->itemText(2), "Glass prism");
    EXPECT_EQ(Controls(Dlg()).m_comboReflector->currentIndex(), -1)
        << "nothing chosen before the answer";
    const std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], FromHex("0C000000 00000000 29000000"));
}

TEST_F(Reactions, TheCurrentReflectorAnswerSelectsItsItem) {
    Connect();
    ReceiveReflectors({7, 3, 12});
    struct Case {
        std::int32_t id;
        int before;
        int after;
    };
    const Case cases[] = {{3, -1, 1}, {7, 2, 0}, {12, 0, 2}, {99, 1, 1}, {99, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Controls(Dlg()).m_comboReflector->setCurrentIndex(c.before);
        Controls(Dlg()).m_comboReflector->setEnabled(true);
        Controls(Dlg()).m_btnApply->setText("Apply reflector");
        Controls(Dlg()).m_txtStatus->setText(kUntouched);
        ASSERT_TRUE(Deliver(Answer(CommandCode::GetReflector, 0, Int32s({c.id}))));
        EXPECT_EQ(Controls(Dlg()).m_comboReflector->currentIndex(), c.after);
        EXPECT_FALSE(Controls(Dlg()).m_comboReflector->isEnabled());
        EXPECT_EQ(Controls(Dlg()).m_btnApply->text(), "Change reflector");
        EXPECT_EQ(Controls(Dlg()).m_txtStatus->text(), kUntouched);
    }
}

TEST_F(Reactions, MoreThanTwentyFourReflectorsKeepTheFirstTwentyFour) {
    Connect();
    constexpr std::int32_t kTotal = 30;
    for (std::int32_t i = 0; i < kTotal; ++i) {
        ASSERT_TRUE(Deliver(ReflectorEntry(
            kTotal, 100 + i, u"R" + std::u16string(1, static_cast<char16_t>(u'A' + i)))));
    }
    EXPECT_EQ(Dlg().Session().ReflectorCount(), control::kMaxReflectors);
    ASSERT_EQ(Controls(Dlg()).m_comboReflector->count(), control::kMaxReflectors);
    EXPECT_EQ(Dlg().Session().ReflectorIds()[control::kMaxReflectors - 1],
              100 + control::kMaxReflectors - 1);
    EXPECT_EQ(Controls(Dlg()).m_comboReflector->itemText(control::kMaxReflectors - 1),
              QString("R") + QChar('A' + control::kMaxReflectors - 1));
    const std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(CodeOf(sent[0]), CommandCode::GetReflector);
    // The tracker's current reflector may be one the table has no room for: no selection.
    ASSERT_TRUE(Deliver(Answer(CommandCode::GetReflector, 0, Int32s({100 + kTotal - 1}))));
    EXPECT_EQ(Controls(Dlg()).m_comboReflector->currentIndex(), -1);
}

TEST_F(Reactions, AnIncompleteListFillsNothingAndAsksNothing) {
    Connect();
    ASSERT_TRUE(Deliver(ReflectorEntry(3, 7, u"A")));
    ASSERT_TRUE(Deliver(ReflectorEntry(4, 3, u"B")));  // a total that changed
    ASSERT_TRUE(Deliver(ReflectorEntry(4, 12, u"C")));
    EXPECT_EQ(Controls(Dlg()).m_comboReflector->count(), 0);
    EXPECT_EQ(Dlg().Session().ReflectorCount(), 0);
    EXPECT_TRUE(Sent().empty());
}

// ---- Mode, inclination sensor and tracker information.

TEST_F(Reactions, TheModeAnswerSelectsItsModeAndDisablesTheCombo) {
    const std::pair<std::int32_t, QString> cases[] = {
        {22, "Precise"}, {20, "Fast"}, {21, "Standard"}, {23, "Outdoor"}, {19, "Fast"}};
    Controls(Dlg()).m_comboMode->setCurrentIndex(-1);
    for (const auto& [mode, shown] : cases) {
        SCOPED_TRACE(mode);
        if (mode == 19) {
            Controls(Dlg()).m_comboMode->setCurrentIndex(1);  // an unknown number changes nothing
        }
        Controls(Dlg()).m_comboMode->setEnabled(true);
        ASSERT_TRUE(Deliver(Answer(CommandCode::GetMeasurementMode, 0, Int32s({mode}))));
        EXPECT_EQ(Controls(Dlg()).m_comboMode->currentText(), shown);
        EXPECT_FALSE(Controls(Dlg()).m_comboMode->isEnabled());
    }
}

TEST_F(Reactions, AnUnknownModeBeforeAnyLeavesTheComboWithoutSelection) {
    ASSERT_EQ(Controls(Dlg()).m_comboMode->currentIndex(), -1);
    ASSERT_TRUE(Deliver(Answer(CommandCode::GetMeasurementMode, 0, Int32s({19}))));
    EXPECT_EQ(Controls(Dlg()).m_comboMode->currentIndex(), -1);
    EXPECT_FALSE(Controls(Dlg()).m_comboMode->isEnabled());
}

TEST_F(Reactions, TheInclinationAnswerChecksTheMatchingRadioButton) {
    struct Case {
        const char* legend;
        bool onBefore, offBefore;
        std::int32_t value;
        bool on, off;
    };
    const Case cases[] = {
        {"1 checks neither", false, false, 1, false, false},
        {"2 checks on", false, false, 2, true, false},
        {"0 checks off", false, false, 0, false, true},
        {"7 leaves on", true, false, 7, true, false},
        {"7 leaves off", false, true, 7, false, true},
        {"2 moves the mark the operator set before connecting", false, true, 2, true, false},
        {"0 moves the mark from on", true, false, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        Controls(Dlg()).m_radInclinationOn->setChecked(c.onBefore);
        Controls(Dlg()).m_radInclinationOff->setChecked(c.offBefore);
        // +16 carries the parameter number, which is not what the handler reads.
        ASSERT_TRUE(Deliver(Answer(CommandCode::GetLongSystemParam, 0, Int32s({5002, c.value}))));
        EXPECT_EQ(Controls(Dlg()).m_radInclinationOn->isChecked(), c.on);
        EXPECT_EQ(Controls(Dlg()).m_radInclinationOff->isChecked(), c.off);
    }
}

TEST_F(Reactions, TrackerInfoShowsProductNameAndSerialNumber) {
    struct Case {
        std::u16string name;
        std::int32_t serial;
        QString shownName;
        QString shownSerial;
    };
    const Case cases[] = {
        {u"Demo tracker 7", 392017, "Demo tracker 7", "392017"},
        {u"\u0154\u0165", -5, "Te", "-5"},
        {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "0"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Deliver(TrackerInfo(c.name, c.serial)));
        EXPECT_EQ(Controls(Dlg()).m_txtProductName->text(), c.shownName);
        EXPECT_EQ(Controls(Dlg()).m_txtSerialNumber->text(), c.shownSerial);
        EXPECT_TRUE(ShowsInFull(Controls(Dlg()).m_txtProductName));
        EXPECT_TRUE(ShowsInFull(Controls(Dlg()).m_txtSerialNumber));
    }
}

}  // namespace
