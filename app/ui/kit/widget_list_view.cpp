#include "ui/kit/widget_list_view.h"

#include "ui/kit/kinetic_scroll.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace {

// Rows built beyond the viewport, above and below, so a short scroll finds them ready.
constexpr int kOverscanScreens = 1;
// Widgets kept aside per kind for rows that come into view (a jump to the end of a long list
// reuses every widget of the screen it left); more are deleted.
constexpr int kSparePerKind = 48;
// A row of a kind never measured yet (the first pass measures the rows in view at once).
constexpr int kUnknownHeight = 80;
// Passes of measuring the rows in view: a measured row moves the ones below it, which may bring
// other rows into view; two passes settle any list whose rows are within one screen of their
// estimate.
constexpr int kMeasurePasses = 4;

// A rebound row's nested layouts keep the sizes they computed for its previous content until the
// event loop turns (a changed label only marks its parent's outer layout), so a height read at once
// would be the old one: a title that now wraps would keep one line. Every level forgets first.
void forgetLayoutSizes(QLayout *layout)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QLayout *inner = item->layout())
            forgetLayoutSizes(inner);
        else if (QWidget *child = item->widget(); child && child->layout())
            forgetLayoutSizes(child->layout());
        item->invalidate();
    }
    layout->invalidate();
}

} // namespace

WidgetListView::WidgetListView(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _content = new QWidget();
    _content->setObjectName(QStringLiteral("widget_list_body"));
    setWidget(_content);
    KineticScroll::enable(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!_placing)
            _place(false);
    });
}

WidgetListView::~WidgetListView() = default;

void WidgetListView::setModel(QAbstractItemModel *model, int keyRole, int kindRole)
{
    if (_model)
        disconnect(_model, nullptr, this, nullptr);
    _model = model;
    _keyRole = keyRole;
    _kindRole = kindRole;
    const auto structure = [this] {
        _structureStale = true;
        _schedule();
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, structure);
    connect(model, &QAbstractItemModel::rowsRemoved, this, structure);
    connect(model, &QAbstractItemModel::rowsMoved, this, structure);
    connect(model, &QAbstractItemModel::modelReset, this, structure);
    connect(model, &QAbstractItemModel::layoutChanged, this, structure);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                    const QString key = _model->index(row, 0).data(_keyRole).toString();
                    _stale.insert(key);
                    _measured.remove(key);
                }
                _schedule();
            });
    _structureStale = true;
    _schedule();
}

void WidgetListView::setDelegate(WidgetListDelegate *delegate)
{
    _delegate = delegate;
    _schedule();
}

void WidgetListView::setRowSpacing(int spacing)
{
    _spacing = spacing;
    _schedule();
}

void WidgetListView::setListMargins(const QMargins &margins)
{
    _margins = margins;
    _schedule();
}

QWidget *WidgetListView::widgetFor(const QString &key) const
{
    return _built.value(key);
}

QList<QWidget *> WidgetListView::builtWidgets() const
{
    QList<std::pair<int, QWidget *>> ordered;
    for (auto it = _built.cbegin(); it != _built.cend(); ++it)
        ordered.append({_indexOfKey.value(it.key(), -1), it.value()});
    std::sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QWidget *> widgets;
    for (const auto &entry : ordered)
        widgets << entry.second;
    return widgets;
}

QWidget *WidgetListView::scrollTo(const QString &key)
{
    updateNow();
    const auto found = _indexOfKey.constFind(key);
    if (found == _indexOfKey.constEnd())
        return nullptr;
    const Row &row = _rows[static_cast<std::size_t>(*found)];
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    if (row.y < top)
        verticalScrollBar()->setValue(row.y);
    else if (row.y + row.height > bottom)
        verticalScrollBar()->setValue(row.y + row.height - viewport()->height());
    _place(true);
    return _built.value(key);
}

void WidgetListView::scrollToTop()
{
    verticalScrollBar()->setValue(0);
}

void WidgetListView::updateNow()
{
    _update(true);
}

void WidgetListView::_update(bool withOverscan)
{
    if (!_pending) {
        if (withOverscan && _overscanDue)
            _place(true);
        return;
    }
    _pending = false;
    const Anchor anchor = _anchor();
    if (_structureStale)
        _readRows();
    _bindStale();
    _layoutRows();
    _restore(anchor);
    _place(withOverscan);
}

void WidgetListView::_schedule()
{
    if (_pending)
        return;
    _pending = true;
    // Every signal of one model update lands before this runs: the rows are placed once, those in
    // view first.
    QMetaObject::invokeMethod(this, [this] { _update(false); }, Qt::QueuedConnection);
}

