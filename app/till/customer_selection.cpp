/*
 * Turns the customer dialog's typed fields and recent-number entries into what the caller stores
 * or shows. submit() normalises the phone before anything else, because both the refusal and the
 * match with the found profile work on that form. The title and details of an entry both go
 * through customerName(), so they agree on whether it has a usable name. Nothing is kept between
 * calls.
 */
#include "till/customer_selection.h"

#include "core/phone.h"
#include "data/sync/server_json.h"
#include "till/customer_profile.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace CustomerDialogRules {

bool qualifies(const QString &trimmedPhone)
{
    return trimmedPhone.size() >= 3;
}

std::variant<CustomerSelection, QString> submit(const QString &phone, const QString &name,
                                                const QString &address, bool consent,
                                                const std::optional<Json> &profile)
{
    const QString normalised = normalizePhone(phone);
    if (normalised.isEmpty())
        return u"Saisissez un numéro de téléphone."_s;
    CustomerSelection selection;
    selection.id = CustomerProfile::idForPhone(profile, normalised);
    selection.phone = normalised;
    const QString trimmedName = name.trimmed();
    // A blank name or address stays unset rather than becoming an empty string.
    if (!trimmedName.isEmpty())
        selection.name = trimmedName;
    const QString trimmedAddress = address.trimmed();
    if (!trimmedAddress.isEmpty())
        selection.address = trimmedAddress;
    selection.marketingConsent = consent;
    return selection;
}

static std::optional<QString> customerName(const Json &entry)
{
    const Json &customer = jsonMember(entry, "customer");
    if (!customer.is_object())
        return std::nullopt;
    const Json &name = jsonMember(customer, "name");
    if (!name.is_string())
        return std::nullopt;
    const QString trimmed = fromStd(name.get<std::string>()).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString recentNumber(const Json &entry)
{
    return CustomerProfile::numberOf(entry, "number_raw", "number");
}

QString recentTitle(const Json &entry)
{
    return customerName(entry).value_or(recentNumber(entry));
}

static int countOf(const Json &entry, const char *key)
{
    const Json &list = jsonMember(entry, key);
    return list.is_array() ? static_cast<int>(list.size()) : 0;
}

QString recentDetails(const Json &entry)
{
    QStringList pieces;
    // The title already shows the number when there is no name, so it is added here just for a
    // named entry.
    if (customerName(entry))
        pieces << recentNumber(entry);
    const std::optional<qint64> calls = ServerJson::lenientInteger(entry, "call_count");
    // With no readable count one call is shown: an unnamed entry with two addresses and no orders
    // gives "1 appel(s) · 2 adresse(s)".
    pieces << QString::number(calls.value_or(1)) + u" appel(s)"_s;
    if (const int addresses = countOf(entry, "addresses"))
        pieces << QString::number(addresses) + u" adresse(s)"_s;
    if (const int orders = countOf(entry, "orders"))
        pieces << QString::number(orders) + u" commande(s)"_s;
    return pieces.join(u" · "_s);
}

} // namespace CustomerDialogRules
