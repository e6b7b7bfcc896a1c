#include "platform/dejavu_font.h"

#include <QFontDatabase>
#include <QString>

namespace platform {

void EnsureDejaVuSans() {
    static const bool known = [] {
        if (QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans"))) {
            return true;
        }
        // The resource exists in the Windows build only; elsewhere nothing is added.
        const bool regular =
            QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSans.ttf")) >= 0;
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSans-Bold.ttf"));
        return regular;
    }();
    static_cast<void>(known);
}

}  // namespace platform
