// ctest-label: core
#include "data/local/app_state_repository.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "providers.h"
#include "till/cart_controller.h"

#include "support/wait_until.h"
#include "support/await.h"
#include "support/detail_fields.h"
#include "support/database_helpers.h"
#include "support/fake_clock.h"
#include "support/memory_secure_store.h"
#include "support/shell_fixture.h"
#include "support/temp_data_dir.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

CartLineModel item(qint64 id, QList<qint64> options = {}, std::optional<double> weight = {})
{
    CartLineModel line;
    line.itemId = id;
    line.name = u"Item %1"_s.arg(id);
    line.unitPriceCents = 1000;
    line.optionIds = std::move(options);
    line.weight = weight;
    return line;
}

// A real database in a folder of its own, a fixed clock and one controller held at a time. A test
// usually stores a document with storeCart(), starts a controller with restored(), changes the
// cart, then reads the stored rows through entry(), which waits for the controller's late writes.
// Members are built in the order they are declared, and later ones use earlier ones.
class CartControllerTest : public ::testing::Test
{
protected:
    // First, so that the data folder is set before _openConnection() runs and outlives the
    // database.
    TempDataDir dir;
    ZantoDatabase db{_openConnection()};
    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC)};
    DatabaseSyncStateStore store{db};
    MemorySecureStore secrets;
    SettingsRepository settings{store, secrets, clock, [this] { return dir.path(); }};
    AppStateRepository appState{db, clock};
    std::unique_ptr<CartController> cart;

    ~CartControllerTest() override
    {
        settle(db);
        // The controller ends before the database closes, because ending it can still hand over an
        // unwritten change.
        cart.reset();
        db.close();
    }

    CartController &make()
    {
        // The new controller is built before the old one is destroyed, and references to the old
        // one are dead afterwards. A test that has changed its cart must first let the old
        // controller finish writing, or its late write could replace the stored row.
        cart = std::make_unique<CartController>(appState, settings);
        return *cart;
    }
    CartController &restored()
    {
        make();
        EXPECT_TRUE(waitUntil([&] { return cart->isRestored(); }));
        return *cart;
    }
    // Writes the row without going through a controller; tests call it before make() or restored()
    // so that the new controller finds the document.
    void storeCart(const QString &document) { await(appState.put(u"active_cart"_s, document)); }
    std::optional<QString> entry(const QString &key)
    {
        // Without this wait the row could still hold an earlier cart. After cart.reset() there is
        // no controller to ask, and settling the database is enough.
        if (cart)
            EXPECT_TRUE(waitUntil([this] { return cart->isWritten(); }));
        settle(db);
        return readAppState(key);
    }
    // Writes of the cart's own row since the first call: counted by triggers of the connection's
    // own (temporary, never in the file), so no other writer moves the count.
    qint64 cartWrites()
    {
        settle(db);
        return await(db.run([](Connection &c) {
            // Each statement does nothing when its work is already done, so the first call starts
            // the count at 0 and later ones only read it; tests compare two calls.
            c.executeScript(u"CREATE TEMP TABLE IF NOT EXISTS cart_writes (n INTEGER NOT NULL);"
                            " INSERT INTO cart_writes SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM cart_writes);"
                            " CREATE TEMP TRIGGER IF NOT EXISTS cart_inserted AFTER INSERT ON main.app_state_entries"
                            " WHEN new.key = 'active_cart' BEGIN UPDATE cart_writes SET n = n + 1; END;"
                            " CREATE TEMP TRIGGER IF NOT EXISTS cart_updated AFTER UPDATE ON main.app_state_entries"
                            " WHEN new.key = 'active_cart' BEGIN UPDATE cart_writes SET n = n + 1; END"_s);
            return std::get<qint64>(c.query(u"SELECT n FROM temp.cart_writes"_s).at(0).at(0));
        }));
    }
    // Reads without waiting for the controller, which also serves while a sale holds its writes
    // back and entry() would wait in vain.
    std::optional<QString> readAppState(const QString &key)
    {
        const auto &table = db.appStateEntries();
        auto row = await(db.select(table).where(table.key == key).getSingleOrNull());
        if (!row)
            return std::nullopt;
        return row->value;
    }
};

} // namespace

