/*
 * Serves an in-memory byte array as a random-access device that can be read forwards but not
 * rewound once bytes were taken.
 */
#include "one_shot_body.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <cstring>

OneShotBody::OneShotBody(QByteArray data, QObject *parent)
    : QIODevice(parent), _data(std::move(data))
{
    // The network manager needs a body that is already open for reading.
    open(QIODevice::ReadOnly);
}

bool OneShotBody::seek(qint64 position)
{
    // Going back once the transport has read anything would be a second send.
    if (_read && position < pos())
        return false;
    return QIODevice::seek(position);
}

bool OneShotBody::reset()
{
    // The transport only rewinds a body to send the request again.
    return false;
}

qint64 OneShotBody::readData(char *data, qint64 maxSize)
{
    // A position past the end leaves zero bytes, not a negative count.
    const qint64 left = std::max<qint64>(0, _data.size() - pos());
    const qint64 count = std::min(left, maxSize);
    if (count > 0) {
        std::memcpy(data, _data.constData() + pos(), static_cast<size_t>(count));
        _read = true;
    }
    return count;
}

qint64 OneShotBody::writeData(const char *, qint64)
{
    return -1;
}

QNetworkReply *OneShotBody::send(QNetworkAccessManager &manager, const QNetworkRequest &request,
                                 const QByteArray &method, QByteArray data)
{
    // Created without a parent because the reply does not exist yet. Handing it over afterwards
    // deletes the body together with the reply.
    auto *body = new OneShotBody(std::move(data));
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    body->setParent(reply);
    return reply;
}
