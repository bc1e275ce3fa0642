/*
 * Checks the interface texts in French, Arabic, English and Spanish at two levels. The raw tables
 * are compared with the key list by position, and the lookup object is tested for language choice,
 * accessors and fallback. French is the reference: missing texts fall back to it, and a digest
 * over its whole table pins the wording. Adding, moving or rewording a text therefore usually
 * means updating several expectations here, such as the key count, the digest and the literal
 * samples.
 */
#include "i18n/app_string_table.h"
#include "i18n/app_strings.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// QChar and char16_t have the same layout, which allows the cast. The length is passed explicitly,
// so the view needs no terminating zero, and the QString holds its own copy.
QString toQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

// Pairs a language code with the function that returns its raw table, so that a test can compare
// the table with what AppStrings::of() gives for the same code.
struct Language
{
    const char *code;
    AppStringTable (*table)();
};

const Language kLanguages[] = {
    {"fr", frenchStringTable},
    {"ar", arabicStringTable},
    {"en", englishStringTable},
    {"es", spanishStringTable},
};

// One character from U+0600 to U+06FF is enough, so a text that mixes Arabic with a Latin name
// counts as Arabic. The range also holds Arabic punctuation and digits.
bool hasArabicLetter(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF)
            return true;
    }
    return false;
}

} // namespace

TEST(AppStrings, KeysAreTheFullListInTableOrder)
{
    const QStringList &keys = AppStrings::keys();
    // The count is fixed on purpose: adding or removing a key fails here until the number is
    // changed too.
    EXPECT_EQ(keys.size(), 305);
    // A set drops duplicates, so equal sizes mean that no key occurs twice.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    EXPECT_EQ(keys.first(), u"appTitle"_s);
    EXPECT_EQ(keys.at(1), u"pairTerminal"_s);
    EXPECT_EQ(keys.last(), u"closingWaitsForPayment"_s);
    EXPECT_TRUE(keys.contains(u"printQueueClearConfirm"_s));
    // Accepts "appTitle"; rejects "AppTitle", "app_title" and an empty key.
    static const QRegularExpression lowerCamel(u"^[a-z][a-zA-Z0-9]*$"_s);
    for (const QString &key : keys)
        EXPECT_TRUE(lowerCamel.match(key).hasMatch()) << key.toStdString();
}

// Checked on the raw tables: a lookup would hide a missing text behind the French one.
TEST(AppStrings, EveryLanguageHasAPlainTextForEveryKey)
{
    // Finds leftovers of formatting or drafting: "%1", "%s", braces, tags, dollar signs, work
    // markers, line feeds and tabs. A percent sign followed by a blank is allowed.
    static const QRegularExpression placeholder(
        u"%\\d|%[sdn]|\\{|\\}|<[^>]*>|\\$|TODO|FIXME|XXX|\\?\\?\\?|\\n|\\t"_s);
    const QStringList &keys = AppStrings::keys();
    for (const Language &language : kLanguages) {
        SCOPED_TRACE(language.code);
        const AppStringTable table = language.table();
        // Must hold before the loop, which uses the table index to read the key list.
        ASSERT_EQ(qsizetype(table.size()), keys.size());
        const AppStrings strings = AppStrings::of(QString::fromLatin1(language.code));
        for (std::size_t i = 0; i < table.size(); ++i) {
            const QString key = toQString(table[i].key);
            const QString text = toQString(table[i].text);
            SCOPED_TRACE(key.toStdString());
            // Compares by position, so two swapped entries fail even though both keys exist.
            EXPECT_EQ(key, keys.at(qsizetype(i)));
            EXPECT_FALSE(text.isEmpty());
            EXPECT_EQ(text, text.trimmed());
            EXPECT_FALSE(text.contains(u"  "_s));
            EXPECT_FALSE(placeholder.match(text).hasMatch()) << text.toStdString();
            // Lookup by key must return the raw text of this language; a difference would mean it
            // took the text from elsewhere.
            EXPECT_EQ(strings.text(key), text);
            EXPECT_EQ(strings[key], text);
        }
    }
}