TEST_F(CartControllerTest, AddItemMergesEqualUnweighedLinesOnly)
{
    CartController &c = restored();
    c.addItem(item(1, {3, 5}));
    c.addItem(item(1, {5, 3}));      // same options, another order
    c.addItem(item(1, {3}));         // other options
    c.addItem(item(1, {3, 3}));      // same ids, not the same number of times
    c.addItem(item(2, {}, 0.5));     // weighed
    c.addItem(item(2, {}, 0.5));     // each weighing is a line of its own
    CartLineModel commented = item(1, {3});
    commented.comment = u"sans oignon"_s;
    commented.quantity = 5;          // the merge adds exactly one
    c.addItem(commented);

    const auto &lines = c.state().lines;
    // Seven adds, five lines: the second joins the first, the commented one joins {3}, and the two
    // weighings stay apart. The merged quantity is 1 + 1 = 2, not 1 + 5.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0].quantity, 2);
    EXPECT_EQ(lines[1].optionIds, (QList<qint64>{3}));
    EXPECT_EQ(lines[1].quantity, 2);
    EXPECT_FALSE(lines[1].comment.has_value()); // the existing line's comment stays
    EXPECT_EQ(lines[2].optionIds, (QList<qint64>{3, 3}));
    EXPECT_TRUE(lines[3].isWeighed());
    EXPECT_TRUE(lines[4].isWeighed());
}

TEST_F(CartControllerTest, IncrementAndDecrement)
{
    CartController &c = restored();
    c.addItem(item(1));
    c.addItem(item(2, {}, 1.25));
    QSignalSpy changes(&c, &CartController::changed);

    // The argument is a position in the list, not an item id: 1 is the weighed line and 7 lies
    // past the end.
    c.increment(1);
    c.decrement(1);
    c.increment(7);
    EXPECT_EQ(changes.count(), 0); // a weighed line or a missing one: nothing happens
    EXPECT_EQ(c.state().lines[1].quantity, 1);

    c.increment(0);
    EXPECT_EQ(c.state().lines[0].quantity, 2);
    c.decrement(0);
    EXPECT_EQ(c.state().lines[0].quantity, 1);
    // At quantity 1 a decrement removes the line, which moves the weighed one to position 0. With
    // one step up and one down before it, that makes three signals.
    c.decrement(0);
    ASSERT_EQ(c.state().lines.size(), 1);
    EXPECT_TRUE(c.state().lines[0].isWeighed());
    EXPECT_EQ(changes.count(), 3);
}

// Each line the cart takes in gets an identity of its own that stays with it through quantity
// changes and the lines around it coming and going; screens key their rows by it. It is never
// stored and plays no part in equality.
TEST_F(CartControllerTest, LinesKeepTheirIdentityThroughChanges)
{
    CartController &c = restored();
    c.addItem(item(1));
    c.addItem(item(2));
    c.addItem(item(3, {}, 0.5));
    c.addItem(item(3, {}, 0.5)); // each weighing is a line of its own
    const auto ids = [&c] {
        QList<quint64> found;
        for (const CartLineModel &line : c.state().lines)
            found << line.lineId;
        return found;
    };
    const QList<quint64> first = ids();
    ASSERT_EQ(first.size(), 4);
    EXPECT_EQ(QSet<quint64>(first.cbegin(), first.cend()).size(), 4);
    // 0 stands for a line that has not been given an identity.
    EXPECT_FALSE(first.contains(0));

    c.addItem(item(2)); // merged
    c.increment(0);
    EXPECT_EQ(ids(), first);
    c.decrement(0);
    c.decrement(0); // the first line goes
    EXPECT_EQ(ids(), first.mid(1));
    c.addItem(item(1));
    EXPECT_FALSE(first.contains(ids().last())) << "a line that comes again is another line";

    CartLineModel same = c.state().lines.at(0);
    // Only the identity differs now, so the comparison shows that equality ignores it.
    same.lineId = 0;
    EXPECT_EQ(same, c.state().lines.at(0));
    EXPECT_FALSE(c.state().toStoredText().contains(u"line_id"_s));

    // Lines read back from the stored cart get identities too.
    ASSERT_TRUE(waitUntil([&c] { return c.isWritten(); }));
    CartState saved;
    saved.lines = {item(5), item(6)};
    // The wait above keeps the old controller's write from landing over this document; c is dead
    // once restored() returns.
    storeCart(saved.toStoredText());
    CartController &again = restored();
    ASSERT_EQ(again.state().lines.size(), 2);
    EXPECT_NE(again.state().lines[0].lineId, 0u);
    EXPECT_NE(again.state().lines[0].lineId, again.state().lines[1].lineId);
}

