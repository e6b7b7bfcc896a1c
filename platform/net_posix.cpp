#include <fcntl.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/net.h"

namespace net {

bool Startup() {
    return true;
}

Socket OpenTcp(int family) {
    return ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

Socket Accept(Socket listener, sockaddr_storage* peer) {
    socklen_t length = sizeof *peer;
    return ::accept4(listener, reinterpret_cast<sockaddr*>(peer), &length,
                     SOCK_NONBLOCK | SOCK_CLOEXEC);
}

void AllowQuickRebind(Socket listener) {
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

void SetNoDelay(Socket socket) {
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int StartConnect(Socket socket, const sockaddr* address, socklen_t length) {
    return ::connect(socket, address, length) == 0 ? 0 : errno;
}

bool ConnectFinished(Socket socket) {
    pollfd entry{socket, POLLOUT, 0};
    return ::poll(&entry, 1, 0) > 0;
}

int ConnectError(Socket socket) {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return errno;
    }
    return error;
}

long Send(Socket socket, const void* data, std::size_t size) {
    return static_cast<long>(::send(socket, data, size, MSG_NOSIGNAL));
}

long Receive(Socket socket, void* buffer, std::size_t size) {
    return static_cast<long>(::recv(socket, buffer, size, 0));
}

void WaitWritable(Socket socket, int timeoutMs) {
    pollfd entry{socket, POLLOUT, 0};
    ::poll(&entry, 1, timeoutMs);
}

void ShutdownWrite(Socket socket) {
    ::shutdown(socket, SHUT_WR);
}

void Close(Socket socket) {
    if (socket != kNoSocket) {
        ::close(socket);
    }
}

int Poll(PollEntry* entries, std::size_t count, int timeoutMs) {
    return ::poll(entries, static_cast<nfds_t>(count), timeoutMs);
}

int LastError() {
    return errno;
}

bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

bool Interrupted(int error) {
    return error == EINTR;
}

bool ConnectPending(int error) {
    return error == EINPROGRESS;
}

std::string ErrorText(int error) {
    return std::strerror(error);
}

std::string LookupErrorText(int status) {
    return ::gai_strerror(status);
}

Waker::Waker() {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        m_read = fds[0];
        m_write = fds[1];
    }
}

Waker::~Waker() {
    Close(m_read);
    Close(m_write);
}

void Waker::Wake() {
    // Only write(): this runs inside signal handlers too.
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(m_write, &byte, 1);
}

void Waker::Drain() {
    char buffer[64];
    while (::read(m_read, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace net
