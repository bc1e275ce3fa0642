#pragma once

#include "core/json.h"

#include <QAbstractHttpServer>
#include <QRandomGenerator>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <functional>
#include <optional>
#include <vector>

class QTcpSocket;

// One request as the fake back office received it.
struct RecordedRequest
{
    QByteArray method;
    QString path;     // without the API prefix, still percent-encoded: "/pair/abc/claim"
    QString rawQuery; // as sent, still percent-encoded
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    [[nodiscard]] bool hasHeader(const QByteArray &name) const;
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    // The decoded value of a query parameter ('+' stays '+'), or none.
    [[nodiscard]] std::optional<QString> queryValue(const QString &key) const;
    [[nodiscard]] QStringList queryKeys() const;
    // The body as JSON (discarded value when it is not JSON).
    [[nodiscard]] Json json() const;
};

// What the fake answers to one request.
struct FakeReply
{
    enum class Kind { Answer, Stall, Drop };
    Kind kind = Kind::Answer;
    int status = 200;
    QByteArray body;
    int delayMs = 0; // answer after this long (the request still counts as received at once)
    QByteArray contentType = "application/json";

    static FakeReply json(const Json &body, int status = 200);
    static FakeReply raw(QByteArray body, int status = 200);
    static FakeReply empty(int status = 200);
    static FakeReply withStatus(int status, const Json &body = Json::object());
    static FakeReply stall(); // never answers; the connection stays open
    static FakeReply drop();  // closes the connection without an answer
    [[nodiscard]] FakeReply delayedBy(int ms) const;
};

// An HTTP server on 127.0.0.1 (port chosen by the system) that plays the back office: every route
// of the API with plausible answers, recorded requests, and per-route or global replacements of
// the answer (statuses, empty bodies, wrong JSON, stalls, dropped connections). Routes are a
// table keyed by method and path pattern (":name" matches one segment); add or replace routes
// with setRoute. The demo back office serves its restaurant through it; the tests script it.
class FakeBackOffice final : public QAbstractHttpServer
{
    Q_OBJECT

public:
    using Handler = std::function<FakeReply(const RecordedRequest &, const QHash<QString, QString> &)>;

    static constexpr const char *apiPrefix = "/api/v1/zanto";

    explicit FakeBackOffice(QObject *parent = nullptr);
    ~FakeBackOffice() override;

    // Serves TLS with this configuration (call before start).
    void useTls(const QSslConfiguration &configuration);
    // Listens on 127.0.0.1, on the port given (0: one the system chooses). False when it cannot.
    [[nodiscard]] bool start(quint16 port = 0);
    [[nodiscard]] quint16 port() const { return _port; }
    // "http://127.0.0.1:port" (https with TLS): the server origin to hand to the client.
    [[nodiscard]] QString origin() const;

    void setRoute(const QByteArray &method, const QString &pattern, Handler handler);
    // Every request to this route gets reply until clearOverrides().
    void overrideRoute(const QByteArray &method, const QString &pattern, FakeReply reply);
    // Every request of any route gets reply until clearOverrides().
    void overrideAll(FakeReply reply);
    void clearOverrides();

    // When set, requests outside pairing without "Authorization: Bearer <token>" get 401.
    void requireTerminalToken(std::optional<QString> token) { _requiredToken = std::move(token); }

    // Called with each request and the reply chosen for it, before the reply goes out.
    std::function<void(const RecordedRequest &, const FakeReply &)> onAnswered;

    [[nodiscard]] const QList<RecordedRequest> &requests() const { return _requests; }
    [[nodiscard]] QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &path) const;
    [[nodiscard]] std::optional<RecordedRequest> lastRequest() const;
    void clearRequests() { _requests.clear(); }

    // Random faults on every route: 5xx statuses, stalls, dropped connections and malformed
    // bodies, about `rate` of the requests, from a seeded generator so a run can be replayed.
    // Half of the faults strike after the request took effect (an answer lost on the way back).
    // With `slowestMs` above 0, some faults are slow answers instead: the right answer, sent
    // 1 to `slowestMs` ms late.
    void failAtRandom(quint32 seed, double rate, int slowestMs = 0);
    void stopFailing() { _faultRate = 0.0; }
    [[nodiscard]] int faultsServed() const { return _faultsServed; }

    // State behind the default routes.
    QString pairingStatus = QStringLiteral("pending");
    QString issuedTerminalToken = QStringLiteral("terminal-token-1");
    QString acceptedPin = QStringLiteral("1234");
    // The e-mail sign-in the default /login route accepts (the password compared exactly).
    QString acceptedEmail = QStringLiteral("amina@example.ma");
    QString acceptedPassword = QStringLiteral(" s3cret pass ");
    // The answer of an accepted sign-in.
    Json signInAnswer = Json{{"staff", {{"id", 7}, {"name", "Amina"}, {"role", "cashier"}}},
                             {"staff_token", "staff-token-7"}};
    // Heartbeat member "target_options" (the origins a change of server may pick); null leaves it out.
    Json targetOptions;
    qint64 revision = 1;
    // When set, the answers of GET /bootstrap, /catalog/changes and /sync/pull (the demo's
    // restaurant and the tests' catalogue generator give realistic catalogues).
    std::optional<Json> bootstrapAnswer;
    std::optional<Json> catalogChangesAnswer;
    std::optional<Json> pullAnswer;

    // Heartbeat answer members; a null value leaves the member out.
    Json ordersResetAt;
    Json zantoActions;
    Json staffSession;

    // The ticket numbering mode kept by PUT /settings.
    QString ticketNumberMode = QStringLiteral("server");

    // Push: idempotent by operation uuid. An operation seen for the first time is accepted
    // ("applied", a new "subject_id", and a new "number" for "order.created"); a repeated uuid is
    // answered "duplicate" with the same ids. pushScript, when set, may answer an operation that
    // was not accepted yet otherwise: the entry to send (accepted when its "status" is "applied"),
    // a null value to leave the operation out of "results", or none for the default.
    std::function<std::optional<Json>(const Json &operation)> pushScript;
    // Accepted operations, in the order the server accepted them.
    [[nodiscard]] const Json &pushedOperations() const { return _pushed; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route
    {
        QByteArray method;
        QStringList segments;
        Handler handler;
        std::optional<FakeReply> override;
    };
    void installDefaultRoutes();
    Route *findRoute(const QByteArray &method, const QString &path, QHash<QString, QString> &params);
    FakeReply answer(const RecordedRequest &request);
    FakeReply routeAnswer(const RecordedRequest &request, Route *route, const QHash<QString, QString> &params);
    static void respond(QTcpSocket *socket, const FakeReply &reply);
    FakeReply push(const RecordedRequest &request);
    std::optional<FakeReply> randomFault(const RecordedRequest &request, Route *route,
                                         const QHash<QString, QString> &params, int &lateByMs);

    std::vector<Route> _routes;
    std::optional<FakeReply> _overrideAll;
    std::optional<QString> _requiredToken;
    QList<RecordedRequest> _requests;
    Json _pushed = Json::array();
    QHash<QString, Json> _pushResults;
    qint64 _nextSubjectId = 1000;
    qint64 _nextOrderNumber = 0;
    QRandomGenerator _random;
    double _faultRate = 0.0;
    int _slowestMs = 0;
    int _faultsServed = 0;
    quint16 _port = 0;
    bool _tls = false;
};
