#pragma once

#include "core/json.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

// What the delivery dialog hands to the sales screen.
struct DeliverySelection
{
    qint64 methodId = 0;
    QString methodKey;
    QString methodName;
    QString customerName;
    QString phone; // trimmed, as typed
    QString address;
    std::optional<qint64> customerId;
    bool marketingConsent = false;
    bool operator==(const DeliverySelection &) const = default;
};

// The rules of the delivery dialog, apart from its widgets.
namespace DeliveryDialogRules {

inline constexpr int debounceMs = 500;

// The configuration's delivery methods that can be chosen: objects with an integer id.
[[nodiscard]] std::vector<Json> methodsFrom(const Json &deliveryMethods);
[[nodiscard]] std::optional<qint64> methodId(const Json &method);
// The label in the given language through `names`, else `name`, else `key`, else empty.
[[nodiscard]] QString methodName(const Json &method, const QString &languageCode);
// The method the dialog starts on: the cart's when still offered, else the first.
[[nodiscard]] std::optional<qint64> initialMethod(const std::vector<Json> &methods,
                                                  std::optional<qint64> cartMethodId);
[[nodiscard]] const Json *find(const std::vector<Json> &methods, std::optional<qint64> id);

// The selection, or the message to show (no method, or no address for anything but "pickup").
// The found profile's id is kept only when the profile's phone is the submitted one.
[[nodiscard]] std::variant<DeliverySelection, QString>
submit(const std::vector<Json> &methods, std::optional<qint64> selectedId, const QString &languageCode,
       const QString &customerName, const QString &phone, const QString &address,
       const std::optional<Json> &profile, const QString &missingText);

} // namespace DeliveryDialogRules
