/*
 * Runs the updates screen's work as coroutines that change the controller's state and emit
 * changed() so that the view reads it again. A load gathers versions, history and the installers
 * on disk; an install verifies a file, fetching it first when needed, and hands it to the platform
 * installer. The busy flag is shared by the install paths, and both entry points return at once
 * while it is set. The controller can be deleted during a wait, so code that goes on after one
 * checks a QPointer before it touches a member.
 */
#include "updates_screen_controller.h"

#include "core/errors.h"
#include "update_policy.h"

#include <QDateTime>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>

#include <cmath>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcUpdateDownloads, "zanto.update.downloads")

namespace {

// The installers already on disk; a folder that cannot be read lists none, and the screen offers
// to download again.
QList<DownloadedArtifact> downloadedOn(const UpdateService &service)
{
    try {
        return service.downloadedArtifacts();
    } catch (...) {
        qCWarning(lcUpdateDownloads).noquote() << "downloaded installers not listed:" << currentFailureText();
        return {};
    }
}

} // namespace

// The labels are kept by reference and must outlive the controller. Settings that are not a JSON
// object are replaced by an empty one.
UpdatesScreenController::UpdatesScreenController(QString baseUrl, const UpdateLabels &labels,
                                                 Json settings, UpdateServiceOptions serviceOptions,
                                                 UpdateInstallerOptions installerOptions,
                                                 UpdateAppConfig config, QObject *parent)
    : QObject(parent), _baseUrl(std::move(baseUrl)), _labels(labels),
      _settings(settings.is_object() ? std::move(settings) : Json::object()),
      _serviceOptions(std::move(serviceOptions)), _installerOptions(std::move(installerOptions)),
      _config(std::move(config))
{
}

std::unique_ptr<UpdateService> UpdatesScreenController::_service() const
{
    return std::make_unique<UpdateService>(_baseUrl, _serviceOptions, _config);
}

QCoro::Task<> UpdatesScreenController::_load()
{
    _loading = true;
    _error.reset();
    Q_EMIT changed();
    QPointer<UpdatesScreenController> self(this);
    // The service belongs to the coroutine and not to the controller, so the reads below still
    // have it if the controller is deleted while they wait.
    auto service = _service();
    bool failed = false;
    std::optional<InstalledVersion> installed;
    std::optional<AppRelease> latest;
    QList<AppRelease> history;
    // The three reads fail separately: one that throws leaves its own value empty and marks the
    // load as failed, and the others still reach the screen.
    try {
        installed = service->currentVersion();
    } catch (...) {
        qCWarning(lcUpdateDownloads).noquote() << "the installed version was not read:" << currentFailureText();
        failed = true;
    }
    try {
        latest = co_await service->check();
    } catch (...) {
        qCInfo(lcUpdateDownloads).noquote() << "the latest release was not read:" << currentFailureText();
        failed = true;
    }
    try {
        history = co_await service->history();
    } catch (...) {
        qCInfo(lcUpdateDownloads).noquote() << "the release history was not read:" << currentFailureText();
        failed = true;
    }
    QList<DownloadedArtifact> artifacts = downloadedOn(*service);
    if (!self)
        co_return;

    // An installer known only by its file name gets the server's release of its version, digest
    // included, so that it can be verified and installed.
    QHash<QString, AppRelease> byVersion;
    for (const AppRelease &release : std::as_const(history))
        byVersion.insert(release.version, release);
    // Inserted after the history, so that for a version found in both, the latest release replaces
    // the history's entry.
    if (latest)
        byVersion.insert(latest->version, *latest);
    for (DownloadedArtifact &artifact : artifacts) {
        const auto found = byVersion.constFind(artifact.release.version);
        if (found != byVersion.constEnd())
            artifact.release = *found;
    }

    // The results are stored together after the last wait, so no changed() shows a mix of old and
    // new ones. A failed read overwrites the earlier value with an empty one.
    _installed = installed;
    _latest = latest;
    _history = history;
    _artifacts = artifacts;
    _loading = false;
    if (failed)
        _error = _labels.checkFailed;
    else
        _error.reset();
    Q_EMIT changed();
}

QCoro::Task<> UpdatesScreenController::_install(AppRelease release)
{
    if (_busy)
        co_return;
    QPointer<UpdatesScreenController> self(this);
    auto service = _service();
    std::optional<QString> verified;
    // A file already on disk is used only if it verifies. A bad one is deleted with its sidecar
    // and partial download, so that the fetch below starts afresh.
    if (const auto existing = service->existingArtifact(release)) {
        const bool good = co_await service->verify(*existing, release);
        if (!self)
            co_return;
        if (good)
            verified = existing;
        else
            service->deleteArtifact(DownloadedArtifact{release, *existing});
    }
    // Checked again because _busy is not yet set during the verification above, and another
    // install may have begun in that time.
    if (_busy)
        co_return;
    if (!verified) {
        _busy = true;
        _downloadingVersion = release.version;
        _progress = 0;
        _error.reset();
        Q_EMIT changed();
        // The callback may capture this because the controller is also passed as the receiver, and
        // progress is reported only while the receiver lives.
        const InstallerFetch fetched = co_await service->fetchInstaller(release, this, [this](double fraction) {
            _progress = fraction;
            Q_EMIT changed();
        });
        if (!self)
            co_return;
        if (!fetched.file) {
            _busy = false;
            _downloadingVersion.reset();
            _error = fetched.failure;
            Q_EMIT changed();
            co_return;
        }
        // The folder is listed again so that the new installer appears among the artifacts.
        // _installFile then sets _busy anew for the installation itself.
        const QList<DownloadedArtifact> artifacts = downloadedOn(*service);
        _busy = false;
        _downloadingVersion.reset();
        _artifacts = artifacts;
        Q_EMIT changed();
        verified = fetched.file;
    }
    co_await _installFile(*verified, release);
}

