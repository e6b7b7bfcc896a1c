#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include "app/quillet_app.h"
#include "platform/parent_console.h"

namespace {

// MORVANE_EXIT_WHEN_IDLE=1, for start-up measurements: once the first dialog has painted and
// the events queued with that paint have run, it is closed as its Close button would close
// it, and the program ends normally.
class CloseWhenIdle : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() == QEvent::Paint && dialog != nullptr && dialog->isWindow()) {
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, dialog, &QDialog::reject);
        }
        return false;
    }
};

void CloseWhenIdleIfAsked() {
    if (qEnvironmentVariableIntValue("MORVANE_EXIT_WHEN_IDLE") == 1) {
        QCoreApplication::instance()->installEventFilter(
            new CloseWhenIdle(QCoreApplication::instance()));
    }
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(CloseWhenIdleIfAsked)

int main(int argc, char** argv) {
    platform::UseParentConsole();
    CQuilletApp app(argc, argv);
    return app.Run();
}
