/*
 * Sends one GET at a time to a device and reports the outcome through a signal. ask() checks the
 * URL and starts a detached coroutine whose frame owns the request, while the object keeps only a
 * pointer to it. A generation number copied at the start tells the coroutine whether its answer is
 * still wanted.
 */
#include "device_bridge.h"

#include "detached.h"
#include "http_client_factory.h"
#include "outside_json.h"

#include <QNetworkRequest>

#include <utility>

using namespace Qt::StringLiterals;

DeviceBridge::DeviceBridge(HttpClientFactory &factory, QString endpoint, RequestLimits limits, QObject *parent)
    : QObject(parent), _client(factory.createHttpClient()), _endpoint(std::move(endpoint)), _limits(limits)
{
    _limits.maxBytes = maxAnswerBytes;
}

DeviceBridge::~DeviceBridge()
{
    cancel();
}

void DeviceBridge::setLimits(RequestLimits limits)
{
    _limits = limits;
    // Replaces whatever maxBytes the caller passed, as the constructor does.
    _limits.maxBytes = maxAnswerBytes;
}

void DeviceBridge::ask(const QString &address)
{
    if (_request)
        return;
    const QUrl url(address.trimmed() + _endpoint);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty()) {
        Q_EMIT answered(Json(Json::value_t::discarded));
        return;
    }
    ++_requests;
    runDetached(_fetch(QPointer<DeviceBridge>(this), _client, url, _limits, _generation));
}

void DeviceBridge::cancel()
{
    // A fetch started under generation 4 finds 5 when it resumes and returns without emitting.
    ++_generation;
    if (BoundedRequest *request = std::exchange(_request, nullptr))
        request->abort();
}

QCoro::Task<> DeviceBridge::_fetch(QPointer<DeviceBridge> self, std::shared_ptr<HttpClient> client, QUrl url,
                                   RequestLimits limits, int generation)
{
    QNetworkRequest request = client->request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    BoundedRequest bridge(client, request, "GET", limits);
    self->_request = &bridge;
    co_await bridge.finished();
    // Cancelled meanwhile: the answer belongs to nobody.
    if (!self || self->_generation != generation)
        co_return;
    // Cleared before the signal, so a slot may call ask() again at once.
    self->_request = nullptr;
    Q_EMIT self->answered(bridge.succeeded() ? parseOutsideJson(bridge.readAll()) : Json(Json::value_t::discarded));
}
