// morvane-demo: a whole check on the real dialog against a tracker simulator, unattended
// (demo/demo_run.h does the run).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "cli/command_line.h"
#include "demo/demo_options.h"
#include "demo/demo_run.h"

int main(int argc, char** argv) {
    demo::DemoOptions options;
    if (const std::optional<int> answered =
            demo::ParseDemoOptions(cli::Arguments(argc, argv), &options)) {
        return *answered;
    }
    if (!options.show) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    demo::ArmWholeRunTimeout(options.timeoutSeconds);
    // Qt wants a private runtime directory; as root there is often none.
    std::optional<QTemporaryDir> runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtimeDir.emplace(QDir::temp().filePath(QStringLiteral("morvane-demo-runtime-XXXXXX")));
        if (runtimeDir->isValid()) {
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir->path()));
        }
    }

    QApplication application(argc, argv);
    // Recorded with every check in the register and the lab, as the window does.
    QCoreApplication::setApplicationVersion(cli::Version());
    return demo::RunDemo(options);
}
