#pragma once

#include <QRect>
#include <QString>

class QAbstractScrollArea;
class QWidget;

// What the screenshot checks ask of a widget on screen: where it lies in its window, what it shows
// and whether staff tap it; and how a report names it.
namespace ScreenParts {

// A label or button text shortened for a report line.
[[nodiscard]] QString quoted(QString text);
// "dialog/row/title (QLabel)": the nearest named ancestors make a widget findable in the code.
[[nodiscard]] QString pathOf(const QWidget *widget);
[[nodiscard]] QString sizeText(const QSize &size);

// Whether parent is a scroll area's viewport: what lies past it is scrolled away, not a fault.
[[nodiscard]] bool isScrolledContent(const QWidget *parent);
// Anywhere inside the content of a scroll area.
[[nodiscard]] bool insideScrolledContent(const QWidget *widget);
// The scroll area whose content holds widget, the nearest; null outside any.
[[nodiscard]] QAbstractScrollArea *scrollAreaHolding(const QWidget *widget);

[[nodiscard]] QRect windowRect(const QWidget *widget);
// The part of the widget its ancestors let be seen, in window coordinates.
[[nodiscard]] QRect visibleWindowRect(const QWidget *widget);

// A label's text (none for a picture) or a button's.
[[nodiscard]] QString textOf(const QWidget *widget);
// What staff tap: buttons, fields, drop-downs, cards and tiles that answer a tap.
[[nodiscard]] bool isTappable(const QWidget *widget);
// A notice (a snack bar) or a part of one.
[[nodiscard]] bool insideNotice(const QWidget *widget);

} // namespace ScreenParts
