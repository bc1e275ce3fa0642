#include "demo/restaurant_pictures.h"

#include "printing/arabic_raster_renderer.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double kPi = 3.14159265358979323846;

// An eight-pointed star, the zellige motif of the background and the logo.
QPainterPath star(QPointF centre, double radius)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (double turn : {0.0, kPi / 4}) {
        QPolygonF square;
        for (int corner = 0; corner < 4; ++corner) {
            const double angle = turn + corner * kPi / 2;
            square << centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
        }
        square << square.first();
        path.addPolygon(square);
    }
    return path.simplified();
}

void background(QPainter &p, QRgb colour)
{
    const QColor base = QColor(colour).lighter(118);
    QLinearGradient wash(0, 0, 0, RestaurantPictures::tileSize);
    wash.setColorAt(0, base.lighter(110));
    wash.setColorAt(1, base);
    p.fillRect(0, 0, RestaurantPictures::tileSize, RestaurantPictures::tileSize, wash);
    QColor motif = base.darker(108);
    p.setPen(Qt::NoPen);
    p.setBrush(motif);
    for (int y = 0; y <= 4; ++y)
        for (int x = 0; x <= 4; ++x)
            p.drawPath(star(QPointF(x * 64 + (y % 2) * 32, y * 64), 13));
}

void shadow(QPainter &p, const QRectF &rect)
{
    QRadialGradient gradient(rect.center(), rect.width() / 2);
    gradient.setColorAt(0, QColor(0, 0, 0, 70));
    gradient.setColorAt(1, QColor(0, 0, 0, 0));
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.translate(rect.center());
    p.scale(1.0, rect.height() / rect.width());
    p.drawEllipse(QPointF(0, 0), rect.width() / 2, rect.width() / 2);
    p.restore();
}

void plate(QPainter &p, const QRectF &rect)
{
    shadow(p, rect.translated(0, 10).adjusted(-6, -2, 6, 6));
    p.setPen(QPen(QColor(0xCF, 0xC8, 0xBC), 2));
    p.setBrush(QColor(0xF7, 0xF4, 0xEE));
    p.drawEllipse(rect);
    p.setPen(QPen(QColor(0x2E, 0x6D, 0xA4), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(rect.adjusted(8, 5, -8, -5));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(rect.adjusted(14, 9, -14, -9));
}

void blob(QPainter &p, QPointF centre, double rx, double ry, const QColor &colour, double angle = 0)
{
    p.save();
    p.translate(centre);
    p.rotate(angle);
    QRadialGradient gradient(QPointF(-rx / 3, -ry / 3), std::max(rx, ry) * 1.4);
    gradient.setColorAt(0, colour.lighter(130));
    gradient.setColorAt(1, colour.darker(115));
    p.setPen(QPen(colour.darker(140), 1.2));
    p.setBrush(gradient);
    p.drawEllipse(QPointF(0, 0), rx, ry);
    p.restore();
}

void leaf(QPainter &p, QPointF at, double length, double angle, const QColor &colour = QColor(0x3E, 0x8E, 0x41))
{
    p.save();
    p.translate(at);
    p.rotate(angle);
    QPainterPath path(QPointF(0, 0));
    path.quadTo(length / 2, -length / 3, length, 0);
    path.quadTo(length / 2, length / 3, 0, 0);
    p.setPen(QPen(colour.darker(130), 1));
    p.setBrush(colour);
    p.drawPath(path);
    p.restore();
}

// Scattered pieces on a plate, placed the same way every time.
void scatter(QPainter &p, QPointF centre, double rx, double ry, int count, quint32 seed,
             const std::vector<QColor> &colours, double size)
{
    quint32 state = seed * 2654435761u + 1;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    };
    for (int i = 0; i < count; ++i) {
        const double angle = next() * 2 * kPi;
        const double distance = std::sqrt(next());
        const QPointF at = centre + QPointF(std::cos(angle) * rx * distance, std::sin(angle) * ry * distance);
        const QColor colour = colours[std::size_t(i) % colours.size()];
        p.save();
        p.translate(at);
        p.rotate(next() * 90);
        p.setPen(QPen(colour.darker(140), 1));
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(-size / 2, -size / 2, size, size * 0.8), size / 4, size / 4);
        p.restore();
    }
}

