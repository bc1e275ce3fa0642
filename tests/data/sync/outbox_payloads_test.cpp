// ctest-label: data
#include "data/sync/outbox_payloads.h"

#include "support/orders_fixture.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The first UUID the sequence generator gives out. In a fresh fixture the first order made takes
// it, so the goldens can name that order without reading it back.
const QString kOrder = SequenceUuidGenerator::nth(1);

// A paid sale with many optional fields set, so that its golden shows which of them travel:
// customerId and deliveryMethodName do not. The lines come to 2 x 15.00 plus half of 9.99, or
// 34.995, and the expected total is 35.0, the same as the 10.00 in cash and 25.00 by card.
OrderInput sale()
{
    CartLine tea = cartLine(12, u"Thé à la menthe"_s, 2, 1500, {3, 1});
    // The olives, first in the order, have no menu, yet the payload's menu_id is 7: it is not
    // simply read from the first line.
    tea.menuId = 7;
    CartLine olives = cartLine(std::nullopt, u"Olives"_s, 1, 999);
    olives.weight = 0.5;
    olives.unit = u"kg"_s;
    OrderInput input;
    input.items = {olives, tea};
    input.customer.customerId = 40;
    input.customer.customerName = u"Salma"_s;
    // The payloads differ on this empty phone: order.created leaves customer_phone out, while the
    // split golden expects it as an empty string.
    input.customer.customerPhone = u""_s;
    input.delivery.deliveryAddress = u"12 rue des Orangers"_s;
    input.delivery.deliveryCustomerName = u"Salma B."_s;
    input.delivery.deliveryMethodId = 3;
    input.delivery.deliveryMethodKey = u"courier"_s;
    input.delivery.deliveryMethodName = u"Coursier"_s;
    input.delivery.deliveryPhone = u"+212600000000"_s;
    input.customer.marketingConsent = true;
    input.preparationPrintMode = u"local"_s;
    // A time one hour ahead of UTC, so that the conversion shows: 20:15 here is stored as
    // 19:15:00.000Z.
    input.scheduledFor = QDateTime(QDate(2026, 3, 14), QTime(20, 15), QTimeZone(3600));
    input.serviceMode = u"dine_in"_s;
    input.tableId = 4;
    input.waiterId = 5;
    input.receiptPrintMode = u"agent"_s;
    // Amounts go in as cents and come out as 10.0 and 25.0, one payments entry per method. The
    // order is paid from here on, so the split case has to set paymentStatus back.
    input.applyPayment({PaymentMethod::mixed, 1000, 2500, u"EUR"_s, 3.25, 10.75});
    return input;
}

OrderPayment payment()
{
    OrderPayment p;
    p.paymentMethod = u"card"_s;
    p.cardCents = 1999;
    p.paidCurrency = u"EUR"_s;
    p.paidAmount = 2.0;
    p.exchangeRate = 10.0;
    p.receiptPrintMode = u"none"_s;
    p.preparationPrintMode = u"agent"_s;
    return p;
}

struct Golden
{
    const char *name;
    // May queue several operations, but the one under test has to be the newest, since the loop
    // reads the last. Opening a shift queues the day and then the session, so the day case deletes
    // the session's row.
    std::function<void(OrdersFixture &)> act;
    const char *type;
    // Compared as text and not as parsed JSON, so key order, a null against a missing key and 2.0
    // against 2 all count.
    std::string payload;
};

} // namespace

