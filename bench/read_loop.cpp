// The reference of the paced-stream benchmark: a client that connects to 127.0.0.1:PORT and
// only reads, with a blocking recv, until the other end closes; then it prints how many bytes
// it read. Nothing else runs in the process, so its CPU time is the least that taking the
// stream from the kernel costs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
        return 2;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(std::atoi(argv[1])));
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::perror("read loop: connect");
        return 1;
    }
    static unsigned char buffer[65536];
    long long total = 0;
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
        total += n;
    }
    close(fd);
    std::printf("%lld\n", total);
    return n == 0 ? 0 : 1;
}
