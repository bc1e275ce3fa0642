#include "ui/kit/snack_bar_messenger.h"

#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/tap_accessibility.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kMargin = 16;
constexpr int kGapAboveControls = 8;

// Inside the content of a scroll area: such a row scrolls out from under the notice.
bool scrolls(const QWidget *widget, const QWidget *host)
{
    for (const QWidget *w = widget; w && w != host; w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        const auto *area = parent ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) : nullptr;
        if (area && area->viewport() == parent)
            return true;
    }
    return false;
}

bool isControl(const QWidget *widget)
{
    if (qobject_cast<const QScrollBar *>(widget))
        return false;
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
           || qobject_cast<const QAbstractSlider *>(widget) || qobject_cast<const QTabBar *>(widget)
           || dynamic_cast<const TapTarget *>(widget) != nullptr;
}

struct FixedParts
{
    QList<QRect> controls;
    // The controls and the texts that stay put (a total above the cart's buttons).
    QList<QRect> controlsAndTexts;
};

// Where what stays put lies, in host coordinates: the notice must leave the controls free, and
// the texts too where it can.
FixedParts fixedParts(const QWidget *host, const QWidget *notice)
{
    FixedParts parts;
    const QList<QWidget *> widgets = host->findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        const bool control = isControl(widget);
        const auto *label = control ? nullptr : qobject_cast<const QLabel *>(widget);
        const bool text = label && !label->text().trimmed().isEmpty();
        if ((!control && !text) || !widget->isVisible() || widget->isWindow() || notice->isAncestorOf(widget)
            || widget == notice || scrolls(widget, host) || OverlayDialog::covers(widget))
            continue;
        const QRect rect(widget->mapTo(host, QPoint(0, 0)), widget->size());
        parts.controlsAndTexts << rect;
        if (control)
            parts.controls << rect;
    }
    return parts;
}

} // namespace

SnackBarMessenger::SnackBarMessenger(QWidget *host) : QObject(host), _host(host)
{
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &SnackBarMessenger::hideCurrent);
    _replace.setSingleShot(true);
    _replace.setInterval(0);
    connect(&_replace, &QTimer::timeout, this, &SnackBarMessenger::place);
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
    followNavigator();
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
    _replace.stop();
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

void SnackBarMessenger::followNavigator()
{
    if (_followsNavigator)
        return;
    auto *window = qobject_cast<MainWindow *>(_host.data());
    if (!window || !window->navigator())
        return;
    _followsNavigator = true;
    connect(window->navigator(), &Navigator::currentPageChanged, this, [this] {
        if (_current)
            _replace.start();
    });
}

void SnackBarMessenger::place()
{
    if (!_current || !_host)
        return;
    const int width = std::min(_host->width() - 2 * kMargin, 640);
    const int height = std::max(_current->heightForWidth(width), _current->sizeHint().height());
    const FixedParts fixed = fixedParts(_host, _current);
    // Up past each part it would lie over, until it covers none; none when they go all the way up.
    const auto clearOf = [](QRect rect, const QList<QRect> &parts) -> std::optional<QRect> {
        for (int round = 0; round <= parts.size(); ++round) {
            std::optional<int> top;
            for (const QRect &part : parts) {
                if (part.intersects(rect))
                    top = std::min(top.value_or(part.top()), part.top());
            }
            if (!top)
                return rect;
            rect.moveBottom(*top - kGapAboveControls - 1);
            if (rect.top() < kMargin)
                return std::nullopt;
        }
        return std::nullopt;
    };
    // Centred, else to either side if that keeps it lower: a notice beside a column of buttons
    // (the cart's) stays at the bottom rather than climbing over the column. Clear of the texts
    // too when it can be, else of the controls alone; a page with controls everywhere keeps it
    // centred at the bottom.
    const int y = _host->height() - kMargin - height;
    const QRect centred((_host->width() - width) / 2, y, width, height);
    std::optional<QRect> best;
    for (const QList<QRect> *parts : {&fixed.controlsAndTexts, &fixed.controls}) {
        for (const int x : {centred.x(), kMargin, _host->width() - kMargin - width}) {
            const std::optional<QRect> clear = clearOf(QRect(x, y, width, height), *parts);
            if (clear && (!best || clear->top() > best->top()))
                best = clear;
        }
        if (best)
            break;
    }
    const QRect rect = best.value_or(centred);
    _current->setGeometry(rect);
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
