#include "ui/kit/snack_bar_messenger.h"

#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notice_placement.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/tap_accessibility.h"
#include "ui/kit/widget_list_view.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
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
constexpr int kGap = 8;
constexpr int kWidest = 640;

// The forms a notice takes where the wider find no clear place, widest first, a finger's width
// apart: the message wraps, and at the narrowest its action and close go under it.
struct Form
{
    int width;
    bool stacked;
};
constexpr int kNarrowestInARow = 320;
constexpr int kNarrowest = 240;
constexpr int kStep = 40;

QList<Form> forms(int room)
{
    QList<Form> all;
    for (int width = std::min(kWidest, room); width >= std::min(kNarrowestInARow, room); width -= kStep)
        all << Form{width, false};
    for (int width = std::min(kNarrowestInARow, room); width >= std::min(kNarrowest, room); width -= kStep)
        all << Form{width, true};
    return all;
}

// Only the entries within a screenful of a list's ends can be held under a notice (or all of
// them, when it does not scroll): a long list is looked at from each end this far.
constexpr int kEntriesFromEachEnd = 2000;

// The scroll area whose content holds widget, and is not host or above it; null when none.
const QAbstractScrollArea *scrollAreaOf(const QWidget *widget, const QWidget *host)
{
    for (const QWidget *w = widget; w && w != host; w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        const auto *area = parent ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) : nullptr;
        if (area && area->viewport() == parent)
            return area;
    }
    return nullptr;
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

QRect rectIn(const QWidget *host, const QWidget *widget, const QRect &local)
{
    return local.translated(widget->mapTo(host, QPoint(0, 0)));
}

// The part of what a scroll area shows that the windows above it let be seen, in host coordinates.
QRect viewportIn(const QWidget *host, const QAbstractScrollArea *area)
{
    QRect rect = rectIn(host, area->viewport(), area->viewport()->rect());
    for (const QWidget *w = area; w && w != host; w = w->parentWidget())
        rect &= rectIn(host, w, w->rect());
    return rect;
}

NoticePlacement::Scroll scrollOf(const QAbstractScrollArea *area)
{
    const QScrollBar *bar = area->verticalScrollBar();
    return {bar->value(), bar->minimum(), bar->maximum()};
}

using NoticePlacement::Kept;

// What the part asks of the notice, in host coordinates: its place, or inside a scrolled part the
// places it scrolls between.
Kept keptFree(const QWidget *host, const QWidget *widget, const QRect &rect)
{
    const QAbstractScrollArea *area = scrollAreaOf(widget, host);
    if (!area)
        return Kept::of(rect);
    return NoticePlacement::scrolledControl(rect, viewportIn(host, area), scrollOf(area));
}

struct FixedParts
{
    QList<Kept> controls;
    // The controls and the texts (a total above the cart's buttons).
    QList<Kept> controlsAndTexts;

    void add(const Kept &kept, bool control)
    {
        if (kept.isEmpty())
            return;
        controlsAndTexts << kept;
        if (control)
            controls << kept;
    }
};

// Controls a scroll area draws itself, given in its viewport's coordinates, wherever they scroll.
void addScrolledControls(const QWidget *host, const QAbstractScrollArea *area, const QList<QRect> &rects,
                         FixedParts &parts)
{
    const QRect viewport = viewportIn(host, area);
    const NoticePlacement::Scroll scroll = scrollOf(area);
    const QPoint origin = area->viewport()->mapTo(host, QPoint(0, 0));
    for (const QRect &rect : rects)
        parts.add(NoticePlacement::scrolledControl(rect.translated(origin), viewport, scroll), true);
}

// The entries an item view draws (a grid's tiles, a rail's categories) answer a tap as controls.
QList<QRect> entryRects(const QAbstractItemView *view)
{
    const QAbstractItemModel *model = view->model();
    const int rows = model ? model->rowCount(view->rootIndex()) : 0;
    QList<QRect> rects;
    for (int row = 0; row < rows; ++row) {
        if (row == kEntriesFromEachEnd && rows - kEntriesFromEachEnd > row)
            row = rows - kEntriesFromEachEnd;
        rects << view->visualRect(model->index(row, 0, view->rootIndex()));
    }
    return rects;
}

