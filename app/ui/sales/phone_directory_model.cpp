/*
 * Fetches recent phone numbers page by page and words each entry for display. load() does the
 * paging: it flags what is loading, awaits one page, appends its entries and notes where the next
 * begins, emitting changed() at the start and again at the end. A counter raised by each reload
 * exposes answers that arrive too late. The static functions keep no state and read loosely typed
 * JSON, putting a fallback in place of a missing or mistyped field.
 */
#include "ui/sales/phone_directory_model.h"

#include "core/detached.h"
#include "core/errors.h"
#include "core/phone.h"
#include "core/zanto_api.h"
#include "data/sync/server_json.h"
#include "till/customer_profile.h"

#include <QLoggingCategory>
#include <QPointer>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcPhoneDirectory, "zanto.sales.phone_directory")

PhoneDirectoryModel::PhoneDirectoryModel(ZantoApi &api, QString callerPhone, QObject *parent)
    : QObject(parent), _api(api), _callerNumber(normalizePhone(callerPhone))
{
}

QCoro::Task<> PhoneDirectoryModel::load(bool reset)
{
    // A next page on its way blocks reloads too, but one reload may overlap another; _generation
    // then decides whose answer counts.
    if (_loadingMore)
        co_return;
    if (reset) {
        _loading = true;
        _error.reset();
        _entries.clear();
        _nextOffset = 0;
        ++_generation;
    } else {
        _loadingMore = true;
    }
    Q_EMIT changed();

    // A reload started while this page travels makes this page stale: the list then holds only
    // the pages received after the last reload, each once.
    const int generation = _generation;
    const int offset = reset ? 0 : _nextOffset;
    // The model can be destroyed with its dialog during the wait. The results therefore go into
    // locals, and no member is touched after the wait until self has been checked.
    QPointer<PhoneDirectoryModel> self(this);
    ZantoApi &api = _api;
    std::vector<Json> received;
    Json answer;
    bool failed = false;
    try {
        answer = co_await api.recentPhoneNumbers(offset);
        // A null answer or null "numbers" passes as a page without entries; another wrong type is
        // a failure.
        if (!answer.is_object() && !answer.is_null())
            failed = true;
        const Json &numbers = jsonMember(answer, "numbers");
        if (!numbers.is_null() && !numbers.is_array())
            failed = true;
        if (numbers.is_array()) {
            for (const Json &entry : numbers) {
                if (entry.is_object())
                    received.push_back(entry);
            }
        }
    } catch (...) {
        // The exception stops here so that the code below still clears the loading flags;
        // otherwise the directory would stay busy.
        qCInfo(lcPhoneDirectory).noquote() << "recent numbers not read:" << currentFailureText();
        failed = true;
    }
    if (!self)
        co_return;
    // A late answer is dropped, whether it succeeded or failed. An outdated reload leaves _loading
    // alone, since that flag now belongs to the newer one.
    if (self->_generation != generation) {
        if (!reset)
            self->_loadingMore = false;
        Q_EMIT self->changed();
        co_return;
    }
    self->_loading = false;
    self->_loadingMore = false;
    // The entries, the offset and _hasMore stay as they were, so after a failed further page
    // scrolling asks for that same page again.
    if (failed) {
        self->_error = u"Impossible de charger les numéros."_s;
        Q_EMIT self->changed();
        co_return;
    }
    for (Json &entry : received)
        self->_entries.push_back(std::move(entry));
    const std::optional<qint64> next = ServerJson::lenientInteger(answer, "next_offset");
    // The range check also makes the cast to int fit. With ten entries held and a next_offset of
    // -1, the next page is asked from 10.
    self->_nextOffset = next && *next >= 0 && *next <= 1'000'000'000
                            ? static_cast<int>(*next)
                            : static_cast<int>(self->_entries.size());
    const Json &more = jsonMember(answer, "has_more");
    // Only a JSON true keeps the paging going; a missing or differently typed value ends it.
    self->_hasMore = more.is_boolean() && more.get<bool>();
    Q_EMIT self->changed();
}

void PhoneDirectoryModel::loadInBackground(bool reset)
{
    // Nobody awaits this task; its outcome shows through changed() and error().
    runDetached(load(reset));
}

void PhoneDirectoryModel::scrolled(int value, int maximum)
{
    // The two flags keep a burst of scroll events from asking again while a page is on its way.
    if (value >= maximum - loadMoreMargin && _hasMore && !_loadingMore && !_loading)
        loadInBackground(false);
}

bool PhoneDirectoryModel::isNumber(const Json &entry, const QString &normalisedNumber)
{
    const Json &number = jsonMember(entry, "number");
    // An empty number matches no entry, so a dialog opened without a caller marks no row.
    return !normalisedNumber.isEmpty() && number.is_string()
           && fromStd(number.get<std::string>()) == normalisedNumber;
}

QString PhoneDirectoryModel::shownNumber(const Json &entry)
{
    // The row key names these two fields in the opposite order, so a row's key and its shown
    // number can differ.
    return CustomerProfile::numberOf(entry, "number_raw", "number");
}

