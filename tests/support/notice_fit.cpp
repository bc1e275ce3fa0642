/*
 * Measures a window before a notice shows and reports what it has lost afterwards. of() walks the
 * widgets on screen once, storing lists and grids with the lines and height they show, and
 * tappable widgets with their size, their place and whether a tap at their centre lands. lostIn()
 * measures the same widgets again and turns each worsening into a line of text, so it needs the
 * window that was given to of(), with its layouts settled. Controls are measured in window
 * coordinates, lines in the coordinates of their list's viewport.
 */
#include "support/notice_fit.h"

#include "support/screen_parts.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/widget_list_view.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QListView>
#include <QMap>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace ScreenParts;

namespace {

// What a notice may not take from: shown, in the window, not the notice's, not under a dialog.
QList<QWidget *> onScreen(QWidget *window)
{
    QList<QWidget *> shown;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->isVisible() && !widget->isWindow() && widget->window() == window && !insideNotice(widget)
            && !OverlayDialog::covers(widget))
            shown << widget;
    }
    return shown;
}

bool isList(const QWidget *widget)
{
    return qobject_cast<const WidgetListView *>(widget) || qobject_cast<const QAbstractItemView *>(widget);
}

// The share of a line's height its list shows.
double shownShare(int top, int bottom, const QRect &viewport)
{
    const int height = bottom - top + 1;
    if (height <= 0)
        return 0;
    // Both ends are inclusive, hence the + 1. A line from 90 to 109 in a viewport from 0 to 99
    // shows 99 - 90 + 1 = 10 of its 20 px, a share of 0.5. A line outside the viewport gives zero
    // or less, which the clamp turns into 0.
    const int shown = std::min(bottom, viewport.bottom()) - std::max(top, viewport.top()) + 1;
    return std::clamp(double(shown) / height, 0.0, 1.0);
}

// The least size a layout gives the widget, as Qt's layouts read its size policy and hints.
QSize layoutMinimum(const QWidget *widget)
{
    const QSizePolicy policy = widget->sizePolicy();
    // An explicit minimum wins over the policy and the hints. Ignored has to be tested before
    // ShrinkFlag because its value contains that flag; otherwise it would answer the minimum hint
    // instead of 0. A policy that cannot shrink, such as Fixed, keeps the full size hint.
    const auto least = [](QSizePolicy::Policy along, int hint, int minimumHint, int set) {
        if (set > 0)
            return set;
        if (along == QSizePolicy::Ignored)
            return 0;
        return (along & QSizePolicy::ShrinkFlag) ? minimumHint : hint;
    };
    return {least(policy.horizontalPolicy(), widget->sizeHint().width(), widget->minimumSizeHint().width(),
                  widget->minimumWidth()),
            least(policy.verticalPolicy(), widget->sizeHint().height(), widget->minimumSizeHint().height(),
                  widget->minimumHeight())};
}

} // namespace

bool tapAtCentreLands(const QWidget *widget)
{
    QWidget *window = widget->window();
    const QPoint centre = widget->mapTo(window, widget->rect().center());
    // The centre may be scrolled away or clipped by a parent, and then whatever stands at that
    // point says nothing about this widget.
    if (!visibleWindowRect(widget).contains(centre))
        return false;
    // childAt gives the deepest child at the point, so a label inside a button counts as the
    // button. It gives null where only the window itself lies.
    const QWidget *hit = window->childAt(centre);
    return hit && (hit == widget || widget->isAncestorOf(hit));
}

// The lines of a list or a grid, top to bottom, in its viewport's coordinates: a grid's tiles side
// by side make one line.
QMap<int, int> linesOf(const QWidget *list)
{
    // Maps the top of each line to its lowest bottom. Tiles spanning 0 to 99 and 0 to 119 share
    // the key 0 and make one line ending at 119, whereas items whose tops differ by a single pixel
    // count as two lines.
    QMap<int, int> lines;
    const auto add = [&lines](const QRect &item) {
        if (item.isEmpty())
            return;
        int &bottom = lines[item.top()];
        bottom = std::max(bottom, item.bottom());
    };
    if (const auto *view = qobject_cast<const WidgetListView *>(list)) {
        for (const QRect &row : view->rowRects())
            add(row);
        return lines;
    }
    const auto *view = qobject_cast<const QAbstractItemView *>(list);
    if (!view || !view->model())
        return lines;
    const auto *listView = qobject_cast<const QListView *>(view);
    // The cap of 2000 rows bounds the work on a long model; rows after it are not measured.
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()) && row < 2000; ++row) {
        if (!listView || !listView->isRowHidden(row))
            add(view->visualRect(view->model()->index(row, 0, view->rootIndex())));
    }
    return lines;
}

QRect viewportOf(const QWidget *list)
{
    // A widget that is no scroll area gets a null rectangle, whose bottom is -1, so shownShare()
    // answers 0 for its lines.
    const auto *area = qobject_cast<const QAbstractScrollArea *>(list);
    return area ? area->viewport()->rect() : QRect();
}

// How much of a list's viewport the window shows.
int shownHeight(const QWidget *list)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(list);
    return visibleWindowRect(area ? area->viewport() : list).height();
}

double NoticeFit::linesInView(const QWidget *list)
{
    // Partly shown lines add their fraction: three whole lines and half of a fourth make 3.5.
    const QRect viewport = viewportOf(list);
    const QMap<int, int> lines = linesOf(list);
    double shown = 0;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it)
        shown += shownShare(it.key(), it.value(), viewport);
    return shown;
}

int NoticeFit::tallestLineInView(const QWidget *list)
{
    const QRect viewport = viewportOf(list);
    const QMap<int, int> lines = linesOf(list);
    int tallest = 0;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        // A line counts with its full height as soon as a part of it shows, since that is the
        // height the list may give up in lostIn().
        if (shownShare(it.key(), it.value(), viewport) > 0)
            tallest = std::max(tallest, it.value() - it.key() + 1);
    }
    return tallest;
}

