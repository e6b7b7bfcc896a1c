// The few socket calls the program, the simulator and the tests make, the same on POSIX and on
// Windows (Winsock). Everything here is a thin wrapper; what differs between the systems lives
// in net_posix.cpp and net_windows.cpp.
//
// Sockets are always non-blocking and never inherited by child processes. A send never raises
// SIGPIPE. Error codes are the system's (errno, WSAGetLastError) and only ever compared through
// the predicates below.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
// windows.h (which winsock2.h includes) names some of its functions by macros that would
// rename ours wherever this header is seen.
#undef LoadBitmap
#undef MessageBox
#undef ReplaceFile
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#endif

#include <cstddef>
#include <string>

namespace net {

#ifdef _WIN32
using Socket = SOCKET;
#else
using Socket = int;
#endif
inline constexpr Socket kNoSocket = static_cast<Socket>(-1);

// One entry of a Poll: fd, events (POLLIN, POLLOUT), revents.
using PollEntry = pollfd;

// Makes the socket layer usable (Winsock needs starting once per process). False when no socket
// can be had at all.
bool Startup();

// A TCP socket for IPv4 or IPv6; kNoSocket on failure (LastError says why).
Socket OpenTcp(int family);
// The next waiting client of a listener, or kNoSocket. peer receives its address.
Socket Accept(Socket listener, sockaddr_storage* peer);
// Lets a listener rebind its port at once after a restart. Where the system would let another
// program share the port by that same option (Windows), it does nothing.
void AllowQuickRebind(Socket listener);
// Each command leaves in one write; waiting for acknowledgements would only add latency.
void SetNoDelay(Socket socket);

// Starts a connect; 0 when it completed at once, otherwise the error (ConnectPending tells
// whether it goes on in the background).
int StartConnect(Socket socket, const sockaddr* address, socklen_t length);
// Whether a connect started by StartConnect has finished, well or badly (then ConnectError says
// how), without waiting.
bool ConnectFinished(Socket socket);
// 0 for a connection that stands, otherwise the error a finished connect ended with.
int ConnectError(Socket socket);

// Bytes sent or received, or -1 (LastError says why). Receive returns 0 at end of stream.
long Send(Socket socket, const void* data, std::size_t size);
long Receive(Socket socket, void* buffer, std::size_t size);
// Waits at most timeoutMs until the socket can take more data.
void WaitWritable(Socket socket, int timeoutMs);
// Ends our direction of the stream (the peer reads end of stream); reading goes on.
void ShutdownWrite(Socket socket);
void Close(Socket socket);

// poll() over sockets; timeoutMs < 0 waits without bound. The number of entries with events,
// or -1.
int Poll(PollEntry* entries, std::size_t count, int timeoutMs);

int LastError();
bool WouldBlock(int error);
bool Interrupted(int error);
bool ConnectPending(int error);
// The system's text for an error (UTF-8).
std::string ErrorText(int error);
// The text for a failed name lookup (getaddrinfo's status).
std::string LookupErrorText(int status);

// Something a Poll can wait for besides sockets: Wake (from any thread, and from a signal
// handler on POSIX) makes Handle readable until Drain.
class Waker {
  public:
    Waker();
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

    bool Valid() const { return m_read != kNoSocket; }
    Socket Handle() const { return m_read; }
    void Wake();
    void Drain();

  private:
    Socket m_read = kNoSocket;
    Socket m_write = kNoSocket;
};

}  // namespace net
