/*
 * Checks the user-visible update texts: every label set must be complete, and a language code must
 * select the right one. Unknown and empty codes fall back to French.
 */
#include "update/update_labels.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Collects the texts for the emptiness check. A label added to UpdateLabels is covered only once
// it is listed here too.
QStringList fields(const UpdateLabels &l)
{
    return {l.title, l.installedVersion, l.latestVersion, l.installedBadge, l.upToDate,
            l.updateAvailable, l.downloadAndInstall, l.downloadingUpdate, l.openingInstaller, l.install,
            l.installNow, l.retry, l.checkFailed, l.installUnsupported, l.downloadedFiles, l.noDownloads,
            l.deleteLabel, l.deleteTitle, l.deleteBody, l.versionHistory, l.noReleases, l.close, l.cancel,
            l.downloadedFile, l.versionLabel, l.refresh, l.corruptedDownload, l.updateWindow,
            l.urgentTitle(), l.urgentBody(42)};
}

} // namespace

TEST(UpdateLabels, EveryTextIsPresentInTheFourLanguages)
{
    // Trimming makes a text of nothing but spaces count as missing, and the code in the message
    // names the language at fault.
    for (const QString &code : {u"fr"_s, u"en"_s, u"es"_s, u"ar"_s}) {
        const UpdateLabels &labels = UpdateLabels::of(code);
        EXPECT_EQ(labels.languageCode, code);
        for (const QString &text : fields(labels))
            EXPECT_FALSE(text.trimmed().isEmpty()) << code.toStdString();
    }
}

TEST(UpdateLabels, ChoosesTheSetByLanguageCode)
{
    EXPECT_EQ(UpdateLabels::of(u"de"_s).languageCode, u"fr"_s);
    EXPECT_EQ(UpdateLabels::of(QString()).languageCode, u"fr"_s);
    EXPECT_EQ(UpdateLabels::of(u"es"_s).title, u"Actualizaciones"_s);
    EXPECT_EQ(UpdateLabels::of(u"fr"_s).openingInstaller, u"Ouverture de l’installateur…"_s);
    // The seconds are inserted into the sentence, so 42 must appear at its place within each
    // language's wording.
    EXPECT_EQ(UpdateLabels::of(u"fr"_s).urgentBody(42),
              u"Mise à jour urgente dans 42 s. Vous pouvez terminer l’opération en cours."_s);
    EXPECT_EQ(UpdateLabels::of(u"en"_s).urgentTitle(), u"Urgent update"_s);
    EXPECT_EQ(UpdateLabels::of(u"ar"_s).urgentBody(7), u"تحديث عاجل خلال 7 ث. يمكنك إكمال العملية الجارية."_s);
}
