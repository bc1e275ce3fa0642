#pragma once

#include <QProxyStyle>

// Fusion with the kit's own ways:
// - check boxes and radio buttons are the icon font's glyphs in the theme's colours, like every
//   other mark of the application, not the platform style's tick;
// - a drop-down takes the focus only when tapped or reached by the keyboard, and a mouse wheel
//   over one that has not got it scrolls the page around it instead of changing its value, so
//   scrolling a long form never changes a setting on the way.
class KitStyle final : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KitStyle)

public:
    KitStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
