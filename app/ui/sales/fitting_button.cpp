#include "ui/sales/fitting_button.h"

#include "ui/kit/buttons.h"
#include "ui/kit/theme.h"

#include <QResizeEvent>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Each side: the panel is narrow, and every pixel goes to the label. A label that does not fit
// even at the smallest size takes the tight padding before it is cut: a long label of the narrow
// column (a schedule in another year, "Programmée : 2027 01/01 19:45") is read whole that way.
constexpr int kPadding = 8;
constexpr int kTightPadding = 4;
// The icon's gap to the label (Qt's push button draws 4 pixels between them), and the outline of
// an outlined button.
constexpr int kIconGap = 4;
constexpr int kBorders = 2;

// The label's font at each size it may take, as the button's own stylesheet draws it: that many
// pixels whatever the direction. The type scale's right-to-left growth (Theme::px) is not applied
// there, so it must not be here, nor hang on the direction in use when the fonts are first made.
// Made once: a button is fitted again at every resize, and a font made anew each time is looked up
// anew.
const QFont &labelFont(int size)
{
    static const std::array<QFont, Theme::buttonSize - Theme::detailSize + 1> fonts = [] {
        std::array<QFont, Theme::buttonSize - Theme::detailSize + 1> made;
        for (int i = 0; i < int(made.size()); ++i) {
            QFont &font = made[std::size_t(i)];
            font.setFamilies(Theme::fontFamilies());
            font.setPixelSize(Theme::detailSize + i);
            font.setWeight(QFont::Medium);
        }
        return made;
    }();
    return fonts[std::size_t(qBound(Theme::detailSize, size, Theme::buttonSize) - Theme::detailSize)];
}

} // namespace

FittingButton::FittingButton(QWidget *parent) : QPushButton(parent)
{
}

QSize FittingButton::sizeHint() const
{
    return QSize(fullWidth(), QPushButton::sizeHint().height());
}

int FittingButton::fullWidth() const
{
    const int icon = this->icon().isNull() ? 0 : iconSize().width() + kIconGap;
    // Two pixels more than the room the label is fitted to: advances are rounded, eliding is not.
    return QFontMetrics(labelFont(Theme::buttonSize)).horizontalAdvance(_text) + icon + 2 * kPadding + kBorders + 4;
}

void FittingButton::setFittedText(const QString &text)
{
    if (text == _text && !this->text().isEmpty())
        return;
    _text = text;
    updateGeometry();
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

bool FittingButton::event(QEvent *event)
{
    const bool shown = event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent;
    const bool handled = QPushButton::event(event);
    // A partner hidden or shown again changes the size this one may keep.
    if (shown && _partner)
        _partner->_apply();
    return handled;
}

void FittingButton::shareSize(FittingButton *a, FittingButton *b)
{
    a->_partner = b;
    b->_partner = a;
    a->_apply();
    b->_apply();
}

int FittingButton::_room(int padding) const
{
    const int icon = this->icon().isNull() ? 0 : iconSize().width() + kIconGap;
    return qMax(24, width() - icon - 2 * padding - kBorders - 2);
}

int FittingButton::_room() const
{
    return _room(_padding);
}

void FittingButton::_fit()
{
    const int room = _room(kPadding);
    if (_wanted > 0 && room == _fittedRoom && _text == _fittedText) {
        _apply();
        return;
    }
    _fittedRoom = room;
    _fittedText = _text;
    int size = Theme::buttonSize;
    while (size > Theme::detailSize && QFontMetrics(labelFont(size)).horizontalAdvance(_text) > room)
        --size;
    _padding = QFontMetrics(labelFont(size)).horizontalAdvance(_text) > room ? kTightPadding : kPadding;
    const bool changed = size != _wanted;
    _wanted = size;
    _apply();
    if (changed && _partner)
        _partner->_apply();
}

void FittingButton::_apply()
{
    if (_wanted == 0)
        return;
    int size = _wanted;
    if (_partner && !_partner->isHidden() && _partner->_wanted > 0)
        size = qMin(size, _partner->_wanted);
    const int room = _room();
    if (size == _fontSize && _padding == _appliedPadding && room == _appliedRoom && _text == _appliedText)
        return;
    _appliedRoom = room;
    _appliedText = _text;
    // The application's stylesheet fixes buttons' font size, so the size goes through a
    // stylesheet of the button's own.
    if (size != _fontSize || _padding != _appliedPadding) {
        _fontSize = size;
        _appliedPadding = _padding;
        setStyleSheet(_extraStyle + u" QPushButton { font-size: "_s + QString::number(size) + u"px; padding: 0px "_s
                      + QString::number(_padding) + u"px; }"_s);
    }
    Buttons::setPlainText(this, QFontMetrics(labelFont(size)).elidedText(_text, Qt::ElideRight, room));
    setAccessibleName(_text);
}