void WidgetListView::_readRows()
{
    _structureStale = false;
    std::vector<Row> rows;
    QHash<QString, int> indexOfKey;
    const int count = _model ? _model->rowCount() : 0;
    rows.reserve(static_cast<std::size_t>(count));
    indexOfKey.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QModelIndex index = _model->index(i, 0);
        Row row;
        row.key = index.data(_keyRole).toString();
        row.kind = index.data(_kindRole).toInt();
        indexOfKey.insert(row.key, i);
        rows.push_back(std::move(row));
    }
    _rows = std::move(rows);
    _indexOfKey = std::move(indexOfKey);
    const QStringList built = _built.keys();
    for (const QString &key : built) {
        if (!_indexOfKey.contains(key))
            _release(key);
    }
    for (auto it = _measured.begin(); it != _measured.end();) {
        if (_indexOfKey.contains(it.key()))
            ++it;
        else
            it = _measured.erase(it);
    }
}

void WidgetListView::_bindStale()
{
    for (const QString &key : std::as_const(_stale)) {
        QWidget *widget = _built.value(key);
        const auto index = _indexOfKey.constFind(key);
        if (!widget || index == _indexOfKey.constEnd() || !_delegate)
            continue;
        _delegate->bind(widget, _model->index(*index, 0));
        ++_binds;
    }
    _stale.clear();
}

int WidgetListView::_heightOf(const Row &row) const
{
    const auto measured = _measured.constFind(row.key);
    if (measured != _measured.constEnd())
        return *measured;
    return _typical.value(row.kind, kUnknownHeight);
}

void WidgetListView::_layoutRows()
{
    int y = _margins.top();
    for (Row &row : _rows) {
        row.y = y;
        row.height = _heightOf(row);
        y += row.height + _spacing;
    }
    if (!_rows.empty())
        y -= _spacing;
    y += _margins.bottom();
    _content->resize(viewport()->width(), std::max(y, 0));
}

WidgetListView::Anchor WidgetListView::_anchor() const
{
    Anchor anchor;
    const int top = verticalScrollBar()->value();
    anchor.top = top <= 0;
    const int index = _firstRowBelow(top);
    if (index >= 0 && index < static_cast<int>(_rows.size())) {
        anchor.key = _rows[static_cast<std::size_t>(index)].key;
        anchor.offset = _rows[static_cast<std::size_t>(index)].y - top;
    }
    return anchor;
}

void WidgetListView::_restore(const Anchor &anchor)
{
    const bool wasPlacing = std::exchange(_placing, true);
    if (anchor.top) {
        verticalScrollBar()->setValue(0);
    } else if (const auto index = _indexOfKey.constFind(anchor.key); index != _indexOfKey.constEnd()) {
        verticalScrollBar()->setValue(_rows[static_cast<std::size_t>(*index)].y - anchor.offset);
    }
    _placing = wasPlacing;
}

int WidgetListView::_firstRowBelow(int y) const
{
    // The first row whose bottom edge lies below y.
    const auto it = std::partition_point(_rows.begin(), _rows.end(),
                                         [y](const Row &row) { return row.y + row.height <= y; });
    return static_cast<int>(it - _rows.begin());
}

QList<QRect> WidgetListView::rowRects() const
{
    QList<QRect> rects;
    rects.reserve(static_cast<qsizetype>(_rows.size()));
    const QPoint origin = _content->pos();
    for (const Row &row : _rows)
        rects << QRect(origin.x() + _margins.left(), origin.y() + row.y, _rowWidth(), row.height);
    return rects;
}

int WidgetListView::_rowWidth() const
{
    return std::max(1, viewport()->width() - _margins.left() - _margins.right());
}

int WidgetListView::_measure(QWidget *widget) const
{
    widget->ensurePolished();
    if (QLayout *layout = widget->layout())
        forgetLayoutSizes(layout);
    const int width = _rowWidth();
    const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    return std::max({height, widget->minimumSizeHint().height(), widget->minimumHeight(), 1});
}

QWidget *WidgetListView::_build(int index)
{
    const Row &row = _rows[static_cast<std::size_t>(index)];
    if (QWidget *built = _built.value(row.key))
        return built;
    QWidget *widget = _takeFarthest(row.kind);
    QList<QWidget *> &spare = _spare[row.kind];
    if (widget) {
        // Still shown, where no one sees it: bound again and moved, never hidden and shown.
    } else if (!spare.isEmpty()) {
        widget = spare.takeLast();
    } else {
        widget = _delegate->create(row.kind, _content);
        widget->setProperty("widgetListKind", row.kind);
        ++_created;
    }
    _delegate->bind(widget, _model->index(index, 0));
    ++_binds;
    _stale.remove(row.key);
    _built.insert(row.key, widget);
    return widget;
}

