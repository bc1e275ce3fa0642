#pragma once

#include <QtGlobal>

#include <vector>

// A TCP port on 127.0.0.1 where no connection is ever made: its queue of connections waiting to be
// accepted is full and nothing accepts them, so the system leaves a newcomer's request to connect
// unanswered, as a server behind a firewall that drops it.
class UnacceptingListener final
{
public:
    UnacceptingListener();
    ~UnacceptingListener();
    UnacceptingListener(const UnacceptingListener &) = delete;
    UnacceptingListener &operator=(const UnacceptingListener &) = delete;

    // False when the port could not be set up (the test then fails rather than waits).
    [[nodiscard]] bool isReady() const { return _ready; }
    [[nodiscard]] quint16 port() const { return _port; }

private:
    int _listener = -1;
    std::vector<int> _queued;
    quint16 _port = 0;
    bool _ready = false;
};
