#pragma once

#include "core/http_client_factory.h"
#include "support/wait_until.h"

#include <QSslCertificate>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

// A factory whose system roots are still being read until release(), as at a till's start-up
// while a pool thread reads them. A read held past five seconds gives up and is remembered, so a
// caller that waits for the roots fails its test instead of hanging it.
class HeldRoots final
{
public:
    HeldRoots()
        : _released(_release.get_future().share()), _heldTooLong(std::make_shared<std::atomic<bool>>(false)),
          _factory([released = _released, heldTooLong = _heldTooLong] {
              if (released.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
                  *heldTooLong = true;
              return QList<QSslCertificate>();
          })
    {
    }
    ~HeldRoots() { release(); }
    HeldRoots(const HeldRoots &) = delete;
    HeldRoots &operator=(const HeldRoots &) = delete;

    [[nodiscard]] HttpClientFactory &factory() { return _factory; }
    void release()
    {
        if (!_done) {
            _done = true;
            _release.set_value();
        }
    }
    [[nodiscard]] bool heldTooLong() const { return *_heldTooLong; }

private:
    std::promise<void> _release;
    std::shared_future<void> _released;
    std::shared_ptr<std::atomic<bool>> _heldTooLong;
    bool _done = false;
    HttpClientFactory _factory;
};

// Whether this thread's event loop still turns (a zero timer fires within two seconds): nothing
// holds it, waiting for the roots.
inline bool eventLoopTurns()
{
    bool turned = false;
    QTimer::singleShot(0, [&turned] { turned = true; });
    return waitUntil([&turned] { return turned; });
}