void WidgetListView::_release(const QString &key)
{
    QWidget *widget = _built.take(key);
    if (!widget)
        return;
    widget->hide();
    if (_delegate)
        _delegate->unbind(widget);
    const int kind = widget->property("widgetListKind").toInt();
    QList<QWidget *> &spare = _spare[kind];
    if (spare.size() < kSparePerKind)
        spare.append(widget);
    else
        widget->deleteLater();
}

QString WidgetListView::focusedKey() const
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !_content->isAncestorOf(focus))
        return {};
    for (auto it = _built.cbegin(); it != _built.cend(); ++it) {
        if (it.value() == focus || it.value()->isAncestorOf(focus))
            return it.key();
    }
    return {};
}

std::pair<int, int> WidgetListView::_range(bool withOverscan) const
{
    const int overscan = withOverscan ? viewport()->height() * kOverscanScreens : 0;
    const int top = verticalScrollBar()->value();
    const int count = static_cast<int>(_rows.size());
    const int first = std::min(_firstRowBelow(top - overscan), count);
    int last = first - 1;
    const int bottom = top + viewport()->height() + overscan;
    while (last + 1 < count && _rows[static_cast<std::size_t>(last + 1)].y < bottom)
        ++last;
    return {first, last};
}

bool WidgetListView::_missingIn(std::pair<int, int> range) const
{
    for (int i = range.first; i <= range.second; ++i) {
        if (!_built.contains(_rows[static_cast<std::size_t>(i)].key))
            return true;
    }
    return false;
}

QWidget *WidgetListView::_takeFarthest(int kind)
{
    const QString focused = focusedKey();
    const int middle = (_keep.first + _keep.second) / 2;
    QString farthest;
    int distance = -1;
    for (auto it = _built.cbegin(); it != _built.cend(); ++it) {
        const int index = _indexOfKey.value(it.key(), -1);
        if (index < 0 || (index >= _keep.first && index <= _keep.second) || it.key() == focused
            || _rows[static_cast<std::size_t>(index)].kind != kind)
            continue;
        if (const int away = std::abs(index - middle); away > distance) {
            distance = away;
            farthest = it.key();
        }
    }
    if (farthest.isEmpty())
        return nullptr;
    if (_delegate)
        _delegate->unbind(_built.value(farthest));
    return _built.take(farthest);
}

void WidgetListView::_place(bool withOverscan)
{
    if (!_model || !_delegate || _placing)
        return;
    _placing = true;
    if (withOverscan)
        _overscanDue = false; // this pass builds them: a queued one has nothing left to do
    if (_content->width() != viewport()->width() || _measuredWidth != _rowWidth()) {
        _measured.clear();
        _measuredWidth = _rowWidth();
        _layoutRows();
    }
    const Anchor anchor = _anchor();
    auto [first, last] = _range(withOverscan);
    // Rows that left the viewport's neighbourhood keep their widget, still shown out of sight,
    // until a row that comes takes it: a list whose rows move a lot (a group brought to the top)
    // binds and moves widgets, it does not hide some and show others.
    _keep = _range(true);
    for (int pass = 0; pass < kMeasurePasses; ++pass) {
        bool moved = false;
        const auto measure = [&](Row &row, QWidget *widget) {
            if (_measured.contains(row.key))
                return;
            const int height = _measure(widget);
            _measured.insert(row.key, height);
            _typical.insert(row.kind, height);
            moved = moved || height != row.height;
        };
        for (int i = first; i <= last; ++i)
            measure(_rows[static_cast<std::size_t>(i)], _build(i));
        // A row kept built beside the view and bound again is measured too: placed at an estimate,
        // it would stand cut or over its neighbour.
        for (auto it = _built.cbegin(); it != _built.cend(); ++it)
            measure(_rows[static_cast<std::size_t>(_indexOfKey.value(it.key()))], it.value());
        if (!moved)
            break;
        _layoutRows();
        _restore(anchor);
        std::tie(first, last) = _range(withOverscan);
        _keep = _range(true);
    }
    const auto kept = _range(true);
    _keep = kept;

    const int x = _margins.left();
    const int width = _rowWidth();
    for (auto it = _built.cbegin(); it != _built.cend(); ++it) {
        const Row &row = _rows[static_cast<std::size_t>(_indexOfKey.value(it.key()))];
        it.value()->setGeometry(x, row.y, width, row.height);
        if (!it.value()->isVisibleTo(_content))
            it.value()->show();
    }
    _placing = false;
    Q_EMIT placed();
    if (!withOverscan && !_overscanDue && _missingIn(kept)) {
        // The rows just out of view are built as the event loop turns, after this pass is painted.
        _overscanDue = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (_overscanDue)
                    _place(true);
            },
            Qt::QueuedConnection);
    }
}

void WidgetListView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    _place(false);
}

void WidgetListView::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        _place(false);
}
