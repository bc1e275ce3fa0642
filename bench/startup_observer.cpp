// What the start-up bench preloads (LD_PRELOAD) into each program it starts, the real till among
// them, so that the program ships with nothing of the bench in it. When the program makes its
// application object, this library puts an event filter on it that writes the moments the bench
// waits for, each as "<what> <monotonic ns>" on the standard output, and ends the process at the
// last one. What it waits for is named by ZANTO_STARTUP_WATCH:
// - "window": "painted" at the first paint of a top-level window (the floors);
// - "first-screen": "painted" at the first paint of the till's first screen (or of its start-up
//   error screen) on the shown window; the host also renders that screen once, hidden, before it
//   shows its window, and that paint is not what staff see;
// - "orders-list=N": "screen" at that paint, which must be the orders screen's, then "list" at the
//   first paint of a card once the list holds N cards.
// Anything else that comes is "failed <why>".

#include "ui/orders/orders_list.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

void report(const char *what)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%s %lld\n", what, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
}

[[noreturn]] void fail(const QByteArray &why)
{
    std::printf("failed %s\n", why.constData());
    std::fflush(stdout);
    std::_Exit(1);
}

// A widget painted where it can be seen: on a shown window, not into a picture of a hidden one.
bool paintedOnScreen(QObject *watched, QEvent *event)
{
    return event->type() == QEvent::Paint && watched->isWidgetType()
           && static_cast<QWidget *>(watched)->isVisible();
}

class Watcher final : public QObject
{
public:
    enum class Mode { Window, FirstScreen, OrdersList };

    Watcher(Mode mode, int cards) : _mode(mode), _cards(cards) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!paintedOnScreen(watched, event))
            return false;
        switch (_mode) {
        case Mode::Window:
            if (!watched->parent()) {
                report("painted");
                std::_Exit(0);
            }
            return false;
        case Mode::FirstScreen:
            if (watched->inherits("Page") || watched->inherits("StartupErrorScreen")) {
                report("painted");
                std::_Exit(0);
            }
            return false;
        case Mode::OrdersList:
            return ordersList(watched);
        }
        return false;
    }

private:
    bool ordersList(QObject *watched)
    {
        if (!_screen) {
            if (watched->inherits("StartupErrorScreen"))
                fail("the start-up error screen was shown");
            if (watched->inherits("Page")) {
                if (!watched->inherits("OrdersScreen"))
                    fail(QByteArray("the first screen is ") + watched->metaObject()->className());
                _screen = true;
                report("screen");
            }
            return false;
        }
        if (watched->inherits("OrderCard") && listedCards(watched) == _cards) {
            report("list");
            std::_Exit(0);
        }
        return false;
    }

    // Only the list's inline accessors are used: this library links none of the application's code.
    static int listedCards(QObject *card)
    {
        for (QObject *object = card->parent(); object; object = object->parent()) {
            if (std::strcmp(object->metaObject()->className(), "OrdersList") == 0)
                return static_cast<const OrdersList *>(object)->model().cardCount();
        }
        return -1;
    }

    Mode _mode;
    int _cards;
    bool _screen = false;
};

void watchStartup()
{
    const QByteArray watch = qgetenv("ZANTO_STARTUP_WATCH");
    // The programs the till starts in turn are not watched.
    qunsetenv("LD_PRELOAD");
    qunsetenv("ZANTO_STARTUP_WATCH");
    Watcher::Mode mode = Watcher::Mode::Window;
    int cards = -1;
    if (watch == "first-screen") {
        mode = Watcher::Mode::FirstScreen;
    } else if (watch.startsWith("orders-list=")) {
        mode = Watcher::Mode::OrdersList;
        cards = watch.mid(12).toInt();
    } else if (watch != "window") {
        fail("ZANTO_STARTUP_WATCH is not window, first-screen or orders-list=N: " + watch);
    }
    // Lives as long as the process: every exit of interest is an _Exit from the filter.
    QCoreApplication::instance()->installEventFilter(new Watcher(mode, cards));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchStartup)
