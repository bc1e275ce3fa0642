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
// the catalogue refresh fills). Pictures are decoded at the width asked for and kept in memory;
// a fetch that fails is not tried again while the screen is open.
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

    // The picture of the address decoded at width pixels; starts a fetch when it is neither
    // cached nor tried. State None: no address (blank).
    [[nodiscard]] State picture(const std::optional<QString> &url, int width, QPixmap *out);

Q_SIGNALS:
    // A fetched picture arrived or failed: what shows it should repaint.
    void updated();

private:
    [[nodiscard]] static QPixmap decode(const QByteArray &data, int width);
    void fetch(const QString &url);
    QCoro::Task<> _download(QString address);

    HttpClientFactory *_factory = nullptr;
    std::shared_ptr<HttpClient> _client;
    QHash<QString, QPixmap> _decoded; // "width|url"
    QHash<QString, QByteArray> _fetched;
    QSet<QString> _loading;
    QSet<QString> _failed;
};
