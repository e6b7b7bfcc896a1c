#include "platform/file_path.h"

#include <QFile>

namespace platform {

std::string Utf8FileName(const QString& name) {
    return name.toStdString();
}

std::filesystem::path FileSystemPath(const QString& name) {
#ifdef _WIN32
    return std::filesystem::path(name.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(name).toStdString());
#endif
}

}  // namespace platform
