// What the simulator's loop hears besides its sockets: a request to stop (SIGINT or SIGTERM;
// on Windows Ctrl+C, Ctrl+Break or the console window closing) and the control lines on
// standard input. Both arrive as entries that net::Poll waits on with the sockets.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/net.h"

namespace sim {

class Console {
  public:
    // Installs the stop handlers. Null when that cannot be done.
    static std::unique_ptr<Console> Open();
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Appends what the loop waits on this round (entries) and may shorten its wait.
    void AddPollEntries(std::vector<net::PollEntry>* entries, int* timeoutMs);
    // After the poll, over the same entries.
    bool StopRequested(const std::vector<net::PollEntry>& entries);
    // Appends the input that arrived to text; InputOpen turns false at its end.
    void TakeInput(const std::vector<net::PollEntry>& entries, std::string* text);
    bool InputOpen() const;

    struct Impl;

  private:
    explicit Console(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace sim
