/*
 * Checks the list model that shows the cart: given the cart's new lines, update() must signal only
 * the rows that differ, keep the keys of the lines that stay, and end with the same rows as a
 * model filled from scratch. One test changes a real CartController and logs the model's signals;
 * the other passes in lines built by hand to check keys and wording.
 */
#include "providers.h"
#include "support/wait_until.h"
#include "support/model_change_log.h"
#include "support/shell_fixture.h"
#include "till/cart_controller.h"
#include "ui/sales/cart_line_list_model.h"
#include "ui/sales/sales_rules.h"

#include <QAbstractItemModelTester>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The two sets of rules differ in language alone, so going from one to the other rewords the rows
// without touching the cart.
const SalesRules french(std::nullopt, Json::object(), AppStrings::of(u"fr"_s));
const SalesRules arabic(std::nullopt, Json::object(), AppStrings::of(u"ar"_s));

// Leaves lineId unset: until a cart gives the line an identity, its key comes from its place.
CartLineModel dish(qint64 id, qint64 cents = 1000)
{
    CartLineModel line;
    line.itemId = id;
    line.name = u"Plat "_s + QString::number(id);
    line.unitPriceCents = cents;
    return line;
}

QStringList keysOf(const QList<CartLineModel> &lines)
{
    QStringList keys;
    // The index is passed because a line without an identity is keyed by it.
    for (int i = 0; i < lines.size(); ++i)
        keys << CartLineListModel::keyOf(lines.at(i), i);
    return keys;
}

struct CartFixture : ShellFixture
{
    // Waits until the cart is restored, so that a late restore cannot change the lines in the
    // middle of a case.
    CartFixture()
    {
        makeServices();
        (void)waitUntil([this] { return services->cart().isRestored(); });
    }
    CartController &cart() { return services->cart(); }
};

} // namespace

// A change of the cart reports the rows it concerns and nothing else: the model is shown a cart
// of three lines (dishes 1, 2 and 3) before each change.
TEST(CartLineListModel, ACartChangeReportsOnlyTheRowsItChanged)
{
    struct Case
    {
        // The rules come back by reference, so they must outlive the call, as the two constants
        // above do. Each lambda spells out its return type; a deduced one would be a copy and
        // leave the reference dangling.
        const char *name;
        // Changes the cart; answers the rules to word it with.
        std::function<const SalesRules &(CartController &)> change;
        // Entries give the kind of change and the first and last row, counted from 0: clearing
        // three lines is a single remove 0-2.
        QStringList reported;
    };
    const std::vector<Case> cases{
        {"a new dish", [](CartController &c) -> const SalesRules & { c.addItem(dish(4)); return french; },
         {u"insert 3-3"_s}},
        {"a dish already there", [](CartController &c) -> const SalesRules & { c.addItem(dish(2)); return french; },
         {u"change 1-1"_s}},
        {"plus on a line", [](CartController &c) -> const SalesRules & { c.increment(2); return french; },
         {u"change 2-2"_s}},
        {"minus on a line of one", [](CartController &c) -> const SalesRules & { c.decrement(0); return french; },
         {u"remove 0-0"_s}},
        {"the cart cleared", [](CartController &c) -> const SalesRules & { c.clear(); return french; },
         {u"remove 0-2"_s}},
        {"a table and a customer", [](CartController &c) -> const SalesRules & {
             // Table and customer belong to the cart, not to a line, so no row may be reported.
             c.selectTable(4);
             c.selectCustomer(std::nullopt, u"0612345678"_s, u"Salma"_s, false);
             return french;
         },
         {}},
        {"another language", [](CartController &) -> const SalesRules & { return arabic; },
         {u"change 0-0"_s, u"change 1-1"_s, u"change 2-2"_s}},
    };
    CartFixture f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CartController &cart = f.cart();
        // The cases share one cart, so the lines and the table left by the previous case are reset
        // first.
        cart.clear();
        cart.selectTable(std::nullopt);
        for (qint64 id : {1, 2, 3})
            cart.addItem(dish(id));
        CartLineListModel model;
        // Checks each signal against the rules of Qt's item models and aborts the run on a breach.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.update(cart.state().lines, french);
        const QStringList before = rowKeys(model);
        // Attached after the first update, so the log holds nothing but the change under test.
        ModelChangeLog recorder(model);

        const SalesRules &rules = c.change(cart);
        model.update(cart.state().lines, rules);
        EXPECT_EQ(recorder.log, c.reported);
        EXPECT_EQ(rowKeys(model), keysOf(cart.state().lines));
        // A line keeps its key whatever happens around it; only a line that came has a new one.
        int newKeys = 0;
        // Dish 4 gives one new key and one insert entry; the other cases give none of either. This
        // compares log entries, not rows, so a case that inserts two rows in one range would need
        // a different count.
        for (const QString &key : rowKeys(model))
            newKeys += before.contains(key) ? 0 : 1;
        EXPECT_EQ(newKeys, c.reported.filter(u"insert"_s).size());
        // Whatever the path, the rows end as a fresh model words them.
        CartLineListModel fresh;
        fresh.update(cart.state().lines, rules);
        EXPECT_EQ(model.rows(), fresh.rows());
    }
}

TEST(CartLineListModel, RowsAreWordedFromTheirLine)
{
    CartLineModel line = dish(7, 2550);
    line.lineId = 12;
    line.quantity = 3;
    line.optionLabels = {u"Fromage"_s, u"Sans sauce"_s};
    line.comment = u"  bien cuit "_s;
    CartLineModel unnamed = dish(8);
    unnamed.unitPriceCents.reset();
    // A copy with the same lineId 12: the first line takes line:12, so this one falls back to its
    // place, at:2.
    CartLineModel twin = line;
    CartLineListModel model;
    model.update({line, unnamed, twin}, french);

    ASSERT_EQ(model.rowCount(), 3);
    const CartLineRow &row = model.row(0);
    EXPECT_EQ(row.key, u"line:12"_s);
    EXPECT_EQ(row.name, u"Plat 7"_s);
    EXPECT_EQ(row.options, u"Fromage - Sans sauce"_s);
    EXPECT_EQ(row.comment, u"bien cuit"_s);
    EXPECT_EQ(row.price, french.money(2550));
    EXPECT_EQ(row.quantity, 3);
    EXPECT_EQ(row.lessName, u"Un de moins, Plat 7"_s);
    EXPECT_EQ(row.moreName, u"Un de plus, Plat 7"_s);
    EXPECT_EQ(model.row(1).key, u"at:1"_s) << "a line no cart gave an identity goes by its place";
    EXPECT_EQ(model.row(1).price, french.money(0)) << "no price counts as 0";
    EXPECT_EQ(model.row(2).key, u"at:2"_s) << "a key is never repeated";
    EXPECT_EQ(model.indexOf(u"line:12"_s), 0);
    EXPECT_EQ(model.indexOf(u"line:99"_s), -1);
}
