#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class CustomerRepository;
class SettingsRepository;
class ZantoApi;
class ZantoDatabase;

// Starts caching one catalogue picture; the result is not waited for.
using ImageCacheStarter = std::function<void(const QString &address)>;

// The catalogue, tables, staff, printers, customers and terminal configuration from the back
// office: the full reload from the bootstrap answer and the incremental step of the sync cycle.
// Every catalogue write runs on the database worker as one transaction.
class CatalogImport final
{
public:
    // `startImageCaching` defaults to LocalImageCache::ensureCached with the API client's factory,
    // detached.
    CatalogImport(ZantoApi &api, ZantoDatabase &database, SettingsRepository &settings,
                  CustomerRepository &customers, const Clock &clock, ImageCacheStarter startImageCaching = {});

    // Replaces the catalogue with the bootstrap answer; a failure is logged to "catalog_error.log"
    // and raised. An answer without menus and tables changes nothing.
    QCoro::Task<void> refreshCatalog();
    // Applies the changes since the last catalogue answer; "catalog_since" only moves once every
    // step of the answer has been applied.
    QCoro::Task<void> _refreshCatalogIfChanged();

    // The steps, public for the sync worker and the tests.
    QCoro::Task<void> applyBootstrap(Json answer);
    QCoro::Task<void> applyCatalogChanges(Json answer);
    QCoro::Task<void> _persistConfig(Json answer);
    QCoro::Task<void> _mergeServerConfig(Json answer);
    QCoro::Task<void> _importPrinters(Json printers);

    // A trimmed absolute http(s) address as it is; a "/" path on the API origin; none otherwise.
    [[nodiscard]] static std::optional<QString> _absoluteImageUrl(const QString &url, const QString &apiBaseUrl);
    // The distinct picture addresses of an answer: categories and items of every menu, then every
    // text inside "images" and "client".
    [[nodiscard]] static QStringList imageAddresses(const Json &answer, const QString &apiBaseUrl);

private:
    QCoro::Task<void> _applyBootstrap(std::shared_ptr<Json> answer);
    void startCaching(const QStringList &addresses) const;
    [[nodiscard]] Json configFromBootstrap(const Json &answer) const;
    [[nodiscard]] qint64 offsetTo(const QDateTime &serverTime) const;

    ZantoApi &_api;
    ZantoDatabase &_database;
    SettingsRepository &_settings;
    CustomerRepository &_customers;
    const Clock &_clock;
    ImageCacheStarter _startImageCaching;
};
