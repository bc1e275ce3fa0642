/*
 * Answers questions about a widget by walking up its parents and testing classes, without changing
 * anything. Scrolling is recognised in one place, isScrolledContent, on which the two scroll area
 * searches rest; visible areas are likewise built from windowRect, so all rectangles share the
 * window's coordinates.
 */
#include "support/screen_parts.h"

#include "ui/kit/snack_bar.h"
#include "ui/kit/tap_accessibility.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace ScreenParts {

QString quoted(QString text)
{
    text.replace(u'\n', u' ');
    // A text of 40 characters stays whole; one of 41 becomes 39 plus the ellipsis, again 40.
    if (text.size() > 40)
        text = text.left(39) + u'…';
    return u"\""_s + text + u'"';
}

// Collects up to three names, the widget's own included, outermost first. Unnamed widgets are
// skipped without using up a place. The widget must not be null.
QString pathOf(const QWidget *widget)
{
    QStringList names;
    for (const QWidget *w = widget; w && names.size() < 3; w = w->parentWidget()) {
        if (!w->objectName().isEmpty())
            names.prepend(w->objectName());
    }
    return names.join(u'/') + u" ("_s + QString::fromLatin1(widget->metaObject()->className()) + u')';
}

QString sizeText(const QSize &size)
{
    return u"%1x%2"_s.arg(size.width()).arg(size.height());
}

bool isScrolledContent(const QWidget *parent)
{
    const QWidget *grand = parent ? parent->parentWidget() : nullptr;
    const auto *area = grand ? qobject_cast<const QAbstractScrollArea *>(grand) : nullptr;
    // The identity check matters because a scroll area has other children too, such as those
    // holding its scroll bars.
    return area && area->viewport() == parent;
}

bool insideScrolledContent(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (isScrolledContent(w->parentWidget()))
            return true;
    }
    return false;
}

// The walk goes upwards, so with nested areas the inner one is found. A viewport does not count as
// held by its own area, only by one further out.
QAbstractScrollArea *scrollAreaHolding(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (isScrolledContent(w->parentWidget()))
            return qobject_cast<QAbstractScrollArea *>(w->parentWidget()->parentWidget());
    }
    return nullptr;
}

QRect windowRect(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// Cuts the rectangle by each ancestor below the window: a widget 40 high starting at 90 in a
// viewport 100 high keeps 10. The result is empty when it is scrolled out. The window's own edge
// does not cut, and siblings lying on top are not considered.
QRect visibleWindowRect(const QWidget *widget)
{
    QRect rect = windowRect(widget);
    for (const QWidget *w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        rect &= windowRect(w);
    return rect;
}

QString textOf(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->pixmap().isNull() ? label->text() : QString();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    return {};
}

bool isTappable(const QWidget *widget)
{
    // Tested first because QScrollBar is a QAbstractSlider and would pass below.
    if (qobject_cast<const QScrollBar *>(widget))
        return false;
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget)
           || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
           || qobject_cast<const QAbstractSlider *>(widget) || dynamic_cast<const TapTarget *>(widget) != nullptr;
}

// The walk starts at the widget itself, so the snack bar counts as well as its parts.
bool insideNotice(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const SnackBar *>(w))
            return true;
    }
    return false;
}

} // namespace ScreenParts
