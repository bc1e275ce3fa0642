/*
 * Brings the server's catalogue into the local database by two routes. A bootstrap answer empties
 * the catalogue tables and refills them in one transaction, then stores customers, configuration
 * and cursors. A changes answer merges the configuration, replaces the printers when listed, and
 * writes rows over the existing ones if its revision differs from the stored one. Both routes hand
 * the JSON to the database worker and get back the picture addresses, whose caching starts once
 * the rows are in. Cursors are stored after the data they stand for, so an import that fails
 * midway does not move them past it.
 */
#include "data/sync/catalog_import.h"

#include "core/clock.h"
#include "core/detached.h"
#include "core/errors.h"
#include "core/zanto_api.h"
#include "data/local/customer_repository.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/local_image_cache.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "data/sync/catalog_error_log.h"
#include "data/sync/server_json.h"

#include <QSet>
#include <QUrl>

#include <exception>
#include <string_view>

using namespace Qt::StringLiterals;
using namespace ServerJson;

namespace {

// The revision tells whether the rows in a changes answer are new; the other key holds the
// server's own time, sent back to ask for what changed since.
const QString kRevisionKey = u"catalog_revision"_s;
const QString kSinceKey = u"catalog_since"_s;

// Missing, null and [] all count as empty. Another type, such as an object, does not, so a
// malformed list is not passed over as an empty one.
bool isEmptyList(const Json &answer, const char *key)
{
    const Json *value = member(answer, key);
    return !value || value->is_null() || (value->is_array() && value->empty());
}

// A non-empty text (or an integer, which some servers send as the revision); none when absent,
// null or empty.
std::optional<QString> cursorText(const Json &answer, const char *key)
{
    const Json *value = member(answer, key);
    if (!value || value->is_null())
        return std::nullopt;
    // An integer is kept as its digits, so 42 and "42" compare equal with the stored text.
    // Floating-point numbers, booleans, lists and objects go to wrongType.
    QString result;
    if (value->is_string())
        result = fromStd(value->get<std::string>());
    else if (value->is_number_integer())
        result = fromStd(value->dump());
    else
        wrongType(key, "a text");
    return result.isEmpty() ? std::nullopt : std::optional<QString>(result);
}

// NULL when there is no usable address: readers take an absent picture for what it is.
std::optional<QString> imageColumn(const Json &entry, const QString &apiBase)
{
    const auto raw = text(entry, "image_url");
    if (!raw)
        return std::nullopt;
    auto address = CatalogImport::_absoluteImageUrl(*raw, apiBase);
    if (address && address->isEmpty())
        return std::nullopt;
    return address;
}

// Needs a surrounding transaction: the table is emptied first, and a failing insert must bring the
// old printers back. Entries that are not objects are skipped.
void insertPrinters(Connection &c, ZantoDatabase &db, const Json &printers)
{
    deleteWhere(c, db.printers());
    for (const Json &entry : printers) {
        if (!entry.is_object())
            continue;
        PrintersCompanion row;
        // Entries without an id all get 0, so a second one of them collides at the plain insert
        // below and fails the import.
        row.id = number(entry, "id").value_or(0);
        row.name = text(entry, "name").value_or(QString());
        row.usage = text(entry, "usage");
        row.usageLabel = text(entry, "usage_label");
        row.usageLabelFr = text(entry, "usage_label");
        row.isPreparation = flag(entry, "is_preparation", false);
        row.mode = text(entry, "mode");
        row.host = text(entry, "host");
        row.port = number(entry, "port");
        row.dots = number(entry, "dots");
        row.sortOrder = number(entry, "sort_order").value_or(0);
        row.language = text(entry, "language");
        row.arabicFontSize = number(entry, "arabic_font_size");
        const QString categories = encoded(entry, "category_ids", u"[]"_s);
        const QString items = encoded(entry, "item_ids", u"[]"_s);
        row.categoryIdsJson = categories;
        row.categoryIds = categories;
        row.itemIdsJson = items;
        row.itemIds = items;
        const auto updated = text(entry, "updated_at");
        row.updatedAt = updated ? parseTime(*updated) : std::nullopt;
        // A plain insert: two printers with one id fail the import instead of one hiding the other.
        insert(c, db.printers(), row);
    }
}

// Adds or overwrites rows and deletes none, so the caller decides whether old rows survive:
// replaceCatalogue empties the tables first, overwriteCatalogue does not. Run it inside a
// transaction, since a bad entry can fail after many rows are written.
void writeCatalogueRows(Connection &c, ZantoDatabase &db, const Json &answer, const QString &apiBase)
{
    if (const Json *menus = listMember(answer, "menus")) {
        for (const Json &menu : *menus) {
            // The menu a row belongs to comes from the nesting, not from a field of the row, so
            // this id is read before the three lists.
            const qint64 menuId = requiredInteger(menu, "id");
            MenusCompanion menuRow;
            menuRow.id = menuId;
            menuRow.name = text(menu, "name").value_or(QString());
            menuRow.namesJson = encoded(menu, "names", u"{}"_s);
            insertOrReplace(c, db.menus(), menuRow);
            if (const Json *categories = listMember(menu, "categories")) {
                for (const Json &category : *categories) {
                    CategoriesCompanion row;
                    row.id = requiredInteger(category, "id");
                    row.menuId = menuId;
                    row.name = text(category, "name").value_or(QString());
                    row.namesJson = encoded(category, "names", u"{}"_s);
                    row.imageUrl = imageColumn(category, apiBase);
                    row.sortOrder = number(category, "sort_order").value_or(0);
                    row.prepMinutes = number(category, "prep_minutes");
                    insertOrReplace(c, db.categories(), row);
                }
            }
            if (const Json *items = listMember(menu, "items")) {
                for (const Json &item : *items) {
                    ItemsCompanion row;
                    row.id = requiredInteger(item, "id");
                    row.menuId = menuId;
                    row.categoryId = number(item, "menu_category_id");
                    row.name = text(item, "name").value_or(QString());
                    row.namesJson = encoded(item, "names", u"{}"_s);
                    row.imageUrl = imageColumn(item, apiBase);
                    // An item's missing price stays unset and is not turned into 0; an option
                    // without a price_delta, by contrast, counts as adding 0.
                    row.priceCents = cents(item, "price");
                    row.unit = text(item, "unit").value_or(u"piece"_s);
                    row.sortOrder = number(item, "sort_order").value_or(0);
                    row.isActive = flag(item, "is_active", true);
                    row.optionIdsJson = encoded(item, "option_ids", u"[]"_s);
                    insertOrReplace(c, db.items(), row);
                }
            }
            if (const Json *options = listMember(menu, "options")) {
                for (const Json &option : *options) {
                    ItemOptionsCompanion row;
                    row.id = requiredInteger(option, "id");
                    row.menuId = menuId;
                    row.name = text(option, "name").value_or(QString());
                    row.namesJson = encoded(option, "names", u"{}"_s);
                    row.priceDeltaCents = cents(option, "price_delta").value_or(0);
                    row.isActive = flag(option, "is_active", true);
                    insertOrReplace(c, db.itemOptions(), row);
                }
            }
        }
    }
    if (const Json *tables = listMember(answer, "tables")) {
        for (const Json &table : *tables) {
            ZantoTablesCompanion row;
            row.id = requiredInteger(table, "id");
            row.code = text(table, "code").value_or(QString());
            row.name = text(table, "name").value_or(QString());
            row.menuId = number(table, "menu_id");
            row.capacity = number(table, "capacity");
            row.roomId = number(table, "room_id");
            row.roomName = text(table, "room_name");
            row.status = text(table, "status").value_or(u"free"_s);
            // A JSON null is stored as a database NULL; dumping it would write the text "null",
            // which a reader could take for a reservation.
            const Json *reservation = member(table, "reservation");
            row.reservationJson = reservation && !reservation->is_null()
                ? std::optional<QString>(fromStd(reservation->dump()))
                : std::nullopt;
            insertOrReplace(c, db.zantoTables(), row);
        }
    }
    if (const Json *staff = listMember(answer, "staff")) {
        // Within this loop member names the staff entry and hides the helper function of that
        // name.
        for (const Json &member : *staff) {
            StaffCompanion row;
            row.id = requiredInteger(member, "id");
            row.name = text(member, "name").value_or(QString());
            row.role = text(member, "role");
            // A missing permission is read as refused, while a missing is_active above is read as
            // active.
            row.canAcceptPayment = flag(member, "can_accept_payment", false);
            insertOrReplace(c, db.staff(), row);
        }
    }
}

// Walks objects and lists to any depth and ignores the keys: {"logo": "/l.png", "name": "Cafe"}
// yields one address, because "Cafe" has neither a scheme nor a leading slash. The caller's seen
// set keeps an address that a menu already gave from being listed twice.
void collectTexts(const Json &value, const QString &apiBase, QStringList &out, QSet<QString> &seen)
{
    if (value.is_string()) {
        const auto address = CatalogImport::_absoluteImageUrl(fromStd(value.get<std::string>()), apiBase);
        if (address && !seen.contains(*address)) {
            seen.insert(*address);
            out << *address;
        }
    } else if (value.is_object() || value.is_array()) {
        for (const Json &inner : value)
            collectTexts(inner, apiBase, out, seen);
    }
}

// The whole replacement: printers (when listed) and catalogue rows over emptied tables. The answer
// travels by pointer (a job is copied on its way to the worker) and is read and released on the
// worker, so a large catalogue never stalls the screen.
QCoro::Task<QStringList> replaceCatalogue(ZantoDatabase &db, Json answer, QString apiBase)
{
    auto shared = std::make_shared<Json>(std::move(answer));
    return db.transaction([&db, shared, apiBase = std::move(apiBase)](Connection &c) {
        const Json source = std::move(*shared);
        *shared = Json();
        // Emptying and refilling share the transaction, so a row that cannot be written leaves the
        // former catalogue in place. Printers are emptied even when the answer has no such list;
        // in _importPrinters a missing list leaves them alone.
        deleteWhere(c, db.items());
        deleteWhere(c, db.categories());
        deleteWhere(c, db.itemOptions());
        deleteWhere(c, db.menus());
        deleteWhere(c, db.zantoTables());
        deleteWhere(c, db.staff());
        deleteWhere(c, db.printers());
        const Json *printers = member(source, "printers");
        if (printers && printers->is_array())
            insertPrinters(c, db, *printers);
        writeCatalogueRows(c, db, source, apiBase);
        return CatalogImport::imageAddresses(source, apiBase);
    });
}

QCoro::Task<QStringList> overwriteCatalogue(ZantoDatabase &db, Json answer, QString apiBase)
{
    auto shared = std::make_shared<Json>(std::move(answer));
    return db.transaction([&db, shared, apiBase = std::move(apiBase)](Connection &c) {
        const Json source = std::move(*shared);
        *shared = Json();
        writeCatalogueRows(c, db, source, apiBase);
        return CatalogImport::imageAddresses(source, apiBase);
    });
}

QCoro::Task<void> replacePrinters(ZantoDatabase &db, Json printers)
{
    return db.transaction([&db, printers = std::move(printers)](Connection &c) { insertPrinters(c, db, printers); });
}

// The small members that the configuration and the cursors read, copied before the whole answer
// goes to the worker.
Json configurationPart(const Json &answer)
{
    // A key has to be named here to reach the configuration or the bootstrap cursors: both
    // configFromBootstrap and _mergeServerConfig are given this extract, not the full answer. A
    // new setting read there needs its key added to this list.
    Json part = Json::object();
    for (const char *key : {"currency", "currencies", "payment_currencies", "client", "images", "settings",
                            "delivery_methods", "data_owner", "target_url", "server_time", "revision"}) {
        if (const Json *value = member(answer, key))
            part[key] = *value;
    }
    return part;
}

// Stores a cursor; nothing for none (the stored value stays).
QCoro::Task<void> rememberState(ZantoDatabase &db, QString key, std::optional<QString> value)
{
    return db.run([&db, key = std::move(key), value = std::move(value)](Connection &c) {
        if (!value || value->isEmpty())
            return;
        writeSyncState(c, db, key, *value);
    });
}

QCoro::Task<> cacheImage(HttpClientFactory *factory, QString address)
{
    co_await LocalImageCache::ensureCached(*factory, std::move(address));
}

Json valueOr(const Json &answer, const char *key, Json fallback)
{
    const Json *value = member(answer, key);
    return value && !value->is_null() ? *value : fallback;
}

std::optional<QString> ticketModeOf(const Json &answer)
{
    const Json *settings = member(answer, "settings");
    const Json *mode = settings ? member(*settings, "ticket_number_mode") : nullptr;
    if (!mode || !mode->is_string())
        return std::nullopt;
    return fromStd(mode->get<std::string>());
}

} // namespace

