#include "check/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace check {
namespace {

bool Fail(std::string* reason, const std::string& path, const char* what, int error) {
    if (reason) {
        *reason = path + ": " + what + ": " + SystemErrorText(error);
    }
    return false;
}

// Permissions of a newly created file: what open(0666) would give under the umask, or those
// of the file being replaced.
mode_t TargetMode(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        return st.st_mode & 07777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string SystemErrorText(int error) {
    return std::strerror(error);
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* reason) {
    const std::filesystem::path target(path);
    const std::filesystem::path dir =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "." + std::string.
    std::string name(".");
    name += target.filename().string();
    name += ".XXXXXX";
    std::string temp = (dir / name).string();

    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return Fail(reason, path, "cannot create a file in its directory", errno);
    }
    auto abandon = [&](const char* what) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return Fail(reason, path, what, error);
    };
    if (::fchmod(fd, TargetMode(path)) != 0) {
        return abandon("cannot set permissions");
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return abandon("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        return abandon("cannot write to disk");
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return Fail(reason, path, "cannot write", error);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return Fail(reason, path, "cannot replace", error);
    }
    // Make the rename itself durable; a failure here no longer endangers the report.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace check
