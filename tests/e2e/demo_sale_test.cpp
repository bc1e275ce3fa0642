// A sale in the demo restaurant as a newcomer's terminal makes it: the terminal takes the demo's
// catalogue, records a tajine and two mint teas at a table, and prints them. The tajine reaches the
// kitchen's printer "Cuisine" alone, the teas the bar's "Bar", and the receipt on "Caisse" opens
// with the restaurant's logo, a raster image shown in printed.txt as a short line naming a picture
// beside it. The terminal's sync then tells the demo, whose books keep a table taken while an
// order stands unpaid at it and free it once it is settled; the terminal's tables follow, a full
// catalogue import included.
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "data/sync/sync_worker.h"
#include "demo/restaurant_catalogue.h"
#include "printing/print_service.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/demo_process.h"
#include "support/io_wait.h"
#include "support/shell_fixture.h"

#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kSansSucre = 910;

// The tickets of printed.txt by printer name, each block from its "====" line to the next.
QHash<QString, QStringList> ticketsByPrinter(const QString &printed)
{
    QHash<QString, QStringList> tickets;
    static const QRegularExpression header(u"^==== (\\S+) · ticket \\d+ · "_s);
    QString printer;
    for (const QString &line : printed.split(u'\n')) {
        if (const auto match = header.match(line); match.hasMatch()) {
            printer = match.captured(1);
            tickets[printer] << QString();
        } else if (!printer.isEmpty()) {
            tickets[printer].last() += line + u'\n';
        }
    }
    return tickets;
}

// The printed text of a ticket as one line of words: a dish name wrapped over two lines reads whole.
QString wordsOf(const QString &ticket)
{
    static const QRegularExpression text(u"^\\|(.*)\\|~?$"_s);
    QStringList words;
    for (const QString &line : ticket.split(u'\n'))
        if (const auto match = text.match(line); match.hasMatch())
            words << match.captured(1).simplified();
    return words.join(u' ').simplified();
}

CartLine lineOf(const QString &name, qint64 quantity, QList<qint64> options = {})
{
    const RestaurantDish *dish = RestaurantCatalogue::dish(RestaurantCatalogue::dishNamed(name).value_or(0));
    CartLine line;
    if (!dish)
        return line;
    line.menuItemId = dish->id;
    line.name = name;
    line.quantity = quantity;
    line.unitPriceCents = std::llround(dish->price * 100.0);
    line.menuId = 1;
    line.options = std::move(options);
    line.unit = QString::fromUtf8(dish->unit);
    return line;
}

struct DemoTerminal : ShellFixture
{
    QTemporaryDir folder;
    DemoProcess demo{QString::fromUtf8(ZANTO_DEMO_PROGRAM), folder.path()};

    bool start()
    {
        if (!folder.isValid() || !demo.start())
            return false;
        ServiceContainer::Overrides overrides;
        overrides.config = AppConfig{demo.origin()};
        ServiceContainer &terminal = makeServices(std::move(overrides));
        // The demo takes any terminal token, as it takes the one its pairing hands out.
        await(terminal.settings().setToken(u"demo-terminal-e2e"_s));
        await(terminal.syncWorker().refreshCatalog());
        return true;
    }

    QString record(std::vector<CartLine> lines, qint64 table, bool paid)
    {
        OrderInput input;
        qint64 total = 0;
        for (const CartLine &line : lines)
            total += line.lineTotalCents();
        input.items = std::move(lines);
        input.menuId = 1;
        input.tableId = table;
        input.waiterId = 2;
        input.preparationPrintMode = u"local"_s;
        if (paid) {
            input.paymentStatus = u"paid"_s;
            input.paymentMethod = u"cash"_s;
            input.cashCents = total;
        }
        return await(services->orders().createOrder(std::move(input)));
    }

    bool sync() { return await(services->syncWorker().syncOnce()).ok(); }

    QString tableStatus(qint64 id)
    {
        return await(database.select(database.zantoTables()).where(database.zantoTables().id == id).getSingle())
            .status;
    }
};