CatalogImport::CatalogImport(ZantoApi &api, ZantoDatabase &database, SettingsRepository &settings,
                             CustomerRepository &customers, const Clock &clock, ImageCacheStarter startImageCaching)
    : _api(api), _database(database), _settings(settings), _customers(customers), _clock(clock),
      _startImageCaching(std::move(startImageCaching))
{
    // Without an injected starter, each address gets a detached task that the import does not wait
    // for. The lambda keeps a pointer to the api's factory, so the api must outlive those tasks.
    if (!_startImageCaching)
        _startImageCaching = [factory = &api.httpFactory()](const QString &address) {
            runDetached(cacheImage(factory, address));
        };
}

// Takes full http and https addresses as they are, apart from trimming, and puts paths with a
// leading slash on the API origin. Other texts, such as "img/a.png", give none, which lets
// collectTexts use it as a filter for arbitrary strings.
std::optional<QString> CatalogImport::_absoluteImageUrl(const QString &url, const QString &apiBaseUrl)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.startsWith(u"http://"_s) || trimmed.startsWith(u"https://"_s))
        return trimmed;
    if (!trimmed.startsWith(u'/'))
        return std::nullopt;
    // Joined as text on the API origin, so "//other-host/x" stays a path on our own server.
    const QUrl base(apiBaseUrl);
    if (!base.isValid() || base.host().isEmpty())
        return std::nullopt;
    // Scheme, host and port remain: with a base path of /api/v1, "/img/a.png" becomes the origin
    // plus /img/a.png, not /api/v1/img/a.png. Credentials in the base are cut off and do not end
    // up in stored picture addresses.
    return base.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
               .toString()
        + trimmed;
}

