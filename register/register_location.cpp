#include "register/register_location.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace records {

Result<QString> DefaultRegisterPath() {
    // The data location follows the application's name; morvane-eval must find the register
    // of morvane, so the name is that of the dialog's program while asking.
    const QString ownName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("morvane"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setApplicationName(ownName);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        return RegisterError{
            Fault::Unwritable,
            QStringLiteral("The folder for the check register (%1) cannot be made.")
                .arg(folder.isEmpty() ? QStringLiteral("the user's data folder")
                                      : QDir::toNativeSeparators(folder))};
    }
    return QDir(folder).filePath(QString::fromLatin1(kRegisterFileName));
}

}  // namespace records
