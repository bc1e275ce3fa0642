#pragma once

#include "app_release.h"
#include "installer_download.h"
#include "installer_store.h"
#include "update_app_config.h"
#include "update_feed.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class HttpClient;
class HttpClientFactory;
class QObject;

struct UpdateServiceOptions
{
    HttpClientFactory *factory = nullptr; // the process-wide factory when null
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(10);
    std::chrono::milliseconds receiveTimeout = std::chrono::seconds(30);
    std::chrono::milliseconds downloadReceiveTimeout = std::chrono::seconds(300);
    QString downloadDirectory; // the per-user application data folder when empty
    std::function<std::optional<QString>()> versionReader; // the platform's version when empty
};

// One installer download as the update gate and the updates screen run it: the verified installer,
// or the message to show for the failure.
struct InstallerFetch
{
    std::optional<QString> file;
    QString failure;
};

// The terminal's client of the update server and the keeper of the installer files, as the gate
// and the updates screen use them: the feed (`UpdateFeed`), the version order (`VersionOrder`),
// the installer folder (`InstallerStore`), the download (`InstallerDownload`) and the digest
// (`InstallerDigest`) behind one client. It keeps no state between calls; callers make one per
// operation.
class UpdateService final
{
public:
    explicit UpdateService(QString baseUrl, UpdateServiceOptions options = {},
                           UpdateAppConfig config = {});
    ~UpdateService();
    Q_DISABLE_COPY_MOVE(UpdateService)

    // The latest release, or none when nothing usable is published (404 included).
    [[nodiscard]] QCoro::Task<std::optional<AppRelease>> check();
    // The published releases in the server's order (empty on 404).
    [[nodiscard]] QCoro::Task<QList<AppRelease>> history();
    // The running program's version; throws when the platform cannot tell it.
    [[nodiscard]] InstalledVersion currentVersion() const;

    [[nodiscard]] static bool isNewer(const AppRelease &release, const InstalledVersion &installed);
    [[nodiscard]] static int _compare(const QString &a, const QString &b);
    [[nodiscard]] static QList<qint64> _parts(const QString &version);

    // The installer path of a release (the folder is made when missing).
    [[nodiscard]] QString artifactFile(const AppRelease &release) const;
    // The verified installer, downloaded or resumed when needed. Two calls for one installer in
    // one process share one transfer.
    [[nodiscard]] QCoro::Task<QString> download(AppRelease release, UpdateProgress onProgress = {});
    // The same download for a controller that shows it: `onProgress` is called only while
    // `receiver` lives, and a failure comes back as its message instead of an exception.
    [[nodiscard]] QCoro::Task<InstallerFetch> fetchInstaller(AppRelease release, const QObject *receiver,
                                                           UpdateProgress onProgress);
    [[nodiscard]] QCoro::Task<bool> verify(QString file, AppRelease release) const;
    [[nodiscard]] std::optional<QString> existingArtifact(const AppRelease &release) const;
    // Newest version first.
    [[nodiscard]] QList<DownloadedArtifact> downloadedArtifacts() const;
    // Deletes the installer, its sidecar and its partial download, each when it exists.
    void deleteArtifact(const DownloadedArtifact &artifact) const;

    // The SHA-256 of the whole file in lower-case hex, read as a stream on a worker thread.
    [[nodiscard]] static QCoro::Task<QString> _digest(QString file);
    [[nodiscard]] static QString _safeName(const QString &text);
    [[nodiscard]] static QString _extensionFor(const QString &url);
    [[nodiscard]] QString _downloadDirectory() const;
    [[nodiscard]] QString _base() const;

    [[nodiscard]] const UpdateServiceOptions &options() const { return _options; }

private:
    UpdateServiceOptions _options;
    std::shared_ptr<HttpClient> _client;
    UpdateFeed _feed;
    InstallerStore _store;
    InstallerDownload _downloader;
};
