/*
 * Turns a JSON list of customers into customer and address rows, and answers the searches and
 * lookups made on them. applyCustomers checks the outer shape, then storeCustomers writes the
 * whole list in one transaction, building each row from the field readers at the top. Elements
 * without a numeric id are skipped, while a number field of the wrong type is reported as an
 * error. Phone numbers go through normalizePhone both when stored and when looked up, which is
 * what makes them comparable.
 */
#include "data/local/customer_repository.h"

#include "core/errors.h"
#include "core/outside_json.h"
#include "core/phone.h"
#include "data/local/zanto_database.h"

#include <QDateTime>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The largest magnitude that still converts to qint64 without undefined behaviour.
constexpr double kIntegerLimit = 9.0e18;

constexpr const char *kCustomerData = "Customer data";

// An absent member and an explicit JSON null both give a null pointer. The result points into
// `object`, so it must not outlive it.
const Json *member(const Json &object, const char *name)
{
    const auto found = object.find(name);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

// Fractions are cut towards zero: 3.9 gives 3 and -3.9 gives -3.
qint64 cutToInteger(const Json &value, const char *name)
{
    if (!value.is_number())
        outsideWrongType(kCustomerData, name, "a number");
    // Tested before is_number_integer, which is true for unsigned values as well: there a value
    // above the qint64 maximum would turn negative.
    if (value.is_number_unsigned()) {
        if (value.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            outsideWrongType(kCustomerData, name, "a number in range");
        return qint64(value.get<quint64>());
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    const double number = value.get<double>();
    // The range has to be checked before the cast, since converting a double that does not fit is
    // undefined.
    if (!std::isfinite(number) || std::fabs(number) >= kIntegerLimit)
        outsideWrongType(kCustomerData, name, "a number in range");
    return static_cast<qint64>(std::trunc(number));
}

// None for an absent value leaves the default to the caller: counts become 0, a delivery zone
// stays empty.
std::optional<qint64> optionalInteger(const Json &object, const char *name)
{
    const Json *value = member(object, name);
    if (!value)
        return std::nullopt;
    return cutToInteger(*value, name);
}

qint64 amountInCents(const Json &object, const char *name)
{
    const Json *value = member(object, name);
    if (!value)
        return 0;
    if (!value->is_number())
        outsideWrongType(kCustomerData, name, "a number");
    // Rounded, not cut, because a product can land just below the whole cent: 19.99 * 100 gives
    // 1998.9999999999998, which must become 1999. The range check looks at the product, as that is
    // what gets converted.
    const double cents = value->get<double>() * 100.0;
    if (!std::isfinite(cents) || std::fabs(cents) >= kIntegerLimit)
        outsideWrongType(kCustomerData, name, "an amount in range");
    return std::llround(cents);
}

// A zone-less text is local time; "Z" or an offset names the instant. Unreadable text gives none.
std::optional<QDateTime> instant(const Json &object, const char *name)
{
    const std::optional<QString> text = outsideText(object, name, kCustomerData);
    if (!text)
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // Stored in UTC so that instants compare whatever offset they came with: 12:00+02:00 becomes
    // 10:00.
    return parsed.toUTC();
}

// Keeps the value as compact JSON text without checking its kind; absent or null becomes an empty
// list.
QString jsonText(const Json &object, const char *name)
{
    const Json *value = member(object, name);
    return value ? fromStd(value->dump()) : u"[]"_s;
}

// The numeric "id" of an element, or none when the element is to be skipped.
std::optional<qint64> elementId(const Json &element)
{
    if (!element.is_object())
        return std::nullopt;
    const Json *id = member(element, "id");
    if (!id || !id->is_number())
        return std::nullopt;
    // A numeric id out of range is reported, not skipped; a fractional one is cut, 7.9 becoming 7.
    return cutToInteger(*id, "id");
}

CustomersCompanion customerRow(qint64 id, const Json &object)
{
    CustomersCompanion row;
    row.id = id;
    // The normalised form is the one lookup compares. A customer without a phone gets an empty
    // string here, not null.
    row.phone = normalizePhone(outsideText(object, "phone", kCustomerData).value_or(QString()));
    row.phoneRaw = outsideText(object, "phone_raw", kCustomerData);
    row.name = outsideText(object, "name", kCustomerData);
    row.email = outsideText(object, "email", kCustomerData);
    row.marketingConsent = outsideFlag(object, "marketing_consent", false, kCustomerData);
    row.preferencesNote = outsideText(object, "preferences_note", kCustomerData);
    row.ordersCount = optionalInteger(object, "orders_count").value_or(0);
    row.ordersTotalCents = amountInCents(object, "orders_total");
    row.firstOrderAt = instant(object, "first_order_at");
    row.lastOrderAt = instant(object, "last_order_at");
    row.favoriteItemsJson = jsonText(object, "favorite_items");
    row.favoriteOptionsJson = jsonText(object, "favorite_options");
    row.updatedAt = instant(object, "updated_at");
    return row;
}

// The owner is passed in from the enclosing customer; a customer id inside the address object is
// not read.
CustomerAddressesCompanion addressRow(qint64 id, qint64 customerId, const Json &object)
{
    CustomerAddressesCompanion row;
    row.id = id;
    row.customerId = customerId;
    row.label = outsideText(object, "label", kCustomerData);
    row.address = outsideText(object, "address", kCustomerData).value_or(QString());
    row.deliveryZoneId = optionalInteger(object, "delivery_zone_id");
    row.isDefault = outsideFlag(object, "is_default", false, kCustomerData);
    row.usedCount = optionalInteger(object, "used_count").value_or(0);
    row.lastUsedAt = instant(object, "last_used_at");
    return row;
}

// A plain function, not a coroutine: the job's lambda owns the list outright.
QCoro::Task<void> storeCustomers(ZantoDatabase &database, Json customers)
{
    // The job holds the database by reference, so the database must outlive the returned task.
    const ZantoDatabase &db = database;
    return database.transaction([&db, customers = std::move(customers)](Connection &c) {
        for (const Json &element : customers) {
            const std::optional<qint64> id = elementId(element);
            if (!id)
                continue;
            // Absent fields are written as empty or default values, so an element has to carry the
            // customer's full data. When an id occurs twice in the list, the later element wins.
            insertOrReplace(c, db.customers(), customerRow(*id, element));
            // The addresses are replaced as a set: with 1, 2 and 3 stored and 2 and 4 arriving, 2
            // and 4 remain. Since the delete comes before the check for the member, a customer
            // sent without addresses ends up with none.
            deleteWhere(c, db.customerAddresses(), db.customerAddresses().customerId == *id);
            const Json *addresses = member(element, "addresses");
            if (!addresses)
                continue;
            if (!addresses->is_array())
                outsideWrongType(kCustomerData, "addresses", "a list");
            for (const Json &address : *addresses) {
                if (const std::optional<qint64> addressId = elementId(address))
                    insertOrReplace(c, db.customerAddresses(), addressRow(*addressId, *id, address));
            }
        }
    });
}

} // namespace

CustomerRepository::CustomerRepository(ZantoDatabase &database) : _database(database) {}

// Taken by value so that the coroutine owns the list while suspended. Null means nothing to store,
// whereas any other value that is not a list throws when the task is awaited.
QCoro::Task<void> CustomerRepository::applyCustomers(Json customers)
{
    if (customers.is_null())
        co_return;
    if (!customers.is_array())
        throw InvalidDataError(u"Customer data: the customers are not a list."_s);
    co_await storeCustomers(_database, std::move(customers));
}

QCoro::Task<std::vector<Customer>> CustomerRepository::search(QString text)
{
    const QString trimmed = text.trimmed();
    const QString digits = normalizePhone(trimmed);
    const auto &table = _database.customers();
    auto query = _database.select(table);
    if (!trimmed.isEmpty()) {
        // Text that normalises to nothing must not reach the phone condition, because containing
        // an empty string is true of every phone. The raw phone is matched with the text as typed,
        // so its spacing and punctuation count.
        if (!digits.isEmpty())
            query.where(table.phone.contains(digits) || table.name.contains(trimmed)
                        || table.phoneRaw.contains(trimmed));
        else
            query.where(table.name.contains(trimmed));
    }
    // Customers without a last order come after every dated one.
    query.orderBy(ascending(table.lastOrderAt.isNull()))
        .orderBy(table.lastOrderAt.desc())
        .orderBy(table.id.desc()) // same-second ties: a stable, newest-first order
        .limit(searchLimit);
    co_return co_await query.get();
}

QCoro::Task<std::optional<Customer>> CustomerRepository::lookup(QString phone)
{
    const QString normalised = normalizePhone(phone);
    // Customers stored without a phone have an empty one, so an empty search value would match
    // them all.
    if (normalised.isEmpty())
        co_return std::nullopt;
    const auto &table = _database.customers();
    // Two rows are enough to tell a single match from an ambiguous one without reading the rest.
    const std::vector<Customer> found =
            co_await _database.select(table).where(table.phone == normalised).limit(2).get();
    // Picking one of several would fill in a stranger's name and address for a delivery.
    if (found.size() > 1)
        throw InvalidDataError(u"More than one customer has this phone number."_s);
    if (found.empty())
        co_return std::nullopt;
    co_return found.front();
}

QCoro::Task<std::vector<CustomerAddressesData>> CustomerRepository::addresses(qint64 customerId)
{
    const auto &table = _database.customerAddresses();
    // The default address comes first, then the most recently used. The isNull ordering puts
    // addresses never used after the dated ones, and the id settles ties with the highest first.
    co_return co_await _database.select(table)
            .where(table.customerId == customerId)
            .orderBy(table.isDefault.desc())
            .orderBy(ascending(table.lastUsedAt.isNull()))
            .orderBy(table.lastUsedAt.desc())
            .orderBy(table.id.desc())
            .get();
}
