/*
 * Draws a modal dialog as a child widget laid over its host window, without an event loop.
 * Construction builds the panel hidden; open() starts following the host's size and the
 * application's focus, and done() undoes both, hides the dialog, tells the navigator, emits
 * finished and schedules deletion. Whether a dialog covers something rests on _open and on the
 * stacking order of the host's children, which topOpen() reads for covers() and keepFocusInside().
 * A dialog opens once: after done() the _finished flag turns further open() calls away.
 */
#include "ui/kit/overlay_dialog.h"

#include "ui/kit/close_awaiter.h"
#include "ui/kit/icons.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/tap_accessibility.h"
#include "ui/kit/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The main window wins over the anchor's own window. A null anchor gives a null host, with which
// open() does nothing.
QWidget *hostFor(QWidget *anchor)
{
    if (!anchor)
        return nullptr;
    if (MainWindow *window = MainWindow::of(anchor))
        return window;
    return anchor->window();
}

// Wide enough for a keyboard's ten keys a row at a finger's width.
constexpr int kSideAreaWidth = 460;
// Least width left to the content when the side area stands beside it; arrange() adds the spacing
// and the side width.
constexpr int kFieldsBesideKeysWidth = 400;
constexpr int kPanelMinimumWidth = 280;

Navigator *navigatorOf(QWidget *host)
{
    MainWindow *window = MainWindow::of(host);
    return window ? window->navigator() : nullptr;
}

// The square panel, which assistive tools see as the modal dialog itself, named by its title.
class OverlayPanel final : public QFrame, public DialogSurface
{
public:
    explicit OverlayPanel(QWidget *parent) : QFrame(parent) {}

    // Finds the label by the object name the dialog's constructor gives it, so the two names must
    // stay equal. A hidden title gives an empty name.
    QString dialogTitle() const override
    {
        const auto *title = findChild<const QLabel *>(QStringLiteral("overlayTitle"), Qt::FindDirectChildrenOnly);
        return title && !title->isHidden() ? title->text() : QString();
    }
};

// What lies directly in host and holds widget (or is it).
const QWidget *childOfHostHolding(const QWidget *host, const QWidget *widget)
{
    // Climbs until the parent is host. A widget outside host, or host itself, runs out of parents
    // and gives null, which covers() takes as not covered.
    const QWidget *child = widget;
    while (child && child->parentWidget() != host)
        child = child->parentWidget();
    return child;
}
} // namespace

OverlayDialog::OverlayDialog(QWidget *anchor) : QWidget(hostFor(anchor)), _host(hostFor(anchor))
{
    TapAccessibility::install();
    setObjectName(QStringLiteral("overlayScrim"));
    // Without this, a mouse event the dialog leaves unhandled would go on to the host it covers.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    hide();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    _panel = new OverlayPanel(this);
    _panel->setObjectName(QStringLiteral("overlayPanel"));
    _panel->setAutoFillBackground(true);
    _panel->setMinimumWidth(kPanelMinimumWidth);
    _panel->setMaximumWidth(560);
    _panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    outer->addWidget(_panel, 0, Qt::AlignCenter);

    auto *inner = new QVBoxLayout(_panel);
    inner->setContentsMargins(24, 24, 24, 16);
    inner->setSpacing(16);
    auto *titleRow = new QHBoxLayout();
    titleRow->setSpacing(12);
    _titleIcon = new QLabel(_panel);
    _titleIcon->setObjectName(QStringLiteral("overlayTitleIcon"));
    _titleIcon->hide();
    titleRow->addWidget(_titleIcon);
    _title = PlainLabel::create(QString(), _panel, QStringLiteral("overlayTitle"));
    _title->hide();
    titleRow->addWidget(_title, 1);
    inner->addLayout(titleRow);
    _content = new QVBoxLayout();
    _content->setSpacing(12);
    _body = new QBoxLayout(QBoxLayout::TopToBottom);
    _body->setSpacing(16);
    _body->addLayout(_content, 1);
    _body->setAlignment(_content, Qt::AlignTop);
    _aside = new QWidget(_panel);
    _aside->setObjectName(QStringLiteral("overlaySideArea"));
    auto *asideLayout = new QVBoxLayout(_aside);
    asideLayout->setContentsMargins(0, 0, 0, 0);
    // Hidden by an explicit call, because arrange() goes by isHidden() and must start without a
    // side column.
    _aside->hide();
    _aside->installEventFilter(this);
    _body->addWidget(_aside);
    inner->addLayout(_body);
    _buttons = new QHBoxLayout();
    _buttons->setSpacing(8);
    _buttons->addStretch(1);
    inner->addLayout(_buttons);
    if (auto *window = qobject_cast<MainWindow *>(_host.data()))
        connect(window, &MainWindow::noticeRoomChanged, this, [this] {
            // A dialog not yet open needs no update: open() calls followHost() itself.
            if (_open)
                followHost();
        });
}

