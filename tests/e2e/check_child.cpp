// A whole check on the real dialog with a check register, as a child process that a test
// can kill: the dialog opens the register and offers an unfinished series as the program does
// at start, then the operator's presses run. After each Store it prints "stored N" and waits
// for a line on standard input before going on, so the test picks the moment to kill it.
//
//   check_child ADDRESS REGISTER yes|no    (yes: an unfinished series is resumed)
//
// Prints "protocol PATH" and exits 0 once the report is written; "failed: WHY", exit 1.
#include <QApplication>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/quillet_dlg.h"
#include "demo/check_driver.h"
#include "demo/unattended_desktop.h"
#include "register/register_result.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: check_child ADDRESS REGISTER yes|no\n");
        return 2;
    }
    const auto log = [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); };
    demo::UnattendedDesktop desktop(log);
    desktop.SetAnswer(args[3] == QLatin1String("yes"));

    CQuilletDlg dlg;
    if (!dlg.OnInitDialog()) {
        std::printf("failed: the dialog did not start\n");
        return 1;
    }
    dlg.UseRegister(records::Result<QString>(args[2]));
    dlg.OfferResume();

    demo::CheckDriver driver(dlg, desktop, log);
    driver.SetStepHook([&dlg](const QString& step) {
        if (!step.contains(QLatin1String("-stored-"))) {
            return;
        }
        std::printf("stored %d\n", static_cast<int>(dlg.Session().Check().Series().Count()));
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
    });
    demo::CheckPlan plan;
    plan.address = args[1];
    plan.compensation = QStringLiteral("0.0150");
    plan.targetSerial = QStringLiteral("TS-42");
    plan.stabilityControl = true;
    plan.stepTimeoutMs = 30000;
    if (!driver.Run(plan)) {
        std::printf("failed: %s\n", qPrintable(driver.Failure()));
        return 1;
    }
    std::printf("protocol %s\n", qPrintable(driver.ReportPath()));
    return 0;
}
