#include "order_settlement.h"

#include "payment_screen.h"

#include "core/money.h"
#include "data/local/order_inputs.h"
#include "data/local/orders_repository.h"
#include "data/local/row_statuses.h"
#include "data/local/settings_repository.h"
#include "data/local/till_queries.h"
#include "data/sync/terminal_config.h"
#include "providers.h"
#include "till/after_sale.h"
#include "till/paid_sale_keeper.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_prompter.h"
#include "ui/settlement/payment_taken_question.h"
#include "ui/kit/page.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/overlay_ticket_preview.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {
// The orders being settled in this process: a second tap while one settles does nothing.
QSet<QString> &ordersInSettlement()
{
    static QSet<QString> uuids;
    return uuids;
}

class SettlementMark final
{
public:
    explicit SettlementMark(QString uuid) : _uuid(std::move(uuid)) { ordersInSettlement().insert(_uuid); }
    ~SettlementMark() { ordersInSettlement().remove(_uuid); }
    SettlementMark(const SettlementMark &) = delete;
    SettlementMark &operator=(const SettlementMark &) = delete;

private:
    QString _uuid;
};

// The busy counter stays raised from the payment until it is recorded, so an update never
// restarts the terminal between the two.
class ActivityHold final
{
public:
    explicit ActivityHold(ServiceContainer &services) : _services(services) { _services.raiseActivity(); }
    ~ActivityHold() { release(); }
    ActivityHold(const ActivityHold &) = delete;
    ActivityHold &operator=(const ActivityHold &) = delete;
    void release()
    {
        if (_held) {
            _held = false;
            _services.lowerActivity();
        }
    }

private:
    ServiceContainer &_services;
    bool _held = true;
};

void notifyWaiting(const QPointer<Page> &context, const AppStrings &strings, const QString &amount)
{
    if (!isOpen(context))
        return;
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(context))
        messenger->showSnackBar(strings.paymentWaiting() + u' ' + amount);
}

Json currencyList(const Json &config)
{
    Json list = Json::array();
    if (!config.is_object() || !config.contains("currencies") || !config["currencies"].is_array())
        return list;
    for (const Json &entry : config["currencies"])
        if (entry.is_object())
            list.push_back(entry);
    return list;
}
} // namespace

QCoro::Task<bool> settleZantoOrder(QPointer<Page> context, ServiceContainer &services, Json config,
                                   QString currency, Order order, AppStrings strings)
{
    const QString uuid = order.clientUuid;
    if (ordersInSettlement().contains(uuid))
        co_return false;
    // Its payment is taken and waits for its record: it is not charged a second time.
    if (services.paidSales().holdsSettlementOf(uuid)) {
        notifyWaiting(context, strings, Money::format(order.totalCents, currency));
        co_return false;
    }
    SettlementMark mark(uuid);

    // Read the order again: the list that offered it may be older than a payment made meanwhile.
    const TillQueries till(services.database());
    const std::optional<Order> current = co_await till.order(uuid);
    if (!current || !RowStatus::isOpen(*current))
        throw OrderNotOpenError();
    if (!isOpen(context) || !context->navigator())
        co_return false;

    const Json currencies = currencyList(config);
    const QStringList paymentCurrencies = TerminalConfig(config).paymentCurrencies();
    auto *payment = new PaymentScreen(current->totalCents, currency, currencies, paymentCurrencies, strings);
    const std::optional<PaymentOutcome> outcome = co_await context->navigator()->pushForResult<PaymentOutcome>(payment);
    if (!outcome || !isOpen(context))
        co_return false;

    ActivityHold busy(services);
    SettingsRepository &settings = services.settings();
    const QString receiptMode = co_await settings.receiptPrintMode();
    const bool receiptEnabled = co_await settings.receiptPrintingEnabled();
    const QString preparationMode = co_await settings.preparationPrintMode();

    // From here the customer has paid: the payment is kept on the disk and recorded once, whether
    // the cashier tries again, leaves it, or every page goes; the list offers no second charge.
    PaidSaleKeeper &keeper = services.paidSales();
    const std::shared_ptr<PaidSaleKeeper::Kept> kept = co_await keeper.takeSettlement(PaidSaleKeeper::Settlement{
        uuid, current->totalCents, *outcome, receiptEnabled, receiptEnabled ? receiptMode : u"none"_s,
        preparationMode,
        [context, &services, receiptEnabled, strings](AfterSale::RecordedOrder recorded) -> QCoro::Task<> {
            OverlayTicketPreview preview = OverlayTicketPreview::overOpenPage(context.data(), strings);
            co_await services.afterSale().afterSettlement(recorded.uuid, receiptEnabled,
                                                          recorded.preparationPrintMode, preview, strings);
        }});
    const QString amount = Money::format(current->totalCents, currency);
    const std::optional<AfterSale::RecordedOrder> recorded =
        co_await keeper.record(kept, [context, strings, amount](std::exception_ptr) -> QCoro::Task<bool> {
            if (!isOpen(context))
                co_return false;
            OverlayPrompter prompter(context.data());
            co_return co_await prompter.confirm(paymentTakenQuestion(strings, amount));
        });
    busy.release();
    if (!recorded)
        notifyWaiting(context, strings, amount);
    co_return recorded.has_value();
}
