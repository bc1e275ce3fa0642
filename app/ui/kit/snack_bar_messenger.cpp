#include "ui/kit/snack_bar_messenger.h"

#include "ui/kit/main_window.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

SnackBarMessenger::SnackBarMessenger(QWidget *host) : QObject(host), _host(host)
{
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &SnackBarMessenger::hideCurrent);
    if (_host)
        _host->installEventFilter(this);
}

SnackBarMessenger::~SnackBarMessenger()
{
    _timer.stop();
    if (_current)
        delete _current.data();
}

SnackBarMessenger *SnackBarMessenger::of(const QWidget *widget)
{
    MainWindow *window = MainWindow::of(widget);
    return window ? window->messenger() : nullptr;
}

SnackBar *SnackBarMessenger::showSnackBar(const QString &message,
                                          std::optional<std::chrono::milliseconds> duration)
{
    if (!_host)
        return nullptr;
    return present(new SnackBar(message, _host), duration.value_or(_plain));
}

SnackBar *SnackBarMessenger::showDismissible(const QString &closeTooltip, const QString &message,
                                             std::optional<SnackBarAction> action,
                                             std::optional<std::chrono::milliseconds> duration)
{
    if (!_host)
        return nullptr;
    auto *bar = new SnackBar(message, _host);
    if (action) {
        bar->setAction(*action);
        duration.reset();
    } else {
        duration = duration.value_or(_dismissible);
    }
    bar->setCloseButton(closeTooltip);
    return present(bar, duration);
}

SnackBar *SnackBarMessenger::present(SnackBar *bar,
                                     std::optional<std::chrono::milliseconds> duration)
{
    hideCurrent();
    _current = bar;
    connect(bar, &SnackBar::closeRequested, this, [this, bar] {
        if (_current == bar)
            hideCurrent();
    });
    place();
    bar->show();
    bar->raise();
    if (duration)
        _timer.start(std::max(duration->count(), std::chrono::milliseconds::rep{0}));
    return bar;
}

void SnackBarMessenger::hideCurrent()
{
    _timer.stop();
    if (!_current)
        return;
    SnackBar *bar = _current;
    _current = nullptr;
    bar->hide();
    bar->deleteLater();
}

void SnackBarMessenger::setDefaultDurations(std::chrono::milliseconds plain,
                                            std::chrono::milliseconds dismissible)
{
    _plain = plain;
    _dismissible = dismissible;
}

void SnackBarMessenger::place()
{
    if (!_current || !_host)
        return;
    const int margin = 16;
    const int width = std::min(_host->width() - 2 * margin, 640);
    const int height = std::max(_current->heightForWidth(width), _current->sizeHint().height());
    _current->setGeometry((_host->width() - width) / 2, _host->height() - margin - height, width,
                          height);
}

bool SnackBarMessenger::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _host && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}

void showDismissibleSnackBar(SnackBarMessenger *messenger, const QString &closeTooltip,
                             const QString &message, std::optional<SnackBarAction> action,
                             std::optional<std::chrono::milliseconds> duration)
{
    if (messenger)
        messenger->showDismissible(closeTooltip, message, std::move(action), duration);
}
