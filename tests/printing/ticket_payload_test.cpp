/*
 * Checks how stored orders, settings and report data become ticket JSON, and how that JSON becomes
 * an HTML preview. The TicketPayloads fixture stores two contrasting orders and two layers of
 * configuration, the terminal's and the local printer's, then has TicketPayloadBuilder read them
 * back into payloads. Those are compared with golden texts or field by field. The plain tests at
 * the end skip the database and feed hand-made structs to the payload and reference functions,
 * walking through tables of edge cases. Expected values are traced to exact rows in SetUp, so
 * changing a row there also changes golden texts.
 */
#include "data/local/data_directory.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "i18n/app_strings.h"
#include "printing/ticket_payload.h"
#include "printing/ticket_payload_builder.h"
#include "printing/ticket_preview_html.h"
#include "printing/ticket_reference.h"
#include "support/await.h"
#include "support/fake_clock.h"
#include "support/memory_secure_store.h"
#include "support/temp_data_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <iterator>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// These ids tie each order row to its lines and are what the builder is asked for. The two orders
// take different paths: one at a table with a server number, one delivered with a local number
// only.
const char *kDineIn = "8c0f2f4e-0000-4000-8000-000000000001";
const char *kDelivery = "8c0f2f4e-0000-4000-8000-000000000002";

class TicketPayloads : public ::testing::Test
{
protected:
    // A fixed zone an hour ahead of UTC, with no daylight saving: the creation time must come out
    // in local time, and the golden texts must not depend on the machine running them.
    static void SetUpTestSuite()
    {
        // POSIX offsets count what must be added to local time to reach UTC, so -1 means one hour
        // ahead. tzset() makes the C library read the changed variable.
        qputenv("TZ", "ZNT-1");
        tzset();
    }

