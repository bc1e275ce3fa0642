#include "ui/kit/snack_bar.h"

#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

SnackBar::SnackBar(const QString &message, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 8, 6);
    row->setSpacing(8);
    _message = PlainLabel::create(message, this, QStringLiteral("snackBarMessage"));
    _message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(_message, 1);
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
    auto *row = static_cast<QHBoxLayout *>(layout());
    row->insertWidget(1, _action);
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
    layout()->addWidget(_close);
    connect(_close, &QToolButton::clicked, this, &SnackBar::closeRequested);
}
