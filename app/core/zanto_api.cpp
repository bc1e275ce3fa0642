/*
 * Turns each back-office operation into one HTTP request and its reply into JSON, an empty result
 * or an exception. An operation describes itself with makeCall, hands that to send, which adds
 * credentials and headers and waits for the reply, and then checks the shape of the answer with
 * object. The shared State is copied into send's coroutine, so a request in flight outlives the
 * ZantoApi object. For that reason the operations do not touch their members after their first
 * co_await, and new ones must keep to this.
 */
#include "zanto_api.h"

#include "app_version.h"
#include "bounded_request.h"
#include "errors.h"
#include "http_client_factory.h"
#include "http_failure.h"
#include "outside_json.h"

#include <QLoggingCategory>
#include <QNetworkReply>
#include <QUrl>

#include <QCoro/QCoroFuture>

#include <exception>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcApi, "zanto.api")

struct ZantoApi::State
{
    // Origin plus API prefix; the path of a call is appended directly, so it has to begin with a
    // slash.
    QString baseUrl;
    ApiTokenReader staffTokenReader;
    ApiTokenReader terminalTokenReader;
    ApiVersionReader versionReader;
    ZantoApiTimeouts timeouts;
    // Not owned: the factory has to outlive the uses made of it through httpFactory().
    HttpClientFactory *factory = nullptr;
    std::shared_ptr<HttpClient> client;
    // Filled by versionFor on first use and kept, placeholder included, so a failed read is not
    // repeated.
    std::optional<QString> version;
};

