// Everything that reaches the operator's desk goes through Desktop: message boxes, tones and
// opening a file with its default program. The program uses the real implementation; tests
// install a RecordingDesktop so that the same dialog code runs unattended.
#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace platform {

// Which answer of a question loses nothing: the default (Enter) and the answer to Escape.
enum class SafeAnswer { No, Yes };

class Desktop {
  public:
    virtual ~Desktop() = default;
    // Modal box with one OK button and the warning icon, titled with the application name.
    // Runs a nested event loop: socket notifications are handled while it is open.
    virtual void MessageBox(const QString& text) = 0;
    // A tone of the given frequency and length. Never fails or blocks for long when there is
    // no sound device.
    virtual void Beep(int frequencyHz, int durationMs) = 0;
    // Opens the file with the desktop's default program. False when no program could be
    // started for it (the caller tells the operator where the file is).
    virtual bool OpenFile(const QString& path) = 0;
    // Modal question with two buttons, the safe one the default and the answer to Escape
    // (no, unless told otherwise). True when the operator chose yes. Runs a nested event
    // loop like MessageBox.
    virtual bool Ask(const QString& question, const QString& yes, const QString& no,
                     SafeAnswer safe = SafeAnswer::No) = 0;
};

// The installed desktop: the real one unless a test installed another. A program with windows
// makes its message boxes the real desktop (platform/widget_desktop.h); without, the real one
// shows nothing and answers every question with its safe answer.
Desktop& TheDesktop();
// Installs a desktop (nullptr restores the real one).
void SetDesktop(Desktop* desktop);
// Makes a desktop the real one (nullptr: the one without windows).
void SetRealDesktop(Desktop* desktop);

// Records instead of showing or sounding. A test may set onMessageBox to run code while the
// "box" is open (for example, to spin the event loop as a real modal box would).
class RecordingDesktop : public Desktop {
  public:
    RecordingDesktop() { SetDesktop(this); }
    ~RecordingDesktop() override { SetDesktop(nullptr); }
    void MessageBox(const QString& text) override {
        messages.push_back(text);
        if (onMessageBox) {
            onMessageBox(text);
        }
    }
    void Beep(int frequencyHz, int durationMs) override {
        beeps.emplace_back(frequencyHz, durationMs);
    }
    // Recorded; fails when openFails is set (a desktop without a program for the file).
    bool OpenFile(const QString& path) override {
        opened.push_back(path);
        return !openFails;
    }
    // Answers with `answer`, unless onQuestion is set (which then answers). Keeps which
    // answer each question made the safe one.
    bool Ask(const QString& question, const QString&, const QString&,
             SafeAnswer safe = SafeAnswer::No) override {
        questions.push_back(question);
        safeAnswers.push_back(safe);
        return onQuestion ? onQuestion(question) : answer;
    }

    QStringList messages;
    QStringList questions;
    std::vector<SafeAnswer> safeAnswers;
    bool answer = false;
    bool openFails = false;
    std::function<bool(const QString&)> onQuestion;
    std::vector<std::pair<int, int>> beeps;
    QStringList opened;
    std::function<void(const QString&)> onMessageBox;
};

// Loads a bitmap by bare file name from the current directory, else as morvane/NAME from the
// data directories (QStandardPaths: XDG_DATA_HOME, XDG_DATA_DIRS); never from the program's
// own folder. A missing or unreadable file gives a null pixmap.
QPixmap LoadBitmap(const QString& bareFileName);

void Sleep(int milliseconds);

}  // namespace platform
