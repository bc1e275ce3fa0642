/*
 * Answers HTTP requests on the loopback address from a route table and records each one first. A
 * request goes from handleRequest, which strips the API prefix, to answer, which settles on a
 * global override, a random fault or the matching route, and then to respond, which writes the
 * HTTP text to the socket by hand. The default handlers read the public fields when a request
 * arrives, so a changed field shows in the next answer. Call useTls before start, and origin after
 * it, because the port is known only once listening has begun.
 */
#include "demo/fake_back_office.h"

#include "core/crypto_lifetime.h"
#include "core/http_method_name.h"

#include <QDateTime>

#include <algorithm>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// A code outside this list still gets a phrase, "Status", so the status line always has its three
// parts.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// UTC in whole seconds, so the text ends in "Z".
std::string nowIso()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
}
} // namespace

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The first match wins when a header is repeated. An absent header and an empty one both give an
// empty result; hasHeader tells them apart.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

std::optional<QString> RecordedRequest::queryValue(const QString &key) const
{
    // Splitting comes before decoding, so an encoded "%26" or "%3D" inside a value does not cut
    // it. For "a=1&b", the key "a" gives "1", "b" gives a present but empty value, and "c" gives
    // none.
    const QStringList pairs = rawQuery.split(u'&', Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        const qsizetype eq = pair.indexOf(u'=');
        const QString name = QUrl::fromPercentEncoding(pair.left(eq < 0 ? pair.size() : eq).toUtf8());
        if (name == key)
            return eq < 0 ? QString() : QUrl::fromPercentEncoding(pair.mid(eq + 1).toUtf8());
    }
    return std::nullopt;
}

QStringList RecordedRequest::queryKeys() const
{
    QStringList keys;
    const QStringList pairs = rawQuery.split(u'&', Qt::SkipEmptyParts);
    // Keys keep the order of the request and repeat when it repeats them; a pair without "="
    // counts as a key as a whole.
    for (const QString &pair : pairs)
        keys.append(QUrl::fromPercentEncoding(pair.section(u'=', 0, 0).toUtf8()));
    return keys;
}

Json RecordedRequest::json() const
{
    // The last argument turns exceptions off. A discarded value is not an object, which is why
    // handlers test is_object() before they look at members.
    return Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
}

FakeReply FakeReply::json(const Json &body, int status)
{
    return raw(QByteArray::fromStdString(body.dump()), status);
}

