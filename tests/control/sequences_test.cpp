// Whole operations across the buttons and the answers: against a scripted stand-in where the
// order on the wire matters, and against the simulator process for the rest.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <memory>

#include "app/dialog_controls.h"
#include "app/quillet_dlg.h"
#include "platform/desktop.h"
#include "tests/control/control_fixture.h"
#include "tests/control/qstring_print.h"
#include "tests/control/tracker_packets.h"
#include "tests/support/qt_wait.h"
#include "tests/support/simulator_process.h"

namespace {

using namespace trackerpackets;
using TrackerApi::CommandCode;

// Upper limit, in milliseconds, for the waits on the socket and on the simulator. A wait that runs
// out returns false, so callers wrap it in ASSERT_TRUE to stop there.
constexpr int kWaitMs = 5000;

// ---- The measurement cycle, step by step over the socket.

class MeasurementCycle : public ControlTest {};

// Plays both ends of one measurement: the click goes through the dialog, the answers come from the
// scripted server, and after each step the buttons, the status and the packets sent are compared.
// Store must stay disabled until the measurement itself has arrived; acknowledged commands are not
// enough.
TEST_F(MeasurementCycle, SendsInOrderAndEnablesStoreAndMeasureOnlyWithTheResult) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    // Eight values are 4 and the sixth is 0. The 4s must come back unchanged in the packet checked
    // at the end, while its sixth value must be 1, which could not be a mere echo of this answer.
    m_server.Send(Answer(CommandCode::GetSystemSettings, 0, Int32s({4, 4, 4, 4, 4, 0, 4, 4, 4})));
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return Dlg().Session().SystemSettingsKnown(); }, kWaitMs));
    // Takes the packets of the connect sequence out of the record, so that the count after the
    // click covers the click alone.
    Sent();
    ASSERT_FALSE(Controls(Dlg()).m_btnStore->isEnabled());

    // 1. The click.
    Controls(Dlg()).m_btnMeasure->click();
    std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(CodeOf(sent[0]), CommandCode::SetSystemSettings);
    // Measure first sends the settings with the sixth value at 0 and only then starts the
    // measurement, so the order of the two packets matters as much as their content.
    EXPECT_EQ(I32At(sent[0], 32), 0);
    EXPECT_EQ(CodeOf(sent[1]), CommandCode::StartMeasurement);
    EXPECT_FALSE(Controls(Dlg()).m_btnMeasure->isEnabled());
    EXPECT_FALSE(Controls(Dlg()).m_btnStore->isEnabled());
    EXPECT_EQ(Controls(Dlg()).m_txtStatus->text(), "Measuring...");

    // 2. The two command answers complete nothing.
    m_server.Send(Answer(CommandCode::SetSystemSettings, 0) +
                  Answer(CommandCode::StartMeasurement, 0));
    ASSERT_TRUE(m_server.WaitForSent(kWaitMs));
    // That nothing happens cannot be waited for as a condition. The server's bytes are out first,
    // then the event loop runs for a fixed time so that a wrong reaction to the answers would
    // show.
    testsupport::PumpEvents(100);
    EXPECT_FALSE(Controls(Dlg()).m_btnMeasure->isEnabled());
    EXPECT_FALSE(Controls(Dlg()).m_btnStore->isEnabled());
    EXPECT_EQ(Controls(Dlg()).m_txtStatus->text(), "Measuring...");

    // 3. The measurement, split over several segments.
    m_server.Send(SingleMeasurement({123.45678, 0.00012, 98.7654321, 0.0003, 2500.123456, 0.0102,
                                     20.04, 1013.26, 45.0}),
                  50, 5);
    // The status changes when the complete measurement has been decoded, the result label only at
    // a later refresh. Two separate waits are therefore needed before the texts are compared.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return Controls(Dlg()).m_txtStatus->text() == "Measurement Done!"; }, kWaitMs));
    // The result's text comes with the next display refresh.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return !Controls(Dlg()).m_txtResult->text().isEmpty(); }, kWaitMs));
    EXPECT_TRUE(Controls(Dlg()).m_btnMeasure->isEnabled());
    EXPECT_TRUE(Controls(Dlg()).m_btnStore->isEnabled());
    // Values are rounded to four decimals, not cut: 123.45678 becomes 123.4568 and 2500.123456
    // becomes 2500.1235, while 0.00012 becomes 0.0001.
    EXPECT_EQ(Controls(Dlg()).m_txtResult->text(),
              "Hz=123.4568 +-0.0001g\nZ=98.7654 +-0.0003g\nDistance=2500.1235 +-0.0102mm");
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    // The result triggers exactly one more packet: the same settings with the sixth value at 1. It
    // is 1 even though the tracker had reported 0 before the click.
    EXPECT_EQ(Int32Params(sent[0]), (std::vector<std::int32_t>{4, 4, 4, 4, 4, 1, 4, 4, 4}));
    EXPECT_TRUE(m_desktop.messages.isEmpty());
}