QCoro::Task<> UpdatesScreenController::_installArtifact(DownloadedArtifact artifact)
{
    if (_busy)
        co_return;
    QPointer<UpdatesScreenController> self(this);
    auto service = _service();
    const bool good = co_await service->verify(artifact.file, artifact.release);
    if (!self)
        co_return;
    if (good) {
        co_await _installFile(artifact.file, artifact.release);
        co_return;
    }
    // A file that fails verification is removed before the list is read again. With a download
    // address, _install then fetches a new copy and clears this message when the download starts;
    // without one, the message stays.
    service->deleteArtifact(artifact);
    _artifacts = downloadedOn(*service);
    _error = _labels.corruptedDownload;
    Q_EMIT changed();
    if (!artifact.release.url.isEmpty()) {
        co_await _install(artifact.release);
    }
}

QCoro::Task<> UpdatesScreenController::_installFile(QString file, AppRelease release)
{
    _busy = true;
    _error.reset();
    Q_EMIT changed();
    QPointer<UpdatesScreenController> self(this);
    const UpdateInstallOutcome outcome = co_await UpdateInstaller::install(file, release, _installerOptions);
    // After a successful start _busy stays set, so this controller accepts no further install. Any
    // other outcome releases it and shows the unsupported message.
    if (!self || outcome == UpdateInstallOutcome::started)
        co_return;
    _busy = false;
    _error = _labels.installUnsupported;
    Q_EMIT changed();
}

QCoro::Task<> UpdatesScreenController::_deleteConfirmed(DownloadedArtifact artifact)
{
    auto service = _service();
    // The deletion comes first, so that the list _load reads from disk no longer holds the file.
    service->deleteArtifact(artifact);
    co_await _load();
}

bool UpdatesScreenController::_hasUpdate() const
{
    return _installed && _latest && UpdateService::isNewer(*_latest, *_installed);
}

std::optional<DownloadedArtifact> UpdatesScreenController::_artifactFor(const QString &version) const
{
    for (const DownloadedArtifact &artifact : _artifacts) {
        if (artifact.release.version == version)
            return artifact;
    }
    return std::nullopt;
}

UpdatesScreenController::Status UpdatesScreenController::status() const
{
    // For a newer release, the installer on disk decides the status: Available while it is
    // missing, Pending once _artifacts lists that version.
    const bool held = _latest && _artifactFor(_latest->version).has_value();
    if (_hasUpdate() && !held)
        return Status::Available;
    if (held)
        return Status::Pending;
    if (_latest)
        return Status::UpToDate;
    return Status::None;
}

std::optional<QString> UpdatesScreenController::windowText() const
{
    try {
        const UpdatePolicy policy = UpdatePolicy::fromSettings(_settings);
        if (policy.windowStart && policy.windowEnd)
            return *policy.windowStart + u" — "_s + *policy.windowEnd;
    } catch (...) {
        // A malformed switch only hides the window row; the page stays usable.
    }
    return std::nullopt;
}

bool UpdatesScreenController::isInstalledVersion(const AppRelease &release) const
{
    return _installed && release.version == _installed->version;
}

// Sizes use steps of 1024 and French units: 1536 bytes is 1.5, rounded to "2 Ko", and 1572864
// bytes gives "1.5 Mo". Zero or less counts as unknown and gives a dash.
QString UpdatesScreenController::_formatSize(qint64 bytes)
{
    if (bytes < 1)
        return u"—"_s;
    if (bytes < 1024)
        return QString::number(bytes) + u" o"_s;
    if (bytes < 1048576)
        return QString::number(std::llround(static_cast<double>(bytes) / 1024.0)) + u" Ko"_s;
    return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1) + u" Mo"_s;
}

// A missing or unreadable date and an unknown size are left out, and the separator appears only
// between two parts. The day is the local one: 23:30 UTC on 7 March reads 08/03 in a zone one hour
// ahead.
QString UpdatesScreenController::_subtitle(const AppRelease &release)
{
    QStringList parts;
    if (release.publishedAt) {
        const QDateTime published = QDateTime::fromString(*release.publishedAt, Qt::ISODateWithMs);
        if (published.isValid())
            parts.append(published.toLocalTime().toString(u"dd/MM/yyyy"_s));
    }
    if (release.size > 0)
        parts.append(_formatSize(release.size));
    return parts.join(u" · "_s);
}