FakeReply FakeReply::raw(QByteArray body, int status)
{
    FakeReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

FakeReply FakeReply::empty(int status)
{
    return raw({}, status);
}

FakeReply FakeReply::withStatus(int status, const Json &body)
{
    return json(body, status);
}

FakeReply FakeReply::stall()
{
    FakeReply reply;
    reply.kind = Kind::Stall;
    return reply;
}

FakeReply FakeReply::drop()
{
    FakeReply reply;
    reply.kind = Kind::Drop;
    return reply;
}

FakeReply FakeReply::delayedBy(int ms) const
{
    // Works on a copy, so one prepared reply can be reused with several delays. Only an Answer
    // looks at the delay; a stall or a drop ignores it.
    FakeReply reply = *this;
    reply.delayMs = ms;
    return reply;
}

namespace {

// The server's default TLS configuration, built with it, loads Qt's TLS and with it libcrypto: the
// choice of its clean-up is made first.
QObject *keepingCrypto(QObject *parent)
{
    CryptoLifetime::keepUntilProcessEnd();
    return parent;
}

} // namespace

// The helper runs while the base class argument is evaluated, before the base constructor starts.
// A call in the body would come after the TLS configuration was built.
FakeBackOffice::FakeBackOffice(QObject *parent) : QAbstractHttpServer(keepingCrypto(parent))
{
    installDefaultRoutes();
}

FakeBackOffice::~FakeBackOffice() = default;

void FakeBackOffice::useTls(const QSslConfiguration &configuration)
{
    sslSetup(configuration);
    // Only origin() reads this flag, to choose between the https and http schemes.
    _tls = true;
}

bool FakeBackOffice::start(quint16 port)
{
    // listen returns the port actually bound, which is how a request for port 0 learns the
    // system's choice, and 0 on failure.
    _port = listen(QHostAddress::LocalHost, port);
    return _port != 0;
}

QString FakeBackOffice::origin() const
{
    return (_tls ? u"https://127.0.0.1:"_s : u"http://127.0.0.1:"_s) + QString::number(_port);
}

void FakeBackOffice::setRoute(const QByteArray &method, const QString &pattern, Handler handler)
{
    // Empty parts are dropped, so a leading or trailing slash makes no difference. Patterns are
    // compared as text: "/pair/:uuid" and "/pair/:id" are two separate routes.
    const QStringList segments = pattern.split(u'/', Qt::SkipEmptyParts);
    for (Route &route : _routes) {
        if (route.method == method && route.segments == segments) {
            // Only the handler is replaced; an override already set on the route stays in force
            // until clearOverrides().
            route.handler = std::move(handler);
            return;
        }
    }
    _routes.push_back(Route{method, segments, std::move(handler), std::nullopt});
}

void FakeBackOffice::overrideRoute(const QByteArray &method, const QString &pattern, FakeReply reply)
{
    const QStringList segments = pattern.split(u'/', Qt::SkipEmptyParts);
    for (Route &route : _routes) {
        if (route.method == method && route.segments == segments) {
            route.override = std::move(reply);
            return;
        }
    }
    // A pattern not in the table yet gets a route without a handler. It stays there after
    // clearOverrides() and then answers 404 through routeAnswer.
    _routes.push_back(Route{method, segments, {}, std::move(reply)});
}

void FakeBackOffice::overrideAll(FakeReply reply)
{
    _overrideAll = std::move(reply);
}

void FakeBackOffice::clearOverrides()
{
    _overrideAll.reset();
    for (Route &route : _routes)
        route.override.reset();
}

QList<RecordedRequest> FakeBackOffice::requestsTo(const QByteArray &method, const QString &path) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : _requests) {
        // The path must be given as recorded: without the API prefix or the query, and still
        // percent-encoded.
        if (request.method == method && request.path == path)
            found.append(request);
    }
    return found;
}

std::optional<RecordedRequest> FakeBackOffice::lastRequest() const
{
    if (_requests.isEmpty())
        return std::nullopt;
    return _requests.constLast();
}

// Fills params only from the winning route. The pointer refers into _routes and lasts until that
// vector grows, so a handler must not add routes while it runs.
FakeBackOffice::Route *FakeBackOffice::findRoute(const QByteArray &method, const QString &path,
                                                 QHash<QString, QString> &params)
{
    // The route with the fewest ":name" segments wins, so "/pair/p/claim" beats "/pair/:uuid/claim".
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    Route *best = nullptr;
    qsizetype bestParams = 0;
    for (Route &route : _routes) {
        if (route.method != method || route.segments.size() != segments.size())
            continue;
        // Collected per candidate, so a route that fails on a later segment leaves nothing behind
        // in params.
        QHash<QString, QString> found;
        bool matches = true;
        for (qsizetype i = 0; i < segments.size() && matches; ++i) {
            const QString &expected = route.segments.at(i);
            // A ":name" segment takes any text and stores it decoded: "/staff/7" against
            // "/staff/:id" gives id = "7". Literal segments are compared in their encoded form.
            if (expected.startsWith(u':'))
                found.insert(expected.mid(1), QUrl::fromPercentEncoding(segments.at(i).toUtf8()));
            else
                matches = expected == segments.at(i);
        }
        // The strict comparison keeps the route added first when two match with the same number of
        // parameters.
        if (matches && (!best || found.size() < bestParams)) {
            best = &route;
            bestParams = found.size();
            params = found;
        }
    }
    return best;
}

void FakeBackOffice::failAtRandom(quint32 seed, double rate, int slowestMs)
{
    // Seeding restarts the sequence, so the same requests in the same order meet the same faults.
    // The count of served faults carries on.
    _random.seed(seed);
    _faultRate = rate;
    _slowestMs = std::max(0, slowestMs);
}

