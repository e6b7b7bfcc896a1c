#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "sim/console.h"

namespace sim {

struct Console::Impl {
    net::Waker stop;
    bool inputOpen = true;
    // Where this round's entries went (-1: not polled).
    long stopSlot = -1;
    long inputSlot = -1;
};

namespace {

// The signal handler reaches the waker through this; one console per process.
net::Waker* g_stop = nullptr;

void OnSignal(int) {
    if (g_stop != nullptr) {
        g_stop->Wake();
    }
}

// Control lines are read from a terminal only while the simulator is in its foreground: a
// background process that reads its terminal is stopped (SIGTTIN), which would freeze the
// server for its client. Pipes and files are always read.
bool StandardInputReadable() {
    return !isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) == getpgrp();
}

}  // namespace

std::unique_ptr<Console> Console::Open() {
    auto impl = std::make_unique<Impl>();
    if (!impl->stop.Valid()) {
        return nullptr;
    }
    g_stop = &impl->stop;
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A send to a client that has gone must not end the server.
    signal(SIGPIPE, SIG_IGN);
    return std::unique_ptr<Console>(new Console(std::move(impl)));
}

Console::Console(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

Console::~Console() {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    g_stop = nullptr;
}

void Console::AddPollEntries(std::vector<net::PollEntry>* entries, int* timeoutMs) {
    m_impl->stopSlot = static_cast<long>(entries->size());
    entries->push_back({m_impl->stop.Handle(), POLLIN, 0});
    m_impl->inputSlot = -1;
    if (!m_impl->inputOpen) {
        return;
    }
    if (StandardInputReadable()) {
        m_impl->inputSlot = static_cast<long>(entries->size());
        entries->push_back({STDIN_FILENO, POLLIN, 0});
    } else {
        // Look again soon: the operator may bring the simulator to the foreground.
        *timeoutMs = *timeoutMs < 0 ? 500 : std::min(*timeoutMs, 500);
    }
}

bool Console::StopRequested(const std::vector<net::PollEntry>& entries) {
    return m_impl->stopSlot >= 0 && entries[m_impl->stopSlot].revents != 0;
}

void Console::TakeInput(const std::vector<net::PollEntry>& entries, std::string* text) {
    if (m_impl->inputSlot < 0 ||
        (entries[m_impl->inputSlot].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
        return;
    }
    char buffer[4096];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        m_impl->inputOpen = false;
        return;
    }
    text->append(buffer, static_cast<std::size_t>(n));
}

bool Console::InputOpen() const {
    return m_impl->inputOpen;
}

}  // namespace sim