OverlayDialog::~OverlayDialog()
{
    // A dialog destroyed while open (its host went first) stops following the focus here: the
    // widget parts torn down after this body move the focus, and this is no dialog any more.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    if (_host)
        _host->removeEventFilter(this);
    // Still open here means done() never ran. The flag drops before the navigator is told, so
    // topOpen() no longer counts this dialog; finished is not emitted.
    if (_open) {
        _open = false;
        if (Navigator *navigator = navigatorOf(_host))
            navigator->notifyOverlayClosed(this);
    }
}

void OverlayDialog::setTitleIcon(Icon icon)
{
    _titleIcon->setPixmap(Icons::pixmap(icon, Theme::onSurfaceVariant(), 28, layoutDirection(),
                                        devicePixelRatioF()));
    _titleIcon->show();
}

void OverlayDialog::setTitle(const QString &title)
{
    _title->setText(title);
    _title->setVisible(!title.isEmpty());
    // The panel takes its dialog title from this label, so assistive tools must hear that the name
    // changed.
    QAccessibleEvent named(_panel, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
}

QPushButton *OverlayDialog::addButton(const QString &text, Buttons::Variant variant, int result,
                                      const QString &objectName)
{
    QPushButton *button = Buttons::create(text, variant, _panel, objectName);
    _buttons->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    return button;
}

QPushButton *OverlayDialog::addActionButton(const QString &text, Buttons::Variant variant,
                                            const QString &objectName)
{
    QPushButton *button = Buttons::create(text, variant, _panel, objectName);
    _buttons->addWidget(button);
    return button;
}

void OverlayDialog::setPanelMaximumWidth(int width)
{
    _panelMaximumWidth = width;
    arrange();
}

// Sets the panel's width limits from the host's shape and the side area's state. With the default
// maximum of 560, a spacing of 16 and a side area of 460, the landscape panel may span 876 to
// 1036. With a maximum of 300 both limits are 776, since the minimum is capped so as not to pass
// the maximum. A square host counts as portrait.
void OverlayDialog::arrange()
{
    const bool landscape = _host && _host->width() > _host->height();
    // isHidden() reports an explicit hide, so the answer holds even while the dialog itself is not
    // shown yet.
    const bool aside = !_aside->isHidden();
    _body->setDirection(landscape ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (aside && landscape) {
        _aside->setFixedWidth(kSideAreaWidth);
        const int widest = _panelMaximumWidth + _body->spacing() + kSideAreaWidth;
        _panel->setMaximumWidth(widest);
        // The fields beside the keys keep a readable width, however little they ask for.
        _panel->setMinimumWidth(std::min(widest, kFieldsBesideKeysWidth + _body->spacing() + kSideAreaWidth));
    } else {
        // Undoes setFixedWidth(), which pinned both limits; otherwise the side area would keep its
        // landscape width after a turn to portrait.
        _aside->setMinimumWidth(0);
        _aside->setMaximumWidth(QWIDGETSIZE_MAX);
        _panel->setMaximumWidth(_panelMaximumWidth);
        _panel->setMinimumWidth(kPanelMinimumWidth);
    }
}

void OverlayDialog::open()
{
    // No second opening, neither while open nor after done(), whose deletion is already pending.
    // Without a host isOpen() stays false, which showOverlay() checks.
    if (_open || _finished || !_host)
        return;
    _open = true;
    _host->installEventFilter(this);
    // Sized before show(), so the dialog first appears in place; the event filter handles later
    // resizes.
    followHost();
    show();
    raise();
    // The chosen widget may have been deleted or lie outside the dialog by now; then the dialog
    // itself takes the focus.
    if (_initialFocus && isAncestorOf(_initialFocus))
        _initialFocus->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
    // Keys go where the staff look: the focus never rests on what the dialog covers.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { keepFocusInside(now); });
    QAccessibleEvent started(_panel, QAccessible::DialogStart);
    QAccessible::updateAccessibility(&started);
    if (Navigator *navigator = navigatorOf(_host))
        navigator->notifyOverlayOpened(this);
}

// Stacking is compared among the host's direct children, so widget is first traced up to the child
// that holds it.
bool OverlayDialog::covers(const QWidget *widget)
{
    const QWidget *host = hostFor(const_cast<QWidget *>(widget));
    const QWidget *holder = host ? childOfHostHolding(host, widget) : nullptr;
    return holder && topOpen(host, holder);
}

const OverlayDialog *OverlayDialog::topOpen(const QWidget *host, const QWidget *below)
{
    // Children are stacked in their order: the last one is on top.
    const QObjectList &layers = host->children();
    // Walks from the top down and stops at below, which is not tested itself. A null below matches
    // no child, so the whole list is searched.
    for (auto it = layers.crbegin(); it != layers.crend() && *it != below; ++it) {
        const auto *dialog = qobject_cast<const OverlayDialog *>(*it);
        if (dialog && dialog->_open && !dialog->isHidden())
            return dialog;
    }
    return nullptr;
}

void OverlayDialog::keepFocusInside(QWidget *now)
{
    // Leaves the focus alone when no widget has it, when it is already inside, or when its new
    // owner is not covered, such as a notice above the dialog.
    if (!_open || !now || now == this || isAncestorOf(now) || !covers(now))
        return;
    // Only the topmost dialog takes the focus back; a dialog over this one covers it too.
    if (covers(this))
        return;
    setFocus(Qt::OtherFocusReason);
}

bool OverlayDialog::focusNextPrevChild(bool next)
{
    // Tab walks the dialog's own controls round and round, never out to what it covers.
    QWidget *from = focusWidget() && isAncestorOf(focusWidget()) ? focusWidget() : this;
    QWidget *candidate = from;
    // The focus chain is a ring through the whole window, so the walk skips widgets outside the
    // dialog and ends back at its start.
    do {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (candidate == from)
            break;
        if (isAncestorOf(candidate) && candidate->isVisible() && candidate->isEnabled()
            && (candidate->focusPolicy() & Qt::TabFocus)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (candidate);
    // Reports the move as handled even when no other control can take the focus, so that Tab does
    // not leave the dialog.
    return true;
}

void OverlayDialog::done(int result)
{
    if (!_open)
        return;
    // Cleared before anything that can run other code: a nested done() then returns at the guard
    // above, and topOpen() stops counting this dialog.
    _open = false;
    _finished = true;
    _result = result;
    if (_host)
        _host->removeEventFilter(this);
    // Disconnected before hide(), which moves the focus away from the dialog.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    QAccessibleEvent ended(_panel, QAccessible::DialogEnd);
    QAccessible::updateAccessibility(&ended);
    hide();
    if (Navigator *navigator = navigatorOf(_host))
        navigator->notifyOverlayClosed(this);
    // Receivers still find the dialog whole here and can read its fields, as acceptedAnswer()
    // does. Deletion waits for the event loop because done() can run inside a handler of the
    // dialog or of one of its buttons.
    Q_EMIT finished(result);
    deleteLater();
}

// Ends in arrange() because a new host size can also turn portrait into landscape.
void OverlayDialog::followHost()
{
    // Above a notice's room when the window says so: the notice then never lies over the dialog.
    if (auto *window = qobject_cast<MainWindow *>(_host.data()))
        setGeometry(window->dialogRect());
    else if (_host)
        setGeometry(_host->rect());
    arrange();
}

bool OverlayDialog::onScrim(const QPoint &position) const
{
    // The panel is a direct child, so its geometry and the position share the dialog's
    // coordinates.
    return !_panel->geometry().contains(position);
}

void OverlayDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Black at alpha 138 of 255, a little over half opaque, keeps the host visible underneath.
    painter.fillRect(rect(), QColor(0, 0, 0, 0x8A));
}

void OverlayDialog::mousePressEvent(QMouseEvent *event)
{
    // Remembered for the release: a tap counts only when both ends are on the scrim, so a drag
    // from the panel outwards does not dismiss.
    _pressOnScrim = onScrim(event->position().toPoint());
    event->accept();
}

void OverlayDialog::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool tapOnScrim = _pressOnScrim && onScrim(event->position().toPoint());
    // Reset before done(), so each release needs a press of its own.
    _pressOnScrim = false;
    if (tapOnScrim && _dismissible)
        done(Dismissed);
}

void OverlayDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        if (_dismissible)
            done(Dismissed);
        // Swallowed even when the dialog cannot be dismissed, so what lies below does not act on
        // the key.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OverlayDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _host && event->type() == QEvent::Resize)
        followHost();
    // These events follow explicit show and hide calls, matching what isHidden() reports in
    // arrange(), even while the dialog itself is hidden.
    if (watched == _aside && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        arrange();
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<int> showOverlay(OverlayDialog *dialog)
{
    // Made before open(), so that a dialog finishing while it opens is not missed.
    CloseAwaiter<OverlayDialog, int> finished(dialog, &OverlayDialog::finished);
    if (dialog) {
        dialog->open();
        // Nowhere to show it (its window is gone): it ends at once, dismissed.
        if (!dialog->isOpen() && dialog->result() == OverlayDialog::Dismissed)
            delete dialog;
    }
    const std::optional<int> result = co_await finished;
    // No value means the dialog was destroyed without emitting finished.
    co_return result.value_or(OverlayDialog::Dismissed);
}
