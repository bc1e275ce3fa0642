#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <optional>

class QTcpSocket;

// One request as the fake update server received it.
struct UpdateServerRequest
{
    QByteArray method;
    QString path; // without the query
    QHash<QByteArray, QByteArray> headers; // names in lower case
    [[nodiscard]] QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    [[nodiscard]] bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
};

// An update server on 127.0.0.1 (port chosen by the system): JSON answers for the release routes,
// and installer files served with byte ranges, with faults to switch on per file.
class FakeUpdateServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeUpdateServer)

public:
    enum class Fault {
        None,
        IgnoreRange, // answers 200 with the whole file to a range request
        NoLength,    // no Content-Length; the end of the body is the end of the connection
        CutAfter,    // announces the full length, sends faultBytes bytes, then closes
        Stall,       // sends the head and faultBytes bytes, then nothing more
        WrongBytes,  // the right length, other bytes
        NotFound,    // 404
    };

    explicit FakeUpdateServer(QObject *parent = nullptr);
    ~FakeUpdateServer() override;

    [[nodiscard]] QString origin() const;
    [[nodiscard]] QString urlFor(const QString &path) const { return origin() + path; }

    // The answer to GET path: a status and a raw body (JSON given as text or value).
    void setAnswer(const QString &path, int status, const QByteArray &body);
    void setJson(const QString &path, const Json &body, int status = 200);
    // Serves bytes at path, with byte ranges.
    void setFile(const QString &path, const QByteArray &bytes);
    void setFault(const QString &path, Fault fault, qint64 faultBytes = 0);

    // Sends a request of its own and waits for its answer: what a client sent before has arrived by
    // then, so a test can tell that nothing was asked without waiting for a time. Not recorded.
    [[nodiscard]] bool roundTrip();

    [[nodiscard]] const QList<UpdateServerRequest> &requests() const { return _requests; }
    [[nodiscard]] QList<UpdateServerRequest> requestsFor(const QString &path) const;
    void clearRequests() { _requests.clear(); }

private:
    struct Route
    {
        int status = 200;
        QByteArray body;
        bool isFile = false;
        Fault fault = Fault::None;
        qint64 faultBytes = 0;
    };

    void _onConnection();
    void _onData(QTcpSocket *socket);
    void _answer(QTcpSocket *socket, const UpdateServerRequest &request);
    static void _send(QTcpSocket *socket, int status, const QList<QByteArray> &headers,
                      const QByteArray &body, bool close = true);

    QTcpServer _server;
    QHash<QString, Route> _routes;
    QHash<QTcpSocket *, QByteArray> _buffers;
    QList<UpdateServerRequest> _requests;
};
