#pragma once

#include "bounded_request.h"
#include "json.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>

class HttpClient;
class HttpClientFactory;

// The network bridge of a scale or a barcode scanner: a small box on the local network that serves
// the device over HTTP. Asks "<bridge address><endpoint>" with GET, one request at a time, through a
// client of the factory (the process's proxy applies), never following a redirect; the sales
// screen's scale reading and the device settings pages both poll through one.
class DeviceBridge final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceBridge)

public:
    // A bridge answers a few fields; anything larger is not one of its answers.
    static constexpr qint64 maxAnswerBytes = 64 * 1024;

    DeviceBridge(HttpClientFactory &factory, QString endpoint, RequestLimits limits, QObject *parent = nullptr);
    ~DeviceBridge() override;

    void setLimits(RequestLimits limits);
    // Asks the bridge at `address` (trimmed), unless a request still waits. An address that is no
    // http or https URL with a host is answered at once as unreadable.
    void ask(const QString &address);
    // Ends the request that waits; its answer is dropped.
    void cancel();
    [[nodiscard]] bool isWaiting() const { return _request != nullptr; }
    // Requests sent so far.
    [[nodiscard]] int requestCount() const { return _requests; }

Q_SIGNALS:
    // The decoded answer; a discarded value (Json::is_discarded) when the bridge could not be read:
    // no answer in time, a status outside 2xx, a body too large or not JSON, an unusable address.
    void answered(const Json &answer);

private:
    static QCoro::Task<> _fetch(QPointer<DeviceBridge> self, std::shared_ptr<HttpClient> client, QUrl url,
                                RequestLimits limits, int generation);

    std::shared_ptr<HttpClient> _client;
    QString _endpoint;
    RequestLimits _limits;
    // The request in flight, owned by its fetch; a cancel ends it and starts a new generation.
    BoundedRequest *_request = nullptr;
    int _generation = 0;
    int _requests = 0;
};
