#pragma once

#include "cart_state.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppStateRepository;
class SettingsRepository;

// The terminal's one cart for the life of the process. Every change publishes a new state at
// once; the whole cart is then written to the application state, so an unfinished order survives a
// restart. The write leaves the tap's path: it is made after the change has been shown, on the
// database thread, and changes that come while one is on its way are written together after it.
// The stored cart is read back in the background when the controller is made.
class CartController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CartController)

public:
    // Held while an order made of the cart is recorded. The cart's writes wait until it ends
    // (changes still show at once), and the order's own transaction stores the emptied cart
    // (storedCartAfter()), so a restart after the sale never finds the lines it sold, and no late
    // write can bring them back.
    class SaleRecording final
    {
    public:
        SaleRecording(SaleRecording &&) = delete;
        SaleRecording &operator=(SaleRecording &&) = delete;
        SaleRecording(const SaleRecording &) = delete;
        SaleRecording &operator=(const SaleRecording &) = delete;
        // Lets the writes go; a change made meanwhile is written then.
        ~SaleRecording();

        // For OrderInput::storedCartAfter: the cart as recorded() leaves it, as stored text.
        [[nodiscard]] const QString &storedCartAfter() const { return _storedAfter; }
        // The order is recorded: empties the cart as clear() does, without writing again what the
        // order's transaction already stored.
        void recorded();
        // The sale is paid and still waits for its record: its lines leave the cart now, so they
        // are not offered for charging again, while the stored cart keeps them until the order's
        // transaction stores it emptied. A cart built meanwhile is written once the hold ends.
        void emptyBeforeRecord();

    private:
        friend class CartController;
        SaleRecording(CartController &cart, bool keepsCart);

        QPointer<CartController> _cart;
        CartState _after;
        QString _storedAfter;
        bool _emptied = false;
    };

    // Starts the restore of the stored cart; until it ends the cart is empty.
    CartController(AppStateRepository &appState, SettingsRepository &settings,
                   QObject *parent = nullptr);
    ~CartController() override;

    [[nodiscard]] const CartState &state() const { return _state; }

    // Merges with an equal unweighed line (same item, same options in any order) or appends.
    void addItem(const CartLineModel &line);
    // Unweighed lines only; a weighed line or a position out of range changes nothing.
    void increment(int index);
    void decrement(int index);
    // Empties the cart for the next order; only the menu stays.
    void clear();
    void selectMenu(std::optional<qint64> menuId);
    void selectCategory(std::optional<qint64> categoryId);
    // None means take-away. Clears the delivery and the schedule.
    void selectTable(std::optional<qint64> tableId);
    void selectDelivery(qint64 methodId, std::optional<QString> methodKey,
                        std::optional<QString> methodName, std::optional<QString> customerName,
                        std::optional<QString> phone, std::optional<QString> address);
    void selectCustomer(std::optional<qint64> customerId, std::optional<QString> phone,
                        std::optional<QString> name, bool marketingConsent);
    void clearCustomer();
    void selectScheduledAt(std::optional<QDateTime> scheduledAt);

    // Whether the restore started at creation has ended (restored, found nothing, or gave up).
    [[nodiscard]] bool isRestored() const { return _restored; }
    // Whether every change has been written (or its write has failed and been logged).
    [[nodiscard]] bool isWritten() const { return !_dirty && !_writing; }

    [[nodiscard]] SaleRecording recordSale() { return SaleRecording(*this, false); }
    // For a sale paid before the process's last stop: the cart on screen holds none of its lines,
    // so the order's transaction stores the cart as it is, and it stays.
    [[nodiscard]] SaleRecording recordEarlierSale() { return SaleRecording(*this, true); }
    // Asked of the cart the restore finds: true when it holds the lines of a sale paid and not
    // recorded yet, which comes back empty then (its lines are never offered for charging again).
    void setPaidLinesCheck(std::function<bool(const CartState &)> isPaid) { _isPaid = std::move(isPaid); }

    // The schedule kept only when it lies strictly after now.
    [[nodiscard]] static std::optional<QDateTime> _validRestoredSchedule(
        const std::optional<QDateTime> &scheduledAt, const QDateTime &now);

Q_SIGNALS:
    void changed();
    void restoreFinished();

private:
    void _commit(CartState next);
    void _put(const QString &key, std::optional<qint64> id);
    QCoro::Task<> _restore();
    // After the current event, once: the change is shown before anything is written.
    void _scheduleWrite();
    void _write();
    static QCoro::Task<> _store(AppStateRepository &appState, CartState state,
                                QPointer<CartController> self);
    void _written();
    void _release();
    [[nodiscard]] CartState _emptied() const;

    AppStateRepository &_appState;
    SettingsRepository &_settings;
    CartState _state;
    // Bumped by every change, so a restore that ends after the user changed the cart keeps it.
    quint64 _generation = 0;
    // The last identity given to a line (CartLineModel::lineId).
    quint64 _lastLineId = 0;
    bool _restored = false;
    bool _dirty = false;          // changed since the last write was handed over
    bool _writing = false;        // a write is on its way to the database
    bool _writeScheduled = false;
    int _holds = 0;               // sales being recorded
    std::function<bool(const CartState &)> _isPaid;
};