void drawSoup(QPainter &p, const QColor &food)
{
    plate(p, QRectF(34, 150, 188, 70));
    QPainterPath bowl(QPointF(54, 112));
    bowl.cubicTo(58, 200, 198, 200, 202, 112);
    bowl.closeSubpath();
    p.setPen(QPen(QColor(0x1F, 0x4E, 0x79), 2));
    p.setBrush(QColor(0x2E, 0x6D, 0xA4));
    p.drawPath(bowl);
    p.setPen(QPen(QColor(0xF2, 0xC1, 0x4E), 4));
    p.drawArc(QRectF(62, 110, 132, 70), 200 * 16, 140 * 16);
    p.setPen(QPen(QColor(0x1F, 0x4E, 0x79), 2));
    p.setBrush(QColor(0xF4, 0xEE, 0xE2));
    p.drawEllipse(QRectF(52, 92, 152, 42));
    blob(p, QPointF(128, 113), 68, 16, food);
    scatter(p, QPointF(128, 112), 52, 10, 9, 7, {QColor(0xE8, 0xD8, 0xA8), QColor(0x4C, 0x9A, 0x46)}, 7);
    p.setPen(QPen(QColor(0xB0, 0xB4, 0xBA), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(170, 104), QPointF(214, 66));
}

void drawTajine(QPainter &p, const QColor &clay)
{
    shadow(p, QRectF(30, 182, 196, 44));
    p.setPen(QPen(clay.darker(150), 2));
    p.setBrush(clay.darker(110));
    p.drawEllipse(QRectF(36, 168, 184, 40));
    p.setBrush(clay);
    p.drawEllipse(QRectF(42, 162, 172, 32));
    QPainterPath lid(QPointF(58, 178));
    lid.cubicTo(88, 160, 112, 110, 120, 62);
    lid.lineTo(136, 62);
    lid.cubicTo(144, 110, 168, 160, 198, 178);
    lid.cubicTo(160, 190, 96, 190, 58, 178);
    QLinearGradient light(58, 0, 198, 0);
    light.setColorAt(0, clay.lighter(125));
    light.setColorAt(0.6, clay);
    light.setColorAt(1, clay.darker(130));
    p.setBrush(light);
    p.drawPath(lid);
    p.setPen(QPen(QColor(0xF3, 0xE3, 0xC3), 3));
    p.drawArc(QRectF(78, 150, 100, 24), 200 * 16, 140 * 16);
    p.drawArc(QRectF(100, 110, 56, 14), 200 * 16, 140 * 16);
    p.setPen(QPen(clay.darker(150), 2));
    p.setBrush(clay.lighter(115));
    p.drawEllipse(QPointF(128, 58), 11, 9);
}

void drawCouscous(QPainter &p, const QColor &grain)
{
    plate(p, QRectF(26, 132, 204, 92));
    QPainterPath mound(QPointF(52, 182));
    mound.cubicTo(64, 96, 192, 96, 204, 182);
    mound.cubicTo(160, 196, 96, 196, 52, 182);
    QRadialGradient gradient(QPointF(110, 120), 110);
    gradient.setColorAt(0, grain.lighter(120));
    gradient.setColorAt(1, grain.darker(110));
    p.setPen(QPen(grain.darker(130), 1.5));
    p.setBrush(gradient);
    p.drawPath(mound);
    scatter(p, QPointF(128, 160), 62, 22, 40, 3, {grain.darker(125)}, 3);
    blob(p, QPointF(96, 136), 30, 9, QColor(0xEE, 0x7F, 0x1F), -35);
    blob(p, QPointF(160, 138), 30, 9, QColor(0xEE, 0x7F, 0x1F), 35);
    blob(p, QPointF(128, 122), 26, 10, QColor(0x6F, 0xA5, 0x3E), 90);
    blob(p, QPointF(112, 158), 14, 11, QColor(0x8A, 0x4B, 0x2C));
    blob(p, QPointF(146, 160), 14, 11, QColor(0x8A, 0x4B, 0x2C));
    scatter(p, QPointF(128, 168), 50, 10, 6, 11, {QColor(0xE6, 0xC8, 0x8E)}, 8);
}

void drawSkewers(QPainter &p, const QColor &meat)
{
    plate(p, QRectF(20, 120, 216, 100));
    for (int row = 0; row < 2; ++row) {
        const double y = 150 + row * 34;
        p.setPen(QPen(QColor(0xC8, 0xA2, 0x7A), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(36, y + 14), QPointF(222, y - 14));
        for (int piece = 0; piece < 5; ++piece) {
            const double x = 66 + piece * 30;
            const double at = y + 14 - (x - 36) * 28 / 186;
            const QColor colour = piece % 2 == 1 && row == 0 ? QColor(0x4F, 0x9A, 0x3F) : meat;
            blob(p, QPointF(x, at), 14, 11, colour, -9);
            p.setPen(QPen(colour.darker(180), 2));
            p.drawLine(QPointF(x - 6, at - 6), QPointF(x - 2, at + 7));
            p.drawLine(QPointF(x + 3, at - 8), QPointF(x + 7, at + 5));
        }
    }
}

void drawChops(QPainter &p, const QColor &meat)
{
    plate(p, QRectF(22, 120, 212, 100));
    for (int i = 0; i < 3; ++i) {
        const QPointF at(82 + i * 46, 168 - (i % 2) * 10);
        p.setPen(QPen(QColor(0xF2, 0xEA, 0xDC), 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(at, at + QPointF(14, -44));
        blob(p, at + QPointF(0, 6), 26, 18, meat, 20 - i * 15);
        p.setPen(QPen(meat.darker(180), 2));
        p.drawLine(at + QPointF(-12, 0), at + QPointF(6, 14));
        p.drawLine(at + QPointF(-4, -6), at + QPointF(14, 8));
    }
    leaf(p, QPointF(52, 150), 26, -30);
}

void drawRoast(QPainter &p, const QColor &meat)
{
    plate(p, QRectF(20, 118, 216, 104));
    blob(p, QPointF(128, 160), 78, 34, meat);
    p.setPen(QPen(meat.lighter(150), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(76, 136, 100, 40), 30 * 16, 120 * 16);
    for (int i = 0; i < 4; ++i)
        leaf(p, QPointF(70 + i * 34, 196), 20, -20 - i * 10);
}

void drawFish(QPainter &p, const QColor &skin)
{
    plate(p, QRectF(20, 118, 216, 104));
    for (int i = 0; i < 3; ++i) {
        const double y = 146 + i * 20;
        QPainterPath tail(QPointF(180, y));
        tail.lineTo(206, y - 12);
        tail.lineTo(206, y + 12);
        tail.closeSubpath();
        p.setPen(QPen(skin.darker(150), 1.2));
        p.setBrush(skin.darker(110));
        p.drawPath(tail);
        blob(p, QPointF(124, y), 60, 11, skin);
        p.setPen(QPen(QColor(0x3A, 0x2A, 0x20), 2));
        for (int mark = 0; mark < 4; ++mark)
            p.drawLine(QPointF(96 + mark * 18, y - 8), QPointF(104 + mark * 18, y + 8));
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(76, y - 2), 3, 3);
    }
    blob(p, QPointF(58, 186), 16, 9, QColor(0xF4, 0xE0, 0x4D), -20);
}

void drawSalad(QPainter &p, const QColor &tomato)
{
    plate(p, QRectF(24, 118, 208, 102));
    scatter(p, QPointF(128, 166), 74, 30, 46, 5,
            {tomato, QColor(0x7E, 0xB8, 0x4A), QColor(0xF1, 0xEC, 0xD8), QColor(0x9B, 0x4E, 0x8E)}, 13);
    for (int i = 0; i < 3; ++i)
        leaf(p, QPointF(92 + i * 30, 150 - (i % 2) * 8), 20, -40 + i * 35);
}

void drawDip(QPainter &p, const QColor &food)
{
    plate(p, QRectF(28, 122, 200, 98));
    blob(p, QPointF(128, 166), 70, 30, food);
    p.setPen(QPen(food.darker(140), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(82, 146, 92, 36), 20 * 16, 280 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE8, 0xC2, 0x3A, 150));
    p.drawEllipse(QRectF(104, 158, 48, 14));
    scatter(p, QPointF(128, 164), 54, 20, 12, 13, {QColor(0x3E, 0x8E, 0x41)}, 5);
}

void drawPastry(QPainter &p, const QColor &golden)
{
    plate(p, QRectF(24, 118, 208, 102));
    const QPointF spots[] = {{80, 170}, {128, 150}, {176, 170}, {128, 188}};
    for (std::size_t i = 0; i < std::size(spots); ++i) {
        p.save();
        p.translate(spots[i]);
        p.rotate(double(i) * 47 - 30);
        QPolygonF triangle({QPointF(-28, 16), QPointF(28, 16), QPointF(0, -26)});
        QLinearGradient gradient(0, -26, 0, 16);
        gradient.setColorAt(0, golden.lighter(125));
        gradient.setColorAt(1, golden.darker(115));
        p.setPen(QPen(golden.darker(150), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(gradient);
        p.drawPolygon(triangle);
        p.restore();
    }
}

void drawPie(QPainter &p, const QColor &crust)
{
    plate(p, QRectF(22, 120, 212, 100));
    blob(p, QPointF(128, 162), 80, 36, crust);
    p.save();
    QPainterPath top;
    top.addEllipse(QPointF(128, 160), 72, 30);
    p.setClipPath(top);
    p.setPen(QPen(QColor(0x7A, 0x45, 0x20), 3));
    for (int i = -4; i <= 4; ++i) {
        p.drawLine(QPointF(128 + i * 22 - 40, 120), QPointF(128 + i * 22 + 40, 200));
        p.drawLine(QPointF(128 + i * 22 + 40, 120), QPointF(128 + i * 22 - 40, 200));
    }
    p.restore();
    scatter(p, QPointF(128, 160), 60, 22, 24, 17, {QColor(0xFF, 0xFF, 0xFF)}, 4);
}

void drawOranges(QPainter &p, const QColor &orange)
{
    plate(p, QRectF(24, 118, 208, 102));
    const QPointF slices[] = {{84, 160}, {128, 150}, {172, 160}, {106, 184}, {152, 184}};
    for (const QPointF &at : slices) {
        p.setPen(QPen(orange.darker(130), 2));
        p.setBrush(QColor(0xFB, 0xE3, 0xB0));
        p.drawEllipse(at, 24, 15);
        p.setBrush(orange);
        p.drawEllipse(at, 20, 12);
        p.setPen(QPen(QColor(0xFB, 0xE3, 0xB0), 1.5));
        for (int s = 0; s < 8; ++s) {
            const double angle = s * kPi / 4;
            p.drawLine(at, at + QPointF(std::cos(angle) * 19, std::sin(angle) * 11));
        }
    }
    scatter(p, QPointF(128, 166), 70, 26, 20, 19, {QColor(0x8B, 0x4A, 0x1E)}, 3);
    leaf(p, QPointF(118, 130), 22, -15);
}

void drawCookies(QPainter &p, const QColor &dough)
{
    plate(p, QRectF(22, 120, 212, 100));
    const QPointF spots[] = {{78, 164}, {126, 148}, {174, 162}, {104, 188}, {152, 188}};
    for (std::size_t i = 0; i < std::size(spots); ++i) {
        p.save();
        p.translate(spots[i]);
        p.rotate(double(i) * 40 - 40);
        QPainterPath crescent;
        crescent.moveTo(-26, 4);
        crescent.cubicTo(-18, -22, 18, -22, 26, 4);
        crescent.cubicTo(14, -8, -14, -8, -26, 4);
        p.setPen(QPen(dough.darker(140), 1.5));
        p.setBrush(dough);
        p.drawPath(crescent);
        p.restore();
    }
    scatter(p, QPointF(128, 168), 70, 24, 18, 23, {QColor(0xFF, 0xFF, 0xFF)}, 3);
}

void drawPancake(QPainter &p, const QColor &golden)
{
    plate(p, QRectF(22, 118, 212, 104));
    for (int i = 0; i < 3; ++i) {
        p.save();
        p.translate(128 + (i - 1) * 12, 170 - i * 10);
        p.scale(1.0, 0.45);
        p.rotate(45 + i * 6);
        QLinearGradient gradient(-50, -50, 50, 50);
        gradient.setColorAt(0, golden.lighter(120));
        gradient.setColorAt(1, golden.darker(115));
        p.setPen(QPen(golden.darker(150), 2.5));
        p.setBrush(gradient);
        p.drawRect(QRectF(-52, -52, 104, 104));
        p.setPen(QPen(golden.darker(125), 2));
        p.drawLine(QPointF(-52, 0), QPointF(52, 0));
        p.drawLine(QPointF(0, -52), QPointF(0, 52));
        p.restore();
    }
    p.setPen(QPen(QColor(0xD9, 0x8E, 0x1A, 200), 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath honey(QPointF(92, 140));
    honey.cubicTo(112, 128, 130, 160, 150, 140);
    honey.cubicTo(160, 132, 168, 146, 176, 138);
    p.drawPath(honey);
}

void glass(QPainter &p, const QRectF &rect, const QColor &liquid, double fill)
{
    shadow(p, QRectF(rect.left() - 10, rect.bottom() - 10, rect.width() + 20, 24));
    const double inset = rect.width() * 0.14;
    QPainterPath body(rect.topLeft());
    body.lineTo(rect.topRight());
    body.lineTo(rect.right() - inset, rect.bottom());
    body.lineTo(rect.left() + inset, rect.bottom());
    body.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 140));
    p.drawPath(body);
    p.save();
    p.setClipPath(body);
    const double top = rect.bottom() - rect.height() * fill;
    QLinearGradient gradient(rect.left(), 0, rect.right(), 0);
    gradient.setColorAt(0, liquid.lighter(120));
    gradient.setColorAt(1, liquid.darker(115));
    p.setBrush(gradient);
    p.drawRect(QRectF(rect.left(), top, rect.width(), rect.bottom() - top));
    p.restore();
    p.setPen(QPen(QColor(0x8C, 0x9A, 0xA6), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(body);
    p.setPen(QPen(QColor(255, 255, 255, 200), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(rect.topLeft() + QPointF(inset * 0.8, 10), QPointF(rect.left() + inset * 1.4, rect.bottom() - 12));
}

void drawTea(QPainter &p, const QColor &tea)
{
    // A teapot beside a decorated glass.
    const QColor silver(0xC4, 0xCA, 0xD2);
    shadow(p, QRectF(24, 196, 124, 26));
    p.setPen(QPen(silver.darker(150), 2));
    p.setBrush(silver);
    QPainterPath spout(QPointF(110, 170));
    spout.cubicTo(130, 160, 136, 120, 150, 104);
    spout.lineTo(154, 110);
    spout.cubicTo(142, 130, 138, 170, 112, 186);
    p.drawPath(spout);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(silver.darker(130), 7));
    p.drawArc(QRectF(20, 118, 44, 60), 90 * 16, 180 * 16);
    QRadialGradient metal(QPointF(70, 140), 70);
    metal.setColorAt(0, silver.lighter(125));
    metal.setColorAt(1, silver.darker(120));
    p.setPen(QPen(silver.darker(150), 2));
    p.setBrush(metal);
    p.drawEllipse(QRectF(32, 128, 90, 74));
    p.drawEllipse(QRectF(48, 112, 58, 22));
    p.drawEllipse(QPointF(77, 104), 7, 7);
    glass(p, QRectF(150, 112, 70, 96), tea, 0.72);
    p.setPen(QPen(QColor(0xD4, 0xA0, 0x24), 4));
    p.drawLine(QPointF(154, 124), QPointF(216, 124));
    p.setPen(QPen(QColor(0x2E, 0x6D, 0xA4), 3));
    p.drawLine(QPointF(156, 132), QPointF(214, 132));
    for (int i = 0; i < 3; ++i)
        leaf(p, QPointF(176 + i * 8, 118), 28, -70 - i * 25);
}

void drawCup(QPainter &p, const QColor &drink, const QColor &cup)
{
    shadow(p, QRectF(40, 182, 176, 36));
    p.setPen(QPen(QColor(0xCF, 0xC8, 0xBC), 2));
    p.setBrush(QColor(0xF7, 0xF4, 0xEE));
    p.drawEllipse(QRectF(44, 170, 168, 40));
    p.setPen(QPen(cup.darker(130), 8));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(170, 114, 44, 44), -90 * 16, 180 * 16);
    QPainterPath body(QPointF(72, 100));
    body.lineTo(184, 100);
    body.cubicTo(184, 160, 164, 186, 128, 186);
    body.cubicTo(92, 186, 72, 160, 72, 100);
    QLinearGradient gradient(72, 0, 184, 0);
    gradient.setColorAt(0, cup.lighter(110));
    gradient.setColorAt(1, cup.darker(115));
    p.setPen(QPen(cup.darker(140), 2));
    p.setBrush(gradient);
    p.drawPath(body);
    p.setBrush(drink);
    p.drawEllipse(QRectF(74, 92, 108, 18));
    p.setPen(QPen(drink.lighter(160), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(86, 95, 84, 12));
    p.setPen(QPen(QColor(255, 255, 255, 170), 3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        QPainterPath steam(QPointF(104 + i * 24, 82));
        steam.cubicTo(96 + i * 24, 66, 112 + i * 24, 56, 104 + i * 24, 38);
        p.drawPath(steam);
    }
}

void drawJuice(QPainter &p, const QColor &juice, bool lemonade)
{
    glass(p, QRectF(80, 64, 96, 148), juice, 0.82);
    p.setPen(QPen(QColor(0xE0, 0x4F, 0x5F), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(140, 150), QPointF(166, 34));
    const QColor fruit = lemonade ? QColor(0xF4, 0xE0, 0x4D) : juice;
    p.setPen(QPen(fruit.darker(130), 2));
    p.setBrush(QColor(0xFB, 0xF1, 0xD0));
    p.drawEllipse(QPointF(88, 66), 22, 22);
    p.setBrush(fruit);
    p.drawEllipse(QPointF(88, 66), 18, 18);
    p.setPen(QPen(QColor(0xFB, 0xF1, 0xD0), 1.5));
    for (int s = 0; s < 8; ++s) {
        const double angle = s * kPi / 4;
        p.drawLine(QPointF(88, 66), QPointF(88 + std::cos(angle) * 17, 66 + std::sin(angle) * 17));
    }
    if (lemonade) {
        p.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
        p.setBrush(QColor(255, 255, 255, 90));
        for (int i = 0; i < 7; ++i)
            p.drawEllipse(QPointF(104 + (i * 17) % 48, 196 - i * 13), 4, 4);
        leaf(p, QPointF(128, 70), 26, -80);
    }
}

void drawWater(QPainter &p, const QColor &cap)
{
    shadow(p, QRectF(70, 200, 116, 24));
    QPainterPath bottle(QPointF(110, 40));
    bottle.lineTo(146, 40);
    bottle.lineTo(146, 62);
    bottle.cubicTo(176, 76, 178, 96, 178, 116);
    bottle.lineTo(178, 200);
    bottle.cubicTo(178, 210, 170, 214, 160, 214);
    bottle.lineTo(96, 214);
    bottle.cubicTo(86, 214, 78, 210, 78, 200);
    bottle.lineTo(78, 116);
    bottle.cubicTo(78, 96, 80, 76, 110, 62);
    bottle.closeSubpath();
    QLinearGradient gradient(78, 0, 178, 0);
    gradient.setColorAt(0, QColor(0xD6, 0xEC, 0xF8, 230));
    gradient.setColorAt(0.5, QColor(0xA9, 0xD3, 0xEE, 230));
    gradient.setColorAt(1, QColor(0x7F, 0xB7, 0xDC, 230));
    p.setPen(QPen(QColor(0x5F, 0x93, 0xB8), 2));
    p.setBrush(gradient);
    p.drawPath(bottle);
    p.setBrush(cap);
    p.drawRoundedRect(QRectF(106, 26, 44, 18), 4, 4);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(78, 128, 100, 46));
    p.setPen(QPen(cap, 3));
    p.setBrush(Qt::NoBrush);
    QPainterPath wave(QPointF(84, 152));
    wave.cubicTo(104, 138, 116, 166, 128, 152);
    wave.cubicTo(140, 138, 152, 166, 172, 152);
    p.drawPath(wave);
}

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

QImage RestaurantPictures::tile(DishLook look, QRgb colour, QRgb backdrop)
{
    QImage image(tileSize, tileSize, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    background(p, backdrop);
    const QColor food(colour);
    switch (look) {
    case DishLook::Soup: drawSoup(p, food); break;
    case DishLook::Salad: drawSalad(p, food); break;
    case DishLook::Dip: drawDip(p, food); break;
    case DishLook::Pastry: drawPastry(p, food); break;
    case DishLook::Pie: drawPie(p, food); break;
    case DishLook::Tajine: drawTajine(p, food); break;
    case DishLook::Couscous: drawCouscous(p, food); break;
    case DishLook::Skewers: drawSkewers(p, food); break;
    case DishLook::Chops: drawChops(p, food); break;
    case DishLook::Roast: drawRoast(p, food); break;
    case DishLook::Fish: drawFish(p, food); break;
    case DishLook::Oranges: drawOranges(p, food); break;
    case DishLook::Cookies: drawCookies(p, food); break;
    case DishLook::Pancake: drawPancake(p, food); break;
    case DishLook::Tea: drawTea(p, food); break;
    case DishLook::Coffee: drawCup(p, food, QColor(0xF4, 0xF1, 0xEA)); break;
    case DishLook::Chocolate: drawCup(p, food, QColor(0xC8, 0x5A, 0x3A)); break;
    case DishLook::Juice: drawJuice(p, food, false); break;
    case DishLook::Lemonade: drawJuice(p, food, true); break;
    case DishLook::Water: drawWater(p, food); break;
    }
    p.end();
    return image;
}

QByteArray RestaurantPictures::dishPng(qint64 id)
{
    const RestaurantDish *dish = RestaurantCatalogue::dish(id);
    if (!dish)
        return {};
    const RestaurantCategory *category = RestaurantCatalogue::category(dish->categoryId);
    return pngOf(tile(dish->look, dish->colour, category ? category->colour : qRgb(0xEE, 0xE6, 0xD8)));
}

QByteArray RestaurantPictures::categoryPng(qint64 id)
{
    const RestaurantCategory *category = RestaurantCatalogue::category(id);
    if (!category)
        return {};
    // The category shows its first dish on its own colour.
    QRgb colour = category->colour;
    for (const RestaurantDish &dish : RestaurantCatalogue::dishes())
        if (dish.categoryId == id && dish.look == category->look) {
            colour = dish.colour;
            break;
        }
    return pngOf(tile(category->look, colour, category->colour));
}

QImage RestaurantPictures::logo(int dots)
{
    const int width = std::max(dots, 64);
    const double unit = width / 576.0;
    const int height = int(std::lround(112 * unit));
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const double starRadius = 22 * unit;
    const double margin = 12 * unit;
    p.drawPath(star(QPointF(margin + starRadius, height / 2.0), starRadius));
    p.drawPath(star(QPointF(width - margin - starRadius, height / 2.0), starRadius));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(margin + starRadius, height / 2.0), starRadius * 0.35, starRadius * 0.35);
    p.drawEllipse(QPointF(width - margin - starRadius, height / 2.0), starRadius * 0.35, starRadius * 0.35);

    const QRectF textBox(2 * (margin + starRadius) + 8 * unit, 8 * unit,
                         width - 4 * (margin + starRadius) - 16 * unit, height - 16 * unit);
    const QString name = QString::fromUtf8(RestaurantCatalogue::restaurantName);
    QFont font(u"Noto Serif"_s);
    font.setBold(true);
    font.setLetterSpacing(QFont::PercentageSpacing, 104);
    double size = textBox.height() * 0.62;
    font.setPixelSize(std::max(1, int(size)));
    while (size > 8 && QFontMetricsF(font).horizontalAdvance(name) > textBox.width()) {
        size -= 1;
        font.setPixelSize(int(size));
    }
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(textBox, Qt::AlignCenter, name);
    const QFontMetricsF metrics(font);
    const double textWidth = std::min(metrics.horizontalAdvance(name), textBox.width());
    const double lineY = textBox.center().y() + metrics.ascent() / 2 + 10 * unit;
    p.fillRect(QRectF(textBox.center().x() - textWidth / 2, lineY, textWidth, std::max(2.0, 3 * unit)), Qt::black);
    p.fillRect(QRectF(textBox.center().x() - textWidth / 2, textBox.center().y() - metrics.ascent() / 2 - 12 * unit,
                      textWidth, std::max(2.0, 3 * unit)),
               Qt::black);
    p.end();
    return image;
}

QByteArray RestaurantPictures::logoRaster(int dots)
{
    const QImage image = logo(dots);
    return ArabicRasterRenderer::_bitmapToRaster(image.constBits(), image.width(), image.height());
}
