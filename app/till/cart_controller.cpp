/*
 * Keeps the cart in memory and mirrors it to the application state. Each change builds a new state
 * and passes it to _commit, which publishes it and marks it for writing; _write, _store and
 * _written then form a loop that has one write under way at a time and starts again while changes
 * remain. SaleRecording counts as a hold that pauses this loop while an order's transaction stores
 * the cart itself. The restore started by the constructor gives way to any change made before it
 * ends.
 */
#include "cart_controller.h"

#include "core/detached.h"
#include "data/local/app_state_repository.h"
#include "data/local/settings_repository.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcCart, "zanto.cart")

namespace {

// Takes copies, so sorting leaves the order in the cart lines alone. Repeated ids count: 5, 3
// equals 3, 5, but 3, 3, 5 doesn't equal 3, 5, 5.
bool sameOptions(QList<qint64> a, QList<qint64> b)
{
    if (a.size() != b.size())
        return false;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

} // namespace

CartController::CartController(AppStateRepository &appState, SettingsRepository &settings,
                               QObject *parent)
    : QObject(parent), _appState(appState), _settings(settings)
{
    // The paid-lines check is read only after the stored cart has arrived, so it has to be set
    // soon after construction to be in place for the restore.
    runDetached(_restore(), LogWarning(lcCart, "cart restore:"));
}

// Passes a null self, since there is no controller left to tell when the write ends. Under a hold
// nothing is written: the order's transaction is storing the cart, and a write from here could
// bring the sold lines back.
CartController::~CartController()
{
    // A change still waiting for its turn is handed over now: the database finishes its queue
    // before it closes, so a tap just before the program quits is not lost.
    if (_dirty && _holds == 0)
        runDetached(_store(_appState, _state, {}), LogWarning(lcCart, "cart write:"));
}

void CartController::addItem(const CartLineModel &line)
{
    QList<CartLineModel> lines = _state.lines;
    // Weighed lines never merge, because each one stands for its own weighing.
    const auto same = std::find_if(lines.begin(), lines.end(), [&](const CartLineModel &existing) {
        return !existing.isWeighed() && !line.isWeighed() && existing.itemId == line.itemId
            && sameOptions(existing.optionIds, line.optionIds);
    });
    if (same != lines.end()) {
        *same = same->copyWith(same->quantity + 1);
    } else {
        lines.append(line);
        // Counted up before use, so the first line gets 1, and an id isn't given again after its
        // line is removed.
        lines.last().lineId = ++_lastLineId;
    }
    _commit(_state.copyWith({.lines = std::move(lines)}));
}

void CartController::increment(int index)
{
    if (index < 0 || index >= _state.lines.size() || _state.lines.at(index).isWeighed())
        return;
    QList<CartLineModel> lines = _state.lines;
    lines[index] = lines.at(index).copyWith(lines.at(index).quantity + 1);
    _commit(_state.copyWith({.lines = std::move(lines)}));
}

void CartController::decrement(int index)
{
    if (index < 0 || index >= _state.lines.size() || _state.lines.at(index).isWeighed())
        return;
    QList<CartLineModel> lines = _state.lines;
    // A quantity of 3 becomes 2, while a quantity of 1 takes the whole line away, so no line stays
    // at 0.
    if (lines.at(index).quantity > 1)
        lines[index] = lines.at(index).copyWith(lines.at(index).quantity - 1);
    else
        lines.removeAt(index);
    _commit(_state.copyWith({.lines = std::move(lines)}));
}

// Used both by clear() and for the text a sale's transaction stores, so the two agree; recorded()
// relies on that when it decides that nothing is left to write.
CartState CartController::_emptied() const
{
    CartState next;
    next.menuId = _state.menuId;
    return next;
}

void CartController::clear()
{
    _commit(_emptied());
}

void CartController::selectMenu(std::optional<qint64> menuId)
{
    _commit(_state.copyWith({.categoryId = std::nullopt, .menuId = menuId}));
    // Goes out at once under its own key, outside the cart's write loop, so a hold doesn't delay
    // it.
    _put(QString::fromUtf16(AppStateRepository::activeMenuKey), menuId);
}

void CartController::selectCategory(std::optional<qint64> categoryId)
{
    _commit(_state.copyWith({.categoryId = categoryId}));
    _put(QString::fromUtf16(AppStateRepository::activeCategoryKey), categoryId);
}

void CartController::selectTable(std::optional<qint64> tableId)
{
    _commit(_state.copyWith(
        {.tableId = tableId, .delivery = DeliveryFields(), .scheduledAt = std::nullopt}));
    _put(QString::fromUtf16(AppStateRepository::activeTableKey), tableId);
}

void CartController::selectDelivery(qint64 methodId, std::optional<QString> methodKey,
                                    std::optional<QString> methodName,
                                    std::optional<QString> customerName,
                                    std::optional<QString> phone, std::optional<QString> address)
{
    DeliveryFields delivery{.deliveryMethodId = methodId,
                            .deliveryMethodKey = std::move(methodKey),
                            .deliveryMethodName = std::move(methodName),
                            .deliveryCustomerName = std::move(customerName),
                            .deliveryPhone = std::move(phone),
                            .deliveryAddress = std::move(address)};
    // Table and delivery exclude each other: choosing one clears the other, and either choice
    // drops the schedule.
    _commit(_state.copyWith({.tableId = std::nullopt, .delivery = std::move(delivery), .scheduledAt = std::nullopt}));
    _put(QString::fromUtf16(AppStateRepository::activeTableKey), std::nullopt);
}

void CartController::selectCustomer(std::optional<qint64> customerId, std::optional<QString> phone,
                                    std::optional<QString> name, bool marketingConsent)
{
    // Replaces the customer as a whole, so a phone or name not given here is cleared, not kept
    // from the previous customer.
    CustomerFields customer{.customerId = customerId,
                            .customerPhone = std::move(phone),
                            .customerName = std::move(name),
                            .marketingConsent = marketingConsent};
    _commit(_state.copyWith({.customer = std::move(customer)}));
}

void CartController::clearCustomer()
{
    _commit(_state.copyWith({.customer = CustomerFields()}));
}

void CartController::selectScheduledAt(std::optional<QDateTime> scheduledAt)
{
    _commit(_state.copyWith({.scheduledAt = std::move(scheduledAt)}));
}

void CartController::_commit(CartState next)
{
    // The counter moves with each change, even one that leaves the cart equal, which is how a
    // running restore notices it. The state is replaced before changed() is emitted, so that
    // listeners read the new cart.
    ++_generation;
    _state = std::move(next);
    Q_EMIT changed();
    _dirty = true;
    _scheduleWrite();
}

void CartController::_scheduleWrite()
{
    // No change is lost by returning here, as each case has a follow-up: the scheduled _write
    // takes the latest state, _written looks at _dirty again, and _release does so when the last
    // hold ends.
    if (_writeScheduled || _writing || _holds > 0)
        return;
    _writeScheduled = true;
    // Queued, so several changes made within one event end up in a single write.
    QMetaObject::invokeMethod(this, &CartController::_write, Qt::QueuedConnection);
}

void CartController::_write()
{
    _writeScheduled = false;
    // Checked again because a sale may have taken its hold between the scheduling and this call.
    if (!_dirty || _writing || _holds > 0)
        return;
    // Cleared before the write starts, so that a change made while it runs sets it again and
    // _written sees it. Clearing it afterwards would lose that change.
    _dirty = false;
    _writing = true;
    // One write on its way at a time, so writes land in the order of the changes; the document is
    // made from this state on the database thread. A failed write leaves the cart in memory as it
    // is, and the next change writes the whole of it again.
    runDetached(_store(_appState, _state, QPointer(this)), LogWarning(lcCart, "cart write:"));
}

void CartController::_written()
{
    _writing = false;
    if (_dirty)
        _scheduleWrite();
}

// Static and given its own copy of the state, so it can finish after the controller is gone; the
// repository must outlive it.
QCoro::Task<> CartController::_store(AppStateRepository &appState, CartState state,
                                     QPointer<CartController> self)
{
    // Runs on failure too. Otherwise _writing would stay set and no later change would be written.
    const auto done = qScopeGuard([self] {
        if (self)
            self->_written();
    });
    co_await appState.putMade(QString::fromUtf16(AppStateRepository::activeCartKey),
                              [state = std::move(state)] { return state.toStoredText(); });
}

void CartController::_release()
{
    if (_holds > 0)
        --_holds;
    // With two sales being recorded, the first to end brings the count from 2 to 1 and writes
    // nothing; the second lets the writes go.
    if (_holds == 0 && _dirty)
        _scheduleWrite();
}

// _storedAfter is made from _after, so the members must stay declared in that order. With
// keepsCart the recording counts as emptied from the start, so neither recorded() nor
// emptyBeforeRecord() touches the cart on screen.
CartController::SaleRecording::SaleRecording(CartController &cart, bool keepsCart)
    : _cart(&cart), _after(keepsCart ? cart._state : cart._emptied()), _storedAfter(_after.toStoredText()),
      _emptied(keepsCart)
{
    ++cart._holds;
}

CartController::SaleRecording::~SaleRecording()
{
    if (_cart)
        _cart->_release();
}

void CartController::SaleRecording::recorded()
{
    if (!_cart)
        return;
    CartController &cart = *_cart;
    // Skipped after emptyBeforeRecord(), since the cart may by now hold the next customer's lines.
    if (!_emptied)
        cart.clear();
    _emptied = true;
    // The order's transaction stored exactly this cart: nothing is left to write. A menu chosen
    // while the order was recorded, or a cart built while a paid sale waited, makes another cart,
    // which is written when the hold ends.
    cart._dirty = !(cart._state == _after);
}

void CartController::SaleRecording::emptyBeforeRecord()
{
    if (!_cart || _emptied)
        return;
    _emptied = true;
    _cart->clear();
}

void CartController::_put(const QString &key, std::optional<qint64> id)
{
    // No id is stored as an invalid QVariant, which replaces the earlier choice.
    runDetached(_appState.put(key, id ? QVariant(*id) : QVariant()), LogWarning(lcCart, "cart state write:"));
}

std::optional<QDateTime> CartController::_validRestoredSchedule(
    const std::optional<QDateTime> &scheduledAt, const QDateTime &now)
{
    // A schedule equal to now is dropped as well: at 12:00:00, one for 12:00:00 goes and one for
    // 12:00:01 stays.
    if (!scheduledAt || !scheduledAt->isValid() || !(*scheduledAt > now))
        return std::nullopt;
    return scheduledAt;
}

QCoro::Task<> CartController::_restore()
{
    // The cart may be destroyed during any co_await below, so this pointer is checked after each
    // one before a member is used.
    QPointer<CartController> self(this);
    const quint64 startedAt = _generation;
    // Its destructor reports the end on every way out, including an early return or an exception,
    // so whoever waits for restoreFinished() isn't left waiting. After a successful restore it
    // comes after changed().
    struct Finish
    {
        QPointer<CartController> self;
        ~Finish()
        {
            if (self) {
                self->_restored = true;
                Q_EMIT self->restoreFinished();
            }
        }
    } finish{self};

    const std::optional<QString> stored = co_await _appState.get();
    if (!self || !stored || stored->isEmpty())
        co_return;

    CartState restored;
    try {
        restored = CartState::fromStoredText(*stored);
        if (restored.scheduledAt) {
            // Asked only when there is a schedule to judge. A passed schedule is dropped by itself
            // and the lines stay, but an exception here discards the stored cart as unreadable
            // text does.
            const QDateTime now = co_await _settings.serverNow();
            if (!self)
                co_return;
            restored.scheduledAt = _validRestoredSchedule(restored.scheduledAt, now);
        }
    } catch (const std::exception &error) {
        qCInfo(lcCart) << "stored cart ignored:" << error.what();
        co_return;
    }
    if (!self)
        co_return;
    // The user changed the cart while the stored one was being read: their change wins, and it
    // has already been written over the stored one.
    if (_generation != startedAt)
        co_return;
    if (_isPaid && _isPaid(restored)) {
        // Paid before the stop and kept for its record: stored again without its lines, so that no
        // later start finds them once the sale is recorded.
        CartState emptied;
        emptied.menuId = restored.menuId;
        _commit(std::move(emptied));
        co_return;
    }
    for (CartLineModel &line : restored.lines)
        line.lineId = ++_lastLineId;
    // Set without _commit, so reading the cart back doesn't mark it as changed or write it.
    _state = std::move(restored);
    Q_EMIT changed();
}
