/*
 * Gives the peer tests an ordered view of an outbox, a single blocking HTTP request and a free UDP
 * port.
 */
#pragma once

#include "core/json.h"
#include "data/local/zanto_database.h"
#include "data/sync/outbox_repository.h"
#include "support/await.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUdpSocket>

#include <QCoro/QCoroNetworkReply>

#include <functional>

inline std::vector<OutboxData> outboxRows(ZantoDatabase &db)
{
    auto query = db.select(db.outbox());
    // Sorted by uuid, so tests can compare with a fixed list whatever the order of insertion.
    query.orderBy(db.outbox().operationUuid.asc());
    return await(query.get());
}

struct HttpAnswer
{
    int status = 0; // 0: no answer
    Json body;
};

// One plain request from a test client, never through a proxy.
inline HttpAnswer httpRequest(const QByteArray &method, const QUrl &url,
                              const QList<QPair<QByteArray, QByteArray>> &headers = {},
                              const QByteArray &body = {})
{
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    auto finished = [](QNetworkReply *reply) -> QCoro::Task<bool> {
        co_return co_await qCoro(reply).waitForFinished();
    };
    await(finished(reply));
    HttpAnswer answer;
    // Without an answer the attribute is missing and toInt() gives 0.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray bytes = reply->readAll();
    // With exceptions off, a body that is not JSON yields a discarded value instead of ending the
    // test with a throw.
    answer.body = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    reply->deleteLater();
    return answer;
}

// A free port on the address, found by binding it once.
inline quint16 freeUdpPort(const QHostAddress &address)
{
    QUdpSocket probe;
    // The probe closes on return, so the port is free but not reserved.
    probe.bind(address, 0);
    return probe.localPort();
}