TEST_F(CartControllerTest, DestinationCustomerAndClear)
{
    CartController &c = restored();
    c.selectMenu(2);
    c.selectCategory(8);
    c.addItem(item(1));
    // Called before the schedule is set, because choosing a delivery drops an existing schedule,
    // as the second delivery below shows.
    c.selectDelivery(3, u"bike"_s, u"Livreur"_s, u"Nadia"_s, u"0612345678"_s, u"Rue 1"_s);
    c.selectScheduledAt(QDateTime(QDate(2026, 3, 14), QTime(20, 0), Qt::UTC));
    c.selectCustomer(9, u"0612345678"_s, std::nullopt, true);

    EXPECT_EQ(c.state().delivery.deliveryMethodId, 3);
    EXPECT_EQ(c.state().delivery.deliveryAddress, u"Rue 1"_s);
    EXPECT_TRUE(c.state().scheduledAt.has_value());
    EXPECT_EQ(c.state().customer.customerId, 9);
    EXPECT_TRUE(c.state().customer.marketingConsent);
    // The row must exist and be empty: a missing row gives nullopt, which does not equal
    // QString().
    EXPECT_EQ(entry(u"active_table"_s), QString());

    c.selectTable(std::nullopt); // take-away clears the delivery and the schedule
    EXPECT_FALSE(c.state().delivery.deliveryMethodId.has_value());
    EXPECT_FALSE(c.state().delivery.deliveryPhone.has_value());
    EXPECT_FALSE(c.state().scheduledAt.has_value());
    EXPECT_EQ(entry(u"active_table"_s), QString());

    c.selectTable(12);
    EXPECT_EQ(entry(u"active_table"_s), u"12"_s);
    c.selectScheduledAt(QDateTime(QDate(2026, 3, 14), QTime(20, 0), Qt::UTC));
    c.selectDelivery(4, {}, {}, {}, {}, {});
    EXPECT_FALSE(c.state().tableId.has_value());
    EXPECT_FALSE(c.state().scheduledAt.has_value());
    EXPECT_EQ(entry(u"active_table"_s), QString());

    c.selectMenu(5); // another menu: the category goes
    EXPECT_FALSE(c.state().categoryId.has_value());
    EXPECT_EQ(entry(u"active_menu"_s), u"5"_s);
    // The stored category keeps its last value although the cart no longer has one.
    EXPECT_EQ(entry(u"active_category"_s), u"8"_s);

    c.clearCustomer();
    EXPECT_FALSE(c.state().customer.customerId.has_value());
    EXPECT_FALSE(c.state().customer.customerPhone.has_value());
    EXPECT_FALSE(c.state().customer.marketingConsent);

    c.selectCustomer(9, u"0612345678"_s, u"Nadia"_s, false);
    c.selectCategory(1);
    c.clear();
    // Clearing keeps the menu, here 5, and drops the category, the customer and the lines with the
    // rest.
    CartState expected;
    expected.menuId = 5;
    EXPECT_EQ(c.state(), expected);
}

// The cart is stored as one document, so lines and table are compared as a single text; with no
// menu chosen, clearing leaves the text of a default CartState.
TEST_F(CartControllerTest, EveryChangeWritesTheWholeDocument)
{
    CartController &c = restored();
    c.addItem(item(1));
    c.selectTable(4);
    EXPECT_EQ(entry(u"active_cart"_s), c.state().toStoredText());
    c.clear();
    EXPECT_EQ(entry(u"active_cart"_s), CartState().toStoredText());
}

