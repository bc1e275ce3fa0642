/*
 * Turns the cart into a paid sale, a held order or a preparation order, and sets its schedule. The
 * four public entries go through _run(), which admits one at a time and reports what they throw.
 * Each works on a cart snapshot taken before its first wait, then rechecks the page after waits,
 * because the screen and this object can be destroyed meanwhile. Once recording starts, the code
 * relies on locals, static helpers and the service container, so the container must outlive every
 * running entry.
 */
#include "sales_checkout.h"

#include "date_picker_dialog.h"
#include "hold_dialog.h"
#include "ui/settlement/payment_screen.h"
#include "ui/settlement/payment_taken_question.h"
#include "sales_screen_controller.h"
#include "till/sale_recorder.h"
#include "schedule_dialog.h"
#include "till/schedule_planner.h"
#include "time_picker_dialog.h"

#include "till/cart_controller.h"
#include "core/errors.h"
#include "core/staff_rights.h"
#include "data/local/settings_repository.h"
#include "data/sync/terminal_config.h"
#include "printing/print_service.h"
#include "providers.h"
#include "session/staff_controller.h"
#include "session/terminal_config_controller.h"
#include "till/after_sale.h"
#include "till/paid_sale_keeper.h"
#include "ui/action_failure.h"
#include "ui/kit/overlay_prompter.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/routes.h"
#include "till/till_sync.h"

#include <QDebug>
#include <QLoggingCategory>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// Asks through the prompter handed in; without one, through the overlay prompter over anchor's
// window.
QCoro::Task<bool> ask(Prompter *handedIn, QPointer<QWidget> anchor, ConfirmRequest request)
{
    // Both prompters must live until the answer arrives; as a local of this coroutine, the overlay
    // one stays alive across the wait.
    OverlayPrompter overAnchor(anchor.data());
    Prompter &prompter = handedIn ? *handedIn : overAnchor;
    co_return co_await prompter.confirm(std::move(request));
}

Q_LOGGING_CATEGORY(lcCheckout, "zanto.checkout")

void logCheckoutFailure(const QString &step, const QString &message)
{
    qCWarning(lcCheckout).noquote() << step << message;
}

} // namespace

const QString SalesCheckout::kScheduleExpired =
    u"L'heure programmée est dépassée. Choisissez une nouvelle heure avant d'envoyer la commande."_s;

// Marks an entry as running from before its first wait to its end, also when the checkout (with
// its screen) is gone by then.
class SalesCheckout::InFlight final
{
public:
    // The flag is raised in the constructor, so it is set before _run() first suspends and a
    // second tap finds it.
    explicit InFlight(SalesCheckout *owner) : _owner(owner) { owner->_inFlight = true; }
    ~InFlight()
    {
        if (_owner)
            _owner->_inFlight = false;
    }
    InFlight(const InFlight &) = delete;
    InFlight &operator=(const InFlight &) = delete;

private:
    QPointer<SalesCheckout> _owner;
};

// The busy state of one recording: the screen's flag and the container's counter. The counter
// comes down in every case, the flag only while the screen still exists.
class SalesCheckout::BusyHold final
{
public:
    // Building it changes nothing; raise() does. The container is held by reference, since its
    // counter must come down even when the screen is gone.
    BusyHold(ServiceContainer &services, SalesCheckout *owner, QPointer<Page> page)
        : _services(services), _owner(owner), _page(std::move(page))
    {
    }
    // Covers the exits that skip an explicit lower(), such as an exception during recording.
    ~BusyHold() { lower(); }
    BusyHold(const BusyHold &) = delete;
    BusyHold &operator=(const BusyHold &) = delete;

