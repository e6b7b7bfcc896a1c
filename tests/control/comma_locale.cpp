/*
 * Switches the C library and Qt's default locale to German while an object lives, and puts both
 * back when it goes. The constructor first tries a locale that is already installed; only if that
 * fails does BuildLocale prepare one for a second try, and a failure leaves its text in the
 * reason. Active judges by a number actually formatted, so callers ask it before relying on the
 * comma. The settings belong to the whole process, so they also reach code that never sees the
 * object.
 */
#include "tests/control/comma_locale.h"

#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

#ifdef _WIN32
// The C runtime's own German locale; there is nothing to build.
constexpr const char* kLocaleName = "German_Germany.1252";

bool BuildLocale(QString* reason) {
    *reason = QStringLiteral("the C runtime does not know %1").arg(QLatin1String(kLocaleName));
    return false;
}
#else
constexpr const char* kLocaleName = "de_DE.UTF-8";

// Builds the locale once per process; later instances reuse the directory.
bool BuildLocale(QString* reason) {
    // Static, so the directory outlives the single CommaLocale and is removed at process end. The
    // flag is set only after success, so a failed attempt is tried again by the next instance.
    static QTemporaryDir dir;
    static bool built = false;
    if (!built) {
        if (!dir.isValid()) {
            *reason = QStringLiteral("no temporary directory");
            return false;
        }
        // A negative code means that localedef could not be started or crashed, so it ends in the
        // same message as a failed build.
        const int rc = QProcess::execute(
            QStringLiteral("localedef"),
            {"-i", "de_DE", "-f", "UTF-8", dir.filePath(QString::fromLatin1(kLocaleName))});
        if (rc != 0) {
            *reason =
                QStringLiteral("localedef failed (%1); is the Debian package locales installed?")
                    .arg(rc);
            return false;
        }
        built = true;
    }
    // Set on every call, also when nothing is built, because the destructor removes the variable
    // each time.
    qputenv("LOCPATH", dir.path().toLocal8Bit());
    return true;
}
#endif

}  // namespace

// The name is copied into a string at once, since the buffer setlocale returns may be overwritten
// by the next call.
CommaLocale::CommaLocale() : m_previousC(std::setlocale(LC_ALL, nullptr)), m_previousQt(QLocale()) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (std::setlocale(LC_ALL, kLocaleName) == nullptr && BuildLocale(&m_reason) &&
        std::setlocale(LC_ALL, kLocaleName) == nullptr) {
        m_reason = QStringLiteral("setlocale(%1) failed").arg(QLatin1String(kLocaleName));
    }
}

CommaLocale::~CommaLocale() {
    // Removed before the old locale is set again, so that its name is looked up in the system's
    // own directories.
    qunsetenv("LOCPATH");
    std::setlocale(LC_ALL, m_previousC.c_str());
    QLocale::setDefault(m_previousQt);
}

bool CommaLocale::Active() const {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    return std::strcmp(text, "0,5") == 0;
}