TEST_F(CartControllerTest, ChangesShowAtOnceAndAreWrittenAfterwardsTogether)
{
    CartController &c = restored();
    const qint64 before = cartWrites();
    QSignalSpy shown(&c, &CartController::changed);
    for (int i = 1; i <= 50; ++i)
        c.addItem(item(i));
    EXPECT_EQ(shown.size(), 50);
    // Nothing has run the event loop since the first add, so the write is still to come and can
    // take in all fifty lines.
    EXPECT_FALSE(c.isWritten());
    EXPECT_EQ(entry(u"active_cart"_s), c.state().toStoredText());
    EXPECT_EQ(cartWrites() - before, 1) << "fifty taps in one go make one write";

    // A change made while a write is on its way is written once that one has landed.
    c.addItem(item(51));
    // One turn of the loop lets the write for the new line start before the next change.
    QCoreApplication::processEvents();
    c.increment(0);
    EXPECT_EQ(entry(u"active_cart"_s), c.state().toStoredText());
    EXPECT_EQ(c.state().lines.size(), 51);
    EXPECT_EQ(c.state().lines[0].quantity, 2);
}

TEST_F(CartControllerTest, AChangeNotYetWrittenIsHandedOverWhenTheControllerEnds)
{
    CartController &c = restored();
    c.addItem(item(1));
    c.addItem(item(2));
    ASSERT_FALSE(c.isWritten());
    const QString last = c.state().toStoredText();
    cart.reset(); // as when the program quits right after a tap
    EXPECT_EQ(entry(u"active_cart"_s), last);
}

// A recording holds the cart's writes back until it goes out of scope, so that the order's
// transaction can store the emptied cart itself. The three parts take a sale that succeeds, one
// that is never marked recorded, and one during which the menu changes.
TEST_F(CartControllerTest, ARecordedSaleLeavesTheEmptiedCartStoredAndNothingLater)
{
    CartController &c = restored();
    c.selectMenu(3);
    c.addItem(item(1));
    const std::optional<QString> sold = entry(u"active_cart"_s);
    CartState emptied;
    emptied.menuId = 3;
    qint64 afterSale = 0;
    {
        CartController::SaleRecording recording = c.recordSale();
        EXPECT_EQ(recording.storedCartAfter(), emptied.toStoredText());
        c.increment(0);
        EXPECT_EQ(c.state().lines[0].quantity, 2) << "a tap while the sale is recorded still shows";
        settle(db);
        EXPECT_EQ(readAppState(u"active_cart"_s), sold) << "but nothing is written over the sale";
        // What the order's own transaction does.
        await(appState.put(u"active_cart"_s, recording.storedCartAfter()));
        afterSale = cartWrites();
        // recorded() empties the cart, including the quantity tapped meanwhile. The row already
        // holds that emptied cart, so the controller counts as written and has nothing to add.
        recording.recorded();
        EXPECT_EQ(c.state(), emptied);
        EXPECT_TRUE(c.isWritten());
    }
    EXPECT_EQ(cartWrites(), afterSale) << "neither the emptying nor the end of the hold writes again";
    EXPECT_EQ(entry(u"active_cart"_s), emptied.toStoredText());

    // A sale that could not be recorded: the hold ends and the cart as it is now is written.
    c.addItem(item(2));
    {
        CartController::SaleRecording recording = c.recordSale();
        c.increment(0);
        settle(db);
        // recorded() is not called in this block, so leaving it only ends the hold: the line
        // stays, with quantity 2, and is written.
        EXPECT_FALSE(c.isWritten());
    }
    EXPECT_EQ(c.state().lines[0].quantity, 2);
    EXPECT_EQ(entry(u"active_cart"_s), c.state().toStoredText());

    // A menu chosen while the sale is recorded makes another cart than the one the sale stored.
    {
        CartController::SaleRecording recording = c.recordSale();
        c.selectMenu(4);
        await(appState.put(u"active_cart"_s, recording.storedCartAfter()));
        recording.recorded();
        // The lines are gone, but the cart with menu 4 has not been written by the controller;
        // that write follows once the block ends.
        EXPECT_FALSE(c.isWritten());
    }
    CartState otherMenu;
    otherMenu.menuId = 4;
    EXPECT_EQ(entry(u"active_cart"_s), otherMenu.toStoredText());
}