// Returns the faulty reply to send, or none for the normal path. A slow answer is also none, but
// with lateByMs set for answer() to apply.
std::optional<FakeReply> FakeBackOffice::randomFault(const RecordedRequest &request, Route *route,
                                                     const QHash<QString, QString> &params, int &lateByMs)
{
    // The draw lies in [0, 1), so a rate of 1 hits every request. A rate of 0 returns before
    // drawing and leaves the sequence where it was.
    if (_faultRate <= 0.0 || _random.generateDouble() >= _faultRate)
        return std::nullopt;
    ++_faultsServed;
    // With slow answers on, about one fault in seven is one. bounded(200) gives 0 to 199, so
    // adding 1 makes the delay 1 to 200 ms.
    if (_slowestMs > 0 && _random.bounded(7) == 0) {
        lateByMs = 1 + int(_random.bounded(_slowestMs));
        return std::nullopt;
    }
    // For a push this stores the accepted operations before the reply is lost, so a client that
    // sends them again is answered "duplicate".
    if (route && route->handler && _random.bounded(2) == 1)
        (void)route->handler(request, params); // took effect; the answer is lost below
    switch (_random.bounded(6)) {
    case 0: return FakeReply::withStatus(500, Json{{"message", "boom"}});
    case 1: return FakeReply::withStatus(503);
    case 2: return FakeReply::stall();
    case 3: return FakeReply::drop();
    // This body is cut off and the next one is HTML, yet both go out with status 200 and the JSON
    // content type, so only parsing the body reveals the fault.
    case 4: return FakeReply::raw("{\"results\": [", 200);
    default: return FakeReply::raw("<html>proxy error</html>", 200);
    }
}

FakeReply FakeBackOffice::push(const RecordedRequest &request)
{
    const Json body = request.json();
    if (!body.is_object() || !body.contains("operations") || !body["operations"].is_array())
        return FakeReply::withStatus(422, {{"message", "operations missing"}});
    Json results = Json::array();
    for (const Json &operation : body["operations"]) {
        // A missing uuid, or one that is not a string, becomes empty text instead of raising an
        // exception.
        const QString uuid = operation.is_object() && operation.contains("uuid")
                && operation["uuid"].is_string()
            ? fromStd(operation["uuid"].get<std::string>())
            : QString();
        // Only the status of the stored entry changes, so the ids stay the same: an order first
        // answered with subject_id 1001 and number 1 gets both again. The operation is not added
        // to _pushed twice, even when the repeat is in the same batch.
        if (const auto known = _pushResults.constFind(uuid); known != _pushResults.cend()) {
            Json repeated = *known;
            repeated["status"] = "duplicate";
            results.push_back(repeated);
            continue;
        }
        std::optional<Json> entry = pushScript ? pushScript(operation) : std::nullopt;
        if (!entry) {
            // The counters are raised before use, so the first default entry gets subject_id 1001
            // and the first created order number 1.
            entry = Json{{"uuid", toStd(uuid)}, {"status", "applied"}, {"subject_id", ++_nextSubjectId}};
            if (operation.value("type", std::string()) == "order.created")
                (*entry)["number"] = ++_nextOrderNumber;
        }
        // A JSON null from the script differs from no value: the operation gets no entry and is
        // not remembered, so sending it again asks the script again.
        if (entry->is_null())
            continue;
        // Only applied entries are stored. An operation answered with another status can be sent
        // again and still be accepted later.
        if (entry->is_object() && entry->value("status", std::string()) == "applied") {
            _pushed.push_back(operation);
            _pushResults.insert(uuid, *entry);
        }
        results.push_back(*entry);
    }
    return FakeReply::json({{"results", results}});
}

FakeReply FakeBackOffice::answer(const RecordedRequest &request)
{
    // Comes before everything else, so a global override also skips the random faults and the
    // token check.
    if (_overrideAll)
        return *_overrideAll;
    QHash<QString, QString> params;
    Route *route = findRoute(request.method, request.path, params);
    int lateByMs = 0;
    // Faults are drawn before the route's own override and the token check, so they can hit those
    // requests too.
    if (auto fault = randomFault(request, route, params, lateByMs))
        return *fault;
    FakeReply reply = routeAnswer(request, route, params);
    // The longer delay wins: a reply already delayed by 500 ms stays at 500 when lateByMs is 120.
    if (lateByMs > 0 && reply.kind == FakeReply::Kind::Answer)
        reply.delayMs = std::max(reply.delayMs, lateByMs);
    return reply;
}

