#include "check/report_target.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "check/report_file.h"

namespace check {
namespace {

bool Fail(std::string* reason, const std::string& path, const std::string& what) {
    if (reason) {
        *reason = path + ": " + what;
    }
    return false;
}

bool FailWith(std::string* reason, const std::string& path, const char* what, int error) {
    return Fail(reason, path, std::string(what) + ": " + SystemErrorText(error));
}

const char* KindOf(mode_t mode) {
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "neither a file, a character device nor a FIFO";
}

// A write to a FIFO whose reader has gone raises SIGPIPE, which would end the program; while
// this lives the signal is held back for this thread, and one that arose is taken off.
class HeldBrokenPipe {
  public:
    HeldBrokenPipe() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &m_previous);
    }
    ~HeldBrokenPipe() {
        if (m_raised && !m_wasPending) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec now{};
            while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    HeldBrokenPipe(const HeldBrokenPipe&) = delete;
    HeldBrokenPipe& operator=(const HeldBrokenPipe&) = delete;
    void Raised() { m_raised = true; }

  private:
    sigset_t m_previous{};
    bool m_wasPending = false;
    bool m_raised = false;
};

// Writes bytes into the device or FIFO at path as it is: opened without creating or
// truncating anything.
bool WriteThrough(const std::string& path, std::string_view bytes, std::string* reason) {
    // Non-blocking, so that a FIFO without a reader fails (ENXIO) instead of waiting; no
    // terminal becomes this program's controlling one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO) {
            return Fail(reason, path, "a FIFO that nobody reads; nothing written");
        }
        return FailWith(reason, path, "cannot open", errno);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !(S_ISCHR(opened.st_mode) || S_ISFIFO(opened.st_mode))) {
        ::close(fd);
        return Fail(reason, path, "changed while it was opened; nothing written");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        return FailWith(reason, path, "cannot write", error);
    }
    HeldBrokenPipe held;
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            if (error == EPIPE) {
                held.Raised();
            }
            ::close(fd);
            return FailWith(reason, path, "cannot write", error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        return FailWith(reason, path, "cannot write", errno);
    }
    return true;
}

}  // namespace

bool WriteNamedFile(const std::string& path, std::string_view bytes, std::string* reason) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) {
        if (errno == ENOENT) {
            return ReplaceFile(path, bytes, reason);  // nothing there yet: made
        }
        return FailWith(reason, path, "cannot be looked at", errno);
    }
    struct stat followed = named;
    const bool link = S_ISLNK(named.st_mode);
    if (link && ::stat(path.c_str(), &followed) != 0) {
        if (errno == ENOENT) {
            return Fail(reason, path,
                        "a symbolic link to a file that does not exist; nothing written");
        }
        return FailWith(reason, path, "cannot follow the symbolic link", errno);
    }
    if (S_ISREG(followed.st_mode)) {
        if (!link) {
            return ReplaceFile(path, bytes, reason);
        }
        // The file the link names is replaced in its own folder; the link itself stays.
        std::error_code error;
        const std::filesystem::path target = std::filesystem::canonical(path, error);
        if (error) {
            return Fail(reason, path, "cannot follow the symbolic link: " + error.message());
        }
        return ReplaceFile(target.string(), bytes, reason);
    }
    if (S_ISCHR(followed.st_mode) || S_ISFIFO(followed.st_mode)) {
        return WriteThrough(path, bytes, reason);
    }
    if (S_ISDIR(followed.st_mode)) {
        // As the replace itself would say it.
        return FailWith(reason, path, "cannot replace", EISDIR);
    }
    return Fail(reason, path,
                std::string("is ") + KindOf(followed.st_mode) + "; nothing written (name a file)");
}

}  // namespace check
