// ScriptedServer: a tracker stand-in for tests, listening on 127.0.0.1 only.
//
// All socket work happens on the server's own thread, so the test thread stays free to run the
// Qt event loop (the dialog's socket notifier needs it). Sends are queued and written by that
// thread in order, each chunk after its delay; CloseClient is queued behind them, so "send this,
// then hang up" keeps its order. Incoming bytes are kept whole and also cut into packets by
// their little-endian size field; a packet handler, if set, runs on the server thread for each
// complete packet and may queue answers with Send.
//
// One client at a time: a new connection replaces the previous client (which is closed), so
// a test can watch the program reconnect with a fresh socket.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net.h"

class ScriptedServer {
  public:
    // Called on the server thread with each complete packet the client sent.
    using PacketHandler = std::function<void(const QByteArray& packet)>;

    // Listens on 127.0.0.1 with a port the system chooses. Aborts the test program if no
    // listening socket can be made (nothing else could work then).
    ScriptedServer();
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::uint16_t Port() const { return m_port; }
    // "127.0.0.1:PORT", as typed into the address field.
    QString Address() const;

    // The waits pump Qt events (when an application object exists) while they wait, so that
    // socket notifications and timers of the code under test keep running.
    bool WaitForClient(int timeoutMs);
    // Until the current client has gone (it closed, or CloseClient took effect).
    bool WaitForDisconnect(int timeoutMs);
    // Until at least byteCount bytes / packetCount packets arrived since the server started.
    bool WaitForReceived(int byteCount, int timeoutMs);
    bool WaitForPackets(int packetCount, int timeoutMs);
    // Until every queued send and close has been carried out.
    bool WaitForSent(int timeoutMs);

    // Queues bytes for the current (or next) client. With chunkSize > 0 they go out in pieces
    // of that size; each piece waits delayMs after the previous action first.
    void Send(const QByteArray& bytes, int chunkSize = 0, int delayMs = 0);
    // Queues closing the current client's connection, after everything queued before it.
    void CloseClient(int delayMs = 0);

    void SetPacketHandler(PacketHandler handler);

    // Everything received so far (all clients), and the complete packets cut from it.
    QByteArray Received() const;
    std::vector<QByteArray> Packets() const;
    bool HasClient() const;
    int ClientsAccepted() const;

  private:
    struct Action {
        enum class Kind { Data, Close } kind;
        QByteArray bytes;
        int delayMs;
    };

    void Run();
    void Wake();
    void AcceptClient();
    void ReadClient();
    void DropClient();
    // Carries out due actions; returns the poll timeout until the next one (-1: none due).
    int WriteDue(bool* wantWrite);
    bool WaitFor(const std::function<bool()>& done, int timeoutMs) const;

    net::Socket m_listenFd = net::kNoSocket;
    std::unique_ptr<net::Waker> m_wake;
    std::uint16_t m_port = 0;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    bool m_stop = false;
    net::Socket m_clientFd = net::kNoSocket;
    int m_accepted = 0;
    std::deque<Action> m_actions;
    bool m_headStarted = false;  // the head action's delay is running
    std::int64_t m_headDueMs = 0;
    int m_headWritten = 0;  // bytes of the head action already written
    QByteArray m_received;
    QByteArray m_pending;     // bytes of an incomplete packet of the current client
    bool m_unframed = false;  // the client sent a size no packet can have: stop cutting
    std::vector<QByteArray> m_packets;
    PacketHandler m_handler;
};

// A loopback port on which nothing listens: bound, never listened on, then released.
std::uint16_t UnusedLoopbackPort();
