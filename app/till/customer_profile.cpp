/*
 * Builds customer records as JSON from local rows and reads fields out of such records, whether
 * local or from the server. fromLocal and summaryFromLocal write the member names that the readers
 * look up, so a renamed member must change on both sides. The readers check each member's type and
 * fall back on empty text, none, a zero or a dash when it does not fit. mergeSuggestions joins
 * both sources into the short list offered to staff.
 */
#include "till/customer_profile.h"

#include "core/phone.h"
#include "data/local/customer_repository.h"
#include "data/sync/server_json.h"

#include <QLocale>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace CustomerProfile {

Json decodeList(const QString &text)
{
    // A stored list is our own text, but an older version or a hand edit may have left anything.
    Json decoded = Json::parse(toStd(text), nullptr, false);
    // With exceptions off, broken text parses to a discarded value, which is not an array; it ends
    // as an empty list just as a stored object would.
    return decoded.is_array() ? decoded : Json::array();
}

static Json optionalText(const std::optional<QString> &text)
{
    return text ? Json(toStd(*text)) : Json(nullptr);
}

Json fromLocal(const Customer &row, const std::vector<CustomerAddressesData> &addresses)
{
    Json profile = Json::object();
    profile["id"] = row.id;
    profile["phone"] = toStd(row.phone);
    profile["phone_raw"] = optionalText(row.phoneRaw);
    profile["name"] = optionalText(row.name);
    profile["email"] = optionalText(row.email);
    profile["marketing_consent"] = row.marketingConsent;
    profile["preferences_note"] = optionalText(row.preferencesNote);
    profile["orders_count"] = row.ordersCount;
    // Cents become a decimal amount: 1250 gives 12.5, which money() prints as "12.50".
    profile["orders_total"] = static_cast<double>(row.ordersTotalCents) / 100.0;
    profile["last_order_at"] = row.lastOrderAt && row.lastOrderAt->isValid()
                                   ? Json(toStd(ServerJson::isoUtc(*row.lastOrderAt)))
                                   : Json(nullptr);
    profile["favorite_items"] = decodeList(row.favoriteItemsJson);
    profile["favorite_options"] = decodeList(row.favoriteOptionsJson);
    Json list = Json::array();
    for (const CustomerAddressesData &address : addresses) {
        Json entry = Json::object();
        entry["id"] = address.id;
        entry["label"] = optionalText(address.label);
        entry["address"] = toStd(address.address);
        entry["is_default"] = address.isDefault;
        entry["used_count"] = address.usedCount;
        list.push_back(std::move(entry));
    }
    profile["addresses"] = std::move(list);
    return profile;
}

// row is taken by value so that the coroutine owns it across the wait. The repository is a
// reference and must outlive the task.
QCoro::Task<Json> fromLocal(CustomerRepository &repository, Customer row)
{
    const std::vector<CustomerAddressesData> addresses = co_await repository.addresses(row.id);
    co_return fromLocal(row, addresses);
}

// Needs no further read, so a search can build one for each row it finds. The empty address list
// does not mean the customer has none; fromLocal loads them.
Json summaryFromLocal(const Customer &row)
{
    Json summary = Json::object();
    summary["id"] = row.id;
    summary["phone"] = toStd(row.phone);
    summary["phone_raw"] = optionalText(row.phoneRaw);
    summary["name"] = optionalText(row.name);
    summary["marketing_consent"] = row.marketingConsent;
    summary["addresses"] = Json::array();
    return summary;
}

std::optional<QString> nonEmptyText(const Json &map, const char *key)
{
    const Json &value = jsonMember(map, key);
    if (!value.is_string())
        return std::nullopt;
    QString text = fromStd(value.get<std::string>());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// An empty raw number is passed over as if it were missing.
QString numberOf(const Json &record, const char *rawKey, const char *key)
{
    if (auto raw = nonEmptyText(record, rawKey))
        return *raw;
    const Json &value = jsonMember(record, key);
    return value.is_string() ? fromStd(value.get<std::string>()) : QString();
}

static QString textOf(const Json &map, const char *key)
{
    const Json &value = jsonMember(map, key);
    return value.is_string() ? fromStd(value.get<std::string>()) : QString();
}

// Local records go in first and a server record of the same customer then takes the earlier one's
// place in the list. With local id 3 and server ids 3 and 9 on one number, the result is the
// server's 3, then 9.
std::vector<Json> mergeSuggestions(const std::vector<Json> &local, const std::vector<Json> &server)
{
    std::vector<Json> merged;
    std::vector<QString> keys;
    // Records of one number are one customer unless both carry ids that differ: customers who
    // share a number are each offered, so staff pick the right one.
    auto sameCustomer = [](const Json &earlier, const Json &record) {
        const std::optional<qint64> a = idOf(earlier);
        const std::optional<qint64> b = idOf(record);
        return !a || !b || *a == *b;
    };
    auto add = [&](const Json &record) {
        const QString key = normalizePhone(textOf(record, "phone"));
        // Without a usable number there is no key to compare by, so the record is not offered.
        if (key.isEmpty())
            return;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // keys and merged grow together, so index i means the same record in both. A record
            // without an id replaces the first entry of its number.
            if (keys[i] == key && sameCustomer(merged[i], record)) {
                merged[i] = record;
                return;
            }
        }
        keys.push_back(key);
        merged.push_back(record);
    };
    for (const Json &record : local)
        add(record);
    for (const Json &record : server)
        add(record);
    // The cut comes after merging, so server data still refreshes early entries, and the records
    // added last are the ones dropped.
    if (merged.size() > 5)
        merged.resize(5);
    return merged;
}

