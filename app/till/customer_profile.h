#pragma once

#include "core/json.h"
#include "data/local/table_rows.h"

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class CustomerRepository;

// The customer records the customer and delivery dialogs share: profiles and suggestions built
// from local rows or taken from the back office, and the small readers that show them. Nothing here
// touches a widget, so the rules are tested on their own.
namespace CustomerProfile {

// A JSON text decoded when it is a list; an empty list for anything else.
[[nodiscard]] Json decodeList(const QString &text);

// The profile of a stored customer, keys in the order the dialogs and the server use, with its
// addresses (default first, then the most recently used).
[[nodiscard]] Json fromLocal(const Customer &row, const std::vector<CustomerAddressesData> &addresses);
[[nodiscard]] QCoro::Task<Json> fromLocal(CustomerRepository &repository, Customer row);

// A stored customer as a suggestion: no addresses until it is picked.
[[nodiscard]] Json summaryFromLocal(const Customer &row);

// The non-empty text member `key`, or none.
[[nodiscard]] std::optional<QString> nonEmptyText(const Json &map, const char *key);

// The number a suggestion or directory entry stands for: its raw form when given, else the
// normalised one, else empty.
[[nodiscard]] QString numberOf(const Json &record, const char *rawKey = "phone_raw",
                               const char *key = "phone");

// Local suggestions followed by the server's records, one per customer and normalised phone: a
// later record of a phone already seen replaces the earlier one's content at the earlier place,
// unless both have ids and they differ (customers sharing a number are each kept); records without
// a phone are dropped; at most five are kept.
[[nodiscard]] std::vector<Json> mergeSuggestions(const std::vector<Json> &local,
                                                 const std::vector<Json> &server);

// An amount in currency units with two decimals and a point, no currency code ("12.50"); a value
// that is neither a number nor a decimal text counts as 0.
[[nodiscard]] QString money(const Json &value);

// DD/MM/YYYY HH:MM in local time, "—" when the text is not an ISO-8601 date-time.
[[nodiscard]] QString shortDate(const Json &value);

// A quantity in its plain number form: 2 as "2", 2.5 as "2.5"; 0 when not a number.
[[nodiscard]] QString quantity(const Json &value);

// The profile's addresses (objects only, in order) whose address contains the trimmed text, in any
// letter case; the first four. No profile gives none.
[[nodiscard]] std::vector<Json> addressSuggestions(const std::optional<Json> &profile,
                                                   const QString &text);

// The address a found customer brings to a blank address field: the first default address, else
// the first one; none when it has no non-empty address.
[[nodiscard]] std::optional<QString> defaultAddress(const Json &profile);

// The profile's id read as an integer, or none.
[[nodiscard]] std::optional<qint64> idOf(const Json &profile);

// A profile's id, but only when the profile belongs to this phone: an id must never follow a
// number that was changed after the look-up, or an order would go to someone else's account.
[[nodiscard]] std::optional<qint64> idForPhone(const std::optional<Json> &profile,
                                               const QString &normalisedPhone);

} // namespace CustomerProfile
