// The tool as a user starts it, with a stand-in for the operator: the same program (the
// application object, the dialog, the real desktop, the trace as configured), plus a stand-in
// that presses Connect once the window has painted and closes the "Connection succesful" box.
// Then it steps aside: nothing of it runs while the stream is measured. When a line arrives
// on standard input, it prints the position text the window shows and ends the program.
// The paced-stream benchmark starts it; it is no benchmark itself.
#include <unistd.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>

#include "app/quillet_app.h"

namespace {

class StandInOperator : public QObject {
  public:
    StandInOperator() : m_input(STDIN_FILENO, QSocketNotifier::Read) {
        QObject::connect(&m_input, &QSocketNotifier::activated, this,
                         &StandInOperator::ReportAndQuit);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || !widget->isWindow()) {
            return false;
        }
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && event->type() == QEvent::Show) {
            // The connection stands: from here on the program runs on its own.
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, box, &QDialog::accept);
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
        m_input.setEnabled(false);
        const auto* position =
            m_dialog ? m_dialog->findChild<QLabel*>(QStringLiteral("1006")) : nullptr;
        std::printf("%s\n", position ? qPrintable(position->text()) : "");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    QSocketNotifier m_input;
    QWidget* m_dialog = nullptr;
};

void InstallStandIn() {
    auto* standIn = new StandInOperator;
    standIn->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(standIn);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallStandIn)

int main(int argc, char** argv) {
    CQuilletApp app(argc, argv);
    return app.Run();
}
