#pragma once

#include <QProxyStyle>

class QComboBox;

// Fusion with the kit's own ways:
// - check boxes and radio buttons are the icon font's glyphs in the theme's colours, like every
//   other mark of the application, not the platform style's tick;
// - a drop-down takes the focus only when tapped or reached by the keyboard, and a mouse wheel
//   over one that has not got it scrolls the page around it instead of changing its value, so
//   scrolling a long form never changes a setting on the way;
// - a drop-down opens a plain list, not a menu with scroll arrows: rows of a finger's height
//   (Theme::minimumTouchTarget), every entry whole and inside the window when the window has room,
//   else as many whole rows as fit, scrolled by a drag. A drop-down under an open dialog does not
//   open.
class KitStyle final : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KitStyle)

public:
    KitStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    // Sizes and places an open drop-down's list within its window (done as it shows).
    static void fitPopup(QComboBox *combo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
