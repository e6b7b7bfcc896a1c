// CMySocket: the one TCP connection to the tracker server.
//
// Non-blocking POSIX socket; a QSocketNotifier delivers OnReceive on the UI thread. OnReceive
// drains what the kernel has, cuts the stream into packets by their size field (see
// stream_framer.h) and hands each complete packet to the main window's receiver. An end of
// stream or a socket error is reported through platform::AfxGetMainWnd()->OnConnectionLost.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "link/tracker_address.h"

class QSocketNotifier;

class CMySocket {
  public:
    CMySocket();
    ~CMySocket();
    CMySocket(const CMySocket&) = delete;
    CMySocket& operator=(const CMySocket&) = delete;

    // Prepares the socket layer. False when no socket can be made at all.
    bool Create();
    // Connects to an address as tracker_address.h describes it: an IPv4 or IPv6 address, or a
    // name that is looked up (its addresses tried in the resolver's order). Each attempt uses
    // a fresh socket. Waits at most timeoutMs while the
    // window keeps repainting and user input waits. False with a reason on failure.
    bool Connect(const QString& address, int timeoutMs, QString* reason);
    bool IsConnected() const;
    // Sends the whole buffer (never raises SIGPIPE). On failure the connection is closed and
    // reported lost; returns the bytes sent, or -1.
    int Send(const void* data, int size);
    // Hears every packet once it has been sent whole (the answers' time-outs start there).
    void SetSentObserver(std::function<void(const void* data, int size)> observer);
    // Closes the connection, if any, without reporting it.
    void Close();

    // Data-arrival notification.
    virtual void OnReceive(int errorCode);

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
