#pragma once

#include "app_release.h"
#include "installer_store.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class HttpClient;

using UpdateProgress = std::function<void(double)>;

// The download of one release's installer into the store: resumed from its partial file with a
// byte range, streamed to disk, checked against the release's digest before it takes the
// installer's name. Two downloads of one installer in the process share one transfer.
class InstallerDownload final
{
public:
    InstallerDownload(std::shared_ptr<HttpClient> client, InstallerStore store,
                      std::chrono::milliseconds connectTimeout, std::chrono::milliseconds receiveTimeout);

    // The verified installer; fails with "SHA-256 mismatch" when the release has no digest or the
    // bytes do not match it. `onProgress` gets fractions from 0 to 1, always 1 at the end.
    [[nodiscard]] QCoro::Task<QString> run(AppRelease release, UpdateProgress onProgress = {}) const;

private:
    QCoro::Task<QString> _downloadOnce(AppRelease release, QString expected, UpdateProgress report) const;
    QCoro::Task<> _downloadToPart(AppRelease release, QString part, qint64 offset, UpdateProgress report) const;

    std::shared_ptr<HttpClient> _client;
    InstallerStore _store;
    std::chrono::milliseconds _connectTimeout;
    std::chrono::milliseconds _receiveTimeout;
};