// ---- Against the simulator.

class Simulator : public ::testing::Test {
  protected:
    // Starts the simulator with these arguments and connects a started dialog to it.
    void Start(const QStringList& arguments = {}) {
        // The new process is created before the assignment destroys the previous one. A test that
        // calls Start again must drop its old dialog first, or that dialog would lose its
        // simulator while still connected.
        m_sim = std::make_unique<SimulatorProcess>(arguments);
        // An empty address means the simulator did not come up; its own error text is then printed
        // with the failure.
        ASSERT_FALSE(m_sim->Address().isEmpty()) << m_sim->Error().toStdString();
        m_dlg = std::make_unique<CQuilletDlg>(m_sim->Address());
        ASSERT_TRUE(m_dlg->OnInitDialog());
        Controls(*m_dlg).m_btnConnect->click();
        // Checked straight after the click without a wait, so the connection has to be established
        // inside the click handler. The answers to the connect sequence come later and are waited
        // for below.
        ASSERT_TRUE(m_dlg->Session().Connected()) << m_desktop.messages.join(" | ").toStdString();
        // The connect sequence is complete once the current reflector has been selected and
        // the settings are known.
        ASSERT_TRUE(Until([&] {
            return m_dlg->Session().SystemSettingsKnown() &&
                   !Controls(*m_dlg).m_comboReflector->isEnabled() &&
                   !Controls(*m_dlg).m_comboMode->isEnabled() &&
                   (Controls(*m_dlg).m_radInclinationOn->isChecked() ||
                    Controls(*m_dlg).m_radInclinationOff->isChecked()) &&
                   Controls(*m_dlg).m_txtSerialNumber->text() != "-";
        }));
        // Drops the boxes shown while connecting, so that tests can require an empty list for
        // their own part. Beeps are not cleared and still include those of the connect.
        m_desktop.messages.clear();
    }

    bool Until(const std::function<bool()>& done) { return testsupport::WaitUntil(done, kWaitMs); }
    // Compares the whole status text and gives false when the time runs out.
    bool StatusBecomes(const QString& text) {
        return Until([&] { return Controls(*m_dlg).m_txtStatus->text() == text; });
    }

    // Members are destroyed in reverse order: the dialog goes first, then the simulator it is
    // connected to, and last the desktop that records its boxes and beeps. Keep this order when
    // adding members.
    platform::RecordingDesktop m_desktop;
    std::unique_ptr<SimulatorProcess> m_sim;
    std::unique_ptr<CQuilletDlg> m_dlg;
};

