// Winsock. A socket is a SOCKET handle, errors come from WSAGetLastError, and send never
// raises a signal. Two things differ from POSIX beyond names: whether a background connect has
// finished is asked with select() (WSAPoll does not report a refused connect on older Windows
// 10), and the waker is a pair of loopback datagram sockets, since WSAPoll takes sockets only.
#include "platform/net.h"  // first: it brings winsock2.h, which must come before windows.h

#include <windows.h>

#include <algorithm>
#include <climits>
#include <mutex>

namespace net {
namespace {

void Uninheritable(Socket socket) {
    ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}

bool MakeNonBlocking(Socket socket) {
    u_long on = 1;
    return ::ioctlsocket(socket, FIONBIO, &on) == 0;
}

Socket OpenSocket(int family, int type, int protocol) {
    if (!Startup()) {
        return kNoSocket;
    }
    Socket socket = ::WSASocketW(family, type, protocol, nullptr, 0,
                                 WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET && ::WSAGetLastError() == WSAEINVAL) {
        // Systems before Windows 7 SP1 do not know the flag.
        socket = ::WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED);
        if (socket != INVALID_SOCKET) {
            Uninheritable(socket);
        }
    }
    if (socket != INVALID_SOCKET && !MakeNonBlocking(socket)) {
        const int error = ::WSAGetLastError();
        ::closesocket(socket);
        ::WSASetLastError(error);
        return kNoSocket;
    }
    return socket;
}

}  // namespace

bool Startup() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        WSADATA data{};
        started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    });
    return started;
}

Socket OpenTcp(int family) {
    return OpenSocket(family, SOCK_STREAM, IPPROTO_TCP);
}

Socket Accept(Socket listener, sockaddr_storage* peer) {
    int length = sizeof *peer;
    const Socket socket = ::accept(listener, reinterpret_cast<sockaddr*>(peer), &length);
    if (socket == INVALID_SOCKET) {
        return kNoSocket;
    }
    Uninheritable(socket);
    MakeNonBlocking(socket);
    return socket;
}

void AllowQuickRebind(Socket) {
    // SO_REUSEADDR on Windows lets a second listener take the port over; a listener that has
    // gone frees its port at once anyway.
}

void SetNoDelay(Socket socket) {
    const BOOL on = TRUE;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

int StartConnect(Socket socket, const sockaddr* address, socklen_t length) {
    return ::connect(socket, address, length) == 0 ? 0 : ::WSAGetLastError();
}

bool ConnectFinished(Socket socket) {
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket, &writable);
    FD_SET(socket, &failed);
    timeval now{0, 0};
    return ::select(0, nullptr, &writable, &failed, &now) > 0;
}

int ConnectError(Socket socket) {
    int error = 0;
    int length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
        return ::WSAGetLastError();
    }
    return error;
}

long Send(Socket socket, const void* data, std::size_t size) {
    const int count = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
    const int sent = ::send(socket, static_cast<const char*>(data), count, 0);
    return sent == SOCKET_ERROR ? -1 : sent;
}

long Receive(Socket socket, void* buffer, std::size_t size) {
    const int count = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
    const int got = ::recv(socket, static_cast<char*>(buffer), count, 0);
    return got == SOCKET_ERROR ? -1 : got;
}

void WaitWritable(Socket socket, int timeoutMs) {
    WSAPOLLFD entry{socket, POLLOUT, 0};
    ::WSAPoll(&entry, 1, timeoutMs);
}

void ShutdownWrite(Socket socket) {
    ::shutdown(socket, SD_SEND);
}

void Close(Socket socket) {
    if (socket != kNoSocket) {
        ::closesocket(socket);
    }
}

int Poll(PollEntry* entries, std::size_t count, int timeoutMs) {
    if (count == 0) {
        ::Sleep(timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
        return 0;
    }
    const int ready = ::WSAPoll(entries, static_cast<ULONG>(count), timeoutMs);
    return ready == SOCKET_ERROR ? -1 : ready;
}

int LastError() {
    return ::WSAGetLastError();
}

bool WouldBlock(int error) {
    return error == WSAEWOULDBLOCK;
}

bool Interrupted(int error) {
    return error == WSAEINTR;
}

bool ConnectPending(int error) {
    // A non-blocking connect that goes on in the background says "would block" on Windows.
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS;
}

std::string ErrorText(int error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string utf8;
    if (length > 0 && text != nullptr) {
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr,
                                               0, nullptr, nullptr);
        utf8.resize(static_cast<std::size_t>(size));
        ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), size,
                              nullptr, nullptr);
    }
    if (text != nullptr) {
        ::LocalFree(text);
    }
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ')) {
        utf8.pop_back();
    }
    return utf8.empty() ? "error " + std::to_string(error) : utf8;
}

std::string LookupErrorText(int status) {
    // getaddrinfo's status is a Winsock error code here.
    return ErrorText(status);
}

Waker::Waker() {
    const Socket read = OpenSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    const Socket write = OpenSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (read != kNoSocket && write != kNoSocket &&
        ::bind(read, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(read, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        ::connect(write, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        m_read = read;
        m_write = write;
        return;
    }
    Close(read);
    Close(write);
}

Waker::~Waker() {
    Close(m_read);
    Close(m_write);
}

void Waker::Wake() {
    const char byte = 1;
    ::send(m_write, &byte, 1, 0);
}

void Waker::Drain() {
    char buffer[64];
    while (::recv(m_read, buffer, sizeof buffer, 0) > 0) {
    }
}

}  // namespace net
