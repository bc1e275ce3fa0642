#pragma once

#include "core/json.h"
#include "data/local/table_rows.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class ZantoDatabase;

// The terminal's copy of the back office's customers and their delivery addresses: stored only
// from the server's customer objects, read by phone, by typed text and by customer. Holds nothing
// but the database, so any number of instances agree.
class CustomerRepository final
{
public:
    static constexpr int searchLimit = 5;

    explicit CustomerRepository(ZantoDatabase &database);

    // Stores a list of the server's customer objects (null counts as an empty list) in one
    // transaction: each customer row is replaced whole and its addresses replaced as a set.
    // Elements that are not objects, or have no numeric "id", are skipped; any member of the wrong
    // JSON type (or a number out of range) fails the call with InvalidDataError and writes nothing.
    QCoro::Task<void> applyCustomers(Json customers);

    // At most five customers whose phone, name or raw phone match the typed text, latest last order
    // first; an empty text lists the latest customers.
    QCoro::Task<std::vector<Customer>> search(QString text);

    // The customer whose normalised phone equals the typed one's; none for a text without digits.
    // Fails with InvalidDataError when several customers share the number.
    QCoro::Task<std::optional<Customer>> lookup(QString phone);

    // The customer's delivery addresses: the default first, then the most recently used.
    QCoro::Task<std::vector<CustomerAddressesData>> addresses(qint64 customerId);

private:
    ZantoDatabase &_database;
};