TEST_F(Simulator, TheConnectSequenceFillsTheDialog) {
    struct Case {
        const char* legend;
        QStringList arguments;
        int items;
        int nameLength;  // of every reflector name; 0: not checked
    };
    // Thirty reflectors must end in a list of kMaxReflectors entries, so the surplus is dropped.
    // Names without a terminator must come out exactly 32 characters long, which shows that
    // reading stops at the end of the name and does not run into the bytes after it.
    const Case cases[] = {
        {"defaults", {"--serial", "77123"}, 3, 0},
        {"thirty reflectors",
         {"--reflectors", "30", "--serial", "77123"},
         control::kMaxReflectors,
         0},
        {"names without terminator", {"--long-names", "--serial", "77123"}, 3, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // Destroys the previous case's dialog while its simulator is still running; Start then
        // replaces both.
        m_dlg.reset();
        ASSERT_NO_FATAL_FAILURE(Start(c.arguments));
        EXPECT_EQ(Controls(*m_dlg).m_txtSerialNumber->text(), "77123");
        EXPECT_NE(Controls(*m_dlg).m_txtProductName->text(), "-");
        EXPECT_FALSE(Controls(*m_dlg).m_txtProductName->text().isEmpty());
        ASSERT_EQ(Controls(*m_dlg).m_comboReflector->count(), c.items);
        EXPECT_GE(Controls(*m_dlg).m_comboReflector->currentIndex(), 0);
        EXPECT_EQ(Controls(*m_dlg).m_btnApply->text(), "Change reflector");
        EXPECT_GE(Controls(*m_dlg).m_comboMode->currentIndex(), 0);
        // The two states must differ, so exactly one of the radio buttons is checked.
        EXPECT_NE(Controls(*m_dlg).m_radInclinationOn->isChecked(),
                  Controls(*m_dlg).m_radInclinationOff->isChecked());
        EXPECT_EQ(m_dlg->Session().SystemSettings().value[5], 1);
        for (int i = 0; c.nameLength > 0 && i < c.items; ++i) {
            EXPECT_EQ(Controls(*m_dlg).m_comboReflector->itemText(i).size(), c.nameLength) << i;
        }
        EXPECT_TRUE(m_desktop.beeps.empty());
    }
}

TEST_F(Simulator, AMeasurementShowsItsResultAndTheWeather) {
    ASSERT_NO_FATAL_FAILURE(
        Start({"--temperature", "20.04", "--pressure", "1013.26", "--humidity", "45"}));
    Controls(*m_dlg).m_btnMeasure->click();
    EXPECT_EQ(Controls(*m_dlg).m_txtStatus->text(), "Measuring...");
    EXPECT_FALSE(Controls(*m_dlg).m_btnMeasure->isEnabled());
    ASSERT_TRUE(StatusBecomes("Measurement Done!"));
    // The texts come with the next display refresh.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return !Controls(*m_dlg).m_txtResult->text().isEmpty(); }, kWaitMs));
    // The simulator's angles and distance are not fixed in advance, so only the form is checked:
    // four decimals everywhere, a minus sign allowed for Hz and Z but not for the distance or the
    // deviations.
    const QRegularExpression result(
        "^Hz=-?\\d+\\.\\d{4} \\+-\\d+\\.\\d{4}g\\nZ=-?\\d+\\.\\d{4} \\+-\\d+\\.\\d{4}g\\n"
        "Distance=\\d+\\.\\d{4} \\+-\\d+\\.\\d{4}mm$");
    EXPECT_TRUE(result.match(Controls(*m_dlg).m_txtResult->text()).hasMatch())
        << Controls(*m_dlg).m_txtResult->text().toStdString();
    EXPECT_GT(m_dlg->Session().LastMeasurement().distance, 0);
    // The weather is shown with one decimal: 20.04 gives 20.0, 1013.26 gives 1013.3 and 45 gives
    // 45.0.
    EXPECT_EQ(Controls(*m_dlg).m_txtTemperature->text(), QStringLiteral("20.0\u00B0C"));
    EXPECT_EQ(Controls(*m_dlg).m_txtPressure->text(), "1013.3mBar");
    EXPECT_EQ(Controls(*m_dlg).m_txtHumidity->text(), "45.0%");
    EXPECT_TRUE(Controls(*m_dlg).m_btnStore->isEnabled());
    EXPECT_TRUE(Controls(*m_dlg).m_btnMeasure->isEnabled());
    // Measure sends this value as 0 before it starts; once the result is in, it has to be 1 again.
    EXPECT_EQ(m_dlg->Session().SystemSettings().value[5], 1);
    EXPECT_TRUE(m_desktop.messages.isEmpty());
}

TEST_F(Simulator, RotationInitializationAndReflectorChangeComplete) {
    ASSERT_NO_FATAL_FAILURE(Start());

    Controls(*m_dlg).m_btnRotate->click();
    EXPECT_EQ(Controls(*m_dlg).m_txtStatus->text(), "Rotating...");
    EXPECT_FALSE(Controls(*m_dlg).m_btnRotate->isEnabled());
    ASSERT_TRUE(StatusBecomes("Reflector found"));
    EXPECT_TRUE(Controls(*m_dlg).m_btnRotate->isEnabled());

    // Measure is disabled by hand because it would otherwise be enabled already, and the check
    // after "Initialization done" would prove nothing.
    Controls(*m_dlg).m_btnMeasure->setEnabled(false);
    Controls(*m_dlg).m_btnInitialization->click();
    EXPECT_EQ(Controls(*m_dlg).m_txtStatus->text(), "Initializating....");
    ASSERT_TRUE(StatusBecomes("Initialization done"));
    EXPECT_TRUE(Controls(*m_dlg).m_btnMeasure->isEnabled());

    // Picks a different entry of the three the simulator offers by default, wrapping round: from
    // index 2 it goes to 0.
    const int other = (Controls(*m_dlg).m_comboReflector->currentIndex() + 1) % 3;
    // The button works in two steps: the first click only unlocks the list and changes the
    // caption, the second applies the choice and locks the list again.
    Controls(*m_dlg).m_btnApply->click();
    EXPECT_TRUE(Controls(*m_dlg).m_comboReflector->isEnabled());
    EXPECT_EQ(Controls(*m_dlg).m_btnApply->text(), "Apply reflector");
    Controls(*m_dlg).m_comboReflector->setCurrentIndex(other);
    Controls(*m_dlg).m_btnApply->click();
    ASSERT_TRUE(StatusBecomes("Reflector changed"));
    EXPECT_FALSE(Controls(*m_dlg).m_comboReflector->isEnabled());
    EXPECT_EQ(Controls(*m_dlg).m_btnApply->text(), "Change reflector");
    // The tracker now reports the chosen reflector as its current one.
    m_dlg->Session().Command().GetReflector();
    // Clears the selection, so that the index awaited next can only come from the tracker's answer
    // and not from the choice made above.
    Controls(*m_dlg).m_comboReflector->setCurrentIndex(-1);
    ASSERT_TRUE(Until([&] { return Controls(*m_dlg).m_comboReflector->currentIndex() == other; }));
    EXPECT_TRUE(m_desktop.messages.isEmpty());
}

TEST_F(Simulator, AModeChangeReachesTheTrackerAndATypedLowerCaseNameDoesNot) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Controls(*m_dlg).m_btnChangeMode->click();
    EXPECT_EQ(Controls(*m_dlg).m_btnChangeMode->text(), "Apply mode");
    Controls(*m_dlg).m_comboMode->setCurrentIndex(2);
    Controls(*m_dlg).m_btnChangeMode->click();
    EXPECT_FALSE(Controls(*m_dlg).m_comboMode->isEnabled());
    EXPECT_EQ(Controls(*m_dlg).m_btnChangeMode->text(), "Change mode");
    ASSERT_TRUE(StatusBecomes("Measurement mode changed"));

    // A marker text: an accepted mode change would overwrite it with "Measurement mode changed",
    // so finding it at the end shows that no change was confirmed.
    Controls(*m_dlg).m_txtStatus->setText("(untouched)");
    Controls(*m_dlg).m_btnChangeMode->click();
    // Only the text in the edit field changes; the chosen index stays as it was. That is why the
    // text, and not the index, is compared after the tracker has been asked again.
    Controls(*m_dlg).m_comboMode->setEditText("fast");
    Controls(*m_dlg).m_btnChangeMode->click();
    EXPECT_FALSE(Controls(*m_dlg).m_comboMode->isEnabled());
    EXPECT_EQ(Controls(*m_dlg).m_btnChangeMode->text(), "Change mode");
    // Asked again, the tracker still reports "Precise": "fast" was never sent.
    m_dlg->Session().Command().GetMeasurementMode();
    ASSERT_TRUE(Until([&] { return Controls(*m_dlg).m_comboMode->currentText() == "Precise"; }));
    EXPECT_EQ(Controls(*m_dlg).m_txtStatus->text(), "(untouched)");
}

