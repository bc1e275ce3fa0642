#include "ui/kit/snack_bar.h"

#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"

#include <QGridLayout>
#include <QPushButton>
#include <QToolButton>

SnackBar::SnackBar(const QString &message, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_StyledBackground);
    _grid = new QGridLayout(this);
    _grid->setContentsMargins(16, 6, 8, 6);
    _grid->setHorizontalSpacing(8);
    _grid->setVerticalSpacing(0);
    _message = PlainLabel::create(message, this, QStringLiteral("snackBarMessage"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The message wraps: a notice made narrower to keep clear of a screen's controls grows taller.
    policy.setHeightForWidth(_message->sizePolicy().hasHeightForWidth());
    _message->setSizePolicy(policy);
    arrange();
}

void SnackBar::setStacked(bool stacked)
{
    if (stacked == _stacked)
        return;
    _stacked = stacked;
    arrange();
}

void SnackBar::arrange()
{
    for (QWidget *part : {static_cast<QWidget *>(_message), static_cast<QWidget *>(_action),
                          static_cast<QWidget *>(_close)}) {
        if (part)
            _grid->removeWidget(part);
    }
    // In a row the message takes what the action and the close leave; stacked, the whole width,
    // with the two under it at the trailing end.
    const int buttonsRow = _stacked ? 1 : 0;
    _grid->addWidget(_message, 0, 0, 1, _stacked ? 4 : 1);
    _grid->setColumnStretch(0, 1);
    if (_action)
        _grid->addWidget(_action, buttonsRow, _stacked ? 2 : 1);
    if (_close)
        _grid->addWidget(_close, buttonsRow, _stacked ? 3 : 2);
    _grid->invalidate();
}

QString SnackBar::message() const
{
    return _message->text();
}

void SnackBar::setAction(const SnackBarAction &action)
{
    if (_action)
        return;
    _action = Buttons::text(action.label, this, QStringLiteral("snackBarAction"));
    arrange();
    const auto handler = action.onPressed;
    connect(_action, &QPushButton::clicked, this, [this, handler] {
        Q_EMIT closeRequested();
        if (handler)
            handler();
    });
}

void SnackBar::setCloseButton(const QString &tooltip)
{
    if (_close)
        return;
    _close = new QToolButton(this);
    _close->setObjectName(QStringLiteral("snackBarClose"));
    _close->setToolTip(tooltip);
    _close->setAccessibleName(tooltip);
    _close->setIcon(iconFor(Icon::Close, QColor(0xF5, 0xEF, 0xF7), 18));
    // Its own 32 px is prescribed: smaller than the usual touch target on purpose.
    _close->setProperty("compactTarget", true);
    _close->setIconSize(QSize(18, 18));
    _close->setAutoRaise(true);
    _close->setMinimumSize(Theme::compactIconButtonSize, Theme::compactIconButtonSize);
    arrange();
    connect(_close, &QToolButton::clicked, this, &SnackBar::closeRequested);
}