// What the notice leaves free, in host coordinates: every control and text of what is on top,
// those a dialog covers aside.
FixedParts fixedParts(const QWidget *host, const QWidget *notice)
{
    FixedParts parts;
    const QList<QWidget *> widgets = host->findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        if (!widget->isVisible() || widget->isWindow() || widget->window() != host->window() || widget == notice
            || notice->isAncestorOf(widget) || OverlayDialog::covers(widget))
            continue;
        if (const auto *view = qobject_cast<const QAbstractItemView *>(widget)) {
            addScrolledControls(host, view, entryRects(view), parts);
            continue;
        }
        // The rows of a list of cards, those not built yet too: a card answers a tap as a whole.
        if (const auto *list = qobject_cast<const WidgetListView *>(widget))
            addScrolledControls(host, list, list->rowRects(), parts);
        const bool control = isControl(widget);
        const auto *label = control ? nullptr : qobject_cast<const QLabel *>(widget);
        if (!control && !(label && !label->text().trimmed().isEmpty()))
            continue;
        parts.add(keptFree(host, widget, rectIn(host, widget, widget->rect())), control);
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
    _recheck.setSingleShot(true);
    _recheck.setInterval(0);
    connect(&_recheck, &QTimer::timeout, this, &SnackBarMessenger::keepClear);
    if (_host)
        _host->installEventFilter(this);
}

SnackBarMessenger::~SnackBarMessenger()
{
    _timer.stop();
    if (_watching)
        qApp->removeEventFilter(this);
    if (_navigator)
        _navigator->removeObserver(this);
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
    if (!_watching) {
        // Widgets of the screen that come, go or move while a notice is up may come under it.
        _watching = true;
        qApp->installEventFilter(this);
    }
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
    _recheck.stop();
    if (_watching) {
        _watching = false;
        qApp->removeEventFilter(this);
    }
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
    if (_navigator)
        return;
    auto *window = qobject_cast<MainWindow *>(_host.data());
    if (!window || !window->navigator())
        return;
    _navigator = window->navigator();
    _navigator->addObserver(this);
}

void SnackBarMessenger::routeChanged()
{
    if (!_current)
        return;
    // A dialog opened after the notice would lie over it: the notice keeps its controls in reach.
    _current->raise();
    _replace.start();
}

void SnackBarMessenger::didPush(QWidget *, QWidget *)
{
    routeChanged();
}

void SnackBarMessenger::didPop(QWidget *, QWidget *)
{
    routeChanged();
}

void SnackBarMessenger::didRemove(QWidget *, QWidget *)
{
    routeChanged();
}

void SnackBarMessenger::didReplace(QWidget *, QWidget *)
{
    routeChanged();
}

void SnackBarMessenger::place()
{
    if (!_current || !_host)
        return;
    const QRect area = _host->rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (area.width() < kNarrowest || area.height() <= 0) {
        _current->setGeometry(_host->rect());
        return;
    }
    const FixedParts fixed = fixedParts(_host, _current);
    // Measured in the type it is drawn in: the style sheet's, once polished.
    _current->ensurePolished();
    const auto sizeFor = [this](const Form &form) {
        _current->setStacked(form.stacked);
        return QSize(form.width,
                     std::max(_current->heightForWidth(form.width), _current->sizeHint().height()));
    };
    // Clear of the texts too (a total must stay readable), at its widest else narrower; then of
    // the controls alone.
    std::optional<QRect> spot;
    for (const QList<Kept> *parts : {&fixed.controlsAndTexts, &fixed.controls}) {
        for (const Form &form : forms(area.width())) {
            spot = NoticePlacement::lowestClearSpot(area, sizeFor(form), *parts, kGap);
            if (spot)
                break;
        }
        if (spot)
            break;
    }
    // Nowhere clear at all: centred at the bottom, where a notice is looked for.
    if (!spot) {
        const QSize size = sizeFor(Form{std::min(kWidest, area.width()), false});
        spot = QRect(QPoint(area.left() + (area.width() - size.width()) / 2, area.bottom() + 1 - size.height()), size);
    }
    _current->setGeometry(*spot);
}

void SnackBarMessenger::keepClear()
{
    if (!_current || !_host)
        return;
    if (!NoticePlacement::isClear(_current->geometry(), fixedParts(_host, _current).controls, 0))
        place();
}

bool SnackBarMessenger::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _host && event->type() == QEvent::Resize) {
        place();
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        if (_current && watched->isWidgetType()) {
            const auto *widget = static_cast<const QWidget *>(watched);
            if (widget != _current && _host && _host->isAncestorOf(widget) && !_current->isAncestorOf(widget))
                _recheck.start();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void showDismissibleSnackBar(SnackBarMessenger *messenger, const QString &closeTooltip,
                             const QString &message, std::optional<SnackBarAction> action,
                             std::optional<std::chrono::milliseconds> duration)
{
    if (messenger)
        messenger->showDismissible(closeTooltip, message, std::move(action), duration);
}