    void raise()
    {
        // _raised pairs the calls: repeated raises count once and repeated lowers do nothing, so
        // lower() followed by the destructor takes the container's counter down only once.
        if (_raised)
            return;
        _raised = true;
        _services.raiseActivity();
        if (_owner && _page)
            _owner->_controller.setBusyFlag(true);
    }
    void lower()
    {
        if (!_raised)
            return;
        _raised = false;
        _services.lowerActivity();
        if (_owner && _page)
            _owner->_controller.setBusyFlag(false);
    }

private:
    ServiceContainer &_services;
    QPointer<SalesCheckout> _owner;
    QPointer<Page> _page;
    bool _raised = false;
};

SalesCheckout::SalesCheckout(ServiceContainer &services, SalesScreenController &controller, Page &page,
                             QObject *parent)
    : QObject(parent), _services(services), _controller(controller), _page(&page)
{
}

QCoro::Task<> SalesCheckout::checkout()
{
    co_await _run([this] { return _checkout(); });
}

QCoro::Task<> SalesCheckout::hold()
{
    // This lambda is itself a coroutine and reads this from its closure. _run() keeps the closure
    // in its body parameter until the entry ends, so the captures stay valid across the dialog.
    auto running = _run([this]() -> QCoro::Task<> {
        if (_controller.isBusy())
            co_return;
        QPointer<SalesCheckout> self(this);
        QPointer<Page> page = _page;
        const bool hasTable = _services.cart().state().tableId.has_value();
        const std::optional<HoldAnswer> answer = co_await HoldDialog::ask(
                page, _services.strings(), hasTable, _controller.rules().showSendToKitchen());
        // A dismissed dialog gives no answer and leaves the cart as it was.
        if (!answer || !self || !isOpen(page))
            co_return;
        if (*answer == HoldAnswer::send) {
            co_await self->_sendToPreparation();
        } else {
            // The result is not needed: a failure has already been shown, and holding, unlike
            // sending, does not finish the page here.
            co_await self->_createOpenOrder(false);
        }
    });
    co_await std::move(running);
}

QCoro::Task<> SalesCheckout::sendToPreparation()
{
    co_await _run([this] { return _sendToPreparation(); });
}

QCoro::Task<> SalesCheckout::openSchedule()
{
    co_await _run([this] { return _openSchedule(); });
}

// All four entries share _inFlight, so a running hold also blocks checkout and scheduling. A
// refused call ends at once without a notice, and a failure is logged and shown rather than passed
// on to the caller.
QCoro::Task<> SalesCheckout::_run(std::function<QCoro::Task<>()> body)
{
    if (_inFlight)
        co_return;
    InFlight guard(this);
    // Copied before the wait because this may be gone after it; the code below the wait touches no
    // member.
    const QPointer<Page> page = _page;
    const AppStrings strings = _services.strings();
    std::exception_ptr failure;
    try {
        co_await body();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logCheckoutFailure(u"checkout action failed:"_s, describeFailure(failure));
        _notify(page, actionFailureText(failure, strings));
    }
}

// A refusal is announced through the controller's tableRequired signal, so callers just stop and
// show nothing more themselves.
bool SalesCheckout::_passesTableRules(const CartState &snapshot)
{
    if (_controller.rules().orderTaking().allows(snapshot))
        return true;
    Q_EMIT _controller.tableRequired();
    return false;
}

// Static, with everything passed by value or from the container, so it can finish after the screen
// closed. On false the notice has already been raised. Callers must check the page again even on
// true, because this waits.
QCoro::Task<bool> SalesCheckout::_ensureFreshSchedule(ServiceContainer &services, QPointer<Page> page,
                                                      CartState snapshot)
{
    SaleRecorder recorder = _recorder(services);
    const bool ahead = co_await recorder.scheduleStillAhead(std::move(snapshot));
    if (!ahead)
        _notify(page, kScheduleExpired);
    co_return ahead;
}

SaleRecorder SalesCheckout::_recorder(ServiceContainer &services)
{
    return SaleRecorder(services.orders(), services.settings(), services.cart());
}

