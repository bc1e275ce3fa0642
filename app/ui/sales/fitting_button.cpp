#include "ui/sales/fitting_button.h"

#include "ui/kit/buttons.h"
#include "ui/kit/theme.h"

#include <QResizeEvent>

using namespace Qt::StringLiterals;

FittingButton::FittingButton(QWidget *parent) : QPushButton(parent)
{
}

void FittingButton::setFittedText(const QString &text)
{
    if (text == _text && !this->text().isEmpty())
        return;
    _text = text;
    _fit();
}

QSize FittingButton::minimumSizeHint() const
{
    // The label adapts to the width it gets: only the height is a minimum.
    return QSize(Theme::minimumTouchTarget, QPushButton::minimumSizeHint().height());
}

void FittingButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    _fit();
}

void FittingButton::setExtraStyle(const QString &style)
{
    _extraStyle = style;
    _fontSize = 0;
    _fit();
}

void FittingButton::_fit()
{
    // The application's stylesheet fixes buttons' font size, so the size goes through a
    // stylesheet of the button's own.
    int size = Theme::buttonSize;
    const int icon = this->icon().isNull() ? 0 : iconSize().width() + 8;
    const int room = qMax(24, width() - icon - 34);
    while (size > 11 && QFontMetrics(Theme::font(size, 500)).horizontalAdvance(_text) > room)
        --size;
    if (size != _fontSize) {
        _fontSize = size;
        setStyleSheet(_extraStyle + u" QPushButton { font-size: "_s + QString::number(size) + u"px; }"_s);
    }
    Buttons::setPlainText(this, QFontMetrics(Theme::font(size, 500)).elidedText(_text, Qt::ElideRight, room));
    setAccessibleName(_text);
}
