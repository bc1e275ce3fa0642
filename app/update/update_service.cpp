/*
 * Gives callers one object for the whole update path: asking the feed for releases, reading the
 * installed version, finding or downloading an installer and checking its digest. The feed and the
 * downloader share one HTTP client, and the downloader works on the same store that lists and
 * deletes files. Most methods only forward; fetchInstaller adds handling of its own, turning a
 * failed download into a message and tying progress to the life of a receiver.
 */
#include "update_service.h"

#include "core/app_version.h"
#include "core/errors.h"
#include "core/http_client_factory.h"
#include "installer_digest.h"
#include "update_exception.h"
#include "version_order.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<HttpClient> clientOf(const UpdateServiceOptions &options)
{
    HttpClientFactory &factory = options.factory ? *options.factory : HttpClientFactory::process();
    return factory.createHttpClient();
}

} // namespace

// The later initializers read _options, _client and _store, so these must be declared before their
// users in the class: members are initialized in declaration order. The parameter options is
// already moved from after the first one, which is why the rest use _options.
UpdateService::UpdateService(QString baseUrl, UpdateServiceOptions options, UpdateAppConfig config)
    : _options(std::move(options)), _client(clientOf(_options)),
      _feed(std::move(baseUrl), _client, _options.connectTimeout, _options.receiveTimeout, config),
      _store(_options.downloadDirectory, config),
      _downloader(_client, _store, _options.connectTimeout, _options.downloadReceiveTimeout)
{
}

UpdateService::~UpdateService() = default;

QString UpdateService::_base() const
{
    return _feed.base();
}

QCoro::Task<std::optional<AppRelease>> UpdateService::check()
{
    return _feed.check();
}

QCoro::Task<QList<AppRelease>> UpdateService::history()
{
    return _feed.history();
}

InstalledVersion UpdateService::currentVersion() const
{
    const std::optional<QString> text = _options.versionReader ? _options.versionReader()
                                                               : platformApplicationVersion();
    // Blank text counts as no version and throws here instead of reaching the parser. The trimming
    // serves only this test; parse receives the text as it was read.
    if (!text || text->trimmed().isEmpty())
        throw InvalidDataError(u"The version of the application cannot be read"_s);
    return InstalledVersion::parse(*text);
}

QList<qint64> UpdateService::_parts(const QString &version)
{
    return VersionOrder::parts(version);
}

int UpdateService::_compare(const QString &a, const QString &b)
{
    return VersionOrder::compare(a, b);
}

bool UpdateService::isNewer(const AppRelease &release, const InstalledVersion &installed)
{
    return VersionOrder::isNewer(release, installed);
}

QString UpdateService::_downloadDirectory() const
{
    return _store.directory();
}

QString UpdateService::_safeName(const QString &text)
{
    return InstallerStore::safeName(text);
}

QString UpdateService::_extensionFor(const QString &url)
{
    return InstallerStore::extensionFor(url);
}

QString UpdateService::artifactFile(const AppRelease &release) const
{
    return _store.artifactFile(release);
}

QCoro::Task<QString> UpdateService::_digest(QString file)
{
    return InstallerDigest::of(std::move(file));
}

QCoro::Task<bool> UpdateService::verify(QString file, AppRelease release) const
{
    return InstallerDigest::matches(std::move(file), std::move(release));
}

std::optional<QString> UpdateService::existingArtifact(const AppRelease &release) const
{
    return _store.existingArtifact(release);
}

QCoro::Task<QString> UpdateService::download(AppRelease release, UpdateProgress onProgress)
{
    return _downloader.run(std::move(release), std::move(onProgress));
}

QCoro::Task<InstallerFetch> UpdateService::fetchInstaller(AppRelease release, const QObject *receiver,
                                                         UpdateProgress onProgress)
{
    // The transfer outlives a controller that goes away meanwhile; its progress then goes nowhere.
    const QPointer<const QObject> alive(receiver);
    UpdateProgress report = [alive, onProgress = std::move(onProgress)](double fraction) {
        if (alive && onProgress)
            onProgress(fraction);
    };
    InstallerFetch fetched;
    try {
        fetched.file = co_await download(std::move(release), std::move(report));
    } catch (...) {
        // A download error ends here as text, so the awaiting caller looks at failure rather than
        // catching. The file field is assigned only when the download succeeds.
        fetched.failure = updateMessageFor(std::current_exception());
    }
    co_return fetched;
}

QList<DownloadedArtifact> UpdateService::downloadedArtifacts() const
{
    return _store.downloadedArtifacts();
}

void UpdateService::deleteArtifact(const DownloadedArtifact &artifact) const
{
    _store.deleteArtifact(artifact);
}
