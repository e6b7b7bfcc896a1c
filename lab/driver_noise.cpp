#include "lab/driver_noise.h"

#include <QLoggingCategory>
#include <QStringView>
#include <atomic>
#include <cstring>

namespace records {

Q_LOGGING_CATEGORY(LabDriverCategory, "morvane.lab.driver", QtInfoMsg)

namespace {

// The handler that was installed before the outermost QuietLabDriver.
std::atomic<QtMessageHandler> g_previous{nullptr};

void PassOn(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (const QtMessageHandler previous = g_previous.load()) {
        previous(type, context, message);
    }
}

void Quieted(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg && IsLabDriverNoise(context.category, message)) {
        if (LabDriverCategory().isDebugEnabled()) {
            const QMessageLogContext moved(context.file, context.line, context.function,
                                           LabDriverCategory().categoryName());
            PassOn(QtDebugMsg, moved, message);
        }
        return;
    }
    PassOn(type, context, message);
}

}  // namespace

bool IsLabDriverNoise(const char* category, const QString& message) {
    // Newer Qt versions give the driver a category of its own; older ones write into the
    // default category, where only the driver's own words tell its lines apart.
    if (category != nullptr && std::strncmp(category, "qt.sql.", 7) == 0) {
        return true;
    }
    if (category != nullptr && std::strcmp(category, "default") != 0) {
        return false;
    }
    return message.startsWith(QLatin1String("QPSQLDriver::")) ||
           message.startsWith(QLatin1String("QPSQLResult::")) ||
           message.startsWith(QLatin1String("Unable to free statement"));
}

QuietLabDriver::QuietLabDriver() : m_previous(qInstallMessageHandler(&Quieted)) {
    if (m_previous != &Quieted) {
        g_previous.store(m_previous);
    }
}

QuietLabDriver::~QuietLabDriver() {
    qInstallMessageHandler(m_previous);
}

}  // namespace records