TEST(AppStrings, TranslationsAreNotCopiesOfTheFrench)
{
    const AppStrings french = AppStrings::of(u"fr"_s);
    const AppStrings arabic = AppStrings::of(u"ar"_s);
    const AppStrings english = AppStrings::of(u"en"_s);
    const AppStrings spanish = AppStrings::of(u"es"_s);
    int sameInEnglish = 0;
    int sameInSpanish = 0;
    for (const QString &key : AppStrings::keys()) {
        // The comparison adds 1 when the texts are equal and 0 otherwise.
        sameInEnglish += english.text(key) == french.text(key);
        sameInSpanish += spanish.text(key) == french.text(key);
        const QString arabicText = arabic.text(key);
        // Only names of techniques ("USB", "Proxy") may stay in Latin letters.
        if (!hasArabicLetter(arabicText)) {
            // An Arabic text without Arabic letters passes only when it equals the French one, as
            // a shared technical name does. An English word left in the Arabic table fails, unless
            // French uses the same word.
            EXPECT_EQ(arabicText, french.text(key)) << key.toStdString();
        }
    }
    // Words shared by the languages: "Total", "Options", "Menu", "Port", "USB", "Session"...
    EXPECT_LT(sameInEnglish, 20);
    // The limit is exclusive: 19 equal texts pass, 20 fail.
    EXPECT_LT(sameInSpanish, 20);
}

// An accessor wired to the wrong key would return a valid text and go unnoticed in use, so a
// sample of accessors is compared with the lookup under the key of the same name.
TEST(AppStrings, AccessorsGiveTheTextOfTheirKey)
{
    for (const Language &language : kLanguages) {
        const AppStrings strings = AppStrings::of(QString::fromLatin1(language.code));
        EXPECT_EQ(strings.appTitle(), strings.text(u"appTitle"_s));
        EXPECT_EQ(strings.cancel(), strings.text(u"cancel"_s));
        EXPECT_EQ(strings.printQueueClearConfirm(), strings.text(u"printQueueClearConfirm"_s));
        EXPECT_EQ(strings.proxy(), strings.text(u"proxy"_s));
        EXPECT_EQ(strings.change(), strings.text(u"change"_s));
    }
    // Literal texts are expected here, because comparing an accessor with the lookup cannot show
    // that both return the wrong wording.
    EXPECT_EQ(AppStrings::of(u"fr"_s).sessionRevokedTitle(), u"Session reprise"_s);
    EXPECT_EQ(AppStrings::of(u"es"_s).paymentMixed(), u"Mixto"_s);
}

