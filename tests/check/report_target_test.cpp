// A FIFO whose reader goes away while the report is written into it: the write fails with
// the reason, and the program lives on (no SIGPIPE ends it, none is left pending).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "check/report_file.h"
#include "check/report_target.h"
#include "example_series.h"

namespace {

TEST(ReportTarget, AFifoWhoseReaderLeavesFailsWithoutEndingTheProgram) {
    check_test::TempDir dir;
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // Reads a little of what arrives, then goes; the rest of the bytes find no reader.
    std::thread leaving([reader] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0) {
                break;
            }
            std::this_thread::yield();
        }
        ::close(reader);
    });
    const std::string bytes(4u << 20, 'r');  // far more than a pipe holds
    std::string reason;
    const bool written = check::WriteNamedFile(fifo, bytes, &reason);
    leaving.join();
    EXPECT_FALSE(written);
    EXPECT_EQ(reason, fifo + ": cannot write: " + check::SystemErrorText(EPIPE));
    sigset_t pending;
    sigemptyset(&pending);
    ASSERT_EQ(sigpending(&pending), 0);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

}  // namespace
#endif
