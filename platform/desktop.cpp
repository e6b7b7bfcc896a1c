#include "platform/desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <chrono>
#include <thread>

#include "platform/tone.h"
#include "platform/trace.h"

namespace platform {
namespace {

// The desktop of a program without windows (or before one has installed its own): nothing is
// asked, so every question has its safe answer; a message goes to the trace.
class QuietDesktop : public Desktop {
  public:
    void MessageBox(const QString& text) override {
        Trace("Message (no window to show it in): %s\n", qPrintable(text));
    }
    void Beep(int frequencyHz, int durationMs) override { PlayTone(frequencyHz, durationMs); }
    bool OpenFile(const QString& path) override {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    }
    bool Ask(const QString&, const QString&, const QString&, SafeAnswer safe) override {
        return safe == SafeAnswer::Yes;
    }
};

Desktop* g_real = nullptr;
Desktop* g_installed = nullptr;

}  // namespace

Desktop& TheDesktop() {
    static QuietDesktop quiet;
    if (g_installed != nullptr) {
        return *g_installed;
    }
    return g_real != nullptr ? *g_real : quiet;
}

void SetDesktop(Desktop* desktop) {
    g_installed = desktop;
}

void SetRealDesktop(Desktop* desktop) {
    g_real = desktop;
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