// The French texts stand exactly as approved: typographic apostrophes, guillemets with plain blanks
// inside, ellipses, arrows and the typos of the approved wording.
TEST(AppStrings, FrenchTextsAreExact)
{
    struct Case
    {
        const char *key;
        QString text;
    };
    const Case cases[] = {
        {"appTitle", u"Caisse"_s},
        {"pairTerminalMessage",
         u"Collez le jeton du terminal (Espace client \u2192 Caisse \u2192 Terminaux)."_s},
        {"noToken", u"Aucun jeton configur\u00e9. Ouvrez \u00ab Jumeler le terminal \u00bb."_s},
        {"syncFailed",
         u"La synchronisation n\u2019a pas abouti. V\u00e9rifiez la connexion puis r\u00e9essayez."_s},
        {"actionFailed", u"L\u2019op\u00e9ration n\u2019a pas abouti. R\u00e9essayez."_s},
        {"takeAway", u"\u00c0 emporter"_s},
        {"confirmCloseSession",
         u"Fermer votre session de travail ? Vous devrez vous reconnecter."_s},
        {"confirmCloseDay",
         u"Fermer la journ\u00e9e de caisse ? Toutes les sessions ouvertes seront clotur\u00e9es."_s},
        {"ticketNumberingHint",
         u"R\u00e9glage partag\u00e9 par la caisse et l'application serveur. En mode serveur, la "
         u"caisse num\u00e9rote localement hors ligne puis remplace automatiquement le "
         u"num\u00e9ro par le num\u00e9ro serveur d\u00e8s la synchronisation."_s},
        {"pairingWaiting", u"En attente de connexion\u2026"_s},
        {"terminalRevokedMessage",
         u"Ce terminal a \u00e9t\u00e9 d\u00e9connect\u00e9 depuis l\u2019espace client. Vos "
         u"donn\u00e9es locales sont conserv\u00e9es. Appuyez sur \u00ab R\u00e9appairer \u00bb "
         u"uniquement si vous souhaitez reconnecter cette caisse."_s},
        {"salePending", u"vente en file d\u2019attente"_s},
        {"selectedSessions", u"s\u00e9lectionn\u00e9e(s)"_s},
        {"closeSelectionDone", u"session(s) ferm\u00e9e(s)."_s},
        {"mergeDone", u"Sessions fusionn\u00e9es dans"_s},
        {"printQueuePrinted", u"ticket(s) imprim\u00e9(s)"_s},
        {"printQueueAgentNotice",
         u"Mode agent : les re\u00e7us sont d\u00e9l\u00e9gu\u00e9s \u00e0 l\u2019agent "
         u"d\u2019impression via le serveur. La file locale reste vide ; ces tickets sont "
         u"g\u00e9r\u00e9s c\u00f4t\u00e9 serveur."_s},
        {"printQueueServerError", u"File serveur indisponible (hors ligne ?)."_s},
        {"printQueueRefresh", u"Rafra\u00eechir"_s},
        {"myOrdersHint",
         u"Mes commandes \u2014 appliquez un filtre pour voir les autres commandes."_s},
        {"bluetoothOs", u"Bluetooth (appair\u00e9 par l\u2019OS)"_s},
        {"changeConnectedServer", u"Changer le serveur connecté"_s},
        {"searchSessions", u"Rechercher une session ou un employ\u00e9\u2026"_s},
        {"waiter", u"Serveur"_s},
        {"balance", u"Balance"_s},
        {"testing", u"Test en cours\u2026"_s},
        {"proxy", u"Proxy"_s},
        {"orderNotOpen", u"Cette commande n\u2019est plus ouverte : elle a d\u00e9j\u00e0 \u00e9t\u00e9 r\u00e9gl\u00e9e, fusionn\u00e9e ou annul\u00e9e. Rien n\u2019a \u00e9t\u00e9 enregistr\u00e9."_s},
        {"paymentTaken", u"Paiement encaiss\u00e9 :"_s},
        {"paymentNotRecorded", u"Il n\u2019a pas pu \u00eatre enregistr\u00e9. \u00ab R\u00e9essayer \u00bb l\u2019enregistre maintenant ; \u00ab Annuler \u00bb le laisse \u00e0 la caisse, qui l\u2019enregistrera d\u2019elle-m\u00eame d\u00e8s que possible, sans le proposer de nouveau au paiement."_s},
        {"orderLinesDamaged", u"Attention : les lignes de cette commande ne correspondent pas \u00e0 son total (donn\u00e9es endommag\u00e9es)"_s},
    };
    const AppStrings french = AppStrings::of(u"fr"_s);
    // Keys are plain ASCII, so the Latin-1 conversion is exact. Each mismatch names its key and
    // the loop goes on, so one run shows them all.
    for (const Case &c : cases)
        EXPECT_EQ(french.text(QString::fromLatin1(c.key)), c.text) << c.key;
}

// Any change to a single French character changes this digest; it was computed from the approved
// wording ("key", tab, "text", line feed, for every key in order, as UTF-8).
TEST(AppStrings, FrenchTableMatchesTheApprovedWording)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Entries are hashed in table order, so moving one changes the digest as well. The first one
    // contributes "appTitle", a tab, "Caisse" and a line feed.
    for (const AppStringEntry &entry : frenchStringTable()) {
        const QString text = toQString(entry.text);
        hash.addData((toQString(entry.key) + u'\t' + text + u'\n').toUtf8());
        // No-break blanks (U+00A0 and U+202F) look like plain ones on screen. The digest would
        // only tell that something changed; this check prints the text concerned.
        EXPECT_FALSE(text.contains(u'\u00a0') || text.contains(u'\u202f')) << text.toStdString();
    }
    // After an approved change of wording the new digest has to be entered here; the literal
    // samples above help to tell an intended change from an accident.
    EXPECT_EQ(hash.result().toHex(),
              QByteArrayLiteral("6eb0a1af7a58524219137056620a85e8d967ba4fe40266e63028598ef3231a60"));
}