    // Runs before each test of the fixture. Values are chosen to be awkward (padded text, dangling
    // ids, unreadable JSON, missing totals) so that the tests can tell a careful read from a plain
    // copy.
    void SetUp() override
    {
        await(db.transaction([this](Connection &c) {
            // Option 99, used by a line below, is deliberately absent from this list.
            const std::pair<qint64, QString> options[] = {
                {1, u"Olives"_s}, {2, u"Sans sel"_s}, {3, u"Harissa"_s}};
            for (const auto &[id, name] : options) {
                ItemOptionsCompanion option;
                option.id = id;
                option.menuId = 1;
                option.name = name;
                insert(c, db.itemOptions(), option);
            }
            ZantoTablesCompanion table;
            table.id = 4;
            table.code = u"T4"_s;
            // The name differs from the code so that a receipt printing "Terrasse 4" proves which
            // of the two is used.
            table.name = u"Terrasse 4"_s;
            insert(c, db.zantoTables(), table);
            StaffCompanion staff;
            staff.id = 7;
            staff.name = u"Saïd"_s;
            insert(c, db.staff(), staff);

            OrdersCompanion dineIn;
            dineIn.clientUuid = QString::fromLatin1(kDineIn);
            // The surrounding spaces must be gone in the printed reference, T1A2B-17.
            dineIn.localNumber = u" T1A2B-17 "_s;
            dineIn.serverNumber = 42;
            dineIn.tableId = 4;
            dineIn.waiterId = 7;
            dineIn.paymentStatus = u"paid"_s;
            dineIn.paymentMethod = u"cash"_s;
            dineIn.note = u"Sans oignons"_s;
            dineIn.customerName = u"Nadia"_s;
            // The lines do not add up to this: 5000 and 497 give 5497, and the tea has no total. A
            // receipt showing 104.97 therefore took the order's own stored total.
            dineIn.totalCents = 10497;
            dineIn.createdAt = QDateTime(QDate(2025, 3, 14), QTime(18, 5), Qt::UTC);
            insert(c, db.orders(), dineIn);
            // The markup and quotes in the name feed the preview's escaping test. The ids are out
            // of numeric order and include the unknown 99, so the output shows that the line's
            // order is kept and the gap skipped.
            addLine(c, kDineIn, u"Tajine <b>&</b> \"maison\""_s, 2, 5000, u"[2, 99, 1]"_s, u"  bien cuit "_s);
            // Unreadable option ids together with a missing total: the comment must survive the
            // first, and the second must stay null.
            addLine(c, kDineIn, u"Thé"_s, 1, std::nullopt, u"not json"_s, u" menthe "_s);
            addLine(c, kDineIn, u"Pain"_s, 3, 497, u"[]"_s, u"   "_s);

            OrdersCompanion delivery;
            delivery.clientUuid = QString::fromLatin1(kDelivery);
            delivery.localNumber = u"T1A2B-18"_s;
            delivery.waiterId = 99;  // no such staff member
            delivery.paymentMethod = u"card"_s;
            delivery.deliveryMethodKey = u"courier"_s;
            delivery.deliveryMethodName = u"Coursier"_s;
            // The delivery contact differs from the customer's own name and phone below, so a test
            // can see which one was printed.
            delivery.deliveryCustomerName = u"Karim"_s;
            delivery.deliveryPhone = u"0600000000"_s;
            delivery.deliveryAddress = u"12 rue des Orangers"_s;
            delivery.customerName = u"Nadia"_s;
            delivery.customerPhone = u"0611111111"_s;
            delivery.totalCents = 1200;
            // In the fixed zone this is 00:30 on 2 July, so the conversion to local time changes
            // the date as well as the hour.
            delivery.createdAt = QDateTime(QDate(2025, 7, 1), QTime(23, 30), Qt::UTC);
            insert(c, db.orders(), delivery);
            addLine(c, kDelivery, u"Couscous"_s, 1, 1200, u"[3]"_s, std::nullopt);
        }));

        // The lower layer of configuration. Header, footer, font size and drawer are also set in
        // the printer configuration below, which shows which layer wins.
        await(settings.saveTerminalConfig(Json::parse(R"({
            "currency": "MAD",
            "client": {"name": "Dar Zitoun", "description": "Cuisine marocaine", "address": "1 place Mohammed V", "phone": "0522000000"},
            "settings": {"receipt_header": " Bienvenue ", "receipt_footer": "À bientôt", "receipt_arabic_font_size": 30,
                         "printer_open_drawer": false, "ticket_number_mode": "server"},
            "images": {"logo": "TE9HTw==", "modes": {"dine_in": "U1VSUExBQ0U=", "courier": "Q09VUlM="}},
            "delivery_methods": [{"key": "courier", "is_delivery": true}, {"key": "pickup", "is_delivery": false}]
        })")));
        // The local layer wins where it holds a usable value: the drawer opens although the
        // terminal says false. The blank header counts as unset and gives way to the terminal's,
        // and the font size loses its fraction.
        await(settings.setPrinterConfig(Json::parse(R"({
            "print_language": " fr ", "arabic_font_size": 40.7, "receipt_header": "   ",
            "receipt_footer": " Merci de votre visite ", "open_drawer": true
        })")));
        // Receipts lead with the server number, such as CMD-0042, when the order has one; a test
        // later switches this to local.
        await(settings.setTicketNumberMode(u"server"_s));
    }

    // Lines are read back by position in the tests, so the order of the calls in SetUp matters. A
    // std::nullopt total is stored as absent and reaches the receipt as null, not zero.
    void addLine(Connection &c, const char *orderUuid, const QString &name, qint64 quantity,
                 std::optional<qint64> total, const QString &optionIds, std::optional<QString> comment)
    {
        OrderItemsCompanion line;
        line.orderUuid = QString::fromLatin1(orderUuid);
        line.name = name;
        line.quantity = quantity;
        line.lineTotalCents = total;
        line.optionIdsJson = optionIds;
        line.comment = comment;
        insert(c, db.orderItems(), line);
    }

    // Uses ADD_FAILURE because the fatal ASSERT macros only work in functions returning void.
    // After a failure the caller goes on with a null Json. Leaving out copy gives a receipt whose
    // copy_number is null.
    Json receipt(const char *uuid, std::optional<qint64> copy = std::nullopt)
    {
        auto payload = await(builder.buildTicket(QString::fromLatin1(uuid), copy));
        if (!payload)
            ADD_FAILURE() << "no receipt for " << uuid;
        return payload.value_or(Json());
    }

    // The builder returns a ticket object here rather than bare JSON, so the payload is taken out
    // of it. Unlike receipt(), the copy number is always given and starts at 1.
    Json preparation(const char *uuid, qint64 copy = 1)
    {
        auto ticket = await(builder.buildPreparationTicket(QString::fromLatin1(uuid), copy));
        if (!ticket)
            ADD_FAILURE() << "no preparation ticket for " << uuid;
        return ticket ? ticket->payload : Json();
    }

    Json label(const char *uuid)
    {
        auto payload = await(builder.buildLabelTicket(QString::fromLatin1(uuid)));
        if (!payload)
            ADD_FAILURE() << "no label for " << uuid;
        return payload.value_or(Json());
    }

    // Already in the shape the report ticket builder takes, with amounts in currency units and not
    // cents: 800.5 cash and 449.5 card make 1250.0.
    static Json sessionReport()
    {
        return Json::parse(R"({"session": "S-12", "waiter": "Saïd", "opened_at": "14/03/2025 09:00",
            "closed_at": "14/03/2025 17:00", "orders_count": 9, "total": 1250.0, "cash": 800.5, "card": 449.5,
            "unpaid": 0.0, "online": 0.0, "items": [{"name": "Thé", "quantity": 12, "total": 180.0}]})");
    }

    // Has neither an items nor an online key, unlike the session report, and closed_by is empty,
    // so the golden text covers a report with those parts left out.
    static Json dayReport()
    {
        return Json::parse(R"({"date": "2025-03-14", "opened_at": "08:00", "closed_at": "23:10",
            "closed_by": "", "orders_count": 31, "total": 4020.25, "cash": 3000.0, "card": 1020.25, "unpaid": 0.0})");
    }

