#include "support/unaccepting_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// Whether the listener's queue holds more connections than its length: the system then drops every
// new request to connect.
bool queueIsFull(int listener)
{
    tcp_info info{};
    socklen_t size = sizeof info;
    if (getsockopt(listener, IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return false;
    return info.tcpi_unacked > info.tcpi_sacked;
}

} // namespace

UnacceptingListener::UnacceptingListener()
{
    _listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // A queue of one: two connections fill it without the system's flood defences taking part.
    if (_listener < 0 || bind(_listener, reinterpret_cast<sockaddr *>(&address), length) != 0
        || listen(_listener, 1) != 0 || getsockname(_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    _port = ntohs(address.sin_port);
    for (int i = 0; i < 2; ++i) {
        const int queued = socket(AF_INET, SOCK_STREAM, 0);
        if (queued < 0)
            return;
        _queued.push_back(queued);
        if (::connect(queued, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            return;
    }
    // The second connection joins the queue as the system handles its last step; a loaded machine
    // may take a moment.
    for (int tries = 0; tries < 5000 && !queueIsFull(_listener); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    _ready = queueIsFull(_listener);
}

UnacceptingListener::~UnacceptingListener()
{
    for (const int queued : _queued)
        close(queued);
    if (_listener >= 0)
        close(_listener);
}
