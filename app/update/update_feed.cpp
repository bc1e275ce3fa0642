/*
 * Asks the update server for the latest release and for the list of releases, and turns the JSON
 * answers into AppRelease values. Both calls build a path, fetch it through `_get` and parse the
 * body with `parseAnswer`. They tell two outcomes apart: "nothing published" comes back as an
 * empty value, while transport errors, refused statuses and answers nested too deeply are thrown.
 */
#include "update_feed.h"

#include "core/bounded_request.h"
#include "core/errors.h"
#include "core/http_client_factory.h"
#include "core/http_failure.h"
#include "core/json.h"
#include "core/outside_json.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The body as JSON, a discarded value when it is not JSON; deep nesting is refused before parsing.
Json parseAnswer(const QByteArray &body, const QString &what)
{
    if (!jsonNestingWithin(body))
        throw InvalidDataError(what + u": the answer nests too deeply"_s);
    // The last argument turns parse exceptions off. A discarded value is not an object, so callers
    // treat a body that is not JSON, such as an HTML page, as nothing published.
    return Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
}

} // namespace

UpdateFeed::UpdateFeed(QString baseUrl, std::shared_ptr<HttpClient> client, std::chrono::milliseconds connectTimeout,
                       std::chrono::milliseconds receiveTimeout, UpdateAppConfig config)
    : _baseUrl(std::move(baseUrl)), _client(std::move(client)), _connectTimeout(connectTimeout),
      _receiveTimeout(receiveTimeout), _config(std::move(config))
{
}

QString UpdateFeed::base() const
{
    // The paths from `_path` begin with "/", so a slash kept here would be doubled.
    QString base = _baseUrl;
    if (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

QString UpdateFeed::_path(const QString &last) const
{
    // The id is percent-encoded so that a "/" or a space in it stays inside its own path segment.
    return u"/api/v1/apps/"_s + QString::fromLatin1(QUrl::toPercentEncoding(_config.appId)) + u'/'
        + UpdateAppConfig::platform() + u'/' + last;
}

QCoro::Task<std::optional<QByteArray>> UpdateFeed::_get(QString path) const
{
    const QUrl url(base() + path, QUrl::TolerantMode);
    // A base address without a host would fail later with a less clear error; status 0 here means
    // that no server answered.
    if (!url.isValid() || url.host().isEmpty())
        throw HttpFailure(u"GET"_s, path, 0, QNetworkReply::ProtocolUnknownError, nullptr,
                          u"invalid server address"_s);
    // The local copy keeps the client alive across both waits below.
    const std::shared_ptr<HttpClient> client = _client;
    // The first check runs as the program starts, while the system's roots may still be read on a
    // pool thread: wait for them without holding the UI thread.
    (void)co_await client->tlsReady();
    QNetworkRequest request = client->request(url);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Accept", "application/json");
    BoundedRequest bounded(client, request, "GET", RequestLimits{_connectTimeout, _receiveTimeout});
    co_await bounded.finished();
    const QByteArray body = bounded.readAll();
    // Tested before `succeeded`, because a 404 is a valid answer here and must not become a
    // failure.
    if (bounded.status() == 404)
        co_return std::nullopt;
    if (bounded.succeeded())
        co_return body;
    throw bounded.failure(path);
}

QCoro::Task<std::optional<AppRelease>> UpdateFeed::check() const
{
    const QString path = _path(u"update"_s);
    const std::optional<QByteArray> body = co_await _get(path);
    if (!body)
        co_return std::nullopt;
    const Json json = parseAnswer(*body, u"GET "_s + path);
    if (!json.is_object())
        co_return std::nullopt;
    // A release without a version cannot be compared with the installed one, so it counts as
    // nothing published.
    const auto version = json.find("version");
    if (version == json.end() || !version->is_string())
        co_return std::nullopt;
    co_return AppRelease::fromJson(json);
}

QCoro::Task<QList<AppRelease>> UpdateFeed::history() const
{
    const QString path = _path(u"releases"_s);
    const std::optional<QByteArray> body = co_await _get(path);
    QList<AppRelease> releases;
    if (!body)
        co_return releases;
    const Json json = parseAnswer(*body, u"GET "_s + path);
    if (!json.is_object())
        co_return releases;
    const Json *list = jsonPresent(json, "releases");
    if (!list)
        co_return releases;
    // A missing list gives an empty history, but one of the wrong type is a broken answer and is
    // reported.
    if (!list->is_array())
        throw InvalidDataError(u"GET "_s + path + u": \"releases\" is not a list"_s);
    for (const Json &element : *list) {
        // An element that is not an object is skipped, and the rest of the list stays usable.
        if (element.is_object())
            releases.append(AppRelease::fromJson(element));
    }
    co_return releases;
}