QStringList CatalogImport::imageAddresses(const Json &answer, const QString &apiBaseUrl)
{
    QStringList addresses;
    QSet<QString> seen;
    auto add = [&](const Json &entry) {
        const Json *raw = member(entry, "image_url");
        if (!raw || !raw->is_string())
            return;
        const auto address = _absoluteImageUrl(fromStd(raw->get<std::string>()), apiBaseUrl);
        if (address && !seen.contains(*address)) {
            seen.insert(*address);
            addresses << *address;
        }
    };
    const Json *menus = member(answer, "menus");
    if (menus && menus->is_array()) {
        for (const Json &menu : *menus) {
            for (const char *list : {"categories", "items"}) {
                const Json *entries = member(menu, list);
                if (entries && entries->is_array())
                    for (const Json &entry : *entries)
                        add(entry);
            }
        }
    }
    for (const char *key : {"images", "client"}) {
        if (const Json *value = member(answer, key))
            collectTexts(*value, apiBaseUrl, addresses, seen);
    }
    return addresses;
}

void CatalogImport::startCaching(const QStringList &addresses) const
{
    for (const QString &address : addresses)
        _startImageCaching(address);
}

// Seconds to add to the local clock to get server time, negative when the server is behind. The
// division drops the fraction towards zero: 2900 ms gives 2 and -2900 ms gives -2.
qint64 CatalogImport::offsetTo(const QDateTime &serverTime) const
{
    return (serverTime.toMSecsSinceEpoch() - _clock.nowUtc().toMSecsSinceEpoch()) / 1000;
}