TEST(AppStrings, OtherLanguagesKeepTheirOwnQuotesAndDirection)
{
    struct Case
    {
        const char *language;
        const char *key;
        QString text;
    };
    // The "noToken" rows show the difference in quotes: curly ones in English, guillemets without
    // inner blanks in Spanish and Arabic, while the French text has blanks inside them.
    const Case cases[] = {
        {"en", "appTitle", u"Register"_s},
        {"es", "appTitle", u"Caja"_s},
        {"ar", "appTitle", u"\u0627\u0644\u0635\u0646\u062f\u0648\u0642"_s},
        {"en", "noToken", u"No token configured. Open \u201cPair terminal\u201d."_s},
        {"es", "noToken", u"Ning\u00fan token configurado. Abra \u00abEmparejar el terminal\u00bb."_s},
        {"ar", "noToken",
         u"\u0644\u0627 \u064a\u0648\u062c\u062f \u0631\u0645\u0632. \u0627\u0641\u062a\u062d "
         u"\u00ab\u0625\u0642\u0631\u0627\u0646 \u0627\u0644\u062c\u0647\u0627\u0632\u00bb."_s},
        {"en", "pairTerminalMessage",
         u"Paste the terminal token (Client space \u2192 Register \u2192 Terminals)."_s},
        {"es", "pairTerminalMessage",
         u"Pegue el token del terminal (\u00c1rea de cliente \u2192 Caja \u2192 Terminales)."_s},
        {"en", "paymentMixed", u"Split"_s},
        {"ar", "paymentMixed", u"\u0645\u062e\u062a\u0644\u0637"_s},
        {"en", "ticketNumberingHint",
         u"Setting shared by the ZANTO and the waiter app. In server mode the register numbers "
         u"locally while offline, then automatically replaces the local number with the server "
         u"number once synchronised."_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AppStrings::of(QString::fromLatin1(c.language)).text(QString::fromLatin1(c.key)),
                  c.text)
            << c.language << " " << c.key;
    }
    // Arrows inside Arabic texts point left, the way the text reads.
    for (const QString &key : AppStrings::keys()) {
        const QString arabic = AppStrings::of(u"ar"_s).text(key);
        // U+2192 is the arrow to the right, as used in the French, English and Spanish texts.
        EXPECT_FALSE(arabic.contains(u'\u2192')) << key.toStdString();
    }
    // The ban on right arrows would also pass if the arrows were dropped, so the two steps of this
    // path must be present as left arrows (U+2190).
    EXPECT_EQ(AppStrings::of(u"ar"_s).pairTerminalMessage().count(u'\u2190'), 2);
}

TEST(AppStrings, OfChoosesTheLanguageByExactCode)
{
    // Pairs the code asked for with the language that must result; the two differ wherever the
    // request falls back to French.
    struct Case
    {
        QString code;
        QString language;
        bool rtl;
        QString cancel;
    };
    // Only the four exact codes select a language. Another case, a leading blank or a region
    // suffix gives French: "ar_MA" does not become Arabic, and its direction is left to right.
    // Cutting off the region is the work of resolveLanguage(), tested further down.
    const Case cases[] = {
        {u"fr"_s, u"fr"_s, false, u"Annuler"_s},
        {u"ar"_s, u"ar"_s, true, u"\u0625\u0644\u063a\u0627\u0621"_s},
        {u"en"_s, u"en"_s, false, u"Cancel"_s},
        {u"es"_s, u"es"_s, false, u"Cancelar"_s},
        {QString(), u"fr"_s, false, u"Annuler"_s},
        {u"FR"_s, u"fr"_s, false, u"Annuler"_s},
        {u"AR"_s, u"fr"_s, false, u"Annuler"_s},
        {u"En"_s, u"fr"_s, false, u"Annuler"_s},
        {u" ar"_s, u"fr"_s, false, u"Annuler"_s},
        {u"ar_MA"_s, u"fr"_s, false, u"Annuler"_s},
        {u"de"_s, u"fr"_s, false, u"Annuler"_s},
    };
    for (const Case &c : cases) {
        const AppStrings strings = AppStrings::of(c.code);
        // After a fallback the object reports "fr", not the code it was asked for.
        EXPECT_EQ(strings.languageCode(), c.language) << c.code.toStdString();
        EXPECT_EQ(strings.isRtl(), c.rtl) << c.code.toStdString();
        EXPECT_EQ(strings.cancel(), c.cancel) << c.code.toStdString();
    }
    // The order is checked too, not just the content.
    EXPECT_EQ(AppStrings::supportedLanguages(),
              (QStringList{u"fr"_s, u"ar"_s, u"en"_s, u"es"_s}));
}

