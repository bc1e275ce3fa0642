#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QString>

#include <utility>
#include <vector>

// A list model of rows that each carry a key (a QString member `key`), stable for as long as the
// row stands for the same thing, and compare equal when they show the same. apply() takes the rows
// as they should be and reports only the difference: rows that left, rows that came (at their
// place), rows that moved and rows whose content changed. A view over it (WidgetListView) then
// keeps every other row, its widget, focus and ticks as they are.
template<typename Row>
class KeyedListModel : public QAbstractListModel
{
public:
    // Every row names its key and its kind (which widget shows it) in these roles.
    enum Role { KeyRole = Qt::UserRole + 1, KindRole };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] const Row &row(int index) const { return _rows[static_cast<std::size_t>(index)]; }
    [[nodiscard]] const std::vector<Row> &rows() const { return _rows; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(_rows.size());
    }

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names = QAbstractListModel::roleNames();
        names.insert(KeyRole, "key");
        names.insert(KindRole, "kind");
        return names;
    }

protected:
    // Keys must be unique within `next`. `shown(current, wanted)` may tell cheaply that a row
    // already shows what is wanted (a revision both carry, say); otherwise the rows are compared.
    void apply(std::vector<Row> next)
    {
        apply(std::move(next), [](const Row &, const Row &) { return false; });
    }
    template<typename Shown>
    void apply(std::vector<Row> next, Shown &&shown)
    {
        QSet<QString> nextKeys;
        nextKeys.reserve(static_cast<qsizetype>(next.size()));
        for (const Row &row : next)
            nextKeys.insert(row.key);

        // Rows that left, in runs from the end so the indexes of the rest stay true.
        for (int end = static_cast<int>(_rows.size()) - 1; end >= 0;) {
            if (nextKeys.contains(at(end).key)) {
                --end;
                continue;
            }
            int start = end;
            while (start > 0 && !nextKeys.contains(at(start - 1).key))
                --start;
            this->beginRemoveRows({}, start, end);
            _rows.erase(_rows.begin() + start, _rows.begin() + end + 1);
            this->endRemoveRows();
            end = start - 1;
        }

        // Then, place by place, the row that belongs there: already there, moved up from further
        // down, or new.
        for (int i = 0; i < static_cast<int>(next.size()); ++i) {
            Row &wanted = next[static_cast<std::size_t>(i)];
            const bool there = i < static_cast<int>(_rows.size()) && at(i).key == wanted.key;
            if (!there) {
                int from = -1;
                for (int j = i + 1; j < static_cast<int>(_rows.size()); ++j) {
                    if (at(j).key == wanted.key) {
                        from = j;
                        break;
                    }
                }
                if (from >= 0) {
                    this->beginMoveRows({}, from, from, {}, i);
                    Row moving = std::move(at(from));
                    _rows.erase(_rows.begin() + from);
                    _rows.insert(_rows.begin() + i, std::move(moving));
                    this->endMoveRows();
                } else {
                    this->beginInsertRows({}, i, i);
                    _rows.insert(_rows.begin() + i, std::move(wanted));
                    this->endInsertRows();
                    continue;
                }
            }
            Row &current = at(i);
            if (shown(std::as_const(current), std::as_const(wanted)))
                continue;
            // Taken even when equal, so what it carries besides what it shows stays current.
            const bool same = current == wanted;
            current = std::move(wanted);
            if (!same) {
                const QModelIndex changed = this->index(i);
                Q_EMIT this->dataChanged(changed, changed);
            }
        }
    }

private:
    Row &at(int index) { return _rows[static_cast<std::size_t>(index)]; }

    std::vector<Row> _rows;
};
