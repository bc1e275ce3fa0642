#include "ui/kit/snack_bar_messenger.h"

#include "core/detached.h"
#include "ui/kit/clamped_text.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notice_placement.h"
#include "ui/kit/notice_whole_dialog.h"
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
#include <QLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcNotice, "zanto.ui.notice")

namespace {

constexpr int kMargin = 16;
constexpr int kGap = 8;
constexpr int kWidest = 640;
// In the room at the bottom the notice spreads wider: its one row shows more of the message.
constexpr int kRoomWidest = 960;

// The forms a notice takes where the wider find no clear place, widest first, a finger's width
// apart: beside its buttons the message shows what fits in a finger's height, and at the narrowest
// its action and close go under two lines of it.
struct Form
{
    int width;
    bool stacked;
};
constexpr int kNarrowestInARow = 320;
constexpr int kNarrowest = 176;
constexpr int kStep = 40;

QList<Form> forms(int room, int narrowestStacked)
{
    QList<Form> all;
    for (int width = std::min(kWidest, room); width >= std::min(kNarrowestInARow, room); width -= kStep)
        all << Form{width, false};
    const int narrowest = std::min(std::max(kNarrowest, narrowestStacked), room);
    for (int width = std::min(kNarrowestInARow, room) - kStep; width > narrowest; width -= kStep)
        all << Form{width, true};
    all << Form{narrowest, true};
    return all;
}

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
           || dynamic_cast<const TapTarget *>(widget) != nullptr
           || dynamic_cast<const TapEntries *>(widget) != nullptr;
}

// Whether what a scroll area shows answers a tap wherever it stands in it: the entries of a list
// or a grid, the rows of a list of cards, a field.
bool answersTapsAnywhere(const QAbstractScrollArea *area)
{
    if (qobject_cast<const QAbstractItemView *>(area) || qobject_cast<const WidgetListView *>(area))
        return true;
    if (const auto *text = qobject_cast<const QTextEdit *>(area))
        return !text->isReadOnly();
    if (const auto *text = qobject_cast<const QPlainTextEdit *>(area))
        return !text->isReadOnly();
    return false;
}

bool isText(const QWidget *widget)
{
    if (const auto *clamped = qobject_cast<const ClampedText *>(widget))
        return !clamped->text().trimmed().isEmpty();
    const auto *label = qobject_cast<const QLabel *>(widget);
    return label && !label->text().trimmed().isEmpty();
}

// The part of widget its ancestors let be seen, in host coordinates.
QRect visibleIn(const QWidget *host, const QWidget *widget)
{
    QRect rect(widget->mapTo(host, QPoint(0, 0)), widget->size());
    for (const QWidget *w = widget->parentWidget(); w && w != host; w = w->parentWidget())
        rect &= QRect(w->mapTo(host, QPoint(0, 0)), w->size());
    return rect;
}

using NoticePlacement::Kept;

struct FixedParts
{
    QList<Kept> controls;
    // The controls and the texts (a total above the cart's buttons).
    QList<Kept> controlsAndTexts;

    void add(const QRect &rect, bool control)
    {
        if (rect.isEmpty())
            return;
        controlsAndTexts << Kept::of(rect);
        if (control)
            controls << Kept::of(rect);
    }
};

// What of a scroll area the notice leaves free, in host coordinates, and whether staff tap there.
// What it shows changes under a notice at any moment (a scroll, a category picked, a row
// arriving), so a list, a grid or a field counts whole, and a scrolled column counts from the
// top of the area to its bottom across the columns its controls and texts fill.
void addScrolled(const QWidget *host, const QAbstractScrollArea *area, FixedParts &parts)
{
    const QRect shown = visibleIn(host, area);
    if (answersTapsAnywhere(area)) {
        parts.add(shown, true);
        return;
    }
    if (qobject_cast<const QTextEdit *>(area) || qobject_cast<const QPlainTextEdit *>(area)) {
        parts.add(shown, false);
        return;
    }
    std::optional<std::pair<int, int>> across;
    bool control = false;
    for (const QWidget *widget : area->viewport()->findChildren<QWidget *>()) {
        const bool tapped = isControl(widget) || qobject_cast<const QAbstractScrollArea *>(widget);
        if (!widget->isVisible() || !(tapped || isText(widget)))
            continue;
        const int left = widget->mapTo(host, QPoint(0, 0)).x();
        const int right = left + widget->width() - 1;
        across = across ? std::pair(std::min(across->first, left), std::max(across->second, right))
                        : std::pair(left, right);
        control = control || tapped;
    }
    if (across)
        parts.add(QRect(QPoint(across->first, shown.top()), QPoint(across->second, shown.bottom())) & shown, control);
}