TEST(AppStrings, MissingTextsFallBackToFrenchThenToTheKey)
{
    // Built directly from a code and a small map, which shows the fallback that the complete
    // tables never need.
    const AppStrings partial(u"en"_s, {{u"cancel"_s, u"Cancel"_s}});
    // The code stays "en" even though most texts of this object come from French.
    EXPECT_EQ(partial.languageCode(), u"en"_s);
    EXPECT_EQ(partial.cancel(), u"Cancel"_s);
    EXPECT_EQ(partial.save(), u"Enregistrer"_s);
    EXPECT_EQ(partial.text(u"printQueueDeleteConfirm"_s),
              u"Supprimer ce ticket de la file ?"_s);
    // An unknown key comes back unchanged, so a mistake shows on screen as the key name instead of
    // a blank.
    EXPECT_EQ(partial.text(u"noSuchKey"_s), u"noSuchKey"_s);

    // With no texts at all, the direction still follows the language code, while the title comes
    // from French.
    const AppStrings arabicPartial(u"ar"_s, {});
    EXPECT_TRUE(arabicPartial.isRtl());
    EXPECT_EQ(arabicPartial.appTitle(), u"Caisse"_s);

    for (const Language &language : kLanguages) {
        const AppStrings strings = AppStrings::of(QString::fromLatin1(language.code));
        EXPECT_EQ(strings.text(u"noSuchKey"_s), u"noSuchKey"_s);
        // An empty key gives an empty text.
        EXPECT_EQ(strings.text(QString()), QString());
        // Keys are case-sensitive: "APPTITLE" does not find "appTitle" and is returned as it is.
        EXPECT_EQ(strings.text(u"APPTITLE"_s), u"APPTITLE"_s);
    }
}

TEST(AppStrings, ResolvesStoredThenSystemLanguageThenFrench)
{
    struct Case
    {
        QString stored;
        QString system;
        QString expected;
    };
    // A stored code counts only if it matches exactly: "FR" is passed over and "en_GB" decides.
    // The system name is treated more loosely: "AR_MA" is cut at the underscore and lowered to
    // "ar". A hyphen is no separator, so "en-US" matches nothing, and "_en" has an empty language
    // part; both end in French.
    const Case cases[] = {
        {u"ar"_s, u"en_US"_s, u"ar"_s},
        {u"es"_s, u"fr_FR"_s, u"es"_s},
        {u"FR"_s, u"en_GB"_s, u"en"_s},
        {QString(), u"es"_s, u"es"_s},
        {QString(), u"AR_MA"_s, u"ar"_s},
        {u"de"_s, u"en-US"_s, u"fr"_s},
        {u" en"_s, u"de_DE"_s, u"fr"_s},
        {QString(), u"C"_s, u"fr"_s},
        {QString(), QString(), u"fr"_s},
        {QString(), u"_en"_s, u"fr"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AppStrings::resolveLanguage(c.stored, c.system), c.expected)
            << c.stored.toStdString() << " / " << c.system.toStdString();
    }
    // Without a second argument the result may depend on the machine running the test, so only
    // membership in the supported list is checked.
    EXPECT_TRUE(AppStrings::isSupported(AppStrings::resolveLanguage(QString())));
}