// A refused measurement gives Measure back and replaces "Measuring...": the box keeps the
// diagnostic line and adds what failed and what to try.
TEST_F(Simulator, ARefusedMeasurementGivesMeasureBack) {
    // Makes the simulator answer command 49, StartMeasurement, with status 5; both numbers
    // reappear in the diagnostic line of the box.
    ASSERT_NO_FATAL_FAILURE(Start({"--fail", "49=5", "--measure-time", "50"}));
    Controls(*m_dlg).m_btnMeasure->click();
    ASSERT_TRUE(Until([&] { return !m_desktop.messages.isEmpty(); }));
    ASSERT_EQ(m_desktop.messages.size(), 1);
    const QString box = m_desktop.messages.front();
    EXPECT_TRUE(box.startsWith("OnCommandAnswer, command 49, status 5\n")) << box.toStdString();
    // Cuts off the diagnostic line, so that the next two checks look only at the explanation for
    // the operator.
    const QString sentence =
        box.mid(QStringLiteral("OnCommandAnswer, command 49, status 5\n").size());
    EXPECT_TRUE(sentence.contains("StartMeasurement")) << sentence.toStdString();
    EXPECT_TRUE(sentence.contains("press Measure again")) << sentence.toStdString();
    EXPECT_EQ(m_desktop.beeps, (std::vector<std::pair<int, int>>{{2000, 100}}));
    // Keeps the event loop running after the box, so that anything arriving late would still
    // change the buttons or the status before they are read.
    testsupport::PumpEvents(300);
    EXPECT_TRUE(Controls(*m_dlg).m_btnMeasure->isEnabled());
    EXPECT_EQ(Controls(*m_dlg).m_txtStatus->text(), "Measurement refused");
    EXPECT_FALSE(Controls(*m_dlg).m_btnStore->isEnabled());
}

}  // namespace
