#pragma once

#include "cart_state.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>

class AppStateRepository;
class SettingsRepository;

// The terminal's one cart for the life of the process. Every change publishes a new state at
// once and writes the whole cart to the application state, so an unfinished order survives a
// restart; the stored cart is read back in the background when the controller is made.
class CartController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CartController)

public:
    // Starts the restore of the stored cart; until it ends the cart is empty.
    CartController(AppStateRepository &appState, SettingsRepository &settings,
                   QObject *parent = nullptr);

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

    // The stored document as a cart, its schedule unchecked. Throws InvalidDataError when the
    // text is not a JSON object or any member has the wrong type.
    [[nodiscard]] static CartState _decode(const QString &text);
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

    AppStateRepository &_appState;
    SettingsRepository &_settings;
    CartState _state;
    // Bumped by every change, so a restore that ends after the user changed the cart keeps it.
    quint64 _generation = 0;
    bool _restored = false;
};
