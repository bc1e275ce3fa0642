/*
 * Builds the update texts in four languages and hands them out as shared constants. A column
 * number links the parts: make takes the entry at that index from each array, and the language
 * functions pass 0 for French, 1 for English, 2 for Spanish and 3 for Arabic. The urgent texts and
 * the version formatting are not in the arrays; they branch on the languageCode of the set they
 * are called on.
 */
#include "update_labels.h"

using namespace Qt::StringLiterals;

namespace {

// The column indexes the arrays directly, so it must be 0 to 3, and each array must keep the order
// of codes. For example, make(2) stores "es" as the code and "Actualizaciones" as the title.
UpdateLabels make(int column)
{
    UpdateLabels labels;
    // A further language needs an entry here and in every array below, a function with its column,
    // and branches in of, urgentTitle and urgentBody. Without the branches in the urgent texts,
    // its set would show them in French.
    const QString codes[] = {u"fr"_s, u"en"_s, u"es"_s, u"ar"_s};
    labels.languageCode = codes[column];
    {
        // The braces keep texts local to one label, so each block can use the same name. All four
        // entries are needed: with only three, the array would be read past its end for Arabic.
        const QString texts[] = {u"Mises à jour"_s, u"Updates"_s, u"Actualizaciones"_s, u"التحديثات"_s};
        labels.title = texts[column];
    }
    {
        const QString texts[] = {u"Version installée"_s, u"Installed version"_s, u"Versión instalada"_s, u"الإصدار المثبت"_s};
        labels.installedVersion = texts[column];
    }
    {
        const QString texts[] = {u"Dernière version disponible"_s, u"Latest available version"_s, u"Última versión disponible"_s, u"أحدث إصدار متاح"_s};
        labels.latestVersion = texts[column];
    }
    {
        const QString texts[] = {u"Installée"_s, u"Installed"_s, u"Instalada"_s, u"مثبت"_s};
        labels.installedBadge = texts[column];
    }
    {
        const QString texts[] = {u"Votre application est à jour."_s, u"Your application is up to date."_s, u"Su aplicación está actualizada."_s, u"تطبيقك محدث."_s};
        labels.upToDate = texts[column];
    }
    {
        const QString texts[] = {u"Mise à jour disponible"_s, u"Update available"_s, u"Actualización disponible"_s, u"يتوفر تحديث"_s};
        labels.updateAvailable = texts[column];
    }
    {
        const QString texts[] = {u"Télécharger et installer"_s, u"Download and install"_s, u"Descargar e instalar"_s, u"تنزيل وتثبيت"_s};
        labels.downloadAndInstall = texts[column];
    }
    {
        const QString texts[] = {u"Téléchargement de la mise à jour…"_s, u"Downloading update…"_s, u"Descargando la actualización…"_s, u"جارٍ تنزيل التحديث…"_s};
        labels.downloadingUpdate = texts[column];
    }
    {
        const QString texts[] = {u"Ouverture de l’installateur…"_s, u"Opening the installer…"_s, u"Abriendo el instalador…"_s, u"جارٍ فتح المثبّت…"_s};
        labels.openingInstaller = texts[column];
    }
    {
        const QString texts[] = {u"Installer"_s, u"Install"_s, u"Instalar"_s, u"تثبيت"_s};
        labels.install = texts[column];
    }
    {
        const QString texts[] = {u"Installer maintenant"_s, u"Install now"_s, u"Instalar ahora"_s, u"تثبيت الآن"_s};
        labels.installNow = texts[column];
    }
    {
        const QString texts[] = {u"Réessayer"_s, u"Retry"_s, u"Reintentar"_s, u"إعادة المحاولة"_s};
        labels.retry = texts[column];
    }
    {
        const QString texts[] = {u"Impossible de vérifier les mises à jour."_s, u"Unable to check for updates."_s, u"No se han podido buscar actualizaciones."_s, u"تعذر التحقق من التحديثات."_s};
        labels.checkFailed = texts[column];
    }
    {
        const QString texts[] = {u"Installation automatique non disponible sur cet appareil."_s, u"Automatic installation is not available on this device."_s, u"La instalación automática no está disponible en este dispositivo."_s, u"التثبيت التلقائي غير متاح على هذا الجهاز."_s};
        labels.installUnsupported = texts[column];
    }
    {
        const QString texts[] = {u"APK téléchargés"_s, u"Downloaded APKs"_s, u"APK descargados"_s, u"ملفات APK التي تم تنزيلها"_s};
        labels.downloadedFiles = texts[column];
    }
    {
        const QString texts[] = {u"Aucun APK téléchargé pour le moment."_s, u"No APK downloaded yet."_s, u"Ningún APK descargado por el momento."_s, u"لا يوجد ملف APK تم تنزيله حتى الآن."_s};
        labels.noDownloads = texts[column];
    }
    {
        const QString texts[] = {u"Supprimer"_s, u"Delete"_s, u"Eliminar"_s, u"حذف"_s};
        labels.deleteLabel = texts[column];
    }
    {
        const QString texts[] = {u"Supprimer ce téléchargement ?"_s, u"Delete this download?"_s, u"¿Eliminar esta descarga?"_s, u"حذف هذا التنزيل؟"_s};
        labels.deleteTitle = texts[column];
    }
    {
        const QString texts[] = {u"Le fichier sera supprimé de l’appareil. Vous pourrez le télécharger à nouveau."_s, u"The file will be removed from the device. You can download it again."_s, u"El archivo se eliminará del dispositivo. Podrá volver a descargarlo."_s, u"سيُحذف الملف من الجهاز. يمكنك تنزيله مرة أخرى."_s};
        labels.deleteBody = texts[column];
    }
    {
        const QString texts[] = {u"Historique des versions"_s, u"Version history"_s, u"Historial de versiones"_s, u"سجل الإصدارات"_s};
        labels.versionHistory = texts[column];
    }
    {
        const QString texts[] = {u"Aucune version publiée."_s, u"No published version."_s, u"Ninguna versión publicada."_s, u"لا يوجد إصدار منشور."_s};
        labels.noReleases = texts[column];
    }
    {
        const QString texts[] = {u"Fermer"_s, u"Close"_s, u"Cerrar"_s, u"إغلاق"_s};
        labels.close = texts[column];
    }
    {
        const QString texts[] = {u"Annuler"_s, u"Cancel"_s, u"Cancelar"_s, u"إلغاء"_s};
        labels.cancel = texts[column];
    }
    {
        // The singular cannot be derived from downloadedFiles, because French and Spanish change
        // the participle as well: "téléchargés" becomes "téléchargé", and "descargados" becomes
        // "descargado".
        const QString texts[] = {u"APK téléchargé"_s, u"Downloaded APK"_s, u"APK descargado"_s, u"ملف APK تم تنزيله"_s};
        labels.downloadedFile = texts[column];
    }
    {
        const QString texts[] = {u"Version"_s, u"Version"_s, u"Versión"_s, u"الإصدار"_s};
        labels.versionLabel = texts[column];
    }
    {
        const QString texts[] = {u"Actualiser"_s, u"Refresh"_s, u"Actualizar"_s, u"تحديث"_s};
        labels.refresh = texts[column];
    }
    {
        const QString texts[] = {u"Le fichier téléchargé est incomplet ou corrompu. Téléchargez-le à nouveau."_s, u"The downloaded file is incomplete or corrupted. Download it again."_s, u"El archivo descargado está incompleto o dañado. Vuelva a descargarlo."_s, u"ملف التنزيل غير مكتمل أو تالف. يرجى تنزيله مرة أخرى."_s};
        labels.corruptedDownload = texts[column];
    }
    {
        const QString texts[] = {u"Fenêtre de mise à jour"_s, u"Update window"_s, u"Ventana de actualización"_s, u"نافذة التحديث"_s};
        labels.updateWindow = texts[column];
    }
    // A field that has no block above leaves here as a null QString, and the compiler does not
    // report it.
    return labels;
}

} // namespace

