/*
 * Provides the small visual pieces of the sign-in screens: two text colours, icons drawn from
 * text, a turning busy ring and a reduced label style.
 */
#include "sign_in_style.h"

#include "ui/kit/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

class BusyRing final : public QWidget
{
public:
    BusyRing(QWidget *parent, int size) : QWidget(parent)
    {
        setObjectName(u"busy_ring"_s);
        setFixedSize(size, size);
        _timer.setInterval(80);
        connect(&_timer, &QTimer::timeout, this, [this] {
            // One step of 30 degrees every 80 ms makes a full turn in 12 steps, or 960 ms.
            _angle = (_angle + 30) % 360;
            update();
        });
        _timer.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(Theme::seedColor(), std::max(2, width() / 8));
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const int inset = pen.width();
        // Qt counts arc angles in sixteenths of a degree, anticlockwise, so the negated angle
        // turns the ring clockwise. The span covers three quarters of the circle, and the inset
        // keeps the stroke inside the widget.
        painter.drawArc(rect().adjusted(inset, inset, -inset, -inset), -_angle * 16, 270 * 16);
    }

private:
    QTimer _timer;
    int _angle = 0;
};

} // namespace

namespace SignInStyle {

QColor errorColor()
{
    return QColor(0xB3, 0x26, 0x1E);
}

QColor mutedColor()
{
    return QColor(0x61, 0x61, 0x61);
}

QIcon glyphIcon(const QString &glyph, const QColor &color, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    // The pixmap is twice the requested size. For size 24 it is 48 pixels wide: a single character
    // gets 36 pixels, a longer text 24.
    font.setPixelSize(glyph.size() > 1 ? size : size * 3 / 2);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    painter.end();
    // Set after painting, so the drawing above counts in real pixels and the icon still measures
    // size by size.
    pixmap.setDevicePixelRatio(2.0);
    return QIcon(pixmap);
}

QWidget *busyRing(QWidget *parent, int size)
{
    return new BusyRing(parent, size);
}

void makeSmallMuted(QLabel *label)
{
    QFont font = label->font();
    // A font is sized in points or in pixels, and the unused measure is -1. In pixels 20 becomes
    // 17, while 11 would give 9 and is held at 10.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.85);
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(10, font.pixelSize() * 85 / 100));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, mutedColor());
    label->setPalette(palette);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

} // namespace SignInStyle