// UUIDs are numbered in the order they are drawn: when a shift opens, the day has number 1 and the
// session number 3, and a split's new order has number 3 after its source's number 1. A change
// that draws one more UUID on the way breaks these goldens.
TEST(OutboxPayloads, EachOperationIsStoredExactlyAsTheServerReadsIt)
{
    const Golden goldens[] = {
        {"sale", [](OrdersFixture &f) { (void)await(f.orders.createOrder(sale())); }, "order.created",
         R"({"client_uuid":")" + toStd(kOrder) + R"(","menu_id":7,"table_id":4,"local_reference":"T3F9A-1",)"
         R"("waiter_id":5,"note":null,"delivery_method_id":3,"delivery_method_key":"courier",)"
         R"("delivery_customer_name":"Salma B.","delivery_phone":"+212600000000",)"
         R"("delivery_address":"12 rue des Orangers","customer_name":"Salma","marketing_consent":true,)"
         R"("receipt_print_mode":"agent","preparation_print_mode":"local","service_mode":"dine_in",)"
         R"("scheduled_for":"2026-03-14T19:15:00.000Z","payment_status":"paid","payment_method":"mixed",)"
         R"("total":35.0,"payments":[{"method":"cash","amount":10.0},{"method":"card","amount":25.0}],)"
         R"("paid_currency":"EUR","paid_amount":3.25,"exchange_rate":10.75,)"
         R"("occurred_at":"2026-03-14T12:00:00.123Z","items":[)"
         R"({"menu_item_id":null,"quantity":1,"weight":0.5,"unit":"kg","options":[]},)"
         R"({"menu_item_id":12,"quantity":2,"options":[3,1]}]})"},
        {"held order without payment",
         [](OrdersFixture &f) {
             // A line without a price in an order without a payment: the payload has no total key
             // at all, while payment_method is written as null.
             OrderInput input;
             input.preparationPrintMode = u"none"_s;
             input.items = {cartLine(std::nullopt, u"Pain"_s, 1, std::nullopt)};
             (void)await(f.orders.createOrder(input));
         },
         "order.created",
         R"({"client_uuid":")" + toStd(kOrder) + R"(","menu_id":null,"table_id":null,"local_reference":"T3F9A-1",)"
         R"("waiter_id":null,"note":null,"preparation_print_mode":"none","payment_status":"unpaid",)"
         R"("payment_method":null,"occurred_at":"2026-03-14T12:00:00.123Z",)"
         R"("items":[{"menu_item_id":null,"quantity":1,"options":[]}]})"},
        {"payment",
         [](OrdersFixture &f) {
             // Inserted directly, so that payOrder finds an order under a known key and no
             // order.created is queued for it.
             f.execute(u"INSERT INTO orders (client_uuid, created_at) VALUES ('order-x', 0)"_s);
             (void)await(f.orders.payOrder(u"order-x"_s, payment()));
         },
         "order.paid",
         R"({"client_uuid":"order-x","payment_method":"card","receipt_print_mode":"none",)"
         R"("preparation_print_mode":"agent","payments":[{"method":"card","amount":19.99}],)"
         R"("paid_currency":"EUR","paid_amount":2.0,"exchange_rate":10.0,"occurred_at":"2026-03-14T12:00:00.123Z"})"},
        {"split",
         [](OrdersFixture &f) {
             OrderInput input = sale();
             input.customer.customerName = std::nullopt;
             input.customer.marketingConsent = false;
             // Only an open order can be split.
             input.paymentStatus = u"unpaid"_s;
             // The source order takes local reference T3F9A-1 and the split's new order T3F9A-2.
             // The line to move lists options 1 and 3 where the sale has 3 and 1, and the payload
             // keeps the caller's order.
             const QString source = await(f.orders.createOrder(input));
             (void)await(f.orders.splitOrder(source, {cartLine(12, u"Thé"_s, 1, 1500, {1, 3})}, 6, u"local"_s));
         },
         "order.split",
         R"({"source_client_uuid":")" + toStd(kOrder) + R"(","target_client_uuid":")"
         + toStd(SequenceUuidGenerator::nth(3))
         + R"(","local_reference":"T3F9A-2","table_id":6,"delivery_method_id":3,)"
         R"("delivery_customer_name":"Salma B.","delivery_phone":"+212600000000",)"
         R"("delivery_address":"12 rue des Orangers","customer_phone":"",)"
         R"("preparation_print_mode":"local","lines":[{"menu_item_id":12,"quantity":1,"options":[1,3]}],)"
         R"("occurred_at":"2026-03-14T12:00:00.123Z"})"},
        {"merge",
         [](OrdersFixture &f) {
             f.execute(u"INSERT INTO orders (client_uuid, created_at) VALUES ('t', 0), ('a', 0), ('b', 0)"_s);
             // The target is dropped from its own sources, but the repeated one stays: a, t, b, a
             // gives a, b, a.
             await(f.orders.mergeOrders(u"t"_s, {u"a"_s, u"t"_s, u"b"_s, u"a"_s}, 2));
         },
         "order.merged",
         R"({"target_client_uuid":"t","source_client_uuids":["a","b","a"],"table_id":2,)"
         R"("occurred_at":"2026-03-14T12:00:00.123Z"})"},
        {"day opened", [](OrdersFixture &f) { await(f.orders.ensureShiftOpen(5)); f.execute(u"DELETE FROM outbox WHERE type = 'session.opened'"_s); },
         "day.opened",
         R"({"client_uuid":")" + toStd(SequenceUuidGenerator::nth(1)) + R"(","occurred_at":"2026-03-14T12:00:00.123Z"})"},
        {"session opened", [](OrdersFixture &f) { await(f.orders.ensureShiftOpen(5)); }, "session.opened",
         R"({"client_uuid":")" + toStd(SequenceUuidGenerator::nth(3)) + R"(","waiter_id":5,)"
         R"("occurred_at":"2026-03-14T12:00:00.123Z"})"},
        {"session closed",
         [](OrdersFixture &f) {
             f.addSession(15, u"s-15"_s, 5);
             // The note is stored without its outer spaces, and the cash goes out as the 250.0
             // given, with no conversion from cents.
             await(f.orders.closeShift(true, 5, 250.0, u" fond de caisse "_s));
         },
         "session.closed",
         R"({"client_uuid":"s-15","waiter_id":5,"print_report":true,"counted_cash":250.0,)"
         R"("close_note":"fond de caisse","occurred_at":"2026-03-14T12:00:00.123Z"})"},
        {"session closed by id",
         [](OrdersFixture &f) {
             f.addSession(15, u"s-15"_s, 5);
             // The waiter sent is the 2 passed here, not the 5 the session belongs to. This path
             // adds session_id and leaves out counted_cash and close_note.
             await(f.orders.closeSessionById(15, 2, false));
         },
         "session.closed",
         R"({"client_uuid":"s-15","session_id":15,"waiter_id":2,"print_report":false,)"
         R"("occurred_at":"2026-03-14T12:00:00.123Z"})"},
        {"day closed", [](OrdersFixture &f) { await(f.orders.closeDayByUuid(u"d-1"_s, true)); }, "day.closed",
         R"({"client_uuid":"d-1","print_report":true,"occurred_at":"2026-03-14T12:00:00.123Z"})"},
    };
    for (const Golden &golden : goldens) {
        // A new fixture restarts the UUIDs, the local references and the clock; with a shared one
        // the expected values would depend on the cases before.
        OrdersFixture f;
        // Moves the clock off the whole second, so that occurred_at has to show its milliseconds
        // as .123Z.
        f.clock.advanceMs(123);
        golden.act(f);
        const auto ops = f.operations();
        ASSERT_FALSE(ops.empty()) << golden.name;
        EXPECT_EQ(ops.back().type, QString::fromLatin1(golden.type)) << golden.name;
        EXPECT_EQ(toStd(ops.back().payloadJson), golden.payload) << golden.name;
    }
}

