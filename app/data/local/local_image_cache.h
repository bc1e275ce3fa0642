#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class HttpClientFactory;

// Limits of one picture download: the body may not exceed maxBytes, and the whole download
// (connection included) ends after timeout.
struct ImageDownloadLimits
{
    qint64 maxBytes = 20 * 1024 * 1024;
    std::chrono::milliseconds timeout{60000};
};

// Catalogue pictures kept as files in the folder "images" of the data folder, named after the
// SHA-256 digest of their address, so the screens show them without the network. Each address is
// downloaded at most once at a time; all callers asking meanwhile share that download.
class LocalImageCache final
{
public:
    LocalImageCache() = delete;

    // The cache folder, created when missing.
    [[nodiscard]] static QString directory();
    // The cached file of the address (used as it is, neither trimmed nor resolved), when it exists.
    [[nodiscard]] static std::optional<QString> localPath(const QString &url);
    // The cached file, downloaded first when missing; none when the address is unusable or the
    // download failed (a failure leaves no file behind and is not remembered). Only http and https
    // addresses are fetched, by a client of the caller's factory (its proxy, its trust), made for
    // that one download. A base address that is not a valid URI fails the call.
    static QCoro::Task<std::optional<QString>> ensureCached(HttpClientFactory &factory, QString url,
                                                            std::optional<QString> baseUrl = {});

    [[nodiscard]] static ImageDownloadLimits downloadLimits();
    static void setDownloadLimits(ImageDownloadLimits limits);

    // The address to fetch: an absolute http(s) address as it is, or a "/" path resolved against
    // the base address; none otherwise.
    [[nodiscard]] static std::optional<QString> _resolve(const QString &url,
                                                         const std::optional<QString> &baseUrl);
    [[nodiscard]] static QString _file(const QString &url);
    [[nodiscard]] static QString _name(const QString &url);
    // The extension of the address's last path segment, accepted only when it is 1 to 10 ASCII
    // letters or digits after the point; ".img" otherwise. Letter case is kept.
    [[nodiscard]] static QString _extension(const QString &url);
    // Downloads in progress.
    [[nodiscard]] static int _inFlightCount();

private:
    static QCoro::Task<> _download(HttpClientFactory *factory, QString url);
};