namespace {

// A successful reply together with the call it belongs to, so that decoding errors can name the
// method and path.
struct Answer
{
    QByteArray method;
    QString path;
    QByteArray body;
};

// Decides whether a token can go into a header: spaces, line breaks and non-ASCII characters are
// refused, which also makes the later toLatin1() lossless. Empty text is refused too.
bool isVisibleAscii(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// Like isVisibleAscii, but lets spaces through, as a version text may contain them.
bool isPrintableAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return !text.isEmpty();
}

// Escapes reserved characters so that a value stays within its own path segment or query pair:
// "a/b&c" becomes "a%2Fb%26c".
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Reads the body of a failed request. A blank or malformed body gives null instead of throwing, so
// the HTTP failure remains the error the caller sees.
Json decodeOrNull(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        return nullptr;
    Json json = parseOutsideJson(body);
    return json.is_discarded() ? Json() : json;
}

[[noreturn]] void wrongAnswer(const Answer &answer, const QString &what)
{
    throw InvalidDataError(QString::fromLatin1(answer.method) + u' ' + answer.path + u": "_s + what);
}

// The decoded answer; null for an empty body unless the operation requires an answer.
Json decode(const Answer &answer, bool required)
{
    if (answer.body.trimmed().isEmpty()) {
        if (required)
            wrongAnswer(answer, u"the answer is empty"_s);
        return nullptr;
    }
    // Checked on the raw bytes, before the parser has to follow the nesting.
    if (!jsonNestingWithin(answer.body))
        wrongAnswer(answer, u"the answer nests too deeply"_s);
    Json json = parseOutsideJson(answer.body);
    if (json.is_discarded())
        wrongAnswer(answer, u"the answer is not JSON"_s);
    return json;
}

// Accepts only a JSON object. When no answer is required, a blank body counts as an empty object.
Json object(const Answer &answer, bool required)
{
    Json json = decode(answer, required);
    // decode returns null both for a blank body and for the literal text null; testing the body
    // again lets only the blank one pass, and the literal is rejected below.
    if (json.is_null() && !required && answer.body.trimmed().isEmpty())
        return Json::object();
    if (!json.is_object())
        wrongAnswer(answer, u"the answer is not a JSON object"_s);
    return json;
}

// What a malformed member of the answer is said to come from: the call's method and path.
QString sourceOf(const Answer &answer)
{
    return QString::fromLatin1(answer.method) + u' ' + answer.path;
}

// Gives the text for the version header, reading it once per client. It is trimmed, so " 2.1 " is
// sent as "2.1"; a missing, blank or non-ASCII version becomes the placeholder.
QString versionFor(ZantoApi::State &state)
{
    if (!state.version) {
        std::optional<QString> read;
        try {
            read = state.versionReader ? state.versionReader() : platformApplicationVersion();
        } catch (...) {
            // The requests go on with the placeholder version below.
            qCWarning(lcApi).noquote() << "the application version cannot be read:" << currentFailureText();
        }
        state.version = read && isPrintableAscii(read->trimmed()) ? read->trimmed() : u"0.0.0"_s;
    }
    return *state.version;
}

// Separates two cases: a reader that throws fails the whole call, while an absent or unusable
// token only means that its header is left out. Both parameters are references, so the awaiting
// coroutine has to keep them alive; send does so by holding the state and the call by value.
QCoro::Task<std::optional<QString>> readUsableToken(const ApiTokenReader &reader,
                                                    const ZantoApi::Call &call)
{
    if (!reader)
        co_return std::nullopt;
    std::optional<QString> token;
    bool failed = false;
    try {
        token = co_await reader();
    } catch (...) {
        qCWarning(lcApi).noquote() << "a stored credential could not be read:" << currentFailureText();
        failed = true;
    }
    // Status 0 tells callers that no server reply is behind this failure, so a check for 401 or
    // 409 cannot match it.
    if (failed)
        throw HttpFailure(QString::fromLatin1(call.method), call.path, 0,
                          QNetworkReply::UnknownNetworkError, nullptr,
                          u"the stored credentials could not be read"_s);
    if (token && isVisibleAscii(*token))
        co_return token;
    co_return std::nullopt;
}

// Performs one call from URL to reply. The parameters are taken by value because they must survive
// in the coroutine frame across several suspensions. Any status outside 2xx, or no response, ends
// in an HttpFailure.
QCoro::Task<Answer> send(std::shared_ptr<ZantoApi::State> state, ZantoApi::Call call)
{
    const QString method = QString::fromLatin1(call.method);
    QUrl url(state->baseUrl + call.path, QUrl::TolerantMode);
    if (!call.query.isEmpty()) {
        QStringList pairs;
        // Keys and values are encoded before joining; otherwise an ampersand inside a value would
        // begin a new pair.
        for (const auto &[key, value] : std::as_const(call.query))
            pairs.append(encoded(key) + u'=' + encoded(value));
        url.setQuery(pairs.join(u'&'), QUrl::StrictMode);
    }
    // Checked before the credentials are read, so an unusable address fails without running the
    // token readers.
    if (!url.isValid() || url.host().isEmpty())
        throw HttpFailure(method, call.path, 0, QNetworkReply::ProtocolUnknownError, nullptr,
                          u"invalid server address"_s);

    const auto terminalToken = co_await readUsableToken(state->terminalTokenReader, call);
    const auto staffToken = co_await readUsableToken(state->staffTokenReader, call);
    const QString version = versionFor(*state);
    // The process's roots may still be read on a pool thread at start-up: wait for them without
    // holding the UI thread, once the call's readers have run (as its caller expects them to).
    (void)co_await state->client->tlsReady();
    QNetworkRequest request = state->client->request(url);
    // A redirect would carry the tokens elsewhere; a 3xx is a failure like any status outside 2xx.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("X-Terminal-Platform", "windows");
    request.setRawHeader("X-Terminal-Type", "screen");
    // Set before the token and version headers: setRawHeader replaces an earlier value, so where
    // names coincide the ones set below win.
    for (const auto &[name, value] : std::as_const(call.headers))
        request.setRawHeader(name, value);
    if (terminalToken) {
        request.setRawHeader("Authorization", "Bearer " + terminalToken->toLatin1());
        request.setRawHeader("Accept", "application/json");
    }
    if (staffToken)
        request.setRawHeader("X-Staff-Token", staffToken->toLatin1());
    request.setRawHeader("X-App-Version", version.toLatin1());

    QByteArray payload;
    if (call.body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        payload = QByteArray::fromStdString(call.body->dump());
    }
    // Always a body, empty or not: one call reaches the server at most once.
    BoundedRequest bounded(state->client, request, call.method,
                           RequestLimits{state->timeouts.connect, state->timeouts.receive}, payload);
    co_await bounded.finished();
    const QByteArray body = bounded.readAll();
    if (bounded.succeeded())
        co_return Answer{call.method, call.path, body};
    // With a status the server did reply, and its body may explain the error; without one there is
    // nothing to decode.
    throw bounded.failure(call.path, bounded.status() > 0 ? decodeOrNull(body) : Json());
}

// The description of one call: method, path, and the body and query when it has them.
ZantoApi::Call makeCall(const char *method, const QString &path,
                        std::optional<Json> body = std::nullopt,
                        QList<QPair<QString, QString>> query = {})
{
    ZantoApi::Call call;
    call.method = method;
    call.path = path;
    call.body = std::move(body);
    call.query = std::move(query);
    return call;
}

// Every path of the API lies under this one of the origin.
QString apiBase(const QString &origin)
{
    return origin + u"/api/v1/zanto"_s;
}

// Lets an operation pick out the refusals it treats as an ordinary result from those it must
// rethrow.
bool statusIn(const HttpFailure &failure, std::initializer_list<int> statuses)
{
    for (int s : statuses) {
        if (failure.status() == s)
            return true;
    }
    return false;
}

} // namespace

