// Opens the history window on the known register and saves a picture of it, for people to
// look at (under Xvfb: xvfb-run -a history_shot OUT.png).
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "dialogs/history_window.h"
#include "tests/register/known_register.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: history_shot OUT.png\n");
        return 2;
    }
    QTemporaryDir dir;
    auto opened = records::Register::Open(dir.filePath("register.sqlite"));
    if (!opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.Error().message));
        return 1;
    }
    records_test::FillKnownRegister(*opened.Value());
    records::HistoryWindow window(*opened.Value(), QStringLiteral("AT-1"));
    window.show();
    bool saved = false;
    QTimer::singleShot(800, &window, [&] {
        saved = window.grab().save(QString::fromLocal8Bit(argv[1]));
        window.accept();
    });
    app.exec();
    return saved ? 0 : 1;
}
