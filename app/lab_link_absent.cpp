// A build without libpq: no lab register; the local register works as ever.
#include "app/lab_link.h"

namespace app {

std::optional<QString> LabConnInfoRefusal(const QString&) {
    return QStringLiteral("this build of Morvane has no lab register (it was built without libpq)");
}

std::unique_ptr<LabLink> StartLabLink(const QString&, const QString&, std::function<void()>) {
    return nullptr;
}

}  // namespace app