static std::optional<QString> customerName(const Json &entry)
{
    const Json &customer = jsonMember(entry, "customer");
    // A name of spaces alone counts as none, so title() falls back to the number.
    if (auto name = CustomerProfile::nonEmptyText(customer, "name")) {
        const QString trimmed = name->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return std::nullopt;
}

QString PhoneDirectoryModel::title(const Json &entry)
{
    if (auto name = customerName(entry))
        return *name;
    return shownNumber(entry);
}

int PhoneDirectoryModel::callCount(const Json &entry)
{
    const std::optional<qint64> count = ServerJson::lenientInteger(entry, "call_count");
    if (!count)
        return 1;
    // Clamped before narrowing: a count of 5,000,000,000 becomes 1,000,000,000 instead of
    // overflowing an int.
    return static_cast<int>(std::clamp<qint64>(*count, -1'000'000'000, 1'000'000'000));
}

QString PhoneDirectoryModel::subtitle(const Json &entry, const QDateTime &now)
{
    QStringList pieces;
    // Without a name the title already is the number, so it is not repeated here.
    if (customerName(entry))
        pieces << shownNumber(entry);
    pieces << QString::number(callCount(entry)) + u" appel(s)"_s;
    if (auto date = formatDate(jsonMember(entry, "last_call_at"), now))
        pieces << *date;
    return pieces.join(u" · "_s);
}

// The pointers lead into the entry's own JSON and hold only while it lives unchanged.
static std::vector<const Json *> objectsOf(const Json &entry, const char *key)
{
    std::vector<const Json *> objects;
    const Json &list = jsonMember(entry, key);
    if (list.is_array()) {
        for (const Json &item : list) {
            if (item.is_object())
                objects.push_back(&item);
        }
    }
    return objects;
}

std::optional<QString> PhoneDirectoryModel::addressLine(const Json &entry)
{
    const auto addresses = objectsOf(entry, "addresses");
    QStringList pieces;
    // The limit counts address objects, not texts: if the first is empty, the second stands alone
    // and a third is not tried.
    for (std::size_t i = 0; i < addresses.size() && i < 2; ++i) {
        const Json &value = jsonMember(*addresses[i], "address");
        const QString text = value.is_string() ? fromStd(value.get<std::string>()) : QString();
        if (!text.isEmpty())
            pieces << text;
    }
    const QString line = pieces.join(u" · "_s);
    if (line.trimmed().isEmpty())
        return std::nullopt;
    return line;
}

std::optional<QString> PhoneDirectoryModel::ordersLine(const Json &entry)
{
    const auto orders = objectsOf(entry, "orders");
    if (orders.empty())
        return std::nullopt;
    QStringList pieces;
    for (std::size_t i = 0; i < orders.size() && i < 2; ++i) {
        const Json &order = *orders[i];
        const Json &reference = jsonMember(order, "reference");
        QString label;
        // A numeric reference of 42 becomes "42" through dump(). The id steps in only when the
        // reference is null.
        if (reference.is_string())
            label = fromStd(reference.get<std::string>());
        else if (!reference.is_null())
            label = fromStd(reference.dump());
        else {
            const Json &id = jsonMember(order, "id");
            label = id.is_string() ? fromStd(id.get<std::string>()) : id.is_null() ? QString() : fromStd(id.dump());
        }
        pieces << u"#"_s + label + u" "_s + orderMoney(order);
    }
    return pieces.join(u" · "_s);
}

bool PhoneDirectoryModel::hasDetails(const Json &entry)
{
    return !objectsOf(entry, "addresses").empty() || !objectsOf(entry, "orders").empty();
}

QString PhoneDirectoryModel::callType(const Json &entry)
{
    const Json &type = jsonMember(entry, "type");
    const QString text = type.is_string() ? fromStd(type.get<std::string>()) : QString();
    // Any other value, or none, reads as incoming, so callers handle just three types.
    if (text == u"missed" || text == u"outgoing")
        return text;
    return u"incoming"_s;
}

std::optional<QString> PhoneDirectoryModel::formatDate(const Json &value, const QDateTime &now)
{
    if (!value.is_string())
        return std::nullopt;
    const std::optional<QDateTime> time = ServerJson::parseTime(fromStd(value.get<std::string>()));
    if (!time || !time->isValid())
        return std::nullopt;
    const QDateTime local = time->toLocalTime();
    const QString clock = local.toString(u"HH:mm"_s);
    // Both days are compared in local time: at UTC+1 a call at 23:30 UTC belongs to the next day,
    // at 00:30.
    if (local.date() == now.toLocalTime().date())
        return u"Aujourd'hui "_s + clock;
    return local.toString(u"dd/MM"_s) + u" "_s + clock;
}

QString PhoneDirectoryModel::orderMoney(const Json &order)
{
    const Json &total = jsonMember(order, "total");
    // A total that is not a finite number is written 0.00. Without a currency, trimmed() drops the
    // trailing space, so 12.5 gives "12.50".
    double amount = total.is_number() ? total.get<double>() : 0.0;
    if (!std::isfinite(amount))
        amount = 0.0;
    const Json &currency = jsonMember(order, "currency");
    const QString code = currency.is_string() ? fromStd(currency.get<std::string>()) : QString();
    return QString(QString::number(amount, 'f', 2) + u" "_s + code).trimmed();
}
