#include "till/customer_lookup.h"

#include "core/detached.h"
#include "core/errors.h"
#include "core/phone.h"
#include "core/zanto_api.h"
#include "data/local/customer_repository.h"
#include "till/customer_profile.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcCustomerLookup, "zanto.sales.customer_lookup")

CustomerLookup::CustomerLookup(CustomerRepository &repository, ZantoApi &api, int debounceMs,
                               std::function<bool(const QString &)> qualifies, QObject *parent)
    : QObject(parent), _repository(repository), _api(api), _qualifies(std::move(qualifies))
{
    _debounce.setSingleShot(true);
    _debounce.setInterval(debounceMs);
    connect(&_debounce, &QTimer::timeout, this, [this] { runNow(_pendingText); });
}

void CustomerLookup::phoneEdited(const QString &text)
{
    _pendingText = text;
    _debounce.start();
}

void CustomerLookup::runNow(const QString &text, std::optional<qint64> chosen)
{
    _debounce.stop();
    const QString trimmed = text.trimmed();
    if (!_qualifies(trimmed)) {
        _reset();
        return;
    }
    runDetached(lookup(trimmed, chosen));
}

void CustomerLookup::clearSuggestions()
{
    if (_suggestions.empty())
        return;
    _suggestions.clear();
    Q_EMIT changed();
}

void CustomerLookup::cancel()
{
    _debounce.stop();
    ++_lookupSeq;
}

void CustomerLookup::_reset()
{
    ++_lookupSeq;
    _profile.reset();
    _suggestions.clear();
    _searching = false;
    Q_EMIT changed();
}

namespace {

// The server record that becomes the profile: the one staff picked when it carries the number,
// else the one record of the number, unless the number is known to be shared.
std::optional<Json> pickRecord(const Json &records, const QString &normalised,
                               std::optional<qint64> chosen, bool sharedLocally)
{
    if (normalised.isEmpty())
        return std::nullopt;
    std::vector<const Json *> matching;
    for (const Json &record : records) {
        const Json &value = jsonMember(record, "phone");
        const QString recordPhone = value.is_string() ? fromStd(value.get<std::string>()) : QString();
        if (normalizePhone(recordPhone) == normalised)
            matching.push_back(&record);
    }
    if (chosen) {
        for (const Json *record : matching) {
            if (CustomerProfile::idOf(*record) == chosen)
                return *record;
        }
    }
    if (matching.empty() || sharedLocally)
        return std::nullopt;
    std::optional<qint64> customer;
    for (const Json *record : matching) {
        const std::optional<qint64> id = CustomerProfile::idOf(*record);
        if (id && customer && *id != *customer)
            return std::nullopt;
        if (id)
            customer = id;
    }
    return *matching.front();
}

} // namespace

QCoro::Task<> CustomerLookup::lookup(QString text, std::optional<qint64> chosen)
{
    const QString phone = text.trimmed();
    const int sequence = ++_lookupSeq;
    _searching = true;
    Q_EMIT started();
    Q_EMIT changed();

    QPointer<CustomerLookup> self(this);
    CustomerRepository &repository = _repository;
    ZantoApi &api = _api;
    const QString normalised = normalizePhone(phone);
    std::optional<Json> profile;
    std::vector<Json> suggestions;
    // Several customers carry this number: none of them is filled in until staff pick one.
    bool shared = false;

    // Local failures are not the cashier's concern: the look-up goes on with what it has. A failed
    // exact match (a shared number among them) still leaves the local suggestions to be gathered.
    try {
        const std::optional<Customer> row = co_await repository.lookup(phone);
        if (!self)
            co_return;
        if (row) {
            profile = co_await CustomerProfile::fromLocal(repository, *row);
            if (!self)
                co_return;
        }
    } catch (...) {
        // The searches below still run.
        qCWarning(lcCustomerLookup).noquote() << "local customer not read:" << currentFailureText();
        profile.reset();
    }
    if (!self)
        co_return;
    if (!profile) {
        try {
            const std::vector<Customer> rows = co_await repository.search(phone);
            if (!self)
                co_return;
            std::optional<Customer> picked;
            int sharing = 0;
            for (const Customer &found : rows) {
                suggestions.push_back(CustomerProfile::summaryFromLocal(found));
                if (normalised.isEmpty() || found.phone != normalised)
                    continue;
                ++sharing;
                if (chosen && found.id == *chosen)
                    picked = found;
            }
            shared = sharing > 1;
            if (picked) {
                profile = co_await CustomerProfile::fromLocal(repository, *picked);
                if (!self)
                    co_return;
            }
        } catch (...) {
            // The back office is asked next.
            qCWarning(lcCustomerLookup).noquote() << "local customer search failed:" << currentFailureText();
        }
    }

    if (!profile) {
        try {
            const Json answer = co_await api.searchCustomers(phone);
            // A dialog closed meanwhile may mean the services are going away too: stop here.
            if (!self)
                co_return;
            Json records = Json::array();
            if (answer.is_array()) {
                for (const Json &entry : answer) {
                    if (entry.is_object())
                        records.push_back(entry);
                }
            }
            try {
                co_await repository.applyCustomers(records);
            } catch (...) {
                // They are still offered below, only not kept on the terminal.
                qCWarning(lcCustomerLookup).noquote() << "customers found not stored:" << currentFailureText();
            }
            if (!self)
                co_return;
            std::optional<Json> match = pickRecord(records, normalised, chosen, shared);
            if (match) {
                profile = std::move(match);
            } else {
                std::vector<Json> server(records.begin(), records.end());
                suggestions = CustomerProfile::mergeSuggestions(suggestions, server);
            }
        } catch (...) {
            // An unreachable or refusing back office leaves the local suggestions.
            qCInfo(lcCustomerLookup).noquote() << "back-office customer search failed:" << currentFailureText();
        }
    }

    if (!self || self->_lookupSeq != sequence)
        co_return;
    self->_searching = false;
    self->_profile = std::move(profile);
    if (self->_profile)
        self->_suggestions.clear();
    else
        self->_suggestions = std::move(suggestions);
    const bool found = self->_profile.has_value();
    Q_EMIT self->changed();
    Q_EMIT self->applied(found);
}
