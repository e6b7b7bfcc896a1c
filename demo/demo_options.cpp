#include "demo/demo_options.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace demo {
namespace {

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Shows this help.")};
    QCommandLineOption address{QStringLiteral("address"),
                               QStringLiteral("The simulator's address, 127.x.y.z:PORT."),
                               QStringLiteral("HOST:PORT")};
    QCommandLineOption compensation{QStringLiteral("compensation"),
                                    QStringLiteral("Current compensation typed (default 0.0150)."),
                                    QStringLiteral("MM")};
    QCommandLineOption targetSerial{QStringLiteral("target-serial"),
                                    QStringLiteral("Target serial number typed (default TS-0815)."),
                                    QStringLiteral("TEXT")};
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
    QCommandLineOption trace{QStringLiteral("trace"),
                             QStringLiteral("Keep the link's trace lines on standard error.")};

    Parser() {
        parser.setApplicationDescription(QStringLiteral(
            "Runs a whole additive-constant check on the Morvane dialog against a tracker "
            "simulator, pressing the dialog's buttons in the operator's order, and prints the "
            "protocol.\n\nExit codes: 0 check done; 1 bad command line; 2 a step failed or "
            "timed out; 3 the deviation disagrees with --expected-error; 4 --timeout passed."));
        parser.addOptions({help, address, compensation, targetSerial, noStability, expectedError,
                           workDir, stepTimeout, timeout, pace, show, screenshots, trace});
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

}  // namespace

bool ParseDemoOptions(const QStringList& arguments, DemoOptions* options, QString* error) {
    Parser p;
    if (!p.parser.parse(arguments)) {
        *error = p.parser.errorText();
        return false;
    }
    if (!p.parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument '%1'").arg(p.parser.positionalArguments()[0]);
        return false;
    }
    options->help = p.parser.isSet(p.help);
    if (options->help) {
        return true;
    }
    if (!p.parser.isSet(p.address)) {
        *error = QStringLiteral("--address HOST:PORT is needed (the simulator's)");
        return false;
    }
    CheckPlan& plan = options->plan;
    plan.address = p.parser.value(p.address);
    if (!IsLoopbackAddress(plan.address)) {
        *error = QStringLiteral(
                     "--address %1 is not on this machine: the demo only drives a "
                     "simulator at 127.x.y.z")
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
    return true;
}

QString DemoUsage() {
    Parser p;
    return p.parser.helpText();
}

bool IsLoopbackAddress(const QString& address) {
    static const QRegularExpression loopback(
        QStringLiteral("^127\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})(:\\d{1,5})?$"));
    const QRegularExpressionMatch match = loopback.match(address);
    if (!match.hasMatch()) {
        return false;
    }
    for (int i = 1; i <= 3; ++i) {
        if (match.captured(i).toInt() > 255) {
            return false;
        }
    }
    return true;
}

}  // namespace demo
