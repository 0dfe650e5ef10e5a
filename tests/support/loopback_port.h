#pragma once

// A TCP socket bound to a port of 127.0.0.1 that the system hands out,
// closed when the object goes. While it does not listen, connecting to the
// port is refused, and no other program can take the port; Listen() makes
// it a server a test answers in its own way.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace testsupport {

class LoopbackPort {
public:
    LoopbackPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~LoopbackPort() {
        if (fd_ >= 0) close(fd_);
    }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    int Fd() const { return fd_; }
    // 0 when no port could be had.
    int Port() const { return port_; }
    // "127.0.0.1:<port>"
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // http://127.0.0.1:<port><path>
    std::string Url(const std::string& path = "/") const { return "http://" + Address() + path; }
    // Accepts connections, one waiting at most; false when it cannot.
    bool Listen() { return port_ > 0 && listen(fd_, 1) == 0; }

private:
    int fd_;
    int port_ = 0;
};

}  // namespace testsupport