TEST(DemoSale, ADishAndADrinkReachTheKitchenAndTheBarAndTheReceiptCarriesTheLogo)
{
    DemoTerminal till;
    ASSERT_TRUE(till.start()) << till.demo.error().toStdString();
    ServiceContainer &services = *till.services;

    const QString sale = till.record({lineOf(u"Tajine de poulet aux olives"_s, 1),
                                      lineOf(u"Thé à la menthe"_s, 2, {kSansSucre})},
                                     1, true);
    EXPECT_TRUE(await(services.printService().printPreparation(sale)));
    EXPECT_TRUE(await(services.printService().printOrderReceipt(sale)));

    QHash<QString, QStringList> tickets;
    ASSERT_TRUE(waitUntil([&] {
        tickets = ticketsByPrinter(till.demo.fileText(u"printed.txt"_s));
        return tickets.value(u"Caisse"_s).size() + tickets.value(u"Cuisine"_s).size()
            + tickets.value(u"Bar"_s).size() >= 3;
    })) << till.demo.fileText(u"printed.txt"_s).toStdString();
    const QString printed = till.demo.fileText(u"printed.txt"_s);
    ASSERT_EQ(tickets.value(u"Cuisine"_s).size(), 1) << printed.toStdString();
    ASSERT_EQ(tickets.value(u"Bar"_s).size(), 1) << printed.toStdString();
    ASSERT_EQ(tickets.value(u"Caisse"_s).size(), 1) << printed.toStdString();

    const QString kitchen = wordsOf(tickets[u"Cuisine"_s].first());
    EXPECT_TRUE(kitchen.startsWith(u"Cuisine "_s)) << kitchen.toStdString();
    EXPECT_TRUE(kitchen.contains(u"1x Tajine de poulet aux olives"_s)) << kitchen.toStdString();
    EXPECT_FALSE(kitchen.contains(u"menthe"_s)) << kitchen.toStdString();
    const QString bar = wordsOf(tickets[u"Bar"_s].first());
    EXPECT_TRUE(bar.startsWith(u"Bar "_s)) << bar.toStdString();
    EXPECT_TRUE(bar.contains(u"2x The a la menthe + Sans sucre"_s)) << bar.toStdString();
    EXPECT_FALSE(bar.contains(u"Tajine"_s)) << bar.toStdString();

    // The receipt opens with the logo: one raster line, as wide as the paper, naming its picture.
    const QString receipt = tickets[u"Caisse"_s].first();
    EXPECT_FALSE(receipt.contains(u"[0x"_s)) << "every byte decoded: " << receipt.toStdString();
    const auto logo = QRegularExpression(u"^\\[ESC @\\]\n\\[ESC a 1\\]\n\\[GS v 0 0 w=72 h=\\d+ \\(\\d+ bytes\\)\\] "
                                         "picture: (printed-\\d+-1\\.png)\n"_s)
                          .match(receipt);
    ASSERT_TRUE(logo.hasMatch()) << receipt.toStdString();
    const QImage picture(till.demo.filePath(logo.captured(1)));
    ASSERT_EQ(picture.width(), RestaurantCatalogue::receiptDots);
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ink += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(ink, picture.width()) << "the logo prints something";
    EXPECT_TRUE(wordsOf(receipt).contains(u"1x Tajine de poulet aux olives 78,00 MAD"_s)) << receipt.toStdString();
    EXPECT_TRUE(wordsOf(receipt).contains(u"2x The a la menthe 30,00 MAD + Sans sucre"_s)) << receipt.toStdString();
    EXPECT_TRUE(QRegularExpression(u"\\|TOTAL +108,00 MAD\\|"_s).match(receipt).hasMatch()) << receipt.toStdString();

    // Paid at once: once the demo has the sale, the table the order marked is free again.
    EXPECT_EQ(till.tableStatus(1), u"occupied"_s);
    ASSERT_TRUE(till.sync());
    EXPECT_EQ(till.tableStatus(1), u"free"_s);
}

TEST(DemoSale, ATableStaysTakenUntilItsOrderIsSettled)
{
    DemoTerminal till;
    ASSERT_TRUE(till.start()) << till.demo.error().toStdString();
    ServiceContainer &services = *till.services;

    const QString held = till.record({lineOf(u"Couscous royal"_s, 2), lineOf(u"Jus d'orange pressé"_s, 2)}, 2, false);
    ASSERT_TRUE(till.sync());
    EXPECT_EQ(till.tableStatus(2), u"occupied"_s);
    // The import that follows a sign-in or a refresh takes the status from the demo's books.
    await(services.syncWorker().refreshCatalog());
    EXPECT_EQ(till.tableStatus(2), u"occupied"_s);
    EXPECT_EQ(till.tableStatus(3), u"free"_s);

    OrderPayment payment;
    payment.paymentMethod = u"card"_s;
    payment.cardCents = 2 * 11000 + 2 * 2000;
    EXPECT_EQ(await(services.orders().payOrder(held, payment)), PayOrderResult::paid);
    ASSERT_TRUE(till.sync());
    EXPECT_EQ(till.tableStatus(2), u"free"_s);
    await(services.syncWorker().refreshCatalog());
    EXPECT_EQ(till.tableStatus(2), u"free"_s);
}

} // namespace