    // Members are constructed in this order and destroyed in reverse: the directory object exists
    // before the connection opens and goes away after it, and the builder comes last because it is
    // given db and settings.
    TempDataDir dir;
    ZantoDatabase db{_openConnection()};
    DatabaseSyncStateStore store{db};
    MemorySecureStore secrets;
    FakeClock clock;
    SettingsRepository settings{store, secrets, clock, [] { return dataDirectory(); }};
    TicketPayloadBuilder builder{db, settings};
};

// Needs ZANTO_SOURCE_DIR to point at the source tree; when the variable is unset it reads as empty
// and the path starts at /tests.
QString goldenPath(const QString &name)
{
    return qEnvironmentVariable("ZANTO_SOURCE_DIR") + u"/tests/printing/golden/ticket_"_s + name
        + u".json"_s;
}

// Compares whole texts, so a renamed key, a changed order or a different number format in any of
// these ticket types shows up. With the update variable set, it writes the texts and compares
// nothing.
TEST_F(TicketPayloads, EachTicketTypeMatchesItsGoldenText)
{
    struct Case
    {
        const char *name;
        // A function rather than a finished payload, so that building happens inside the loop,
        // under the trace that names the case.
        std::function<Json()> build;
    };
    const std::vector<Case> cases{
        {"receipt", [&] { return receipt(kDineIn, 1); }},
        {"receipt_delivery", [&] { return receipt(kDelivery); }},
        {"preparation", [&] { return preparation(kDelivery, 2); }},
        {"label", [&] { return label(kDineIn); }},
        {"day_report", [&] { return await(builder.buildDayReportTicket(dayReport())); }},
        {"session_report", [&] { return await(builder.buildSessionReportTicket(sessionReport())); }},
        {"test", [&] { return await(builder._testTicket()); }},
    };
    // Only the presence of the variable counts, not its value: setting it to 0 also rewrites the
    // golden texts.
    const bool update = qEnvironmentVariableIsSet("ZANTO_UPDATE_GOLDEN");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Json payload = c.build();
        // The indentation and the final newline belong to the golden text; the comparison is byte
        // for byte.
        const QByteArray text = QByteArray::fromStdString(payload.dump(2)) + '\n';
        QFile file(goldenPath(QString::fromLatin1(c.name)));
        if (update) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
            continue;
        }
        // A fatal check: the first golden text that cannot be opened ends the test, and later
        // cases are not compared.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly))
            << "missing " << file.fileName().toStdString() << " (run with ZANTO_UPDATE_GOLDEN=1)";
        EXPECT_EQ(file.readAll().toStdString(), text.toStdString());

        // What the print outbox stores must decode and encode to the very same text.
        const std::string compact = payload.dump();
        EXPECT_EQ(Json::parse(compact).dump(), compact);
    }
    // Reported as skipped, so that a run that only wrote the texts is not mistaken for one that
    // compared them.
    if (update)
        GTEST_SKIP() << "golden texts written";
}

