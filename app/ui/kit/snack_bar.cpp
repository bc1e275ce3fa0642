#include "ui/kit/snack_bar.h"

#include "ui/kit/buttons.h"
#include "ui/kit/clamped_text.h"
#include "ui/kit/icons.h"
#include "ui/kit/notice_whole_dialog.h"
#include "ui/kit/tap_frame.h"
#include "ui/kit/theme.h"

#include <QGridLayout>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QColor kOnNotice(0xF5, 0xEF, 0xF7);
constexpr int kLeading = 16;
constexpr int kTrailing = 8;
constexpr int kAbove = 4;
constexpr int kBelow = 4;
constexpr int kSpacing = 8;
// Stacked, the message keeps two lines over its buttons.
constexpr int kStackedLines = 2;
constexpr int kMostLines = 2;

// The lines of a message set one after the other, as a notice shows them across its width.
QString setAcross(const QString &message)
{
    return NoticeWholeDialog::linesOf(message).join(u" · "_s);
}

} // namespace

SnackBar::SnackBar(const QString &message, QWidget *parent) : QFrame(parent), _whole(message)
{
    setObjectName(u"snackBar"_s);
    setAttribute(Qt::WA_StyledBackground);
    _grid = new QGridLayout(this);
    _grid->setContentsMargins(kLeading, kAbove, kTrailing, kBelow);
    _grid->setHorizontalSpacing(kSpacing);
    _grid->setVerticalSpacing(0);
    // A tap on the message, cut, shows the whole: the message is a control of its own, which
    // leaves the focus where staff type.
    _messageTap = new TapFrame(this);
    _messageTap->setObjectName(u"snackBarMessageButton"_s);
    _messageTap->setFocusPolicy(Qt::NoFocus);
    auto *holder = new QVBoxLayout(_messageTap);
    holder->setContentsMargins(0, 0, 0, 0);
    _message = new ClampedText(kMostLines, _messageTap);
    _message->setObjectName(u"snackBarMessage"_s);
    _message->setTextColor(kOnNotice);
    _message->setText(setAcross(message));
    _message->setAttribute(Qt::WA_TransparentForMouseEvents);
    holder->addWidget(_message);
    _messageTap->setAccessibleName(_message->text());
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    _messageTap->setSizePolicy(policy);
    connect(_messageTap, &TapFrame::tapped, this, [this] {
        if (opensWholeMessage() && !showsWholeAt(width()))
            Q_EMIT wholeMessageRequested();
    });
    arrange();
}

void SnackBar::setStacked(bool stacked)
{
    if (stacked == _stacked)
        return;
    _stacked = stacked;
    arrange();
}

int SnackBar::messageLines() const
{
    if (_stacked)
        return kStackedLines;
    // Beside the buttons, as many lines as stand in the height of the action: the notice is no
    // taller than a finger's row.
    return std::clamp(Theme::minimumTouchTarget / std::max(1, _message->fontMetrics().lineSpacing()), 1, kMostLines);
}

int SnackBar::buttonsWidth() const
{
    int width = 0;
    for (const QWidget *button : {static_cast<const QWidget *>(_action), static_cast<const QWidget *>(_close)}) {
        if (!button)
            continue;
        width += (width > 0 ? kSpacing : 0) + std::max(button->sizeHint().width(), button->minimumWidth());
    }
    return width;
}

int SnackBar::besideButtons() const
{
    const int buttons = buttonsWidth();
    return buttons == 0 ? 0 : buttons + kSpacing;
}

int SnackBar::messageWidthAt(int width) const
{
    return std::max(1, width - kLeading - kTrailing - (_stacked ? 0 : besideButtons()));
}

int SnackBar::narrowestStacked() const
{
    return kLeading + kTrailing + besideButtons();
}

int SnackBar::heightAt(int width) const
{
    const QStringList lines = ClampedText::lines(_message->text(), _message->font(), messageWidthAt(width), messageLines());
    const int message = std::max<int>(1, static_cast<int>(lines.size())) * _message->fontMetrics().lineSpacing();
    int buttons = 0;
    for (const QWidget *button : {static_cast<const QWidget *>(_action), static_cast<const QWidget *>(_close)}) {
        if (button)
            buttons = std::max({buttons, button->sizeHint().height(), button->minimumHeight()});
    }
    const int body = _stacked && buttons > 0 ? message + buttons : std::max(message, buttons);
    return kAbove + body + kBelow;
}

bool SnackBar::showsWholeAt(int width) const
{
    return ClampedText::fits(_message->text(), _message->font(), messageWidthAt(width), messageLines());
}

void SnackBar::arrange()
{
    for (QWidget *part : {static_cast<QWidget *>(_messageTap), static_cast<QWidget *>(_action),
                          static_cast<QWidget *>(_close)}) {
        if (part)
            _grid->removeWidget(part);
    }
    _message->setMaxLines(messageLines());
    // In a row the message takes what the action and the close leave; stacked, the whole width,
    // with the two under it at the trailing end.
    const int buttonsRow = _stacked ? 1 : 0;
    _grid->addWidget(_messageTap, 0, 0, 1, _stacked ? 4 : 1, Qt::AlignVCenter);
    _grid->setColumnStretch(0, 1);
    if (_action)
        _grid->addWidget(_action, buttonsRow, _stacked ? 2 : 1, Qt::AlignVCenter);
    if (_close)
        _grid->addWidget(_close, buttonsRow, _stacked ? 3 : 2, Qt::AlignVCenter);
    _grid->invalidate();
    refreshMessageTap();
}

void SnackBar::refreshMessageTap()
{
    // The message answers a tap only where it has more to show.
    _messageTap->setEnabled(opensWholeMessage() && !showsWholeAt(width()));
}

void SnackBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    refreshMessageTap();
}

QString SnackBar::actionLabel() const
{
    return _action ? _action->text() : QString();
}

QString SnackBar::closeTooltip() const
{
    return _close ? _close->toolTip() : QString();
}

void SnackBar::triggerAction()
{
    if (!_action)
        return;
    // The handler may replace this notice: it is kept, not read through this.
    const auto handler = _onAction;
    Q_EMIT closeRequested();
    if (handler)
        handler();
}

void SnackBar::setAction(const SnackBarAction &action)
{
    if (_action)
        return;
    _action = Buttons::text(action.label, this, u"snackBarAction"_s);
    _onAction = action.onPressed;
    arrange();
    connect(_action, &QPushButton::clicked, this, &SnackBar::triggerAction);
}

void SnackBar::setCloseButton(const QString &tooltip)
{
    if (_close)
        return;
    _close = new QToolButton(this);
    _close->setObjectName(u"snackBarClose"_s);
    _close->setToolTip(tooltip);
    _close->setAccessibleName(tooltip);
    _close->setIcon(iconFor(Icon::Close, kOnNotice, 18));
    // Its own 32 px is prescribed: smaller than the usual touch target on purpose.
    _close->setProperty("compactTarget", true);
    _close->setIconSize(QSize(18, 18));
    _close->setAutoRaise(true);
    _close->setMinimumSize(Theme::compactIconButtonSize, Theme::compactIconButtonSize);
    arrange();
    connect(_close, &QToolButton::clicked, this, &SnackBar::closeRequested);
}
