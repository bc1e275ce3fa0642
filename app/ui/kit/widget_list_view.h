#pragma once

#include <QHash>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QScrollArea>
#include <QSet>

#include <optional>
#include <utility>
#include <vector>

class QAbstractItemModel;
class QModelIndex;

// Makes and fills the widgets of a WidgetListView's rows.
class WidgetListDelegate
{
public:
    virtual ~WidgetListDelegate() = default;
    // A new widget for rows of this kind; the view gives it its parent and geometry.
    [[nodiscard]] virtual QWidget *create(int kind, QWidget *parent) = 0;
    // Shows the row in the widget: a new one, one that showed another row of the same kind, or the
    // same row after its data changed.
    virtual void bind(QWidget *widget, const QModelIndex &index) = 0;
    // The widget no longer shows a row (it waits, hidden, for another row of its kind, or goes):
    // whatever names it by its row (object names, accessible names) should go with the row.
    virtual void unbind(QWidget *widget) { Q_UNUSED(widget); }
};

// A vertical list of widgets (cards with buttons of their own) over a list model, built only for
// the rows in and near the viewport. Each row has a key, stable for as long as the row stands for
// the same thing, and a kind. A row keeps its widget while it stays near the viewport, whatever
// moves around it, so focus, assistive tools' handles and a tap under way survive updates; a
// changed row is bound again, nothing else is; a row that goes further keeps its widget, shown out
// of sight, until a row of its kind that comes takes it (bound again and moved, never hidden and
// shown again); a row that leaves the list gives its widget back. Heights come from the widgets themselves
// (heightForWidth), measured when a row is first built at a width; rows never built count as
// high as the last of their kind. The first row in view stays where it is on screen when rows
// above it change, unless the list is scrolled to its top.
class WidgetListView final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WidgetListView)

public:
    explicit WidgetListView(QWidget *parent = nullptr);
    ~WidgetListView() override;

    // The model's rows name their key (a string) and kind (an int) in these roles.
    void setModel(QAbstractItemModel *model, int keyRole, int kindRole);
    // Not owned; it must outlive the view's widgets.
    void setDelegate(WidgetListDelegate *delegate);
    void setRowSpacing(int spacing);
    void setListMargins(const QMargins &margins);

    [[nodiscard]] QWidget *widgetFor(const QString &key) const;
    // The widgets built now, in row order.
    [[nodiscard]] QList<QWidget *> builtWidgets() const;
    // Scrolls until the row is whole in view (when it can be) and answers its widget.
    QWidget *scrollTo(const QString &key);
    void scrollToTop();
    // Runs a pending update at once, the rows near the viewport included (they otherwise come as
    // the event loop turns, after the rows in view).
    void updateNow();
    // Where every row lies, in the viewport's coordinates as the list is scrolled now: a row never
    // built counts as high as the last of its kind.
    [[nodiscard]] QList<QRect> rowRects() const;
    // The key of the row whose widget holds the focus; empty when none does.
    [[nodiscard]] QString focusedKey() const;

    // For tests and benches: widgets made, and binds done, since the view was made.
    [[nodiscard]] int createdCount() const { return _created; }
    [[nodiscard]] int bindCount() const { return _binds; }

Q_SIGNALS:
    // After each pass that placed the rows.
    void placed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Row
    {
        QString key;
        int kind = 0;
        int y = 0;
        int height = 0;
    };
    struct Anchor
    {
        bool top = true;
        QString key;
        int offset = 0;
    };

    void _schedule();
    void _readRows();
    void _bindStale();
    void _layoutRows();
    [[nodiscard]] int _heightOf(const Row &row) const;
    [[nodiscard]] Anchor _anchor() const;
    void _restore(const Anchor &anchor);
    void _update(bool withOverscan);
    // Builds the rows in view, and, withOverscan, those within a screen of it too.
    void _place(bool withOverscan);
    // The rows to build: those in the viewport and within one viewport's height of it.
    [[nodiscard]] std::pair<int, int> _range(bool withOverscan) const;
    // Whether a row of the range has no widget yet.
    [[nodiscard]] bool _missingIn(std::pair<int, int> range) const;
    // The widget of the built row of this kind farthest from the viewport's neighbourhood, taken
    // from it (null when every built row of the kind is near the viewport or holds the focus).
    QWidget *_takeFarthest(int kind);
    [[nodiscard]] int _firstRowBelow(int y) const;
    QWidget *_build(int index);
    void _release(const QString &key);
    [[nodiscard]] int _measure(QWidget *widget) const;
    [[nodiscard]] int _rowWidth() const;

    QAbstractItemModel *_model = nullptr;
    WidgetListDelegate *_delegate = nullptr;
    int _keyRole = 0;
    int _kindRole = 0;
    QWidget *_content = nullptr;
    QMargins _margins{12, 8, 12, 8};
    int _spacing = 6;

    std::vector<Row> _rows;
    QHash<QString, int> _indexOfKey;
    QHash<QString, QWidget *> _built;
    QHash<int, QList<QWidget *>> _spare;
    // Heights measured at _measuredWidth, by row; the last measured height of each kind.
    QHash<QString, int> _measured;
    int _measuredWidth = -1;
    QHash<int, int> _typical;
    QSet<QString> _stale;
    bool _structureStale = true;
    bool _pending = false;
    bool _placing = false;
    bool _overscanDue = false;
    // The rows near the viewport at the last pass.
    std::pair<int, int> _keep{0, -1};
    int _created = 0;
    int _binds = 0;
};
