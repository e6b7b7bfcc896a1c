#include "demo/demo_options.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include "app/lab_link.h"
#include "cli/command_line.h"
#include "link/tracker_address.h"

namespace demo {
namespace {

// The options, all declared here.
struct Parser {
    cli::CommandLine line{
        QStringLiteral("morvane-demo"),
        QStringLiteral(
            "Runs a whole additive-constant check on the Morvane dialog against a tracker "
            "simulator, pressing the dialog's buttons in the operator's order, and prints the "
            "protocol.\n\nExit codes: 0 check done; 1 a step failed or timed out; 2 bad command "
            "line; 3 the deviation disagrees with --expected-error; 4 --timeout passed; 5 check "
            "done and kept in the register, but the lab register did not take it.")};
    QCommandLineParser& parser = line.Parser();
    QCommandLineOption address{QStringLiteral("address"),
                               QStringLiteral("The simulator's address on this machine: "
                                              "127.x.y.z:PORT or [::1]:PORT."),
                               QStringLiteral("HOST:PORT")};
    QCommandLineOption compensation{QStringLiteral("compensation"),
                                    QStringLiteral("Current compensation typed (default 0.0150)."),
                                    QStringLiteral("MM")};
    QCommandLineOption targetSerial{QStringLiteral("target-serial"),
                                    QStringLiteral("Target serial number typed (default TS-0815)."),
                                    QStringLiteral("TEXT")};
    QCommandLineOption twoFace{
        QStringLiteral("two-face"),
        QStringLiteral("The two-face check instead of the additive-constant check (the "
                       "simulator started with --two-face): three targets in both faces, the "
                       "errors split; exit "
                       "code 1 also when they cannot be split.")};
    QCommandLineOption noStability{
        QStringLiteral("no-stability"),
        QStringLiteral("Leave \"stability control\" clear: two stands, four measurements.")};
    QCommandLineOption expectedError{
        QStringLiteral("expected-error"),
        QStringLiteral("The simulator's --additive-error: the deviation found must be minus it "
                       "within three standard deviations (exit code 3 otherwise)."),
        QStringLiteral("MM")};
    QCommandLineOption workDir{
        QStringLiteral("workdir"),
        QStringLiteral("Where the report is written and kept (default: a temporary directory, "
                       "removed at the end)."),
        QStringLiteral("DIR")};
    QCommandLineOption stepTimeout{
        QStringLiteral("step-timeout"),
        QStringLiteral("Longest wait for any one answer of the tracker (default 15000)."),
        QStringLiteral("MS")};
    QCommandLineOption timeout{QStringLiteral("timeout"),
                               QStringLiteral("Longest whole run (default 120)."),
                               QStringLiteral("SECONDS")};
    QCommandLineOption pace{QStringLiteral("pace"),
                            QStringLiteral("Pause after every step, to watch with --show."),
                            QStringLiteral("MS")};
    QCommandLineOption show{QStringLiteral("show"),
                            QStringLiteral("Show the dialog on the display (default offscreen).")};
    QCommandLineOption screenshots{
        QStringLiteral("screenshots"),
        QStringLiteral("Save a picture of the dialog after every step into DIR."),
        QStringLiteral("DIR")};
    QCommandLineOption trace{
        QStringLiteral("trace"),
        QStringLiteral("Writes the trace and a hex dump of every packet to standard error.")};
    QCommandLineOption record{
        QStringLiteral("record"),
        QStringLiteral("Records what the simulator sends into FILE, a session file the replay "
                       "tests can play back."),
        QStringLiteral("FILE")};

    QCommandLineOption registerFile{
        QStringLiteral("register"),
        QStringLiteral("The check register the dialog keeps the check in, as morvane's "
                       "--register (default: none)."),
        QStringLiteral("FILE")};
    QCommandLineOption lab{
        QStringLiteral("lab"),
        QStringLiteral("The lab database the register is pushed to, as morvane's --lab (needs "
                       "--register); the demo waits for the push after Protocol."),
        QStringLiteral("CONNINFO")};

