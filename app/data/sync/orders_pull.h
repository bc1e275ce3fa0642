#pragma once

#include "core/json.h"
#include "data/local/delivery_details.h"

#include <QCoro/QCoroTask>

class Clock;
class CustomerRepository;
class ZantoApi;
class ZantoDatabase;

// The back office's name of each delivery field of an order it sends: a member per field of
// ZANTO_DELIVERY_FIELDS, so that a field added to the list and not named here stops the build, and
// the pull reads every field named.
struct PulledDeliveryKeys final
{
    const char *deliveryMethodId = "method_id";
    const char *deliveryMethodKey = "method_key";
    const char *deliveryMethodName = "method_name";
    const char *deliveryCustomerName = "customer_name";
    const char *deliveryPhone = "phone";
    const char *deliveryAddress = "address";
};

// Brings the back office's view of orders back to the terminal: the wipe after a server reset and
// the pull of orders, customers, business days and sessions. Runs inside the sync cycle.
class OrdersPull final
{
public:
    OrdersPull(ZantoApi &api, ZantoDatabase &database, CustomerRepository &customers, const Clock &clock);

    // When the server reports a reset later than the one remembered (or nothing readable is
    // remembered), wipes the orders, sessions, days and queued operations and print jobs created at
    // or before the reset time; later rows stay. A reset time that does not parse wipes nothing.
    // True when it wiped.
    QCoro::Task<bool> applyServerReset(Json resetAt);
    // Asks the server (everything when full, else the changes since the last pull) and applies it.
    QCoro::Task<void> _pull(bool full);
    // Applies one pull answer. Each new order with its lines is atomic; a malformed entry fails the
    // call at that entry, leaving what was written before it and the pull cursor unchanged.
    QCoro::Task<void> applyPullPayload(Json payload);

private:
    ZantoApi &_api;
    ZantoDatabase &_database;
    CustomerRepository &_customers;
    const Clock &_clock;
};
