#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

// A tiny HTTP proxy on 127.0.0.1: CONNECT tunnels and absolute-form requests, forwarded only to
// 127.0.0.1. Records the request line of every connection it served.
class LoopbackHttpProxy final : public QTcpServer
{
    Q_OBJECT

public:
    explicit LoopbackHttpProxy(QObject *parent = nullptr);
    [[nodiscard]] bool start();
    [[nodiscard]] const QList<QByteArray> &requestLines() const { return _requestLines; }

private:
    void serve(QTcpSocket *client);
    QList<QByteArray> _requestLines;
};
