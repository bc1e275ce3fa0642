#include "ui/kit/busy_ring.h"

#include "ui/kit/theme.h"

#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

class BusyRing final : public QWidget
{
public:
    BusyRing(QWidget *parent, int size, const QColor &color) : QWidget(parent), _color(color)
    {
        setObjectName(QStringLiteral("busy_ring"));
        setFixedSize(size, size);
        _timer.setInterval(80);
        connect(&_timer, &QTimer::timeout, this, [this] {
            _angle = (_angle + 30) % 360;
            update();
        });
    }

protected:
    // It turns only while it can be seen.
    void showEvent(QShowEvent *) override { _timer.start(); }
    void hideEvent(QHideEvent *) override { _timer.stop(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(_color, std::max(2, width() / 8));
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const int inset = pen.width();
        painter.drawArc(rect().adjusted(inset, inset, -inset, -inset), -_angle * 16, 270 * 16);
    }

private:
    QColor _color;
    QTimer _timer;
    int _angle = 0;
};

} // namespace

QWidget *busyRing(QWidget *parent, int size)
{
    return busyRing(parent, size, Theme::primary());
}

QWidget *busyRing(QWidget *parent, int size, const QColor &color)
{
    return new BusyRing(parent, size, color);
}