TEST_F(TicketPayloads, SameCopyGivesSameTextAndCopiesDifferOnlyInTheirNumber)
{
    // Each call builds the ticket anew, so a time of printing or a random id in the payload would
    // break this equality.
    EXPECT_EQ(receipt(kDineIn, 2).dump(), receipt(kDineIn, 2).dump());
    EXPECT_EQ(preparation(kDineIn, 2).dump(), preparation(kDineIn, 2).dump());

    Json second = receipt(kDineIn, 2);
    Json third = receipt(kDineIn, 3);
    EXPECT_EQ(third["order"]["copy_number"], 3);
    // Assigning to an existing key keeps its position, so once the number is levelled the two
    // texts must match completely, order included.
    third["order"]["copy_number"] = 2;
    EXPECT_EQ(third.dump(), second.dump());
    EXPECT_TRUE(receipt(kDineIn)["order"]["copy_number"].is_null());
}

TEST_F(TicketPayloads, StoredOrderFieldsReachTheReceipt)
{
    const Json r = receipt(kDineIn, 1);
    const Json &order = r["order"];
    EXPECT_EQ(order["reference"], "CMD-0042");
    EXPECT_EQ(order["table"], "Terrasse 4");
    EXPECT_EQ(order["waiter"], "Saïd");
    EXPECT_EQ(order["created_at"], "2025-03-14T19:05:00.000");  // local time, UTC+1
    // Compares the written text and not a double, so 10497 cents must print as 104.97 without
    // stray digits.
    EXPECT_EQ(order["total"].dump(), "104.97");
    // Fatal, because the checks below index three items.
    ASSERT_EQ(order["items"].size(), 3u);
    // Option 99 was deleted: skipped. The trimmed comment comes last; a blank one adds nothing; an
    // unreadable id list still keeps the comment.
    EXPECT_EQ(order["items"][0]["options"], Json::parse(R"(["Sans sel", "Olives", "bien cuit"])"));
    EXPECT_EQ(order["items"][1]["options"], Json::parse(R"(["menthe"])"));
    EXPECT_EQ(order["items"][2]["options"], Json::array());
    EXPECT_TRUE(order["items"][1]["line_total"].is_null());
    // The quantity is 2 but the stored 5000 cents come out as 50.0: the figure covers the whole
    // line and is not multiplied again.
    EXPECT_EQ(order["items"][0]["line_total"].dump(), "50.0");

    // The delivery ticket shows the delivery contact; a waiter row that is missing gives null.
    const Json d = receipt(kDelivery)["order"];
    EXPECT_TRUE(d["waiter"].is_null());
    EXPECT_EQ(d["customer_name"], "Karim");
    // Server numbering is on, but this order has no server number, so its local one is printed.
    EXPECT_EQ(d["reference"], "T1A2B-18");

    // The builder already exists when the mode changes, and the next ticket follows the new mode:
    // the setting is read at build time, not kept from construction.
    await(settings.setTicketNumberMode(u"local"_s));
    EXPECT_EQ(receipt(kDineIn)["order"]["reference"], "T1A2B-17");
    const Json prep = preparation(kDineIn)["order"];
    // The kitchen ticket follows the same mode for its main reference but also carries both
    // numbers separately, whichever mode is set.
    EXPECT_EQ(prep["reference"], "T1A2B-17");
    EXPECT_EQ(prep["local_reference"], "T1A2B-17");
    EXPECT_EQ(prep["server_reference"], "CMD-0042");
}

TEST_F(TicketPayloads, PreparationTicketNeverFallsBackToTheCustomersOwnContact)
{
    // This order has a customer name, Nadia, but no delivery contact. The receipt falls back to
    // that name, while the preparation ticket leaves both fields null.
    const Json order = preparation(kDineIn)["order"];
    EXPECT_TRUE(order["customer_name"].is_null());
    EXPECT_TRUE(order["phone"].is_null());
    EXPECT_EQ(receipt(kDineIn)["order"]["customer_name"], "Nadia");
}

TEST_F(TicketPayloads, LabelOfACashOrderKeepsTheDrawerAndRepeatsTheLines)
{
    // The lines appear twice, inside the order and at the top level, and must be equal. The key
    // checks fix type as the first entry and items as the last. The drawer opens because the order
    // is cash and the local setting overrides the terminal's false.
    const Json l = label(kDineIn);
    EXPECT_EQ(l.begin().key(), "type");
    EXPECT_EQ(l["type"], "label");
    EXPECT_EQ(l["open_drawer"], true);
    EXPECT_EQ(l["items"], l["order"]["items"]);
    EXPECT_TRUE(l["order"]["copy_number"].is_null());
    EXPECT_EQ(std::prev(l.end()).key(), "items");
}

