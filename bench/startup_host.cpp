// The till as the start-up bench starts it: a program as small as the real host (Qt Widgets and
// nothing else linked), which loads the application library, starts it in its window and writes
// the moments the bench waits for, each as "<what> <monotonic ns>":
// - without arguments: "painted" at the first paint of the first screen (or of the start-up error
//   screen);
// - with --paired=N: "screen" at the first paint of the first screen, which must be the orders
//   screen, then "list" at the first paint of a card once the list holds N cards.
// Anything else that comes is "failed <why>".

#include "app_entry.h"
#include "core/local_time_zone.h"
#include "ui/orders/orders_list.h"

#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QLibrary>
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

// The first screen painted, or the start-up error screen.
class FirstScreen final : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && (watched->inherits("Page") || watched->inherits("StartupErrorScreen"))) {
            report("painted");
            std::_Exit(0);
        }
        return false;
    }
};

// A paired till's two moments: its first screen painted (it must be the orders screen), then a
// card of the member's final list painted.
class PairedMilestones final : public QObject
{
public:
    explicit PairedMilestones(int cards) : _cards(cards) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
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

private:
    // Only the list's inline accessors are used: this program links none of the application's code.
    static int listedCards(QObject *card)
    {
        for (QObject *object = card->parent(); object; object = object->parent()) {
            if (std::strcmp(object->metaObject()->className(), "OrdersList") == 0)
                return static_cast<const OrdersList *>(object)->model().cardCount();
        }
        return -1;
    }

    int _cards;
    bool _screen = false;
};

int answerOk(void *, const char *, const char *)
{
    return ZANTO_CHANNEL_OK;
}

} // namespace

int main(int argc, char **argv)
{
    readLocalTimeZoneOnce(); // as the real host does
    int pairedCards = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--paired=", 9) == 0)
            pairedCards = std::atoi(argv[i] + 9);
    }
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    FirstScreen firstScreen;
    PairedMilestones milestones(pairedCards);
    QObject *watcher = pairedCards >= 0 ? static_cast<QObject *>(&milestones) : &firstScreen;
    QWidget hostView;
    hostView.resize(1280, 720);
    application.installEventFilter(watcher);
    hostView.show();
    QLibrary library(QString::fromUtf8(ZANTO_APP_LIBRARY));
    if (!library.load())
        fail(library.errorString().toUtf8());
    auto entry = reinterpret_cast<ZantoAppEntry>(library.resolve(ZANTO_APP_ENTRY_SYMBOL));
    static const ZantoHostChannel channel{nullptr, &answerOk};
    const char *const arguments[] = {nullptr};
    if (!entry || entry(&hostView, &channel, 0, arguments) != 0)
        fail("the application did not start");
    return QApplication::exec();
}