QCoro::Task<> SalesCheckout::_checkout()
{
    QPointer<SalesCheckout> self(this);
    ServiceContainer &services = _services;
    const QPointer<Page> page = _page;
    // One snapshot is checked, priced and recorded, so a cart change during the payment cannot
    // make the recorded lines differ from the amount charged.
    const CartState snapshot = services.cart().state();
    // Stops silently: there is nothing to charge, or another recording is under way.
    if (snapshot.isEmpty() || _controller.isBusy())
        co_return;
    if (!_passesTableRules(snapshot))
        co_return;
    const bool fresh = co_await _ensureFreshSchedule(services, page, snapshot);
    if (!fresh || !self || !isOpen(page))
        co_return;
    const QPointer<Navigator> navigator = page->navigator();
    if (!navigator)
        co_return;

    const AppStrings strings = services.strings();
    const QStringList paymentCurrencies = TerminalConfig(services.terminalConfig().state()).paymentCurrencies();
    // Copied so that the amount formatted after payment follows the same rules the payment screen
    // was opened with.
    const SalesRules rules = _controller.rules();
    auto *payment = new PaymentScreen(snapshot.totalCents(), rules.currency(), rules.currencies(), paymentCurrencies,
                                      strings);
    const std::optional<PaymentOutcome> outcome = co_await navigator->pushForResult<PaymentOutcome>(payment);
    // No outcome means the payment screen was left without a payment, so nothing has been recorded
    // and the cart is untouched by this method.
    if (!outcome || !self || !isOpen(page))
        co_return;

    // From here the customer has paid: the sale is recorded even if the screen closes meanwhile,
    // so everything it needs of the screen is taken now.
    BusyHold busy(services, this, page);
    busy.raise();
    const bool receiptPrinting = _controller.receiptPrintingEnabled();
    const std::function<QCoro::Task<>()> notifyPrinterIssue = _controller.printerIssue();
    Prompter *const prompter = _controller.prompter();
    PaidSaleKeeper &keeper = services.paidSales();
    // The keeper takes the sale before the first attempt to record it. From this wait on no member
    // is used, because the screen may close at any point.
    const std::shared_ptr<PaidSaleKeeper::Kept> sale = co_await keeper.takeSale(PaidSaleKeeper::Sale{
        snapshot,
        SaleRecorder::Taker{_controller.currentStaffId(), rules.orderTaking().marksDineInWithoutTable()},
        *outcome, receiptPrinting, notifyPrinterIssue});
    const QString amount = rules.money(snapshot.totalCents());

    // Paid but not recorded: the cashier may try again at once with the very same payment. Left,
    // or with nobody left to ask (a sign-out, a refused terminal), the sale is the keeper's to
    // record, and its lines are never offered for charging again.
    const std::optional<AfterSale::RecordedOrder> recorded = co_await keeper.record(
        sale, [page, prompter, strings, amount](std::exception_ptr failure) -> QCoro::Task<bool> {
            logCheckoutFailure(u"sale not recorded:"_s, describeFailure(failure));
            if (!isOpen(page))
                co_return false;
            co_return co_await ask(prompter, page.data(), paymentTakenQuestion(strings, amount));
        });
    // Lowered before the notice and before the page finishes, so the screen is no longer marked
    // busy when it closes.
    busy.lower();
    // No recorded order means the retry was declined or could not be asked. The page stays open
    // and the notice names the amount still waiting.
    if (!recorded) {
        _notify(page, strings.paymentWaiting() + u' ' + amount);
        co_return;
    }
    _notify(page, strings.saleRecorded() + u" · "_s + strings.salePending());
    if (isOpen(page))
        page->finish();
}

// Both recorded and stopped finish the page; only failed keeps it. An exception thrown before
// recording skips this decision and is shown by _run(), so the page stays open then too.
QCoro::Task<> SalesCheckout::_sendToPreparation()
{
    QPointer<SalesCheckout> self(this);
    const QPointer<Page> page = _page;
    const OpenOrderResult result = co_await _createOpenOrder(true);
    // A guard that stopped the order closes the screen too; a failed recording keeps it open with
    // its cart so the cashier can try again.
    if (result != OpenOrderResult::failed && isOpen(page))
        page->finish();
}

