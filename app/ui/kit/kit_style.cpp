#include "ui/kit/kit_style.h"

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWheelEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QColor markColor(const QStyleOption &option, bool marked)
{
    if (!(option.state & QStyle::State_Enabled))
        return Theme::disabledText();
    return marked ? Theme::primary() : Theme::onSurfaceVariant();
}

void drawMark(QPainter *painter, const QRect &box, Icon icon, const QColor &color)
{
    const int side = std::min(box.width(), box.height());
    if (side <= 0)
        return;
    const QRect square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    iconFor(icon, color, side).paint(painter, square, Qt::AlignCenter);
}

// The scrolled page around a widget, not a list of the widget's own.
QAbstractScrollArea *scrollAreaAround(QWidget *widget)
{
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(parent))
            return area;
        if (parent->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

KitStyle::KitStyle() : QProxyStyle(QStyleFactory::create(u"Fusion"_s)) {}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    switch (element) {
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck: {
        const bool mixed = option->state & State_NoChange;
        const bool on = option->state & State_On;
        const Icon icon = mixed ? Icon::CheckBoxMixed : on ? Icon::CheckBox : Icon::CheckBoxBlank;
        drawMark(painter, option->rect, icon, markColor(*option, on || mixed));
        return;
    }
    case PE_IndicatorRadioButton: {
        const bool on = option->state & State_On;
        drawMark(painter, option->rect, on ? Icon::RadioChecked : Icon::RadioUnchecked, markColor(*option, on));
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void KitStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        combo->setFocusPolicy(Qt::StrongFocus);
        combo->installEventFilter(this);
    }
}

void KitStyle::unpolish(QWidget *widget)
{
    if (qobject_cast<QComboBox *>(widget))
        widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool KitStyle::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return QProxyStyle::eventFilter(watched, event);
    auto *combo = qobject_cast<QComboBox *>(watched);
    if (!combo || combo->hasFocus())
        return QProxyStyle::eventFilter(watched, event);
    auto *wheel = static_cast<QWheelEvent *>(event);
    QAbstractScrollArea *area = scrollAreaAround(combo);
    if (!area) {
        // Not for the drop-down: a wheel from the system goes on to the widgets around it.
        wheel->ignore();
        return true;
    }
    // Handed straight to the page: a wheel event sent by the program would stop at the drop-down.
    QWidget *viewport = area->viewport();
    const QPointF position = viewport->mapFromGlobal(wheel->globalPosition());
    QWheelEvent forwarded(position, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                          wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                          Qt::MouseEventNotSynthesized, wheel->pointingDevice());
    QCoreApplication::sendEvent(viewport, &forwarded);
    wheel->accept();
    return true;
}
