// The tool as a user starts it, with a stand-in for the operator: the same program (the
// application object, the dialog, the real desktop, the trace as configured), plus an event
// filter that presses Connect once the window has painted and closes the "Connection
// succesful" box. When the link ends (the "Connection lost" box), it waits a moment for the
// window to catch up, prints the position text the window shows and ends the program.
// The paced-stream benchmark starts it; it is no benchmark itself.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

#include "app/quillet_app.h"

namespace {

// Long enough for a display refresh of a few tens of Hz to have shown the last packet.
constexpr int kSettleMs = 200;

class StandInOperator : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || !widget->isWindow()) {
            return false;
        }
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && event->type() == QEvent::Show) {
            if (box->text().startsWith(QStringLiteral("Connection lost"))) {
                QTimer::singleShot(kSettleMs, this, &StandInOperator::ReportAndQuit);
            } else {
                QTimer::singleShot(0, box, &QDialog::accept);
            }
            return false;
        }
        if (event->type() == QEvent::Paint && m_dialog == nullptr &&
            qobject_cast<QDialog*>(widget) != nullptr) {
            m_dialog = widget;
            if (auto* connect = m_dialog->findChild<QAbstractButton*>(QStringLiteral("1000"))) {
                QTimer::singleShot(0, connect, &QAbstractButton::click);
            }
        }
        return false;
    }

  private:
    void ReportAndQuit() {
        const auto* position = m_dialog->findChild<QLabel*>(QStringLiteral("1006"));
        std::printf("%s\n", position ? qPrintable(position->text()) : "");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    QWidget* m_dialog = nullptr;
};

void InstallStandIn() {
    QCoreApplication::instance()->installEventFilter(
        new StandInOperator(QCoreApplication::instance()));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallStandIn)

int main(int argc, char** argv) {
    CQuilletApp app(argc, argv);
    return app.Run();
}
