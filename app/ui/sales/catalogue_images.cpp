/*
 * Supplies pictures through picture(), which answers at once from memory or starts work and
 * reports Loading. The work is either a decode on a pool thread or a download, and both end in
 * updated(), after which the caller asks again. A downloaded picture therefore goes round twice:
 * the bytes land in _fetched, then the next picture() call sends them to be decoded. The hashes
 * and sets are only touched on the object's own thread; the pool job gets copies and returns a
 * QImage.
 */
#include "ui/sales/catalogue_images.h"

#include "core/bounded_request.h"
#include "core/detached.h"
#include "core/http_client_factory.h"
#include "data/local/local_image_cache.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QDebug>
#include <QPointer>
#include <QUrl>
#include <QLoggingCategory>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcCatalogueImages, "zanto.catalogue.pictures")

CatalogueImages::CatalogueImages(HttpClientFactory *factory, QObject *parent) : QObject(parent), _factory(factory)
{
}

CatalogueImages::~CatalogueImages() = default;

QImage CatalogueImages::decode(const QByteArray &data, int width)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size is read from the header so that a large picture is scaled while it is decoded:
    // 4000x3000 at width 72 becomes 72x54. Smaller pictures keep their size, and so do those whose
    // format reports none. qMax keeps a very flat picture at least one pixel high.
    const QSize size = reader.size();
    if (size.isValid() && size.width() > width)
        reader.setScaledSize(QSize(width, qMax(1, size.height() * width / size.width())));
    return reader.read();
}

CatalogueImages::State CatalogueImages::picture(const std::optional<QString> &url, int width, QPixmap *out, QSize fit)
{
    const QString address = url ? url->trimmed() : QString();
    if (address.isEmpty())
        return State::None;
    // The box is part of the key, so one address is kept once for each size asked. Without a box
    // QSize is -1x-1, which gives "72|-1x-1|address".
    const QString key = QString::number(width) + u'|' + QString::number(fit.width()) + u'x'
                        + QString::number(fit.height()) + u'|' + address;
    if (const auto found = _decoded.constFind(key); found != _decoded.constEnd()) {
        *out = *found;
        // A null pixmap marks a decode that failed, so it is remembered and not started again.
        return found->isNull() ? State::Failed : State::Ready;
    }
    if (_decoding.contains(key))
        return State::Loading;
    // The cache names its files after the address as stored, untrimmed.
    std::optional<QString> file = LocalImageCache::localPath(*url);
    if (!file && address != *url)
        file = LocalImageCache::localPath(address);
    if (file) {
        _decodeAway(key, *file, {}, width, fit);
        return State::Loading;
    }
    if (const auto fetched = _fetched.constFind(address); fetched != _fetched.constEnd()) {
        _decodeAway(key, {}, *fetched, width, fit);
        return State::Loading;
    }
    if (_failed.contains(address))
        return State::Failed;
    // fetch() may refuse the address at once and put it in _failed, hence the second look.
    fetch(address);
    return _failed.contains(address) ? State::Failed : State::Loading;
}

void CatalogueImages::_decodeAway(const QString &key, const QString &file, const QByteArray &bytes, int width,
                                  QSize fit)
{
    // Set before the job starts, so that a repaint in the meantime gets Loading and not a second
    // decode.
    _decoding.insert(key);
    // The watcher reports on a later turn of the event loop, also for a decode already done: what
    // asked is told Loading, then updated().
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key] {
        watcher->deleteLater();
        const QImage image = watcher->result();
        _decoding.remove(key);
        // QPixmap belongs to the UI thread, so the pool job returns a QImage and the conversion
        // waits until here.
        _decoded.insert(key, image.isNull() ? QPixmap() : QPixmap::fromImage(image));
        // A screenful asked for together is drawn together, once the last of it is decoded.
        if (_decoding.isEmpty())
            Q_EMIT updated();
    });
    watcher->setFuture(QtConcurrent::run([file, bytes, width, fit] {
        QByteArray data = bytes;
        if (!file.isEmpty()) {
            QFile source(file);
            // A file over the limit leaves data empty; the decode then gives a null image and the
            // picture counts as Failed.
            if (source.size() <= maxBytes && source.open(QIODevice::ReadOnly))
                data = source.readAll();
        }
        QImage image = decode(data, width);
        if (!image.isNull() && fit.isValid())
            image = image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    }));
}

void CatalogueImages::fetch(const QString &address)
{
    // Keyed by address alone: two widths of one picture share a single download.
    if (_loading.contains(address))
        return;
    const QUrl url(address);
    if (!_factory || !url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s)) {
        _failed.insert(address);
        return;
    }
    if (!_client)
        _client = _factory->createHttpClient();
    _loading.insert(address);
    runDetached(_download(address), LogWarning(lcCatalogueImages));
}

QCoro::Task<> CatalogueImages::_download(QString address)
{
    // The object may be destroyed while the request runs; after the co_await no member may be
    // touched before self is checked. The address is taken by value because the coroutine outlives
    // its caller's reference.
    const QPointer<CatalogueImages> self(this);
    const std::shared_ptr<HttpClient> client = _client;
    const std::chrono::milliseconds limit(timeoutMs);
    BoundedRequest request(client, client->request(QUrl(address)), "GET", RequestLimits{limit, limit, {}, maxBytes});
    co_await request.finished();
    if (!self)
        co_return;
    _loading.remove(address);
    const QByteArray data = request.succeeded() ? request.readAll() : QByteArray();
    // A trial decode at one pixel wide rejects answers that are not pictures, such as an HTML
    // error page. The full bytes are kept for decoding at the width asked for.
    if (data.isEmpty() || decode(data, 1).isNull())
        _failed.insert(address);
    else
        _fetched.insert(address, data);
    Q_EMIT updated();
}