// Creates the HTTP client up front but sends nothing; tokens and version are first read when a
// call is made.
ZantoApi::ZantoApi(AppConfig config, ApiTokenReader staffTokenReader,
                   ApiTokenReader terminalTokenReader, ZantoApiOptions options)
    : _state(std::make_shared<State>())
{
    HttpClientFactory &factory = options.factory ? *options.factory : HttpClientFactory::process();
    _state->baseUrl = apiBase(config.baseUrl);
    _state->staffTokenReader = std::move(staffTokenReader);
    _state->terminalTokenReader = std::move(terminalTokenReader);
    _state->versionReader = std::move(options.versionReader);
    _state->timeouts = options.timeouts;
    _state->factory = &factory;
    _state->client = factory.createHttpClient();
}

ZantoApi::~ZantoApi() = default;

QString ZantoApi::baseUrl() const
{
    return _state->baseUrl;
}

HttpClientFactory &ZantoApi::httpFactory() const
{
    return *_state->factory;
}

// Either parameter is left out of the query when not given. With since "42" and full set, the
// request is /sync/pull?since=42&full=1. A since that is present but empty is still sent.
QCoro::Task<Json> ZantoApi::pull(std::optional<QString> since, bool full)
{
    Call call = makeCall("GET", u"/sync/pull"_s);
    if (since)
        call.query.append({u"since"_s, *since});
    if (full)
        call.query.append({u"full"_s, u"1"_s});
    const Answer answer = co_await send(_state, std::move(call));
    co_return object(answer, true);
}

QCoro::Task<Json> ZantoApi::catalogChanges(std::optional<QString> since)
{
    Call call = makeCall("GET", u"/catalog/changes"_s);
    if (since)
        call.query.append({u"since"_s, *since});
    const Answer answer = co_await send(_state, std::move(call));
    co_return object(answer, true);
}

// Refuses anything but a list before a request is made, then wraps the list in an object under
// "operations".
QCoro::Task<Json> ZantoApi::push(Json operations)
{
    if (!operations.is_array())
        throw InvalidDataError(u"POST /sync/push: the operations are not a list"_s);
    Json body = Json::object();
    body["operations"] = std::move(operations);
    const Answer answer = co_await send(_state, makeCall("POST", u"/sync/push"_s, std::move(body)));
    const Json json = object(answer, true);
    const Json *results = outsideList(json, "results", sourceOf(answer));
    co_return results ? *results : Json::array();
}

