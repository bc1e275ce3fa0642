#pragma once

#include "core/json.h"

#include <QString>

#include <optional>
#include <variant>

// What the customer dialog hands to the sales screen: a customer for the cart, or the removal of
// the cart's customer.
struct CustomerSelection
{
    std::optional<qint64> id;
    QString phone;
    std::optional<QString> name;
    std::optional<QString> address;
    bool marketingConsent = false;
    bool clear = false;

    [[nodiscard]] static CustomerSelection removal() { return CustomerSelection{{}, {}, {}, {}, false, true}; }
    bool operator==(const CustomerSelection &) const = default;
};

// The rules of the customer dialog, apart from its widgets.
namespace CustomerDialogRules {

inline constexpr int debounceMs = 350;

// A look-up is worth it from three characters on.
[[nodiscard]] bool qualifies(const QString &trimmedPhone);

// The selection for the typed fields, or the message to show when the phone has no digit. The
// found profile's id is kept only when the profile's phone is the submitted one.
[[nodiscard]] std::variant<CustomerSelection, QString> submit(const QString &phone, const QString &name,
                                                              const QString &address, bool consent,
                                                              const std::optional<Json> &profile);

// The texts of a recent-number entry: the customer's name (else the number) and the details line.
[[nodiscard]] QString recentTitle(const Json &entry);
[[nodiscard]] QString recentDetails(const Json &entry);
[[nodiscard]] QString recentNumber(const Json &entry);

} // namespace CustomerDialogRules