FakeReply FakeBackOffice::routeAnswer(const RecordedRequest &request, Route *route,
                                      const QHash<QString, QString> &params)
{
    if (!route)
        return FakeReply::withStatus(404, Json{{"message", "not found"}});
    // Tested before the token, so an overridden route gives its reply whether or not the request
    // is authorized.
    if (route->override)
        return *route->override;
    // Paths starting with "/pair" are exempt because a terminal has no token until it has claimed
    // one there.
    if (_requiredToken && !request.path.startsWith(u"/pair"_s)
        && request.header("Authorization") != "Bearer " + _requiredToken->toUtf8())
        return FakeReply::withStatus(401, Json{{"message", "unauthorized"}});
    if (!route->handler)
        return FakeReply::withStatus(404, Json{{"message", "not found"}});
    return route->handler(request, params);
}

bool FakeBackOffice::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest recorded;
    recorded.method = httpMethodName(request.method());
    // Kept encoded so that a "%2F" inside a segment is not taken for a separator; findRoute
    // decodes after splitting.
    QString path = request.url().path(QUrl::FullyEncoded);
    const QString prefix = QString::fromLatin1(apiPrefix);
    // The added slash makes the prefix end at a segment: "/api/v1/zanto/pair" becomes "/pair",
    // while "/api/v1/zantox" goes under "/outside", where no default route matches.
    if (path.startsWith(prefix + u'/'))
        path = path.mid(prefix.size());
    else
        path = u"/outside"_s + path; // only the API is served
    recorded.path = path;
    recorded.rawQuery = request.url().query(QUrl::FullyEncoded);
    recorded.headers = request.headers();
    recorded.body = request.body();
    // Recorded before the answer is chosen, so stalled, dropped and failed requests are listed as
    // well.
    _requests.append(recorded);

    FakeReply reply;
    try {
        reply = answer(recorded);
    } catch (...) {
        reply = FakeReply::withStatus(500, Json{{"message", "handler failed"}});
    }
    if (onAnswered)
        onAnswered(recorded, reply);
    switch (reply.kind) {
    case FakeReply::Kind::Stall:
        break;
    case FakeReply::Kind::Drop:
        // Queued so that the socket is closed after this call has returned to the server, which is
        // still working with it. With the socket as context, the call is dropped if the socket is
        // destroyed first.
        QMetaObject::invokeMethod(socket, [socket] { socket->abort(); }, Qt::QueuedConnection);
        break;
    case FakeReply::Kind::Answer:
        // The socket is the timer's context here too, so no late write reaches a socket already
        // destroyed. The lambda holds its own copy of the reply.
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, socket, [socket, reply] { respond(socket, reply); });
        else
            respond(socket, reply);
        break;
    }
    // True tells the server that the request is taken care of, also for a stall, where nothing is
    // written and the client keeps waiting.
    return true;
}

void FakeBackOffice::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Q_UNUSED(request);
    respond(socket, FakeReply::withStatus(404, Json{{"message", "not found"}}));
}

void FakeBackOffice::respond(QTcpSocket *socket, const FakeReply &reply)
{
    // Content-Length counts the bytes of the body, so the client knows where the reply ends
    // although the connection stays open.
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status)
        + "\r\nContent-Type: " + reply.contentType + "\r\nContent-Length: "
        + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
    socket->write(bytes);
}