// Each field belongs to the delivery or to the customer, never to both or neither: a table drops
// the whole delivery and keeps the whole customer, taking the customer off keeps the whole delivery.
TEST_F(CartControllerTest, ATableDropsTheDeliveryAndTakingTheCustomerOffKeepsIt)
{
    CartState full;
    full.delivery = everyDeliveryField();
    full.customer = everyCustomerField();
    storeCart(full.toStoredText());
    CartController &taken = restored();
    // These assertions check that the full cart came back from storage; otherwise a field lost
    // there would look like one that the cart had dropped.
    ASSERT_TRUE(sameFields(taken.state().delivery, full.delivery));
    ASSERT_TRUE(sameFields(taken.state().customer, full.customer));
    ASSERT_EQ(taken.state(), full);
    taken.clearCustomer();
    EXPECT_TRUE(sameFields(taken.state().delivery, everyDeliveryField()));
    EXPECT_TRUE(sameFields(taken.state().customer, CustomerFields()));

    // entry() waits for the write that clearCustomer() caused; without it that write could land
    // after the next document and replace it.
    ASSERT_TRUE(entry(u"active_cart"_s));
    storeCart(full.toStoredText());
    CartController &seated = restored();
    ASSERT_TRUE(sameFields(seated.state().delivery, full.delivery));
    ASSERT_TRUE(sameFields(seated.state().customer, full.customer));
    ASSERT_EQ(seated.state(), full);
    seated.selectTable(12);
    EXPECT_TRUE(sameFields(seated.state().delivery, DeliveryFields()));
    EXPECT_TRUE(sameFields(seated.state().customer, everyCustomerField()));
}

TEST_F(CartControllerTest, RestoreBringsBackTheStoredCart)
{
    CartState saved;
    saved.lines = {item(1, {2, 3}), item(4, {}, 0.75)};
    saved.tableId = 6;
    saved.categoryId = 2;
    saved.menuId = 1;
    saved.customer.customerId = 9;
    saved.customer.customerPhone = u"212612345678"_s;
    saved.customer.customerName = u"Nadia"_s;
    saved.customer.marketingConsent = true;
    saved.scheduledAt = QDateTime(QDate(2026, 3, 14), QTime(13, 0), Qt::UTC); // after now
    storeCart(saved.toStoredText());

    CartController &c = restored();
    EXPECT_EQ(c.state(), saved);
    // Nothing is written back by the restore.
    EXPECT_EQ(entry(u"active_cart"_s), saved.toStoredText());
}

