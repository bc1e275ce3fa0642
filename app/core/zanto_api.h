#pragma once

#include "app_config.h"
#include "json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class HttpClientFactory;

// Gives a stored token, or none. Read again before every request.
using ApiTokenReader = std::function<QCoro::Task<std::optional<QString>>()>;
// Gives the application's version text, or none when the platform cannot tell.
using ApiVersionReader = std::function<std::optional<QString>()>;

struct ZantoApiTimeouts
{
    // Until the request has been sent (connection, proxy and TLS included).
    std::chrono::milliseconds connect = std::chrono::seconds(10);
    // Longest silence while the answer is awaited or read.
    std::chrono::milliseconds receive = std::chrono::seconds(20);
};

struct ZantoApiOptions
{
    HttpClientFactory *factory = nullptr; // the process-wide factory when null
    ZantoApiTimeouts timeouts;
    ApiVersionReader versionReader; // the platform's version when empty
};

// The client of the back-office API: one operation per endpoint, each one request. Failures are
// exceptions: HttpFailure for a status outside 2xx or no response at all, InvalidDataError for an
// answer of the wrong shape. Several operations may run at once; an operation in flight keeps the
// client's connections alive even when this object is destroyed.
class ZantoApi final
{
public:
    ZantoApi(AppConfig config, ApiTokenReader staffTokenReader, ApiTokenReader terminalTokenReader,
             ZantoApiOptions options = {});
    ~ZantoApi();
    Q_DISABLE_COPY_MOVE(ZantoApi)

    [[nodiscard]] QString baseUrl() const;
    // The factory its client was made by: other requests of the same origin's data (catalogue
    // pictures) are made by it too, with the same proxy and trust.
    [[nodiscard]] HttpClientFactory &httpFactory() const;

    [[nodiscard]] QCoro::Task<Json> pull(std::optional<QString> since, bool full);
    [[nodiscard]] QCoro::Task<Json> catalogChanges(std::optional<QString> since);
    // The answer's "results" list (empty when the server sent none).
    [[nodiscard]] QCoro::Task<Json> push(Json operations);
    // The mode the server kept.
    [[nodiscard]] QCoro::Task<QString> updateTicketNumberMode(QString mode);
    [[nodiscard]] QCoro::Task<Json> heartbeat(std::optional<qint64> staffId = std::nullopt);
    // The answer's "staff" object (empty when the server sent none).
    [[nodiscard]] QCoro::Task<Json> staffInfo(qint64 staffId);
    [[nodiscard]] QCoro::Task<Json> bootstrap();
    [[nodiscard]] QCoro::Task<> logout(qint64 staffId);
    [[nodiscard]] QCoro::Task<Json> pairStart(QString deviceUuid);
    [[nodiscard]] QCoro::Task<Json> pairStatus(QString pairingUuid);
    // The terminal token; none on 409, an empty answer or an answer without one.
    [[nodiscard]] QCoro::Task<std::optional<QString>> pairClaim(QString pairingUuid,
                                                               std::optional<QString> secret);
    [[nodiscard]] QCoro::Task<Json> printJobs();
    [[nodiscard]] QCoro::Task<Json> recentPhoneNumbers(int offset);
    // The answer's "customers" list (empty when the server sent none).
    [[nodiscard]] QCoro::Task<Json> searchCustomers(QString query);
    // None on 401, 422 or an empty answer.
    [[nodiscard]] QCoro::Task<std::optional<Json>> login(std::optional<QString> pin,
                                                         std::optional<QString> email,
                                                         std::optional<QString> password);
    [[nodiscard]] QCoro::Task<> printOrderLabels(qint64 serverOrderId);
    [[nodiscard]] QCoro::Task<Json> mergeSessions(qint64 waiterId, QList<qint64> sessionIds,
                                                  bool keepOpen);
    // The stored terminal token, with no request.
    [[nodiscard]] QCoro::Task<std::optional<QString>> readToken();

    // Whether a back office answers at another origin: its heartbeat asked with GET on a client of
    // its own, without any credential (a token must not reach a server that is not the
    // terminal's yet); any status below 500 passes. Never fails.
    [[nodiscard]] static QCoro::Task<bool> answersAt(HttpClientFactory &factory, QString origin,
                                                     ZantoApiTimeouts timeouts);

    struct State;
    struct Call
    {
        QByteArray method;
        QString path;
        QList<QPair<QString, QString>> query;
        std::optional<Json> body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };

private:
    std::shared_ptr<State> _state;
};