NoticeFit NoticeFit::of(QWidget *window)
{
    NoticeFit fit;
    for (QWidget *widget : onScreen(window)) {
        if (isList(widget) && !OverlayDialog::covers(widget)) {
            fit._lists.push_back(
                {widget, pathOf(widget), linesInView(widget), shownHeight(widget), tallestLineInView(widget)});
            // A list is judged by its lines and height only, never as a control, even when it is
            // tappable itself.
            continue;
        }
        if (!isTappable(widget))
            continue;
        const QRect whole = windowRect(widget);
        Control control;
        control.widget = widget;
        control.name = pathOf(widget) + u' ' + quoted(textOf(widget).isEmpty() ? widget->accessibleName() : textOf(widget));
        control.size = widget->size();
        control.place = whole;
        // An empty rectangle would equal its empty visible part, so it is ruled out first.
        control.wholeInView = !whole.isEmpty() && visibleWindowRect(widget) == whole;
        const QAbstractScrollArea *area = scrollAreaHolding(widget);
        // Marks a control held by a list or a grid. Such a row may scroll out of view or move with
        // its list, so lostIn() does not report its place, its disappearance or its being cut off,
        // but still checks its size.
        control.row = area && isList(area);
        control.tapLands = tapAtCentreLands(widget);
        fit._controls.push_back(control);
    }
    return fit;
}

static QString placeText(const QRect &rect)
{
    return u"%1,%2 %3"_s.arg(rect.x()).arg(rect.y()).arg(sizeText(rect.size()));
}

QStringList NoticeFit::lostIn(QWidget *window) const
{
    QStringList lost;
    const QList<QWidget *> shown = onScreen(window);
    const SnackBarMessenger *messenger = SnackBarMessenger::of(window);
    const bool goesByItself = messenger && messenger->currentExpires();
    // Compares the top left corner only, and only under a notice that expires; a change of size is
    // reported separately below. The empty list it otherwise answers adds nothing to the report.
    const auto moved = [goesByItself](const QString &name, const QRect &before, const QWidget *widget) {
        const QRect now = windowRect(widget);
        return goesByItself && now.topLeft() != before.topLeft()
                   ? QStringList{name + u" with the notice that goes by itself: moved from %1 to %2"_s.arg(
                                            placeText(before), placeText(now))}
                   : QStringList{};
    };
    for (const Control &control : _controls) {
        QWidget *widget = control.widget;
        // The guarded pointer is null once the widget has been deleted, for instance by a screen
        // that rebuilt its content; there is nothing left to measure then.
        if (!widget)
            continue;
        const QString what = control.name + u" with the notice: "_s;
        if (!shown.contains(widget)) {
            // A control that is still visible but missing from the list, such as one under a
            // dialog opened since, is passed over without a report.
            if (!widget->isVisible() && !control.row)
                lost << what + u"gone from the screen"_s;
            continue;
        }
        if (!control.row)
            lost << moved(control.name, control.place, widget);
        const QSize size = widget->size();
        // Losing width or height alone is enough; a control that grew is accepted.
        if (size.width() < control.size.width() || size.height() < control.size.height())
            lost << what + u"squeezed to %1, %2 without it"_s.arg(sizeText(size), sizeText(control.size));
        const QSize minimum = layoutMinimum(widget);
        const auto below = [&minimum](QSize at) { return at.width() < minimum.width() || at.height() < minimum.height(); };
        // Reported only when the control met its minimum before, so one that was already too small
        // is not blamed on the notice.
        if (below(size) && !below(control.size))
            lost << what + u"squeezed to %1, under its minimum %2"_s.arg(sizeText(size), sizeText(minimum));
        const QRect whole = windowRect(widget);
        const bool wholeInView = !whole.isEmpty() && visibleWindowRect(widget) == whole;
        if (control.wholeInView && !wholeInView && !control.row)
            lost << what + u"pushed out of view (%1 of %2 shown)"_s.arg(sizeText(visibleWindowRect(widget).size()),
                                                                       sizeText(size));
        // Asked only of a control still whole in view, so one pushed out of view is not reported a
        // second time for its tap.
        if (control.tapLands && wholeInView && !tapAtCentreLands(widget)) {
            const QWidget *hit = window->childAt(widget->mapTo(window, widget->rect().center()));
            lost << what + u"a tap at its centre lands on "_s + (hit ? pathOf(hit) : u"nothing"_s);
        }
    }
    for (const List &list : _lists) {
        if (!list.widget || !shown.contains(list.widget))
            continue;
        // Lines lost where the list gave more than one line's height: a list with room to spare
        // loses none, and one whose short rows (group headers) sit among cards loses less than a card.
        const int height = shownHeight(list.widget);
        // Both conditions must hold. Take a list noted at 400 px, 5.0 lines and a tallest line of
        // 80 px: at 300 px it gave up 100 px, more than 80, and 3.8 lines are fewer than 4.0, so
        // it is reported. With 4.0 lines left it passes, and the 1e-6 keeps rounding in the summed
        // shares from tipping that case.
        if (list.height - height > list.tallest && linesInView(list.widget) < list.lines - 1.0 - 1e-6)
            lost << list.name + u" with the notice: %1 px and %2 lines in view, %3 px and %4 lines without it, "
                                "more than its tallest line (%5 px)"_s.arg(height)
                                    .arg(linesInView(list.widget), 0, 'f', 2)
                                    .arg(list.height)
                                    .arg(list.lines, 0, 'f', 2)
                                    .arg(list.tallest);
    }
    return lost;
}