// Takes a number or its text: 12.5 and "12.5" both give "12.50". A comma is not read as the
// decimal point, so "12,5" gives "0.00", as null does.
QString money(const Json &value)
{
    double amount = 0.0;
    if (value.is_number()) {
        amount = value.get<double>();
    } else {
        QString text;
        if (value.is_string())
            text = fromStd(value.get<std::string>());
        else if (!value.is_null())
            text = fromStd(value.dump());
        bool ok = false;
        const double parsed = text.trimmed().toDouble(&ok);
        if (ok)
            amount = parsed;
    }
    if (!std::isfinite(amount))
        amount = 0.0;
    return QString::number(amount, 'f', 2);
}

QString shortDate(const Json &value)
{
    const QString text = value.is_string() ? fromStd(value.get<std::string>()) : QString();
    const std::optional<QDateTime> time = ServerJson::parseTime(text);
    if (!time || !time->isValid())
        return u"—"_s;
    return time->toLocalTime().toString(u"dd/MM/yyyy HH:mm"_s);
}

QString quantity(const Json &value)
{
    if (value.is_number_integer())
        return fromStd(value.dump());
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number))
            return u"0"_s;
        // Whole floats lose their fraction, so 3.0 shows as "3" and 2.5 stays "2.5". The size
        // limit keeps the cast within qint64.
        if (number == std::floor(number) && std::abs(number) < 1e15)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', 15);
    }
    return u"0"_s;
}

std::vector<Json> addressSuggestions(const std::optional<Json> &profile, const QString &text)
{
    std::vector<Json> result;
    if (!profile)
        return result;
    const Json &addresses = jsonMember(*profile, "addresses");
    if (!addresses.is_array())
        return result;
    const QString query = text.trimmed().toLower();
    for (const Json &entry : addresses) {
        if (!entry.is_object())
            continue;
        // An empty query lets every address through, so the first four are offered before anything
        // is typed.
        if (!query.isEmpty() && !textOf(entry, "address").toLower().contains(query))
            continue;
        result.push_back(entry);
        if (result.size() == 4)
            break;
    }
    return result;
}

std::optional<QString> defaultAddress(const Json &profile)
{
    const Json &addresses = jsonMember(profile, "addresses");
    if (!addresses.is_array())
        return std::nullopt;
    const Json *chosen = nullptr;
    for (const Json &entry : addresses) {
        if (!entry.is_object())
            continue;
        // The first usable entry is the fallback; the first one flagged as default replaces it and
        // ends the search.
        if (!chosen)
            chosen = &entry;
        const Json &flag = jsonMember(entry, "is_default");
        if (flag.is_boolean() && flag.get<bool>()) {
            chosen = &entry;
            break;
        }
    }
    if (!chosen)
        return std::nullopt;
    return nonEmptyText(*chosen, "address");
}

std::optional<qint64> idOf(const Json &profile)
{
    const Json &value = jsonMember(profile, "id");
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Below this limit a double still holds whole numbers exactly, so an id sent as 7.0 reads
        // as 7 and a large one is not altered.
        if (std::isfinite(number) && std::abs(number) < 9.0e15)
            return static_cast<qint64>(number);
    }
    return std::nullopt;
}

// Gives the id only while the number is still the profile's, so an edited number does not keep the
// earlier customer. The caller passes normalisedPhone already normalised; an empty one is refused
// first, or it could match a profile without a phone.
std::optional<qint64> idForPhone(const std::optional<Json> &profile, const QString &normalisedPhone)
{
    if (!profile || normalisedPhone.isEmpty())
        return std::nullopt;
    if (normalizePhone(textOf(*profile, "phone")) != normalisedPhone)
        return std::nullopt;
    return idOf(*profile);
}

} // namespace CustomerProfile