    Parser() {
        parser.addOptions({address, compensation, targetSerial, noStability, expectedError, workDir,
                           stepTimeout, timeout, pace, show, screenshots, trace, record,
                           registerFile, lab, twoFace});
    }
};

bool ReadWhole(const QString& text, int minimum, int* value) {
    bool ok = false;
    const int read = text.toInt(&ok);
    if (!ok || read < minimum) {
        return false;
    }
    *value = read;
    return true;
}

bool ReadDemoOptions(const Parser& p, DemoOptions* options, QString* error) {
    if (!p.parser.isSet(p.address)) {
        *error = QStringLiteral("--address HOST:PORT is needed (the simulator's)");
        return false;
    }
    CheckPlan& plan = options->plan;
    plan.address = p.parser.value(p.address);
    QString host;
    std::uint16_t port = 0;
    QString reason;
    if (!ParseTrackerAddress(plan.address, &host, &port, &reason)) {
        *error = QStringLiteral("--address %1: %2").arg(plan.address, reason);
        return false;
    }
    if (!IsLoopbackAddress(plan.address)) {
        *error = QStringLiteral(
                     "--address %1 is not on this machine: the demo only drives a "
                     "simulator at 127.x.y.z or ::1")
                     .arg(plan.address);
        return false;
    }
    if (p.parser.isSet(p.compensation)) {
        plan.compensation = p.parser.value(p.compensation);
    }
    if (p.parser.isSet(p.targetSerial)) {
        plan.targetSerial = p.parser.value(p.targetSerial);
    }
    plan.stabilityControl = !p.parser.isSet(p.noStability);
    options->twoFace = p.parser.isSet(p.twoFace);
    if (p.parser.isSet(p.expectedError)) {
        bool ok = false;
        options->expectedError = p.parser.value(p.expectedError).toDouble(&ok);
        if (!ok) {
            *error = QStringLiteral("--expected-error needs a number of mm");
            return false;
        }
    }
    if ((p.parser.isSet(p.stepTimeout) &&
         !ReadWhole(p.parser.value(p.stepTimeout), 1, &plan.stepTimeoutMs)) ||
        (p.parser.isSet(p.timeout) &&
         !ReadWhole(p.parser.value(p.timeout), 1, &options->timeoutSeconds)) ||
        (p.parser.isSet(p.pace) && !ReadWhole(p.parser.value(p.pace), 0, &plan.paceMs))) {
        *error = QStringLiteral(
            "--step-timeout, --timeout and --pace take whole numbers (the "
            "timeouts at least 1)");
        return false;
    }
    options->workDir = p.parser.value(p.workDir);
    options->screenshotDir = p.parser.value(p.screenshots);
    options->show = p.parser.isSet(p.show);
    options->trace = p.parser.isSet(p.trace);
    options->recordPath = p.parser.value(p.record);
    if (p.parser.isSet(p.record) && options->recordPath.isEmpty()) {
        *error = QStringLiteral("--record needs a file name");
        return false;
    }
    options->registerPath = p.parser.value(p.registerFile);
    if (p.parser.isSet(p.registerFile) && options->registerPath.isEmpty()) {
        *error = QStringLiteral("--register needs a file name");
        return false;
    }
    options->labConnInfo = p.parser.value(p.lab).trimmed();
    if (!options->labConnInfo.isEmpty()) {
        if (options->registerPath.isEmpty()) {
            *error = QStringLiteral("--lab needs --register: the lab is given what it keeps");
            return false;
        }
        if (const std::optional<QString> refusal = app::LabConnInfoRefusal(options->labConnInfo)) {
            *error = QStringLiteral("--lab: ") + *refusal;
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<int> ParseDemoOptions(const QStringList& arguments, DemoOptions* options) {
    Parser p;
    if (const std::optional<int> answered = p.line.Answer(p.line.Parse(arguments))) {
        return answered;
    }
    QString error;
    if (!ReadDemoOptions(p, options, &error)) {
        return p.line.Refuse(error);
    }
    return std::nullopt;
}

bool IsLoopbackAddress(const QString& address) {
    QString host;
    std::uint16_t port = 0;
    if (!ParseTrackerAddress(address, &host, &port, nullptr)) {
        return false;
    }
    static const QRegularExpression loopback(
        QStringLiteral("^127\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    return loopback.match(host).hasMatch() || host == QLatin1String("::1");
}

}  // namespace demo
