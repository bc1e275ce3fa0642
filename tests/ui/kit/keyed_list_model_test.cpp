/*
 * Drives a keyed list model from one fixed list to each possible target and records what its
 * signals report on the way. Strings stand for lists, with one letter per row key, so rowsOf()
 * builds the input and keysOf() reads the result back. The recorded letters are then compared with
 * the difference between the two lists.
 */
#include "ui/kit/keyed_list_model.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct Row
{
    QString key;
    QString text;

    // Compares key and text, so a row with the same key but another text counts as changed.
    friend bool operator==(const Row &, const Row &) = default;
};

class Model final : public KeyedListModel<Row>
{
public:
    void update(std::vector<Row> next) { apply(std::move(next)); }
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(row(index.row()).key) : QVariant();
    }
};

// rowsOf("abc", "c") gives a and b the text "same" and c the text "changed".
std::vector<Row> rowsOf(const QString &keys, const QString &changed = {})
{
    std::vector<Row> rows;
    for (const QChar key : keys)
        rows.push_back({QString(key), changed.contains(key) ? u"changed"_s : u"same"_s});
    return rows;
}

QString keysOf(const Model &model)
{
    QString keys;
    for (const Row &row : model.rows())
        keys += row.key;
    return keys;
}

} // namespace

// From one list to every ordering of every choice of its rows and a new one, with one row changed:
// the rows end as asked, every signal leaves a consistent model, only the changed row is reported
// changed, and only the rows that came or left are inserted or removed.
TEST(KeyedListModel, ReachesAnyOrderOfAnyRowsReportingOnlyTheirDifference)
{
    const QString start = u"abcde"_s;
    int reached = 0;
    // Each bit picks one letter from a to f, where f is missing from the start list and so plays
    // the new row. Mask 37 has bits 0, 2 and 5 set and gives "acf"; mask 0 gives the empty list.
    for (int mask = 0; mask < (1 << 6); ++mask) {
        QString chosen;
        for (int bit = 0; bit < 6; ++bit) {
            if (mask & (1 << bit))
                chosen += QChar(u'a' + bit);
        }
        // next_permutation() reaches every ordering only when it begins with the sorted one. The
        // do-while lets the empty choice run once as well.
        std::sort(chosen.begin(), chosen.end());
        do {
            SCOPED_TRACE(chosen.toStdString());
            Model model;
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
            // Filled before the recorders are connected, so these first insertions are not
            // counted.
            model.update(rowsOf(start));
            QString changed;
            QString inserted;
            QString removed;
            QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                             [&](const QModelIndex &first, const QModelIndex &last) {
                                 for (int i = first.row(); i <= last.row(); ++i)
                                     changed += model.row(i).key;
                             });
            QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                             [&](const QModelIndex &, int first, int last) {
                                 for (int i = first; i <= last; ++i)
                                     inserted += model.row(i).key;
                             });
            // Listens before the removal, while the leaving rows can still be read from the model.
            QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, &model,
                             [&](const QModelIndex &, int first, int last) {
                                 for (int i = first; i <= last; ++i)
                                     removed += model.row(i).key;
                             });
            // A reset would reach any target without reporting a difference, so it counts as a
            // failure.
            QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [] { FAIL() << "reset"; });

            model.update(rowsOf(chosen, u"c"_s));
            ASSERT_EQ(keysOf(model), chosen);
            ASSERT_EQ(model.rows(), rowsOf(chosen, u"c"_s));
            EXPECT_EQ(changed, chosen.contains(u'c') ? u"c"_s : QString());
            EXPECT_EQ(inserted, chosen.contains(u'f') ? u"f"_s : QString());
            QString gone;
            for (const QChar key : start) {
                if (!chosen.contains(key))
                    gone += key;
            }
            // Rows may leave in any order, so the letters are sorted to match gone, which follows
            // the alphabetical start list.
            std::sort(removed.begin(), removed.end());
            EXPECT_EQ(removed, gone);
            ++reached;
        } while (std::next_permutation(chosen.begin(), chosen.end()));
    }
    // The orderings of 0 to 6 letters out of six: 1 + 6 + 30 + 120 + 360 + 720 + 720 = 1957. It
    // proves that no target was skipped.
    EXPECT_EQ(reached, 1957);
}