// Builds the configuration from nothing, with a default for each missing key, so no earlier value
// is carried over; _mergeServerConfig is the one that keeps them.
Json CatalogImport::configFromBootstrap(const Json &answer) const
{
    Json config = Json::object();
    // The top-level currency wins, then the one inside settings, then MAD; a null at either level
    // moves on to the next.
    Json currency = valueOr(answer, "currency", Json());
    if (currency.is_null()) {
        const Json *settings = member(answer, "settings");
        currency = settings ? valueOr(*settings, "currency", Json()) : Json();
    }
    config["currency"] = currency.is_null() ? Json("MAD") : currency;
    config["currencies"] = valueOr(answer, "currencies", Json::array());
    config["payment_currencies"] = valueOr(answer, "payment_currencies", Json::array());
    config["client"] = valueOr(answer, "client", Json::object());
    config["images"] = valueOr(answer, "images", Json::object());
    const Json *settings = member(answer, "settings");
    config["settings"] = settings && settings->is_object() ? *settings : Json::object();
    config["delivery_methods"] = valueOr(answer, "delivery_methods", Json::array());
    config["data_owner"] = valueOr(answer, "data_owner", "cloud");
    config["target_url"] = valueOr(answer, "target_url", "");
    config["server_time"] = valueOr(answer, "server_time", "");
    const Json *serverTime = member(answer, "server_time");
    const auto parsed = serverTime && serverTime->is_string()
        ? parseTime(fromStd(serverTime->get<std::string>()))
        : std::nullopt;
    // An absent or unreadable time gives 0, which takes the local clock as equal to the server's.
    config["server_offset_seconds"] = parsed ? offsetTo(*parsed) : 0;
    return config;
}

