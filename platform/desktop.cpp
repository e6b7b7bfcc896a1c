#include "platform/desktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <chrono>
#include <thread>

#include "platform/main_window.h"
#include "platform/tone.h"
#include "platform/trace.h"

namespace platform {
namespace {

class RealDesktop : public Desktop {
  public:
    void MessageBox(const QString& text) override {
        // The dialog as parent keeps the box centred on it and modal to it.
        QWidget* parent = dynamic_cast<QWidget*>(AfxGetMainWnd());
        QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                        QMessageBox::Ok, parent);
        box.exec();
    }
    void Beep(int frequencyHz, int durationMs) override {
        if (!PlayTone(frequencyHz, durationMs)) {
            QApplication::beep();
        }
    }
    bool OpenFile(const QString& path) override {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    }
    bool Ask(const QString& question, const QString& yes, const QString& no,
             SafeAnswer safe) override {
        QWidget* parent = dynamic_cast<QWidget*>(AfxGetMainWnd());
        QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), question,
                        QMessageBox::NoButton, parent);
        QPushButton* yesButton = box.addButton(yes, QMessageBox::YesRole);
        QPushButton* noButton = box.addButton(no, QMessageBox::NoRole);
        QPushButton* safeButton = safe == SafeAnswer::Yes ? yesButton : noButton;
        box.setDefaultButton(safeButton);
        box.setEscapeButton(safeButton);
        box.exec();
        return box.clickedButton() == yesButton;
    }
};

Desktop* g_installed = nullptr;

}  // namespace

Desktop& TheDesktop() {
    static RealDesktop real;
    return g_installed != nullptr ? *g_installed : real;
}

void SetDesktop(Desktop* desktop) {
    g_installed = desktop;
}

QPixmap LoadBitmap(const QString& bareFileName) {
    // The current directory wins, so an operator can put pictures of their own beside the
    // report; then the data directories (XDG_DATA_HOME, then XDG_DATA_DIRS: /usr/local/share
    // and /usr/share unless set), where the package installs them under morvane/.
    QString path = QDir::current().filePath(bareFileName);
    if (!QFileInfo::exists(path)) {
        path = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                      QStringLiteral("morvane/") + bareFileName);
    }
    if (path.isEmpty()) {
        Trace(
            "Picture %s is neither in the current directory nor in a data directory's "
            "morvane/\n",
            qPrintable(bareFileName));
        return QPixmap();
    }
    // An unreadable file leaves the picture empty, like a missing one.
    return QPixmap(path);
}

void Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
