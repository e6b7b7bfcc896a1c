// GoogleTest main for tests that build widgets: the QApplication must exist before any test
// constructs the dialog.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/widget_desktop.h"

int main(int argc, char** argv) {
    // Test discovery runs the binary at build time without the test environment; without a
    // display it must still start.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Message boxes as the program shows them, where a test installs no desktop of its own.
    platform::UseWidgetDesktop();
    return RUN_ALL_TESTS();
}
