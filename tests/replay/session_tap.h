// SessionTap: records what the tool receives. A relay on 127.0.0.1 between the tool and a
// tracker server on loopback: the tool connects to the tap instead of the server, every byte
// passes both ways unchanged, and what the server sends is kept per connection, to be cut
// into packets for a session file. When the server closes, the tap closes the tool's side
// too, so the tool sees exactly what it would have seen; a new connection from the tool opens
// a new one to the server.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net.h"
#include "recording/session_file.h"

namespace replay {

class SessionTap {
  public:
    // Relays to the server at 127.0.0.1:serverPort; listens on a port the system chooses.
    explicit SessionTap(std::uint16_t serverPort);
    ~SessionTap();
    SessionTap(const SessionTap&) = delete;
    SessionTap& operator=(const SessionTap&) = delete;

    // "127.0.0.1:PORT", for the tool's address field.
    QString Address() const;
    // Every connection so far, the server's bytes cut into packets by their size field (a
    // size no packet can have, or a packet cut off by a close, ends the cutting: the rest is
    // kept as one line).
    Session Recorded() const;

  private:
    struct Link {
        net::Socket client = net::kNoSocket;
        net::Socket server = net::kNoSocket;
    };
    void Run();
    void Accept();
    void CloseLink(bool byServer);
    bool Relay(net::Socket from, net::Socket to, bool fromServer);

    net::Socket m_listenFd = net::kNoSocket;
    std::unique_ptr<net::Waker> m_wake;
    std::uint16_t m_port = 0;
    std::uint16_t m_serverPort = 0;
    std::thread m_thread;
    Link m_link;

    mutable std::mutex m_mutex;
    bool m_stop = false;
    struct Raw {
        QByteArray bytes;
        bool closedByServer = false;
    };
    std::vector<Raw> m_connections;
};

}  // namespace replay