TEST_F(TicketPayloads, MissingOrderGivesNothing)
{
    // Calls the builder directly, since the fixture's helpers would record a failure for the empty
    // result expected here.
    const QString unknown = u"no-such-order"_s;
    EXPECT_FALSE(await(builder.buildTicket(unknown, 1)).has_value());
    EXPECT_FALSE(await(builder.buildPreparationTicket(unknown)).has_value());
    EXPECT_FALSE(await(builder.buildLabelTicket(unknown)).has_value());
}

// Covers the choice of language and layout. The test ticket accepts ar, en and fr here but turns
// es into fr, whereas a receipt keeps es. A layout is copied only when server layout is on, and a
// local printer_layout key hides the terminal's even if it is not an object.
TEST_F(TicketPayloads, TestTicketLanguageMessageAndLayout)
{
    struct Case
    {
        const char *printerConfig;
        bool useServerLayout;
        const char *language;
        bool hasLayout;
        const char *layoutTop;  // top_margin of the copied layout
    };
    const Case cases[] = {
        {R"({"print_language": "es"})", false, "fr", false, nullptr},
        {R"({"print_language": " ar "})", false, "ar", false, nullptr},
        {R"({"print_language": "en", "printer_layout": {"top_margin": 5}})", false, "en", false, nullptr},
        {R"({"printer_layout": {"top_margin": 5, "elements": []}})", true, "fr", true, "5"},
        {R"({})", true, "fr", true, "9"},                          // configuration's layout
        {R"({"printer_layout": "broken"})", true, "fr", false, nullptr},  // local key wins, not a map
    };
    // Read, changed and saved whole so that the other terminal settings from SetUp stay, among
    // them the font size of 30 expected below.
    Json config = await(settings.terminalConfig());
    config["settings"]["printer_layout"] = Json::parse(R"({"top_margin": 9})");
    await(settings.saveTerminalConfig(config));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.printerConfig);
        // Replaces the whole printer configuration: the 40.7 font size from SetUp is gone, and
        // nothing carries over from one case to the next.
        await(settings.setPrinterConfig(Json::parse(c.printerConfig)));
        await(settings.setUseServerLayout(c.useServerLayout));
        const Json t = await(builder._testTicket());
        EXPECT_EQ(t["language"], c.language);
        EXPECT_EQ(t["message"], toStd(AppStrings::of(QString::fromLatin1(c.language)).testPrint()));
        EXPECT_EQ(t.contains("layout"), c.hasLayout);
        // The second condition keeps the lookup from touching an absent key after the check above
        // has already failed.
        if (c.hasLayout && t.contains("layout")) {
            EXPECT_EQ(t["layout"]["top_margin"].dump(), c.layoutTop);
        }
        EXPECT_EQ(t["arabic_font_size"], 30);  // no local size: the configuration's
    }
}

TEST_F(TicketPayloads, EveryPayloadPreviewsWithItsTextEscaped)
{
    const AppStrings fr = AppStrings::of(u"fr"_s);
    const TicketPreviewLabels labels{fr.delivery(), fr.pickupOnSite(), fr.customerName(),
                                     fr.customerPhone(), fr.deliveryAddress()};
    // The order matters: the checks after the loop pick the receipt, the preparation ticket and
    // the session report by index 0, 2 and 5.
    const std::vector<Json> payloads{
        receipt(kDineIn, 1), receipt(kDelivery), preparation(kDineIn), label(kDineIn),
        await(builder.buildDayReportTicket(dayReport())),
        await(builder.buildSessionReportTicket(sessionReport())), await(builder._testTicket())};
    for (const Json &payload : payloads) {
        SCOPED_TRACE(payload["type"].get<std::string>());
        QString html;
        ASSERT_NO_THROW(html = ticketPreviewHtml(payload, labels));
        EXPECT_TRUE(html.endsWith(u"</body></html>\n"_s));
        // The dish name contains a literal <b>, so finding that tag in the page would mean the
        // name went in unescaped. It also means the preview's own markup cannot use a bare <b>.
        EXPECT_FALSE(html.contains(u"<b>"_s));
    }
    const QString receiptHtml = ticketPreviewHtml(payloads[0], labels);
    // Angle brackets and the ampersand are escaped, while the double quotes stay as they are,
    // since this is text and not an attribute.
    EXPECT_TRUE(receiptHtml.contains(u"2x Tajine &lt;b&gt;&amp;&lt;/b&gt; \"maison\""_s));
    EXPECT_TRUE(receiptHtml.contains(u"TOTAL: 104.97 MAD"_s));
    EXPECT_TRUE(receiptHtml.contains(u"Réf: CMD-0042"_s));
    const QString preparationHtml = ticketPreviewHtml(payloads[2], labels);
    EXPECT_TRUE(preparationHtml.contains(u"2x Tajine &lt;b&gt;&amp;&lt;/b&gt;"_s));
    EXPECT_FALSE(preparationHtml.contains(u"TOTAL"_s));
    const QString sessionHtml = ticketPreviewHtml(payloads[5], labels);
    EXPECT_TRUE(sessionHtml.contains(u"<div>Espèces: 800.5</div>"_s));
}

