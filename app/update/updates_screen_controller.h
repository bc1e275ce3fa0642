#pragma once

#include "app_release.h"
#include "core/json.h"
#include "update_app_config.h"
#include "update_installer.h"
#include "update_labels.h"
#include "update_service.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The rules of the updates screen: loads the installed and latest versions, the history and the
// installers on disk, and downloads, installs and deletes installers by hand. It ignores the
// automatic-update switch, the window and the busy state of the terminal.
class UpdatesScreenController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdatesScreenController)

public:
    enum class Status { Available, Pending, UpToDate, None };

    UpdatesScreenController(QString baseUrl, const UpdateLabels &labels, Json settings,
                            UpdateServiceOptions serviceOptions = {},
                            UpdateInstallerOptions installerOptions = {}, UpdateAppConfig config = {},
                            QObject *parent = nullptr);

    [[nodiscard]] QCoro::Task<> _load();
    // From the available card or a release card.
    [[nodiscard]] QCoro::Task<> _install(AppRelease release);
    // From the pending card, an installer card or a release card.
    [[nodiscard]] QCoro::Task<> _installArtifact(DownloadedArtifact artifact);
    [[nodiscard]] QCoro::Task<> _installFile(QString file, AppRelease release);
    // Deletes an installer the operator confirmed, then reloads.
    [[nodiscard]] QCoro::Task<> _deleteConfirmed(DownloadedArtifact artifact);

    [[nodiscard]] const UpdateLabels &labels() const { return _labels; }
    [[nodiscard]] const std::optional<InstalledVersion> &installed() const { return _installed; }
    [[nodiscard]] const std::optional<AppRelease> &latest() const { return _latest; }
    [[nodiscard]] const QList<AppRelease> &history() const { return _history; }
    [[nodiscard]] const QList<DownloadedArtifact> &artifacts() const { return _artifacts; }
    [[nodiscard]] bool isLoading() const { return _loading; }
    [[nodiscard]] bool isBusy() const { return _busy; }
    [[nodiscard]] const std::optional<QString> &downloadingVersion() const { return _downloadingVersion; }
    [[nodiscard]] double progress() const { return _progress; }
    [[nodiscard]] const std::optional<QString> &error() const { return _error; }

    [[nodiscard]] bool _hasUpdate() const;
    [[nodiscard]] std::optional<DownloadedArtifact> _artifactFor(const QString &version) const;
    [[nodiscard]] Status status() const;
    // "22:00 — 06:00" when both bounds of the update window are set; none otherwise.
    [[nodiscard]] std::optional<QString> windowText() const;
    [[nodiscard]] bool isInstalledVersion(const AppRelease &release) const;

    [[nodiscard]] static QString _formatSize(qint64 bytes);
    [[nodiscard]] static QString _subtitle(const AppRelease &release);

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] std::unique_ptr<UpdateService> _service() const;

    QString _baseUrl;
    const UpdateLabels &_labels;
    Json _settings;
    UpdateServiceOptions _serviceOptions;
    UpdateInstallerOptions _installerOptions;
    UpdateAppConfig _config;

    std::optional<InstalledVersion> _installed;
    std::optional<AppRelease> _latest;
    QList<AppRelease> _history;
    QList<DownloadedArtifact> _artifacts;
    bool _loading = true;
    bool _busy = false;
    std::optional<QString> _downloadingVersion;
    double _progress = 0;
    std::optional<QString> _error;
};
