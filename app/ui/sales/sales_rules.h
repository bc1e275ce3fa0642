#pragma once

#include "core/json.h"
#include "i18n/app_strings.h"
#include "till/cart_state.h"
#include "till/order_taking_rules.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// What the sales screen shows over one moment's staff map and terminal configuration: the screen's
// money format and what the cart panel, its buttons and the bars show, after the member's
// order-taking rules (kept in the till, below the screens). Plain values in, plain values out, so
// every rule is checked without a widget.
class SalesRules final
{
public:
    SalesRules(std::optional<Json> staff, Json config, AppStrings strings);

    // The signed-in member's order-taking rules.
    [[nodiscard]] const OrderTakingRules &orderTaking() const { return _taking; }

    [[nodiscard]] QString currency() const;
    [[nodiscard]] Json currencies() const;
    [[nodiscard]] int baseDecimals() const;
    [[nodiscard]] Json deliveryMethods() const;
    [[nodiscard]] QString money(std::optional<qint64> cents) const;
    // A price delta as money: from 1 cent up, "+" before the amount as money() writes it, in every
    // language ("+3,00 MAD", in Arabic "+MAD 3,00", the plus kept on the left of the amount);
    // otherwise as money() writes it.
    [[nodiscard]] QString signedMoney(qint64 cents) const;

    [[nodiscard]] bool showHoldOrder() const;
    [[nodiscard]] bool showSendToKitchen() const;
    [[nodiscard]] bool schedulingEnabled() const;

    [[nodiscard]] bool cartIsRealDelivery(const CartState &cart) const;
    [[nodiscard]] QStringList fulfillmentLines(const CartState &cart) const;
    enum class FulfillmentIcon { Delivery, Shop, Person };
    [[nodiscard]] FulfillmentIcon fulfillmentIcon(const CartState &cart) const;

    // The app bar's destination and customer buttons.
    [[nodiscard]] QString destinationLabel(const CartState &cart) const;
    [[nodiscard]] bool destinationIsDelivery(const CartState &cart) const
    {
        return cart.delivery.deliveryMethodId.has_value();
    }
    [[nodiscard]] static QString customerLabel(const CartState &cart);

    // Which of the panel's controls are shown and enabled.
    struct PanelState
    {
        bool scheduleShown = false;
        bool scheduleEnabled = false;
        bool sendShown = false;
        bool sendEnabled = false;
        bool holdShown = false;
        bool holdEnabled = false;
        bool clearEnabled = false;
        bool checkoutEnabled = false;
        bool destinationEnabled = false;
        bool customerEnabled = false;
        bool operator==(const PanelState &) const = default;
    };
    [[nodiscard]] PanelState panelState(const CartState &cart, bool busy) const;

    // One chip of the context bar: its label, " : " and its value beside an icon of its kind.
    struct ContextChip
    {
        enum class Kind { Table, Delivery, Waiter, Contact, Session, Day };
        Kind kind;
        QString label;
        QString value;
        bool operator==(const ContextChip &) const = default;
    };
    // The context bar: destination, waiter, delivery contact (with a delivery method and a name or
    // phone), session and business day. tableName: the name of the cart's table row when found.
    [[nodiscard]] QList<ContextChip> contextChips(const CartState &cart, const std::optional<QString> &tableName,
                                                  std::optional<qint64> sessionNumber,
                                                  const std::optional<QString> &dayDate) const;

    [[nodiscard]] const std::optional<Json> &staff() const { return _staff; }
    [[nodiscard]] const Json &config() const { return _config; }
    [[nodiscard]] const AppStrings &strings() const { return _strings; }

private:
    [[nodiscard]] QString _locale() const;

    std::optional<Json> _staff;
    Json _config;
    AppStrings _strings;
    OrderTakingRules _taking;
};