QCoro::Task<QString> ZantoApi::updateTicketNumberMode(QString mode)
{
    // Used when the answer does not name a mode: "local" stays "local", and any other requested
    // value is reported as "server".
    const QString fallback = mode == u"local"_s ? u"local"_s : u"server"_s;
    Json body = Json::object();
    body["ticket_number_mode"] = toStd(mode);
    const Answer answer = co_await send(_state, makeCall("PUT", u"/settings"_s, std::move(body)));
    const Json json = object(answer, false);
    co_return outsideText(json, "ticket_number_mode", sourceOf(answer)).value_or(fallback);
}

QCoro::Task<Json> ZantoApi::heartbeat(std::optional<qint64> staffId)
{
    Call call = makeCall("POST", u"/heartbeat"_s);
    // The staff id travels as a header; the request itself has no JSON body.
    if (staffId)
        call.headers.append(qMakePair(QByteArrayLiteral("X-Staff-Id"), QByteArray::number(*staffId)));
    const Answer answer = co_await send(_state, std::move(call));
    co_return object(answer, true);
}

QCoro::Task<Json> ZantoApi::staffInfo(qint64 staffId)
{
    const Answer answer = co_await send(_state,
                                        makeCall("GET", u"/staff/"_s + QString::number(staffId), std::nullopt));
    const Json json = object(answer, false);
    const Json *staff = outsideObject(json, "staff", sourceOf(answer));
    co_return staff ? *staff : Json::object();
}

QCoro::Task<Json> ZantoApi::bootstrap()
{
    const Answer answer = co_await send(_state, makeCall("GET", u"/bootstrap"_s, std::nullopt));
    co_return object(answer, true);
}

// Only the status matters here: the content of a successful answer is ignored, and a failure
// reaches the caller as an exception.
QCoro::Task<> ZantoApi::logout(qint64 staffId)
{
    Json body = Json::object();
    body["staff_id"] = staffId;
    co_await send(_state, makeCall("POST", u"/logout"_s, std::move(body)));
}

QCoro::Task<Json> ZantoApi::pairStart(QString deviceUuid)
{
    Json body = Json::object();
    // An empty identifier is omitted, which leaves an empty JSON object as the body.
    if (!deviceUuid.isEmpty())
        body["device_uuid"] = toStd(deviceUuid);
    const Answer answer = co_await send(_state, makeCall("POST", u"/pair"_s, std::move(body)));
    co_return object(answer, true);
}

QCoro::Task<Json> ZantoApi::pairStatus(QString pairingUuid)
{
    // The identifier is encoded because it becomes a path segment, where a slash would address a
    // different endpoint.
    const Answer answer = co_await send(_state, makeCall("GET", u"/pair/"_s + encoded(pairingUuid), std::nullopt));
    co_return object(answer, true);
}

QCoro::Task<std::optional<QString>> ZantoApi::pairClaim(QString pairingUuid,
                                                        std::optional<QString> secret)
{
    Json body = Json::object();
    if (secret && !secret->isEmpty())
        body["secret"] = toStd(*secret);
    // Stays empty only when the server answered 409; other failures leave the coroutine through
    // the rethrow.
    std::optional<Answer> answer;
    try {
        answer = co_await send(_state,
                               makeCall("POST", u"/pair/"_s + encoded(pairingUuid) + u"/claim"_s, std::move(body)));
    } catch (const HttpFailure &failure) {
        if (!statusIn(failure, {409}))
            throw;
    }
    if (!answer)
        co_return std::nullopt;
    const Json json = object(*answer, false);
    co_return outsideText(json, "token", sourceOf(*answer));
}

QCoro::Task<Json> ZantoApi::printJobs()
{
    const Answer answer = co_await send(_state, makeCall("GET", u"/print-jobs"_s, std::nullopt));
    // A blank answer is accepted here and comes back as an empty object.
    co_return object(answer, false);
}

// Asks for five entries per call, so a caller moving on by full pages passes 0, 5, 10 and so on.
QCoro::Task<Json> ZantoApi::recentPhoneNumbers(int offset)
{
    QList<QPair<QString, QString>> parameters;
    parameters.append(qMakePair(u"limit"_s, u"5"_s));
    parameters.append(qMakePair(u"offset"_s, QString::number(offset)));
    const Answer answer = co_await send(
            _state, makeCall("GET", u"/phone-numbers/recent"_s, std::nullopt, std::move(parameters)));
    co_return object(answer, false);
}