// An id that can't be read is left out and the rest of the cart stays: "12" and " 7 " are taken as
// numbers, 1.5 and "x" are not. A schedule must lie after the clock's noon; one at exactly 12:00
// is dropped.
TEST_F(CartControllerTest, RestoreReadsIdsLenientlyAndDropsPastSchedules)
{
    struct Case
    {
        const char *name;
        QString document;
        std::function<void(const CartState &)> check;
    };
    const Case cases[] = {
        {"text ids", uR"({"menu_id":"12","table_id":" 7 ","category_id":1.5,)"
                     uR"("customer":{"id":"x"},"delivery":{"method_id":"3"}})"_s,
         [](const CartState &s) {
             EXPECT_EQ(s.menuId, 12);
             EXPECT_EQ(s.tableId, 7);
             EXPECT_FALSE(s.categoryId.has_value());
             EXPECT_FALSE(s.customer.customerId.has_value());
             EXPECT_EQ(s.delivery.deliveryMethodId, 3);
             EXPECT_TRUE(s.lines.isEmpty());
         }},
        {"schedule now", uR"({"menu_id":1,"scheduled_at":"2026-03-14T12:00:00.000Z"})"_s,
         [](const CartState &s) {
             EXPECT_EQ(s.menuId, 1);
             EXPECT_FALSE(s.scheduledAt.has_value());
         }},
        {"schedule past", uR"({"menu_id":1,"scheduled_at":"2026-03-14T11:00:00Z"})"_s,
         [](const CartState &s) { EXPECT_FALSE(s.scheduledAt.has_value()); }},
        {"schedule unreadable", uR"({"menu_id":1,"scheduled_at":"demain"})"_s,
         [](const CartState &s) {
             EXPECT_EQ(s.menuId, 1);
             EXPECT_FALSE(s.scheduledAt.has_value());
         }},
        {"line without labels", uR"({"lines":[{"item_id":3,"option_ids":[1,2]}]})"_s,
         [](const CartState &s) {
             ASSERT_EQ(s.lines.size(), 1);
             EXPECT_EQ(s.lines[0].optionIds, (QList<qint64>{1, 2}));
             EXPECT_TRUE(s.lines[0].optionLabels.isEmpty());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storeCart(c.document);
        c.check(restored().state());
    }
}

TEST_F(CartControllerTest, AScheduleAfterTheServerClockSurvives)
{
    // The server runs two hours ahead of the terminal: 13:00 terminal time is already past there.
    await(settings.saveTerminalConfig(Json{{"server_offset_seconds", 7200}}));
    // The server's time is 12:00 + 7200 s = 14:00, so 13:00 has passed there although it is still
    // ahead on the terminal's clock, and 15:00 has not.
    storeCart(uR"({"scheduled_at":"2026-03-14T13:00:00Z"})"_s);
    EXPECT_FALSE(restored().state().scheduledAt.has_value());
    storeCart(uR"({"scheduled_at":"2026-03-14T15:00:00Z"})"_s);
    EXPECT_EQ(restored().state().scheduledAt,
              QDateTime(QDate(2026, 3, 14), QTime(15, 0), Qt::UTC));
}

// One bad member is enough: the valid menu and the valid first line go too. Ids inside a line are
// strict, so "2" as item_id is refused, while the cart's own ids may be text.
TEST_F(CartControllerTest, ABadMemberDropsTheWholeStoredCart)
{
    const QString bad[] = {
        u"not json"_s,
        u"[]"_s,
        uR"({"menu_id":1,"lines":[{"item_id":1},{"item_id":"2"}]})"_s,
        uR"({"menu_id":1,"lines":[{"item_id":1},3]})"_s,
        uR"({"menu_id":1,"lines":{}})"_s,
        uR"({"menu_id":1,"delivery":[]})"_s,
        uR"({"menu_id":1,"customer":{"name":5}})"_s,
        uR"({"menu_id":1,"delivery":{"address":true}})"_s,
        uR"({"menu_id":1,"customer":{"marketing_consent":"yes"}})"_s,
        u"{\"lines\":"_s + QString(5000, u'[') + QString(5000, u']') + u"}"_s,
        QString(),
    };
    for (const QString &text : bad) {
        // Shortened because one of the texts is over 10,000 characters long.
        SCOPED_TRACE(text.left(60).toStdString());
        storeCart(text);
        EXPECT_EQ(restored().state(), CartState());
    }
}

TEST_F(CartControllerTest, AChangeMadeDuringTheRestoreIsKept)
{
    CartState saved;
    saved.lines = {item(1), item(2)};
    saved.tableId = 3;
    storeCart(saved.toStoredText());

    // make() instead of restored(), because the add must come before the stored cart has been
    // read; the event loop does not run in between.
    CartController &c = make();
    ASSERT_FALSE(c.isRestored());
    c.addItem(item(9));
    ASSERT_TRUE(waitUntil([&] { return c.isRestored(); }));
    ASSERT_EQ(c.state().lines.size(), 1);
    EXPECT_EQ(c.state().lines[0].itemId, 9);
    EXPECT_FALSE(c.state().tableId.has_value());
    EXPECT_EQ(entry(u"active_cart"_s), c.state().toStoredText());
}

// The container answers the same cart on a later call. It is busy while the cart has a line or an
// activity is raised, and an emptied cart alone does not keep it so.
TEST(CartInContainer, OneCartAndItCountsForTheBusyFlag)
{
    ShellFixture f;
    ServiceContainer &services = f.makeServices();
    EXPECT_FALSE(services.isBusy());
    CartController &cart = services.cart();
    EXPECT_EQ(&services.cart(), &cart);
    ASSERT_TRUE(waitUntil([&] { return cart.isRestored(); }));
    cart.addItem(item(1));
    EXPECT_TRUE(services.isBusy());
    cart.clear();
    EXPECT_FALSE(services.isBusy());
    services.raiseActivity();
    EXPECT_TRUE(services.isBusy());
    services.lowerActivity();
}
