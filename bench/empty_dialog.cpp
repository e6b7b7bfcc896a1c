// The start-up reference: the least a Qt Widgets program with a dialog does. It shows an empty
// QDialog modally and, like the tool under MORVANE_EXIT_WHEN_IDLE=1, closes it once it has
// painted and the events queued with that paint have run.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

namespace {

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

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    CloseWhenIdle closer;
    app.installEventFilter(&closer);
    QDialog dialog;
    dialog.exec();
    return 0;
}
