#include "ui/kit/kit_style.h"

#include "ui/kit/icons.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/theme.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QLayout>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>
#include <vector>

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

// A drop-down's rows are as tall as any other control a finger taps.
class TouchRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), Theme::minimumTouchTarget));
        return size;
    }
};

// The list of a drop-down lives in a popup window of its own, a child of the drop-down.
QComboBox *comboOfPopup(QObject *watched)
{
    auto *popup = qobject_cast<QWidget *>(watched);
    if (!popup || !popup->isWindow())
        return nullptr;
    auto *combo = qobject_cast<QComboBox *>(popup->parentWidget());
    return combo && combo->view() && combo->view()->window() == popup ? combo : nullptr;
}

// Never a cap on the rows a list shows: the window's height is the only limit.
constexpr int kEveryRow = 10000;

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

int KitStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const
{
    // A plain list under the drop-down: the menu form centres the list on the current entry and
    // hides the rest behind scroll arrows a finger can hardly hit.
    if (hint == SH_ComboBox_Popup)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void KitStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        combo->setFocusPolicy(Qt::StrongFocus);
        combo->installEventFilter(this);
        // Making the list now lets its rows be set up before it ever opens.
        QAbstractItemView *view = combo->view();
        if (!dynamic_cast<TouchRowDelegate *>(combo->itemDelegate()))
            combo->setItemDelegate(new TouchRowDelegate(combo));
        combo->setMaxVisibleItems(kEveryRow);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setTextElideMode(Qt::ElideRight);
        view->window()->installEventFilter(this);
    }
}

void KitStyle::unpolish(QWidget *widget)
{
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        widget->removeEventFilter(this);
        combo->view()->window()->removeEventFilter(this);
    }
    QProxyStyle::unpolish(widget);
}

void KitStyle::fitPopup(QComboBox *combo)
{
    QAbstractItemView *view = combo->view();
    QWidget *popup = view->window();
    const QWidget *window = combo->window();
    if (!view->model() || popup == window || popup == combo)
        return;
    if (!KineticScroll::isEnabled(view))
        KineticScroll::enable(view);

    const auto *list = qobject_cast<const QListView *>(view);
    std::vector<int> rows;
    std::vector<int> heights;
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
        if (list && list->isRowHidden(row))
            continue;
        rows.push_back(row);
        heights.push_back(std::max(view->sizeHintForRow(row), 0));
    }
    if (rows.empty())
        return;

    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QMargins frame = popup->contentsMargins();
    const QMargins spacing = popup->layout() ? popup->layout()->contentsMargins() : QMargins();
    const int chromeHeight = frame.top() + frame.bottom() + spacing.top() + spacing.bottom() + 2 * view->frameWidth();
    int chromeWidth = frame.left() + frame.right() + spacing.left() + spacing.right() + 2 * view->frameWidth();

    // Every row when the window has room, else as many whole rows as fit.
    int shown = 0;
    int height = chromeHeight;
    while (shown < int(rows.size()) && height + heights[std::size_t(shown)] <= area.height())
        height += heights[std::size_t(shown++)];
    shown = std::max(shown, 1);
    height = std::max(height, chromeHeight + heights.front());
    const bool scrolls = shown < int(rows.size());
    if (scrolls)
        chromeWidth += view->verticalScrollBar()->sizeHint().width();

    const QRect box(combo->mapToGlobal(QPoint(0, 0)), combo->size());
    const int width = std::min(std::max(box.width(), view->sizeHintForColumn(combo->modelColumn()) + chromeWidth),
                               area.width());
    int x = combo->layoutDirection() == Qt::RightToLeft ? box.right() + 1 - width : box.left();
    x = std::clamp(x, area.left(), area.right() + 1 - width);
    int y = box.bottom() + 1;
    if (y + height > area.bottom() + 1)
        y = box.top() - height >= area.top() ? box.top() - height : area.bottom() + 1 - height;
    popup->setGeometry(x, std::max(y, area.top()), width, height);

    if (scrolls) {
        // The entry chosen now lies among whole rows from the start: a row cut at the list's top
        // would be missed as easily as one cut at its bottom.
        view->doItemsLayout();
        const int current = std::max(combo->currentIndex(), 0);
        const auto position = std::find(rows.cbegin(), rows.cend(), current);
        const int at = position == rows.cend() ? 0 : int(position - rows.cbegin());
        const int first = std::clamp(at - shown / 2, 0, int(rows.size()) - shown);
        view->scrollTo(view->model()->index(rows[std::size_t(first)], combo->modelColumn(), view->rootIndex()),
                       QAbstractItemView::PositionAtTop);
    }
}

bool KitStyle::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        if (QComboBox *combo = comboOfPopup(watched)) {
            // A tool that opens a drop-down under a dialog finds it closed again.
            if (OverlayDialog::covers(combo))
                QMetaObject::invokeMethod(combo, &QComboBox::hidePopup, Qt::QueuedConnection);
            else
                fitPopup(combo);
        }
        return QProxyStyle::eventFilter(watched, event);
    }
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