const UpdateLabels &UpdateLabels::french()
{
    // Built on the first call and kept until the program ends. UpdateGateController::setLabels
    // stores only the address of a set, so the set must not be a temporary; the other three
    // languages follow the same pattern.
    static const UpdateLabels labels = make(0);
    return labels;
}

const UpdateLabels &UpdateLabels::english()
{
    static const UpdateLabels labels = make(1);
    return labels;
}

const UpdateLabels &UpdateLabels::spanish()
{
    static const UpdateLabels labels = make(2);
    return labels;
}

const UpdateLabels &UpdateLabels::arabic()
{
    static const UpdateLabels labels = make(3);
    return labels;
}

// The comparison is exact and case-sensitive: "en" gives English, while "EN" and "en-US" reach the
// last line and give French. "fr" needs no branch of its own for the same reason.
const UpdateLabels &UpdateLabels::of(const QString &languageCode)
{
    if (languageCode == u"ar"_s)
        return arabic();
    if (languageCode == u"en"_s)
        return english();
    if (languageCode == u"es"_s)
        return spanish();
    return french();
}

QString UpdateLabels::urgentTitle() const
{
    if (languageCode == u"ar"_s)
        return u"تحديث عاجل"_s;
    if (languageCode == u"en"_s)
        return u"Urgent update"_s;
    if (languageCode == u"es"_s)
        return u"Actualización urgente"_s;
    return u"Mise à jour urgente"_s;
}

// The sentence is joined separately for each language because the number stands in a different
// place in each. With 30 seconds the English set gives "Urgent update in 30 s. You can finish the
// current operation."
QString UpdateLabels::urgentBody(int seconds) const
{
    // QString::number ignores the locale, so 1200 stays "1200" without a group separator, and the
    // Arabic sentence gets the digits 0 to 9 too.
    const QString number = QString::number(seconds);
    if (languageCode == u"ar"_s)
        return u"تحديث عاجل خلال "_s + number + u" ث. يمكنك إكمال العملية الجارية."_s;
    if (languageCode == u"en"_s)
        return u"Urgent update in "_s + number + u" s. You can finish the current operation."_s;
    if (languageCode == u"es"_s)
        return u"Actualización urgente en "_s + number + u" s. Puede terminar la operación en curso."_s;
    return u"Mise à jour urgente dans "_s + number + u" s. Vous pouvez terminer l’opération en cours."_s;
}

QString UpdateLabels::isolated(const QString &version) const
{
    if (languageCode != u"ar"_s)
        return version;
    // U+200E is the invisible left-to-right mark. The result is two characters longer than the
    // version, so "1.4.0+15" grows from 8 to 10; use it for display, not to compare versions or
    // build file names.
    return QChar(0x200E) + version + QChar(0x200E);
}