// ---- rules over hand-made data, without the database ----

struct OrderShape
{
    // An absent key, table or address differs from an empty one; the cases use both.
    std::optional<QString> deliveryKey;
    std::optional<qint64> tableId;
    std::optional<QString> address;
    const char *expectedMode;
    bool isDelivery;
    bool isPickup;
};

// The mode is the delivery method's key if there is one, otherwise dine_in with a table and
// takeaway without. Delivery needs a method key plus either is_delivery in the configuration or a
// non-empty address. Pickup is what remains when the order is neither delivered nor at a table, so
// dine-in has both flags false.
TEST(TicketPayloadRules, ModeKeyDeliveryAndPickup)
{
    const OrderShape cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, "takeaway", false, true},
        {std::nullopt, 4, std::nullopt, "dine_in", false, false},
        {u"courier"_s, std::nullopt, std::nullopt, "courier", true, false},
        {u"pickup"_s, std::nullopt, u"12 rue"_s, "pickup", true, false},  // an address makes it delivery
        {u"pickup"_s, std::nullopt, std::nullopt, "pickup", false, true},
        {u"unknown"_s, 4, std::nullopt, "unknown", false, false},
        {u"unknown"_s, std::nullopt, u""_s, "unknown", false, true},
        {std::nullopt, std::nullopt, u"12 rue"_s, "takeaway", false, true},  // no method: never delivery
    };
    // Only takeaway and dine_in have an image, so the courier, pickup and unknown cases check that
    // a mode without one gives null.
    TicketConfig config;
    config.terminalConfig = Json::parse(R"({"delivery_methods": [{"key": "courier", "is_delivery": true},
                                            {"key": "pickup", "is_delivery": false}],
                                            "images": {"modes": {"takeaway": "VEE=", "dine_in": "REk="}}})");
    for (const OrderShape &c : cases) {
        SCOPED_TRACE(c.expectedMode);
        TicketOrderData data;
        data.order.deliveryMethodKey = c.deliveryKey;
        data.order.tableId = c.tableId;
        data.order.deliveryAddress = c.address;
        EXPECT_EQ(orderModeKey(data.order), QString::fromLatin1(c.expectedMode));
        const Json r = receiptPayload(data, config, std::nullopt);
        EXPECT_EQ(r["order"]["is_delivery"], c.isDelivery);
        EXPECT_EQ(r["order"]["is_pickup"], c.isPickup);
        const Json &mode = config.terminalConfig["images"]["modes"];
        // Tests for the key first because operator[] on a const object requires it to exist; an
        // absent image is expected as JSON null.
        const Json expectedImage = mode.contains(c.expectedMode) ? mode[c.expectedMode] : Json();
        EXPECT_EQ(r["mode"], expectedImage);
        EXPECT_EQ(preparationPayload(data, config, 1)["mode"], expectedImage);
    }
}

