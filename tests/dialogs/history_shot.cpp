// Opens the history window on the known register and saves a picture of it, for people to
// look at (under Xvfb: xvfb-run -a history_shot OUT.png). With "drift" after it: tracker DR-3
// of the drift register, with its trend and forecast, and beside the picture the certificate
// of its newest check (OUT.png with .pdf for .png). With "two-face": tracker AT-1 with three
// two-face checks besides, on the two-face page.
#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <string>

#include <QDateTime>
#include <QTabWidget>

#include "dialogs/history_window.h"
#include "tests/register/drift_register.h"
#include "tests/register/known_register.h"
#include "tests/register/two_face_register.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool drift = argc == 3 && std::string(argv[2]) == "drift";
    const bool twoFace = argc == 3 && std::string(argv[2]) == "two-face";
    if (argc != 2 && !drift && !twoFace) {
        std::fprintf(stderr, "usage: history_shot OUT.png [drift|two-face]\n");
        return 2;
    }
    QTemporaryDir dir;
    auto opened = records::Register::Open(dir.filePath("register.sqlite"));
    if (!opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.Error().message));
        return 1;
    }
    if (drift) {
        records_test::FillDriftRegister(*opened.Value());
    } else {
        records_test::FillKnownRegister(*opened.Value());
    }
    if (twoFace) {
        records_test::SecondConnection other(opened.Value()->Path());
        const struct {
            double backHzError, angleSd;
            int month;
        } checks[] = {{0, 0.0003, 9}, {0.002, 0.0003, 10}, {0, 0.002, 12}};
        for (const auto& c : checks) {
            const records_test::RecordedTwoFace kept = records_test::RecordTwoFace(
                *opened.Value(), records_test::TwoFaceReadings(c.backHzError, c.angleSd),
                QStringLiteral("AT-1"));
            other.Rows(QStringLiteral("UPDATE checks SET created_at = ? WHERE id = ?"),
                       {QDateTime(QDate(2026, c.month, 2), QTime(10, 0), Qt::UTC)
                            .toString(Qt::ISODateWithMs),
                        kept.checkId});
        }
    }
    records::HistoryWindow window(*opened.Value(), QString::fromLatin1(drift ? "DR-3" : "AT-1"));
    if (twoFace) {
        window.Tabs()->setCurrentIndex(1);
    }
    window.show();
    bool saved = false;
    QTimer::singleShot(800, &window, [&] {
        const QString picture = QString::fromLocal8Bit(argv[1]);
        saved = window.grab().save(picture);
        if (drift) {
            QString certificate = picture;
            certificate.replace(QRegularExpression(QStringLiteral("\\.png$")), QString());
            saved = saved && window.SaveCertificate(0, certificate + QStringLiteral(".pdf"));
        }
        window.accept();
    });
    app.exec();
    return saved ? 0 : 1;
}