TEST(OutboxPayloads, MoneyAndTimesHaveOneForm)
{
    // A whole amount keeps its decimal, 10.0 and not 10, so the text form does not change with the
    // price.
    EXPECT_EQ(centsToJson(1000).dump(), "10.0");
    EXPECT_EQ(centsToJson(1999).dump(), "19.99");
    EXPECT_EQ(centsToJson(5).dump(), "0.05");
    // Three hours behind UTC, 03:04:05.006 becomes 06:04:05.006Z, with the milliseconds padded to
    // three digits.
    EXPECT_EQ(OutboxPayloads::isoUtc(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), QTimeZone(-3 * 3600))),
              u"2026-01-02T06:04:05.006Z"_s);

    // A total of exactly 10.00 and a value that JSON cannot hold.
    OrderInput input;
    input.items = {cartLine(1, u"x"_s, 1, 1000)};
    const Json payload = OutboxPayloads::orderCreated(input, {u"u"_s, u"T-1"_s, std::nullopt, 1000, {}});
    EXPECT_EQ(payload["total"].dump(), "10.0");
    // The refusal comes while the payload is being built, so such an amount does not get as far as
    // a stored text.
    input.paidAmount = std::numeric_limits<double>::infinity();
    EXPECT_THROW((void)OutboxPayloads::orderCreated(input, {u"u"_s, u"T-1"_s, std::nullopt, 1000, {}}),
                 InvalidDataError);
}
