#pragma once

#include <QString>

// The texts of the update banner, its details dialog and the updates screen, in their own table
// (not AppStrings): one constant set per language.
struct UpdateLabels
{
    QString languageCode;
    QString title;
    QString installedVersion;
    QString latestVersion;
    QString installedBadge;
    QString upToDate;
    QString updateAvailable;
    QString downloadAndInstall;
    QString downloadingUpdate;
    QString openingInstaller;
    QString install;
    QString installNow;
    QString retry;
    QString checkFailed;
    QString installUnsupported;
    QString downloadedFiles;
    QString noDownloads;
    QString deleteLabel; // "delete" is a keyword
    QString deleteTitle;
    QString deleteBody;
    QString versionHistory;
    QString noReleases;
    QString close;
    QString cancel;
    QString downloadedFile;
    QString versionLabel;
    QString refresh;
    QString corruptedDownload;
    QString updateWindow;

    // "ar", "en" and "es" give their own set; every other code the French one.
    [[nodiscard]] static const UpdateLabels &of(const QString &languageCode);
    [[nodiscard]] static const UpdateLabels &french();
    [[nodiscard]] static const UpdateLabels &english();
    [[nodiscard]] static const UpdateLabels &spanish();
    [[nodiscard]] static const UpdateLabels &arabic();

    // A version inside a sentence of this language: in Arabic it is kept left to right as one
    // piece, so 1.4.0+15 never reads 15+1.4.0.
    [[nodiscard]] QString isolated(const QString &version) const;
    // Title of the details dialog of an urgent release.
    [[nodiscard]] QString urgentTitle() const;
    // Banner text of the urgent countdown, with the seconds left in decimal digits.
    [[nodiscard]] QString urgentBody(int seconds) const;
};
