#pragma once

#include "core/json.h"
#include "data/local/zanto_database.h"
#include "data/p2p/p2p_outbox.h"
#include "support/await.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUdpSocket>

#include <QCoro/QCoroNetworkReply>

#include <functional>

// The outbox as the peer exchange sees it, straight over the table.
class TableOutbox final : public P2POutbox
{
public:
    explicit TableOutbox(ZantoDatabase &database) : m_database(database) {}

    QCoro::Task<bool> enqueueRaw(QString operationUuid, QString type, Json payload,
                                 std::optional<QDateTime> createdAt) override
    {
        OutboxCompanion row;
        row.operationUuid = operationUuid;
        row.type = type;
        row.payloadJson = QString::fromStdString(payload.dump());
        row.createdAt = createdAt.value_or(QDateTime::currentDateTimeUtc());
        co_await insertRow(m_database, std::move(row));
        co_return true;
    }
    QCoro::Task<std::vector<OutboxData>> pending() override
    {
        const auto &outbox = m_database.outbox();
        auto query = m_database.select(outbox);
        query.where(outbox.status == QStringLiteral("pending")).orderBy(outbox.createdAt.asc());
        co_return co_await query.get();
    }

private:
    static QCoro::Task<void> insertRow(ZantoDatabase &db, OutboxCompanion row)
    {
        return db.run([&db, row = std::move(row)](Connection &c) { insertOrIgnore(c, db.outbox(), row); });
    }

    ZantoDatabase &m_database;
};

inline std::vector<OutboxData> outboxRows(ZantoDatabase &db)
{
    auto query = db.select(db.outbox());
    query.orderBy(db.outbox().operationUuid.asc());
    return await(query.get());
}

// Runs the event loop until the condition holds (false when the time limit passes first).
inline bool waitUntil(const std::function<bool()> &condition, int limitMs = 10000)
{
    QDeadlineTimer deadline(limitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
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
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray bytes = reply->readAll();
    answer.body = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    reply->deleteLater();
    return answer;
}

// A free port on the address, found by binding it once.
inline quint16 freeUdpPort(const QHostAddress &address)
{
    QUdpSocket probe;
    probe.bind(address, 0);
    return probe.localPort();
}