// What the notice leaves free, in host coordinates: every control and text of what is on top,
// those a dialog covers aside, the scrolled parts as addScrolled says, and the panel of the dialog
// on top, among the texts.
FixedParts fixedParts(const QWidget *host, const QWidget *notice)
{
    FixedParts parts;
    const QList<QWidget *> widgets = host->findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        if (!widget->isVisible() || widget->isWindow() || widget->window() != host->window() || widget == notice
            || notice->isAncestorOf(widget) || OverlayDialog::covers(widget) || scrollAreaOf(widget, host))
            continue;
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(widget)) {
            addScrolled(host, area, parts);
            continue;
        }
        const bool control = isControl(widget);
        if (control || isText(widget))
            parts.add(visibleIn(host, widget), control);
    }
    // The dialog on top is read whole where it can be: the notice stands on the scrim beside it.
    if (const OverlayDialog *dialog = OverlayDialog::topOpen(host))
        parts.add(visibleIn(host, dialog->panel()), false);
    return parts;
}

// Whether the dialog on top still lays out whole with room kept under it: one that cannot shrink
// so far keeps the whole window, and the notice floats.
bool dialogFitsAbove(const QWidget *host, int room)
{
    const OverlayDialog *dialog = OverlayDialog::topOpen(host);
    if (!dialog)
        return true;
    const QWidget *panel = dialog->panel();
    const int needed = panel->hasHeightForWidth() ? panel->heightForWidth(panel->width())
                                                  : panel->sizeHint().height();
    const QMargins margins = dialog->layout() ? dialog->layout()->contentsMargins() : QMargins();
    return needed + margins.top() + margins.bottom() <= host->height() - room;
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
        bar->setAction(openingOnTop(std::move(*action)));
        duration.reset();
    } else {
        duration = duration.value_or(_dismissible);
    }
    bar->setCloseButton(closeTooltip);
    return present(bar, duration);
}

SnackBarAction SnackBarMessenger::openingOnTop(SnackBarAction action)
{
    // Staff reach the notice's action over a dialog; the page it opens must not come under it.
    QPointer<SnackBarMessenger> self(this);
    action.onPressed = [self, handler = std::move(action.onPressed)] {
        const QPointer<Navigator> navigator = self ? self->_navigator : nullptr;
        const QList<Page *> before = navigator ? navigator->pages() : QList<Page *>();
        if (handler)
            handler();
        Page *top = navigator ? navigator->currentPage() : nullptr;
        if (top && !before.contains(top) && navigator->depth() > before.size())
            navigator->setDialogsAsideUnder(top);
    };
    return action;
}

SnackBar *SnackBarMessenger::present(SnackBar *bar,
                                     std::optional<std::chrono::milliseconds> duration)
{
    // A notice that stays until closed and follows one in the room takes its place there: the
    // screen does not move twice. One that goes by itself never keeps the room: the page would move
    // back under the finger when it goes.
    const bool stays = !duration.has_value();
    takeDown(!stays);
    _current = bar;
    _stays = stays;
    connect(bar, &SnackBar::closeRequested, this, [this, bar] {
        if (_current == bar)
            hideCurrent();
    });
    connect(bar, &SnackBar::wholeMessageRequested, this, [this, bar] { showWholeMessage(bar); });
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
    takeDown(true);
}

void SnackBarMessenger::takeDown(bool collapse)
{
    _timer.stop();
    if (collapse)
        setRoom(0);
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
    _seatedInRoom = false;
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
    _seatedInRoom = false;
    if (!_current || !_host)
        return;
    _current->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    const QRect area = _host->rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (area.width() < kNarrowest || area.height() <= 0) {
        _current->setGeometry(_host->rect());
        return;
    }
    QWidget *top = topRoute();
    const bool dialog = qobject_cast<const OverlayDialog *>(top) != nullptr;
    if (dialog) {
        // A dialog takes the whole window, the room of the page under it included: that page
        // stays as it is, under the scrim and once the dialog closes.
        setDialogsAboveRoom(false);
    } else if (_stays && inRoom() && top == _roomFor) {
        // The page that made room keeps it while notices follow one another: it moves no more.
        placeInRoom();
        return;
    } else {
        // Another page is looked at as it stands without the room.
        setRoom(0);
    }
    const FixedParts fixed = fixedParts(_host, _current);
    if (const std::optional<QRect> spot = clearSpot(area, fixed.controlsAndTexts)) {
        _current->setGeometry(*spot);
        return;
    }
    if (_stays && qobject_cast<MainWindow *>(_host.data()) && dialogFitsAbove(_host, roomHeight())) {
        if (!inRoom() || !dialog)
            _roomFor = _navigator ? _navigator->currentPage() : nullptr;
        setDialogsAboveRoom(dialog);
        placeInRoom();
        return;
    }
    // Over texts where the screen has no room to give (a dialog as tall as the window), or for a
    // notice that goes by itself: the texts it hides for a few seconds move nothing.
    if (const std::optional<QRect> spot = clearSpot(area, fixed.controls)) {
        _current->setGeometry(*spot);
        return;
    }
    // Nowhere clear and no room to make: centred at the bottom, where a notice is looked for. One
    // that goes by itself lets every tap through to what it lies over.
    _current->setAttribute(Qt::WA_TransparentForMouseEvents, !_stays);
    const int width = std::min(kWidest, area.width());
    _current->setStacked(false);
    const QSize size(width, _current->heightAt(width));
    _current->setGeometry(
        QRect(QPoint(area.left() + (area.width() - size.width()) / 2, area.bottom() + 1 - size.height()), size));
}

