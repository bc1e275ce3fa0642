#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class HttpClient;
class HttpClientFactory;

// The pictures of the category rail and the item grid: the cached file when the image cache holds
// one, else the picture fetched from its address into memory (never written to the cache, which
// the catalogue refresh fills). Pictures are decoded at the width asked for, and scaled to the box
// they are drawn in, on a pool thread, then kept in memory: a screenful of photographs costs the UI
// thread nothing but drawing them. A fetch that fails is not tried again while the screen is open.
class CatalogueImages final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CatalogueImages)

public:
    enum class State { None, Loading, Ready, Failed };
    static constexpr qint64 maxBytes = 5 * 1024 * 1024;
    static constexpr int timeoutMs = 15000;

    explicit CatalogueImages(HttpClientFactory *factory, QObject *parent = nullptr);
    ~CatalogueImages() override;

    // The picture of the address decoded at width pixels and, when fit is valid, scaled to lie
    // within it (its proportions kept). Loading while it is decoded or fetched: updated() tells
    // when it is done. State None: no address (blank).
    [[nodiscard]] State picture(const std::optional<QString> &url, int width, QPixmap *out, QSize fit = {});
    // Pictures being decoded or fetched now.
    [[nodiscard]] int pending() const { return int(_decoding.size() + _loading.size()); }

Q_SIGNALS:
    // A picture is ready or failed: what shows it should repaint.
    void updated();

private:
    [[nodiscard]] static QImage decode(const QByteArray &data, int width);
    void fetch(const QString &url);
    QCoro::Task<> _download(QString address);
    // Decodes the file's bytes, or bytes, off the UI thread into the picture of key.
    void _decodeAway(const QString &key, const QString &file, const QByteArray &bytes, int width, QSize fit);

    HttpClientFactory *_factory = nullptr;
    std::shared_ptr<HttpClient> _client;
    QHash<QString, QPixmap> _decoded; // "width|fit|url"
    QSet<QString> _decoding;
    QHash<QString, QByteArray> _fetched;
    QSet<QString> _loading;
    QSet<QString> _failed;
};
