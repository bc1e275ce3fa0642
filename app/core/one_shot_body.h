#pragma once

#include <QByteArray>
#include <QIODevice>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// A request body that the HTTP stack can send once and never again. When a connection closes
// without an answer, Qt's HTTP/1 transport sends the same request again on its own (up to three
// times), rewinding the body first. Refusing that rewind turns the resend into a failed call
// (ContentReSendError), so one call reaches the server at most once. An empty body is still a
// body: without one there is nothing whose rewind could be refused.
class OneShotBody final : public QIODevice
{
public:
    explicit OneShotBody(QByteArray data, QObject *parent = nullptr);

    [[nodiscard]] bool isSequential() const override { return false; }
    [[nodiscard]] qint64 size() const override { return _data.size(); }
    bool seek(qint64 position) override;
    bool reset() override;

    // Sends `request` with `method` and this body; the reply owns the body.
    static QNetworkReply *send(QNetworkAccessManager &manager, const QNetworkRequest &request,
                               const QByteArray &method, QByteArray data = {});

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    QByteArray _data;
    bool _read = false;
};