std::optional<QRect> SnackBarMessenger::clearSpot(const QRect &area, const QList<NoticePlacement::Kept> &parts)
{
    // Measured in the type it is drawn in: the style sheet's, once polished.
    _current->ensurePolished();
    _current->setStacked(true);
    const QList<Form> all = forms(area.width(), _current->narrowestStacked());
    // A notice that cannot show its whole message on a tap looks first for a form that shows it
    // whole.
    const QList<bool> wholeFirst = _current->opensWholeMessage() ? QList<bool>{false} : QList<bool>{true, false};
    for (const bool whole : wholeFirst) {
        for (const Form &form : all) {
            _current->setStacked(form.stacked);
            if (whole && !_current->showsWholeAt(form.width))
                continue;
            const QSize size(form.width, _current->heightAt(form.width));
            if (const std::optional<QRect> spot = NoticePlacement::lowestClearSpot(area, size, parts, kGap))
                return spot;
        }
    }
    return std::nullopt;
}

QWidget *SnackBarMessenger::topRoute() const
{
    return _navigator ? _navigator->topRoute() : nullptr;
}

QSize SnackBarMessenger::roomForm() const
{
    const int width = std::min(kRoomWidest, _host->width() - 2 * kMargin);
    _current->ensurePolished();
    _current->setStacked(width < kNarrowestInARow);
    return {width, _current->heightAt(width)};
}

int SnackBarMessenger::roomHeight() const
{
    const int needed = roomForm().height() + 2 * kGap;
    // A shorter notice after a taller one sits in the room it left: the screen stays put.
    const auto *window = qobject_cast<const MainWindow *>(_host.data());
    return std::max(needed, window ? window->noticeRoom() : 0);
}

void SnackBarMessenger::placeInRoom()
{
    const QSize size = roomForm();
    const QRect spot(QPoint((_host->width() - size.width()) / 2, _host->height() - kGap - size.height()), size);
    setRoom(roomHeight());
    _current->setGeometry(spot);
    _current->raise();
    _seatedInRoom = true;
}

bool SnackBarMessenger::inRoom() const
{
    const auto *window = qobject_cast<const MainWindow *>(_host.data());
    return window && window->noticeRoom() > 0;
}

void SnackBarMessenger::setRoom(int height)
{
    if (auto *window = qobject_cast<MainWindow *>(_host.data())) {
        if (height == 0) {
            window->setDialogsAboveNoticeRoom(false);
            _roomFor = nullptr;
        }
        window->setNoticeRoom(height);
    }
}

void SnackBarMessenger::setDialogsAboveRoom(bool above)
{
    if (auto *window = qobject_cast<MainWindow *>(_host.data()))
        window->setDialogsAboveNoticeRoom(above);
}

void SnackBarMessenger::showWholeMessage(SnackBar *bar)
{
    const auto read = [](QPointer<QWidget> host, QString message, QString action, QString close,
                         QPointer<SnackBar> shown) -> QCoro::Task<> {
        if (!host)
            co_return;
        const int result = co_await showOverlay(new NoticeWholeDialog(host, message, action, close));
        // The action belongs to the notice read: one that was replaced meanwhile has none to run.
        if (result == OverlayDialog::Accepted && shown)
            shown->triggerAction();
    };
    runDetached(read(_host, bar->message(), bar->actionLabel(), bar->closeTooltip(), QPointer<SnackBar>(bar)),
                LogWarning(lcNotice));
}

void SnackBarMessenger::keepClear()
{
    if (!_current || !_host || _seatedInRoom)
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
