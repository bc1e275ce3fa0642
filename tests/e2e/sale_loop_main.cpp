// A till that only sells, for the reliability run that kills it with SIGKILL and starts it again.
// Each sale goes the checkout's way: lines put in the terminal's cart controller, a cash payment,
// the order's input from SalesOrderInput, one OrdersRepository::createOrder that also stores the
// emptied cart, then the cart emptied in memory. The order's client UUID is written to standard
// output ("SALE <uuid>") as soon as createOrder returned, the moment the screen would confirm the
// sale to the cashier. Every line of a cart carries the cart's own mark as its comment ("cart
// <seed>-<n>"), so a cart found stored after a restart can be matched with the orders recorded.
//
// Arguments: the seed, then optionally "--die-after-sale N": the till kills itself with SIGKILL
// right after its Nth sale is confirmed, with the lines of that sale tapped in the same instant.
#include "core/detached.h"
#include "data/local/order_inputs.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "providers.h"
#include "support/memory_secure_store.h"
#include "till/cart_controller.h"
#include "till/sales_order_input.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTimer>

#include <QCoro/QCoroSignal>

#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

CartLineModel someLine(QRandomGenerator &random, const QString &mark)
{
    CartLineModel line;
    line.comment = mark;
    const qint64 item = 1 + random.bounded(24);
    line.itemId = item;
    line.menuId = 1;
    line.name = u"Article "_s + QString::number(item);
    line.unitPriceCents = 250 + 50 * random.bounded(60);
    switch (random.bounded(3)) {
    case 0: // weighed on the scale
        line.weight = 0.05 + random.bounded(2000) / 1000.0;
        line.unit = u"kg"_s;
        break;
    case 1: // with options, one of them twice
        line.optionIds = {1 + random.bounded(6), 7, 7};
        line.optionLabels = {u"Option"_s, u"Sauce"_s, u"Sauce"_s};
        line.quantity = 1 + random.bounded(3);
        break;
    default:
        line.quantity = 1 + random.bounded(4);
        break;
    }
    return line;
}

QCoro::Task<> sellForever(ServiceContainer &services, quint32 seed, int dieAfterSale)
{
    QRandomGenerator random(seed);
    CartController &cart = services.cart();
    if (!cart.isRestored())
        co_await qCoro(&cart, &CartController::restoreFinished);
    SettingsRepository &settings = services.settings();
    for (int sale = 1;; ++sale) {
        const QString mark = u"cart %1-%2"_s.arg(seed).arg(sale);
        const int lines = 1 + int(random.bounded(3));
        for (int i = 0; i < lines; ++i)
            cart.addItem(someLine(random, mark));
        cart.selectTable(random.bounded(3) == 0 ? std::optional<qint64>(1 + random.bounded(4)) : std::nullopt);

        // The snapshot the checkout records, whatever happens to the cart afterwards, turned into
        // the order's input by the checkout's own rules.
        const CartState snapshot = cart.state();
        CartController::SaleRecording recording = cart.recordSale();
        const QString receiptMode = co_await settings.receiptPrintMode();
        const QString preparationMode = co_await settings.preparationPrintMode();
        PaymentOutcome payment;
        payment.method = PaymentMethod::cash;
        payment.cashCents = snapshot.totalCents();
        OrderInput input = SalesOrderInput::paidOrder(snapshot, preparationMode, qint64(2), false, payment,
                                                      receiptMode, true);
        input.storedCartAfter = recording.storedCartAfter();

        const QString clientUuid = co_await services.orders().createOrder(std::move(input));
        recording.recorded();
        const QByteArray confirmed = "SALE " + clientUuid.toLatin1() + '\n';
        std::fwrite(confirmed.constData(), 1, std::size_t(confirmed.size()), stdout);
        std::fflush(stdout);
        if (sale == dieAfterSale)
            std::raise(SIGKILL);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const quint32 seed = argc > 1 ? QByteArray(argv[1]).toUInt() : 1;
    const int dieAfterSale = argc > 3 && QByteArray(argv[2]) == "--die-after-sale" ? QByteArray(argv[3]).toInt() : 0;

    MemorySecureStore secrets;
    ServiceContainer::Overrides overrides;
    overrides.secureStore = &secrets;
    overrides.terminalUuid = u"7c1e0d9a-5b3f-4a2e-8c6d-0f1e2d3c4b5a"_s;
    // Never reached: this till does not sync.
    overrides.config = AppConfig{u"http://127.0.0.1:9"_s};
    ServiceContainer services(overrides);

    QTimer::singleShot(0, &app, [&services, seed, dieAfterSale] {
        runDetached(sellForever(services, seed, dieAfterSale), [](const QString &error) {
            std::fprintf(stderr, "sale loop stopped: %s\n", error.toUtf8().constData());
            QCoreApplication::exit(1);
        });
    });
    return app.exec();
}