QCoro::Task<void> CatalogImport::_persistConfig(Json answer)
{
    const Json source = std::move(answer);
    co_await _settings.saveTerminalConfig(configFromBootstrap(source));
    if (const auto mode = ticketModeOf(source)) {
        co_await _settings.adoptServerTicketNumberMode(*mode);
    }
}

// Starts from the stored configuration and overwrites what the answer carries, so a short changes
// answer does not reset the rest. data_owner and target_url are not taken over here.
QCoro::Task<void> CatalogImport::_mergeServerConfig(Json answer)
{
    const Json source = std::move(answer);
    Json config = co_await _settings.terminalConfig();
    if (!config.is_object())
        config = Json::object();
    for (const char *key : {"currency", "currencies", "payment_currencies", "client", "images"}) {
        const Json *value = member(source, key);
        if (value && !value->is_null())
            config[key] = *value;
    }
    const Json *settings = member(source, "settings");
    if (settings && settings->is_object()) {
        // Merged one level deep: stored {"a": 1, "b": 2} with an incoming {"b": 3} gives {"a": 1,
        // "b": 3}. An object nested under a key is replaced whole, and a null inside settings does
        // overwrite, unlike the nulls skipped above.
        Json merged = config.contains("settings") && config["settings"].is_object() ? config["settings"] : Json::object();
        for (const auto &[key, value] : settings->items())
            merged[key] = value;
        config["settings"] = merged;
    }
    const Json *methods = member(source, "delivery_methods");
    // An empty list passes this test and clears the stored methods; null or another type leaves
    // them.
    if (methods && methods->is_array())
        config["delivery_methods"] = *methods;
    const Json *serverTime = member(source, "server_time");
    if (serverTime && serverTime->is_string()) {
        // Time and offset change together or not at all: a text that cannot be parsed leaves the
        // former pair.
        if (const auto parsed = parseTime(fromStd(serverTime->get<std::string>()))) {
            config["server_time"] = *serverTime;
            config["server_offset_seconds"] = offsetTo(*parsed);
        }
    }
    co_await _settings.saveTerminalConfig(config);
    if (const auto mode = ticketModeOf(source)) {
        co_await _settings.adoptServerTicketNumberMode(*mode);
    }
}