void FakeBackOffice::installDefaultRoutes()
{
    setRoute("GET", u"/sync/pull"_s, [this](const RecordedRequest &, const auto &) {
        // A set answer replaces the whole body, so it has to bring its own "server_time" if the
        // client needs one.
        if (pullAnswer)
            return FakeReply::json(*pullAnswer);
        return FakeReply::json({{"server_time", nowIso()}, {"orders", Json::array()},
                                {"customers", Json::array()}, {"days", Json::array()},
                                {"sessions", Json::array()}});
    });
    setRoute("GET", u"/catalog/changes"_s, [this](const RecordedRequest &, const auto &) {
        if (catalogChangesAnswer)
            return FakeReply::json(*catalogChangesAnswer);
        return FakeReply::json({{"revision", revision}, {"printers", Json::array()},
                                {"server_time", nowIso()}});
    });
    setRoute("POST", u"/sync/push"_s,
             [this](const RecordedRequest &request, const auto &) { return push(request); });
    setRoute("PUT", u"/settings"_s, [this](const RecordedRequest &request, const auto &) {
        const Json body = request.json();
        Json answer = Json::object();
        if (body.is_object() && body.contains("ticket_number_mode")
            && body["ticket_number_mode"].is_string()) {
            // Any string other than "local" is kept as "server". Without a string member the mode
            // stays unchanged and the answer is an empty object.
            ticketNumberMode = body["ticket_number_mode"] == "local" ? u"local"_s : u"server"_s;
            answer["ticket_number_mode"] = toStd(ticketNumberMode);
        }
        return FakeReply::json(answer);
    });
    setRoute("POST", u"/heartbeat"_s, [this](const RecordedRequest &, const auto &) {
        Json answer = {{"server_time", nowIso()}};
        if (!ordersResetAt.is_null())
            answer["orders_reset_at"] = ordersResetAt;
        if (!zantoActions.is_null())
            answer["zanto_actions"] = zantoActions;
        if (!staffSession.is_null())
            answer["staff_session"] = staffSession;
        if (!targetOptions.is_null())
            answer["target_options"] = targetOptions;
        return FakeReply::json(answer);
    });
    setRoute("GET", u"/staff/:id"_s, [](const RecordedRequest &, const auto &params) {
        // An id that is not a number becomes 0, since toLongLong returns 0 on failure.
        return FakeReply::json(
            {{"staff", {{"id", params.value(u"id"_s).toLongLong()}, {"name", "Staff"}}}});
    });
    setRoute("GET", u"/bootstrap"_s, [this](const RecordedRequest &, const auto &) {
        if (bootstrapAnswer)
            return FakeReply::json(*bootstrapAnswer);
        return FakeReply::json({{"menus", Json::array()}, {"tables", Json::array()},
                                {"customers", Json::array()}, {"revision", revision},
                                {"server_time", nowIso()}});
    });
    setRoute("POST", u"/logout"_s, [](const RecordedRequest &, const auto &) {
        return FakeReply::json({{"ok", true}});
    });
    setRoute("POST", u"/pair"_s, [this](const RecordedRequest &, const auto &) {
        // origin() is called per request because the port is still unknown when the routes are
        // installed.
        return FakeReply::json({{"uuid", "pairing-1"}, {"code", "123456"},
                                {"pair_url", toStd(origin() + u"/pair/pairing-1"_s)},
                                {"secret", "claim-secret"}});
    });
    setRoute("GET", u"/pair/:uuid"_s, [this](const RecordedRequest &, const auto &) {
        // The uuid is not looked at: every pairing reports the same field, and changing it moves
        // the pairing on.
        return FakeReply::json({{"status", toStd(pairingStatus)}});
    });
    setRoute("POST", u"/pair/:uuid/claim"_s, [this](const RecordedRequest &, const auto &) {
        return FakeReply::json({{"token", toStd(issuedTerminalToken)}});
    });
    setRoute("GET", u"/print-jobs"_s, [](const RecordedRequest &, const auto &) {
        return FakeReply::json({{"jobs", Json::array()}});
    });
    setRoute("GET", u"/phone-numbers/recent"_s, [](const RecordedRequest &, const auto &) {
        return FakeReply::json({{"numbers", Json::array()}});
    });
    setRoute("GET", u"/customers/search"_s, [](const RecordedRequest &, const auto &) {
        return FakeReply::json({{"customers", Json::array()}});
    });
    setRoute("POST", u"/login"_s, [this](const RecordedRequest &request, const auto &) {
        const Json body = request.json();
        // Compared as JSON, so the number 1234 does not match the text "1234". A wrong pin ends in
        // 401 even with a correct e-mail and password, because the second test needs the pin to be
        // absent.
        if (body.is_object() && body.contains("pin") && body["pin"] == toStd(acceptedPin))
            return FakeReply::json(signInAnswer);
        if (body.is_object() && !body.contains("pin") && body.value("email", std::string()) == toStd(acceptedEmail)
            && body.value("password", std::string()) == toStd(acceptedPassword))
            return FakeReply::json(signInAnswer);
        return FakeReply::withStatus(401, {{"message", "Identifiants invalides"}});
    });
    setRoute("POST", u"/orders/:id/labels"_s, [](const RecordedRequest &, const auto &) {
        return FakeReply::json({{"ok", true}});
    });
    setRoute("POST", u"/sessions/merge"_s, [](const RecordedRequest &, const auto &) {
        return FakeReply::json({{"session", {{"id", 1}, {"reference", "S-0001"}}}});
    });
}
