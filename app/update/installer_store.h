#pragma once

#include "app_release.h"
#include "update_app_config.h"

#include <QList>
#include <QString>

#include <optional>

// One installer on disk and the release it belongs to.
struct DownloadedArtifact
{
    AppRelease release;
    QString file;
};

// The folder of downloaded installers: where a release's installer goes, the sidecar that
// remembers its release, the list of installers on disk and their deletion.
class InstallerStore final
{
public:
    // The per-user application data folder when `folder` is empty.
    explicit InstallerStore(QString folder = {}, UpdateAppConfig config = {});

    // The folder, made when missing.
    [[nodiscard]] QString directory() const;
    // The installer path of a release (the folder is made when missing).
    [[nodiscard]] QString artifactFile(const AppRelease &release) const;
    // The installer of a release when it is on disk with the announced size.
    [[nodiscard]] std::optional<QString> existingArtifact(const AppRelease &release) const;
    // Newest version first.
    [[nodiscard]] QList<DownloadedArtifact> downloadedArtifacts() const;
    // Deletes the installer, its sidecar and its partial download, each when it exists.
    void deleteArtifact(const DownloadedArtifact &artifact) const;
    // Remembers beside the installer which release it is.
    void writeSidecar(const AppRelease &release, const QString &file) const;

    [[nodiscard]] static QString partOf(const QString &file) { return file + QStringLiteral(".part"); }
    [[nodiscard]] static QString sidecarOf(const QString &file) { return file + QStringLiteral(".json"); }
    // Every character outside 0-9, A-Z, a-z, ".", "_" and "-" becomes "_".
    [[nodiscard]] static QString safeName(const QString &text);
    // The installer's file name: the prefix, "-", the version made safe and the extension. Versions
    // whose safe forms meet share a name: the digest check then throws the other's file away and
    // downloads again. Only a name that would leave no room for the ".part" and ".json" companions
    // within 255 bytes is cut to fit and followed by "-" and a short digest of the exact version.
    [[nodiscard]] static QString artifactName(const QString &prefix, const QString &version,
                                              const QString &extension);
    // ".tar.gz", ".apk" or ".exe" from the last path segment of the download address.
    [[nodiscard]] static QString extensionFor(const QString &url);
    // Removes a file when it exists; a file that stays is a failure.
    static void removeIfExists(const QString &path);
    // A file's length, 0 when it is missing.
    [[nodiscard]] static qint64 fileLength(const QString &path);

private:
    [[nodiscard]] QString _folder() const;
    [[nodiscard]] std::optional<DownloadedArtifact> _artifactFromSidecar(const QString &sidecar) const;
    [[nodiscard]] std::optional<DownloadedArtifact> _inferredArtifact(const QString &file) const;

    QString _configuredFolder;
    UpdateAppConfig _config;
};