// Each value is looked up in the printer configuration, then in the terminal's, then in a built-in
// default. The last case gives wrongly typed sections, which must act as if absent.
TEST(TicketPayloadRules, ConfigurationFallbacks)
{
    struct Case
    {
        const char *printerConfig;
        const char *terminalConfig;
        const char *paymentMethod;
        const char *header;
        const char *language;
        qint64 fontSize;
        const char *currency;
        bool openDrawer;
    };
    // A fraction is cut, 41.9 to 41; text such as "big" falls through to the terminal's 28, and
    // 1e300 cannot fit an integer and ends at 36. Currency is taken from the top level, then from
    // settings, then MAD. Cash and mixed payments open the drawer unless a setting says no, with
    // the local one deciding first; the card payment leaves it shut.
    const Case cases[] = {
        {"{}", "{}", "cash", "", "fr", 36, "MAD", true},
        {R"({"receipt_header": " Local ", "print_language": " ar ", "arabic_font_size": 41.9})",
         R"({"settings": {"receipt_header": "Server", "receipt_arabic_font_size": 30}})", "card", "Local",
         "ar", 41, "MAD", false},
        {R"({"receipt_header": "  ", "open_drawer": false})",
         R"({"currency": "EUR", "settings": {"receipt_header": " Server ", "printer_open_drawer": true}})",
         "cash", "Server", "fr", 36, "EUR", false},
        {R"({"print_language": "es", "arabic_font_size": "big"})",
         R"({"settings": {"currency": "USD", "printer_open_drawer": false, "receipt_arabic_font_size": 28}})",
         "mixed", "", "es", 28, "USD", false},
        {R"({"arabic_font_size": 1e300})", R"({"client": "not a map", "settings": [], "images": 3})", "mixed",
         "", "fr", 36, "MAD", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.printerConfig);
        TicketConfig config;
        config.printerConfig = Json::parse(c.printerConfig);
        config.terminalConfig = Json::parse(c.terminalConfig);
        TicketOrderData data;
        data.order.paymentMethod = QString::fromLatin1(c.paymentMethod);
        const Json r = receiptPayload(data, config, std::nullopt);
        EXPECT_EQ(r["header"], c.header);
        EXPECT_EQ(r["language"], c.language);
        EXPECT_EQ(r["arabic_font_size"], c.fontSize);
        EXPECT_EQ(r["restaurant"]["currency"], c.currency);
        EXPECT_EQ(r["open_drawer"], c.openDrawer);
        // None of the cases gives a usable client or logo: the name becomes empty text, while the
        // logo becomes null.
        EXPECT_EQ(r["restaurant"]["name"], "");
        EXPECT_TRUE(r["logo"].is_null());
    }
}

TEST(TicketReference, Examples)
{
    struct Case
    {
        const char *mode;
        std::optional<qint64> server;
        std::optional<QString> local;
        const char *reference;
        const char *pair;
    };
    // A server number counts only when positive, and a local one only when not blank after
    // trimming. Mode local prefers the local number, and the other modes, even an unknown one,
    // prefer the server's; each falls back to the other. Padding is to at least four digits: 7
    // gives CMD-0007, 12345 stays whole.
    const Case cases[] = {
        {"server", 42, u"T1A2B-17"_s, "CMD-0042", "T1A2B-17 · CMD-0042"},
        {"local", 42, u"T1A2B-17"_s, "T1A2B-17", "T1A2B-17 · CMD-0042"},
        {"server", std::nullopt, u"T1A2B-17"_s, "T1A2B-17", "T1A2B-17"},
        {"server", 42, u""_s, "CMD-0042", "CMD-0042"},
        {"server", 0, u"T1A2B-3"_s, "T1A2B-3", "T1A2B-3"},
        {"server", std::nullopt, std::nullopt, "", ""},
        {"local", std::nullopt, u"   "_s, "", ""},
        {"local", 7, std::nullopt, "CMD-0007", "CMD-0007"},
        {"other", 12345, u" T1-9 "_s, "CMD-12345", "T1-9 · CMD-12345"},
        {"server", -5, u"T1-9"_s, "T1-9", "T1-9"},
        {"server", 42, u"CMD-0042"_s, "CMD-0042", "CMD-0042"},  // the same on both sides: once
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reference);
        // The mode plays no part in the pair, which puts the local number first. Its separator is
        // not ASCII, so the expected text is decoded as UTF-8.
        EXPECT_EQ(ticketReference(QString::fromLatin1(c.mode), c.server, c.local), QString::fromUtf8(c.reference));
        EXPECT_EQ(ticketReferencePair(c.local, c.server), QString::fromUtf8(c.pair));
    }
}

} // namespace
