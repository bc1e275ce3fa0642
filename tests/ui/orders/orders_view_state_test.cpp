/*
 * Checks the state behind the orders list without building a widget: filters go in through apply,
 * setStatus or setSearch and come out as a list query, a count of active filters and the values
 * the filter dialog opens with. The waiter is an optional id in which 0 stands for every waiter,
 * while an unset one falls back to the member id passed in. The same object holds the ticked
 * orders, the sort and the folded groups, and the tests fix which of these a filter change resets.
 */
#include "ui/orders/order_filters.h"
#include "ui/orders/orders_view_state.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(OrdersViewState, TheWaiterFilterResolvesToTheMemberEveryoneOrOneId)
{
    OrdersViewState state;
    const OrderSessionScope scope;
    EXPECT_EQ(state.listFilter(7, scope).waiterId, 7) << "own orders by default";
    EXPECT_FALSE(state.listFilter(std::nullopt, scope).waiterId) << "no member id: no waiter condition";
    EXPECT_EQ(state.activeFilterCount(), 0);

    // Choosing 0 is not the same as choosing nothing: the query loses its waiter condition even
    // though member 7 is passed, and the count goes from 0 to 1.
    OrderFilters everyone;
    everyone.waiterId = 0;
    state.apply(everyone);
    EXPECT_FALSE(state.listFilter(7, scope).waiterId);
    EXPECT_EQ(state.activeFilterCount(), 1) << "'every waiter' still counts as a filter";

    OrderFilters one;
    one.waiterId = 5;
    state.apply(one);
    EXPECT_EQ(state.listFilter(7, scope).waiterId, 5);
    state.clearFilters();
    EXPECT_EQ(state.listFilter(7, scope).waiterId, 7);
}

TEST(OrdersViewState, ActiveFiltersCountEachChoiceOnce)
{
    OrdersViewState state;
    // Six values given by position, each of them a real choice, so the count must come to one
    // apiece.
    OrderFilters all{u"paid"_s, u"dine_in"_s, u"cash"_s, u"week"_s, 3, u"42"_s};
    state.apply(all);
    EXPECT_EQ(state.activeFilterCount(), 6);
    // Three spaces replace "42", so the count drops from 6 to 5 and the query receives an empty
    // string instead of the spaces.
    state.setSearch(u"   "_s);
    EXPECT_EQ(state.activeFilterCount(), 5) << "a blank search is no filter";
    EXPECT_EQ(state.listFilter(std::nullopt, {}).search, QString());
    state.clearFilters();
    EXPECT_EQ(state.activeFilterCount(), 0);
}

TEST(OrdersViewState, ChipsDialogAndClearEmptyTheSelectionTypingDoesNot)
{
    OrdersViewState state;
    // Run again before each reset below, as the reset before it has emptied the list and the next
    // check would otherwise pass on nothing.
    const auto ticked = [&] {
        state.setSelected(u"a"_s, true);
        state.setSelected(u"b"_s, true);
    };
    ticked();
    state.setSearch(u"4"_s);
    // The last check of this test rests on this one toggle: it turns newest first off, and no
    // later step may turn it back on.
    state.toggleSort();
    EXPECT_EQ(state.selectedOrders().size(), 2);
    // Kept in the order they were ticked; ticking again does not move an order.
    state.setSelected(u"0"_s, true);
    state.setSelected(u"a"_s, true);
    // "0" sorts before the letters, so a sorted container would give 0, a, b and fail here.
    EXPECT_EQ(state.selectedOrders(), (QStringList{u"a"_s, u"b"_s, u"0"_s}));
    state.setSelected(u"0"_s, false);
    state.setStatus(u"unpaid"_s);
    EXPECT_TRUE(state.selectedOrders().isEmpty());
    ticked();
    state.apply(OrderFilters{});
    EXPECT_TRUE(state.selectedOrders().isEmpty());
    ticked();
    state.clearFilters();
    EXPECT_TRUE(state.selectedOrders().isEmpty());
    EXPECT_FALSE(state.newestFirst()) << "clearing the filters keeps the sort";
}

TEST(OrdersViewState, FoldedGroupsStayFoldedAcrossFilterChanges)
{
    OrdersViewState state;
    state.toggleGroup(u"takeaway"_s);
    state.setStatus(u"paid"_s);
    state.clearFilters();
    EXPECT_TRUE(state.collapsedGroups().contains(u"takeaway"_s));
    state.toggleGroup(u"takeaway"_s);
    EXPECT_TRUE(state.collapsedGroups().isEmpty());
}

TEST(OrderFilters, TheDialogOpensWithStaleMethodOrWaiterAsEvery)
{
    const Json methods = Json::array({{{"key", "coursier"}, {"name", "Coursier"}}});
    OrdersViewState state;
    EXPECT_EQ(state.dialogFilters(7).waiterId, 7) << "own orders open as the member";
    // The dialog's waiter is a plain choice with no unset state, so without a member it opens on
    // 0, every waiter.
    EXPECT_EQ(state.dialogFilters(std::nullopt).waiterId, 0);

    OrderFilters given;
    given.mode = u"method:coursier"_s;
    given.waiterId = 7;
    EXPECT_EQ(OrderFilters::forDialog(given, {7, 9}, methods), given);

    given.mode = u"method:jumia"_s;
    given.waiterId = 11;
    // Neither value is on offer any more: the method's key is not in the list and 11 is not among
    // 7 and 9, so each falls back on its own to "every".
    const OrderFilters opened = OrderFilters::forDialog(given, {7, 9}, methods);
    EXPECT_EQ(opened.mode, u"all"_s);
    EXPECT_EQ(opened.waiterId, 0);

    // A mode without the "method:" prefix is not looked up, so it survives even a null list of
    // methods.
    given.mode = u"delivery"_s;
    EXPECT_EQ(OrderFilters::forDialog(given, {}, Json()).mode, u"delivery"_s);
}

TEST(OrderFilters, MethodNameInTheLanguageElseNameElseKey)
{
    // A translation counts when it is text with something besides spaces, and is then returned
    // with its spaces untouched. Blank text, the number 3, or "names" being a string instead of an
    // object moves on to the name, then the key, then an empty string.
    const std::pair<Json, QString> cases[] = {
        {{{"key", "coursier"}, {"name", "Coursier"}, {"names", {{"ar", " ساعي "}, {"fr", "Coursier FR"}}}}, u" ساعي "_s},
        {{{"key", "coursier"}, {"name", "Coursier"}, {"names", {{"ar", "   "}}}}, u"Coursier"_s},
        {{{"key", "coursier"}, {"name", "Coursier"}, {"names", {{"ar", 3}}}}, u"Coursier"_s},
        {{{"key", "coursier"}, {"names", "ar"}}, u"coursier"_s},
        {Json::object(), QString()},
    };
    for (const auto &[method, name] : cases)
        EXPECT_EQ(OrderFilters::methodName(method, u"ar"_s), name) << method.dump();
}