// Shared by hold and send: preparation selects the notice and is passed on to the follow-up work,
// while the checks and the recording are the same. It returns stopped when a guard refused and
// failed when recording threw.
QCoro::Task<SalesCheckout::OpenOrderResult> SalesCheckout::_createOpenOrder(bool preparation)
{
    QPointer<SalesCheckout> self(this);
    ServiceContainer &services = _services;
    const QPointer<Page> page = _page;
    const CartState snapshot = services.cart().state();
    if (snapshot.isEmpty() || _controller.isBusy())
        co_return OpenOrderResult::stopped;
    if (!_passesTableRules(snapshot))
        co_return OpenOrderResult::stopped;
    const bool fresh = co_await _ensureFreshSchedule(services, page, snapshot);
    if (!fresh || !self || !isOpen(page))
        co_return OpenOrderResult::stopped;

    const AppStrings strings = services.strings();
    BusyHold busy(services, this, page);
    busy.raise();
    // Staff, table marking and the printer notice are read from the controller now, because it may
    // not be reachable after the wait.
    const SaleRecorder::Taker taker{_controller.currentStaffId(),
                                    _controller.rules().orderTaking().marksDineInWithoutTable()};
    const std::function<QCoro::Task<>()> notifyPrinterIssue = _controller.printerIssue();

    SaleRecorder recorder = _recorder(services);
    std::optional<AfterSale::RecordedOrder> recorded;
    std::exception_ptr failure;
    // Caught here rather than in _run() so the caller receives failed and can keep the page open.
    // Nothing is rethrown, so the failure is shown once.
    try {
        recorded = co_await recorder.recordOpen(snapshot, taker);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!recorded) {
        busy.lower();
        logCheckoutFailure(u"open order not recorded:"_s, describeFailure(failure));
        _notify(page, actionFailureText(failure, strings));
        co_return OpenOrderResult::failed;
    }
    busy.lower();
    _notify(page, preparation ? strings.sentToKitchen() : strings.orderHeld());
    // Not awaited, so a send can close the page right away. The sync callback carries guarded
    // pointers and chooses its route when it is called, not when it is handed over.
    services.afterSale().afterOpenOrder(*recorded, preparation, notifyPrinterIssue,
                                        [self, page, &services] { return _syncStep(self, page, services); });
    co_return OpenOrderResult::recorded;
}

QCoro::Task<> SalesCheckout::_syncStep(QPointer<SalesCheckout> checkout, QPointer<Page> page,
                                       ServiceContainer &services)
{
    // The screen's own sync step while it is open; once it closed (a send to preparation closes
    // it at once) the till's, whose refused terminal the screen below handles on its own cycle.
    if (checkout && isOpen(page)) {
        // Once this wait starts nothing of the screen is used again, so closing it midway does no
        // harm to the code after it.
        co_await checkout->_controller.syncStep();
        co_return;
    }
    co_await services.tillSync().syncStep();
}