QCoro::Task<void> CatalogImport::_importPrinters(Json printers)
{
    // A missing list arrives as JSON null and leaves the printers alone, while an empty list
    // clears them.
    if (!printers.is_array())
        co_return;
    co_await replacePrinters(_database, std::move(printers));
}

QCoro::Task<void> CatalogImport::refreshCatalog()
{
    // Names the phase for the log, so that a failed request can be told from an answer that could
    // not be stored.
    QString step = u"bootstrap request"_s;
    std::exception_ptr failure;
    try {
        Json answer = co_await _api.bootstrap();
        step = u"bootstrap answer"_s;
        co_await applyBootstrap(std::move(answer));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    appendCatalogError(_clock.nowLocal(), describeFailure(failure, u"Unknown failure"_s),
                       u"CatalogImport::refreshCatalog ("_s + step + u')');
    std::rethrow_exception(failure);
}

QCoro::Task<void> CatalogImport::applyBootstrap(Json answer)
{
    // Handed over by pointer: a coroutine frame may copy a by-value parameter, and a large
    // catalogue copied on the UI thread would stall the screen.
    return _applyBootstrap(std::make_shared<Json>(std::move(answer)));
}

QCoro::Task<void> CatalogImport::_applyBootstrap(std::shared_ptr<Json> answer)
{
    Json source = std::move(*answer);
    answer.reset();
    if (!source.is_object())
        throw InvalidDataError(u"Server data: the bootstrap answer is not an object."_s);
    // An answer with neither menus nor tables is dropped whole before anything is emptied: rows,
    // configuration and cursors stay as they were. One with tables alone passes, and the old menus
    // are then removed.
    if (isEmptyList(source, "menus") && isEmptyList(source, "tables"))
        co_return;
    Json customers;
    if (const auto it = source.find("customers"); it != source.end())
        customers = std::move(*it);
    // Customers and the configuration part are taken out first because the next call moves source
    // away for good.
    const Json rest = configurationPart(source);
    const QStringList addresses = co_await replaceCatalogue(_database, std::move(source), _api.baseUrl());
    startCaching(addresses);
    co_await _customers.applyCustomers(std::move(customers));
    co_await _persistConfig(rest);
    // Cursors come last: if customers or configuration fail, the old values stay and the next
    // changes request starts from the former time.
    co_await rememberState(_database, kRevisionKey, cursorText(rest, "revision"));
    co_await rememberState(_database, kSinceKey, cursorText(rest, "server_time"));
}

QCoro::Task<void> CatalogImport::_refreshCatalogIfChanged()
{
    const std::optional<QString> since = co_await readSyncState(_database, kSinceKey);
    Json answer = co_await _api.catalogChanges(since);
    co_await applyCatalogChanges(std::move(answer));
}

QCoro::Task<void> CatalogImport::applyCatalogChanges(Json answer)
{
    Json source = std::move(answer);
    if (!source.is_object())
        throw InvalidDataError(u"Server data: the catalogue changes answer is not an object."_s);
    // Configuration and printers are applied whatever the revision says; it guards the catalogue
    // rows alone.
    co_await _mergeServerConfig(configurationPart(source));
    const Json *printers = member(source, "printers");
    co_await _importPrinters(printers ? *printers : Json());
    // Both cursors are read before source is moved into overwriteCatalogue.
    const auto revision = cursorText(source, "revision");
    const auto serverTime = cursorText(source, "server_time");
    if (revision) {
        const std::optional<QString> stored = co_await readSyncState(_database, kRevisionKey);
        // No stored revision also counts as different, so the rows are written. With "7" stored
        // and "7" received they are skipped, as they are when the answer has no revision.
        if (stored != revision) {
            const QStringList addresses = co_await overwriteCatalogue(_database, std::move(source), _api.baseUrl());
            startCaching(addresses);
            // Stored after the rows: if writing them fails, the old revision remains and the next
            // answer is compared with it again.
            co_await rememberState(_database, kRevisionKey, revision);
        }
    }
    // Moved forward even when the rows were skipped, so the next request asks from this answer's
    // time; without a server_time the old one stays.
    co_await rememberState(_database, kSinceKey, serverTime);
}