QCoro::Task<Json> ZantoApi::searchCustomers(QString query)
{
    QList<QPair<QString, QString>> parameters;
    // Passed on raw, since send does the encoding; encoding it here as well would escape it twice.
    parameters.append(qMakePair(u"q"_s, query));
    const Answer answer = co_await send(_state,
                                        makeCall("GET", u"/customers/search"_s, std::nullopt, std::move(parameters)));
    const Json json = object(answer, true);
    const Json *customers = outsideList(json, "customers", sourceOf(answer));
    co_return customers ? *customers : Json::array();
}

// Sends only the credentials that are present and not empty. A refusal with 401 or 422 gives no
// value, while other failures, including a lost connection with status 0, are thrown, so callers
// can tell a wrong login from an unreachable server.
QCoro::Task<std::optional<Json>> ZantoApi::login(std::optional<QString> pin,
                                                 std::optional<QString> email,
                                                 std::optional<QString> password)
{
    Json body = Json::object();
    if (pin && !pin->isEmpty())
        body["pin"] = toStd(*pin);
    if (email && !email->isEmpty())
        body["email"] = toStd(*email);
    if (password && !password->isEmpty())
        body["password"] = toStd(*password);
    std::optional<Answer> answer;
    try {
        answer = co_await send(_state, makeCall("POST", u"/login"_s, std::move(body)));
    } catch (const HttpFailure &failure) {
        if (!statusIn(failure, {401, 422}))
            throw;
    }
    if (!answer || answer->body.trimmed().isEmpty())
        co_return std::nullopt;
    // Blank bodies have already been handled, so this throws only for content that is not a JSON
    // object.
    co_return object(*answer, true);
}

QCoro::Task<> ZantoApi::printOrderLabels(qint64 serverOrderId)
{
    co_await send(_state, makeCall("POST", u"/orders/"_s + QString::number(serverOrderId) + u"/labels"_s));
}

QCoro::Task<Json> ZantoApi::mergeSessions(qint64 waiterId, QList<qint64> sessionIds, bool keepOpen)
{
    Json ids = Json::array();
    // The ids keep the caller's order, and duplicates are passed on as they are.
    for (const qint64 id : std::as_const(sessionIds))
        ids.push_back(id);
    Json body = Json::object();
    body["waiter_id"] = waiterId;
    body["session_ids"] = std::move(ids);
    body["keep_open"] = keepOpen;
    const Answer answer = co_await send(_state, makeCall("POST", u"/sessions/merge"_s, std::move(body)));
    co_return object(answer, true);
}

// Returns what the reader gives without the visible-ASCII test that send applies, and lets the
// reader's exceptions through unchanged.
QCoro::Task<std::optional<QString>> ZantoApi::readToken()
{
    // This copy keeps the reader, and whatever it captured, alive while its coroutine is
    // suspended, even if the ZantoApi object is destroyed meanwhile.
    auto state = _state;
    if (!state->terminalTokenReader)
        co_return std::nullopt;
    co_return co_await state->terminalTokenReader();
}

QCoro::Task<bool> ZantoApi::answersAt(HttpClientFactory &factory, QString origin, ZantoApiTimeouts timeouts)
{
    // Strict parsing turns a malformed origin into an invalid URL instead of repairing it.
    const QUrl url(apiBase(origin) + u"/heartbeat"_s, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        co_return false;
    std::shared_ptr<HttpClient> client = factory.createHttpClient();
    QNetworkRequest request = client->request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    BoundedRequest bounded(client, request, "GET", RequestLimits{timeouts.connect, timeouts.receive});
    co_await bounded.finished();
    const int status = bounded.status();
    // Status 0 means no response. A 401, 404 or unfollowed 302 therefore counts as an answer,
    // while a 503 does not.
    co_return status > 0 && status < 500;
}
