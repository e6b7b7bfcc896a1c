#include "platform/widget_desktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "platform/desktop.h"
#include "platform/main_window.h"
#include "platform/tone.h"

namespace platform {
namespace {

class WidgetDesktop : public Desktop {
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

}  // namespace

void UseWidgetDesktop() {
    static WidgetDesktop desktop;
    SetRealDesktop(&desktop);
}

}  // namespace platform