QCoro::Task<> SalesCheckout::_openSchedule()
{
    QPointer<SalesCheckout> self(this);
    ServiceContainer &services = _services;
    const QPointer<Page> page = _page;
    const CartState snapshot = services.cart().state();
    // A table order cannot be scheduled, nor can one from a member without off-premise rights;
    // both end before a dialog opens.
    if (snapshot.tableId || !_controller.rules().orderTaking().canUseOffPremise())
        co_return;
    const SchedulePlanner::Settings settings = SchedulePlanner::settingsFrom(services.terminalConfig().state());
    const AppStrings strings = services.strings();

    // Proposals and date limits start from the server's time rather than the terminal's clock. The
    // same value serves all the dialogs below, so their limits agree with each other.
    const QDateTime now = co_await services.settings().serverNow();
    const int preparationMinutes =
        co_await services.printService().previewPreparationMinutes(SchedulePlanner::estimateLines(snapshot));
    if (!self || !isOpen(page))
        co_return;

    const QList<QDateTime> proposals = SchedulePlanner::proposals(now, preparationMinutes, settings.slotMinutes);
    // The last argument tells the dialog whether the cart already had a time when the entry began.
    const std::optional<ScheduleAnswer> answer = co_await ScheduleDialog::ask(
            page, strings, proposals, now, preparationMinutes, snapshot.scheduledAt.has_value());
    // Leaving this or a later dialog returns before the cart is touched, so the earlier schedule
    // remains.
    if (!answer || !isOpen(page))
        co_return;
    if (answer->kind == ScheduleAnswer::Kind::clear) {
        services.cart().selectScheduledAt(std::nullopt);
        co_return;
    }
    // A proposal is used as it stands. For a custom answer this value is replaced by the date and
    // time asked for next.
    QDateTime chosen = answer->proposal;
    if (answer->kind == ScheduleAnswer::Kind::custom) {
        // The date comes first, bounded by the server's day and the allowed advance, then the
        // time. Giving up on either drops both.
        const std::optional<QDate> date = co_await DatePickerDialog::ask(
                page, strings, SchedulePlanner::firstDate(now), SchedulePlanner::lastDate(now, settings.maxAdvanceDays),
                SchedulePlanner::initialDate(snapshot.scheduledAt, now));
        if (!date || !isOpen(page))
            co_return;
        const std::optional<QTime> time = co_await TimePickerDialog::ask(
                page, strings, SchedulePlanner::initialTime(snapshot.scheduledAt, now, settings.slotMinutes));
        if (!time || !isOpen(page))
            co_return;
        chosen = SchedulePlanner::combine(*date, *time);
    }
    // Proposals and custom times pass the same check, and only an accepted one reaches the cart.
    const bool accepted = co_await _confirmTightSchedule(services, page, _controller.prompter(), chosen,
                                                         preparationMinutes);
    if (accepted && isOpen(page))
        services.cart().selectScheduledAt(chosen);
}

QCoro::Task<bool> SalesCheckout::_confirmTightSchedule(ServiceContainer &services, QPointer<Page> page,
                                                       Prompter *prompter, QDateTime scheduled,
                                                       int preparationMinutes)
{
    // Asks for the time again because the dialogs may have stood open: opened at 12:00 and
    // answered at 12:10, the choice is judged from 12:10.
    const QDateTime now = co_await services.settings().serverNow();
    // A time with enough margin is accepted without a question. A tight one needs a yes, and a
    // page closed meanwhile counts as no.
    if (!SchedulePlanner::isTight(scheduled, preparationMinutes, now))
        co_return true;
    if (!isOpen(page))
        co_return false;
    const AppStrings strings = services.strings();
    ConfirmRequest request;
    request.title = strings.tooLate();
    request.message = SchedulePlanner::tightMessage(preparationMinutes);
    request.confirmText = strings.continueLabel();
    request.cancelText = strings.chooseAnotherTime();
    const bool confirmed = co_await ask(prompter, page.data(), request);
    co_return confirmed;
}

// Does nothing when the page is closed or has no messenger, so callers can use it after a wait
// without checking first.
void SalesCheckout::_notify(const QPointer<Page> &page, const QString &text)
{
    if (!isOpen(page))
        return;
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(page))
        messenger->showSnackBar(text);
}

// The member's right is checked when the action is pressed, not when it is made, so a change of
// staff in between counts. A navigator that is gone makes the press do nothing; the container is
// held by reference and must outlive the action.
std::function<void()> SalesCheckout::settingsAction(ServiceContainer &services, QPointer<Navigator> navigator)
{
    return [&services, navigator] {
        if (!navigator || !staffCanAccessSettings(services.staff().state()))
            return;
        navigator->push(Routes::make(Screen::Settings, services, navigator));
    };
}
