// Standard input cannot be polled on Windows (WSAPoll takes sockets only), so a thread reads it
// and wakes the loop through a waker; the console's stop events wake it the same way.
#include "sim/console.h"  // first: it brings winsock2.h, which must come before windows.h

#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace sim {

// Shared with the reading thread, which may outlive the console while it blocks in a read.
struct InputState {
    std::mutex mutex;
    std::string arrived;
    bool ended = false;
    net::Waker wake;
};

struct Console::Impl {
    std::shared_ptr<InputState> input = std::make_shared<InputState>();
    bool inputOpen = true;
    long wakeSlot = -1;
};

namespace {

std::atomic<bool> g_stopRequested{false};
// The control handler reaches the console's waker through this; one console per process.
std::shared_ptr<InputState> g_input;
std::mutex g_inputMutex;

BOOL WINAPI OnControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_SHUTDOWN_EVENT: {
            g_stopRequested = true;
            std::lock_guard lock(g_inputMutex);
            if (g_input) {
                g_input->wake.Wake();
            }
            return TRUE;
        }
        default:
            return FALSE;
    }
}

void ReadInput(std::shared_ptr<InputState> state) {
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        const bool ok = in != nullptr && in != INVALID_HANDLE_VALUE &&
                        ::ReadFile(in, buffer, sizeof buffer, &got, nullptr);
        std::lock_guard lock(state->mutex);
        if (!ok || got == 0) {
            state->ended = true;
            state->wake.Wake();
            return;
        }
        state->arrived.append(buffer, got);
        state->wake.Wake();
    }
}

}  // namespace

std::unique_ptr<Console> Console::Open() {
    auto impl = std::make_unique<Impl>();
    if (!impl->input->wake.Valid()) {
        return nullptr;
    }
    {
        std::lock_guard lock(g_inputMutex);
        g_input = impl->input;
    }
    g_stopRequested = false;
    ::SetConsoleCtrlHandler(&OnControl, TRUE);
    std::thread(&ReadInput, impl->input).detach();
    return std::unique_ptr<Console>(new Console(std::move(impl)));
}

Console::Console(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

Console::~Console() {
    ::SetConsoleCtrlHandler(&OnControl, FALSE);
    std::lock_guard lock(g_inputMutex);
    g_input.reset();
}

void Console::AddPollEntries(std::vector<net::PollEntry>* entries, int*) {
    m_impl->wakeSlot = static_cast<long>(entries->size());
    entries->push_back({m_impl->input->wake.Handle(), POLLIN, 0});
}

bool Console::StopRequested(const std::vector<net::PollEntry>&) {
    return g_stopRequested;
}

void Console::TakeInput(const std::vector<net::PollEntry>& entries, std::string* text) {
    if (m_impl->wakeSlot < 0 || entries[m_impl->wakeSlot].revents == 0) {
        return;
    }
    InputState& input = *m_impl->input;
    input.wake.Drain();
    std::lock_guard lock(input.mutex);
    text->append(input.arrived);
    input.arrived.clear();
    if (input.ended) {
        m_impl->inputOpen = false;
    }
}

bool Console::InputOpen() const {
    return m_impl->inputOpen;
}

}  // namespace sim
