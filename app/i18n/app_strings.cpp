/*
 * Turns the compiled-in language tables into hash tables and answers text lookups from them. Each
 * built-in table is built on first use and then shared by the values made from it, so copying a
 * value copies no texts. A lookup tries the value's own table, then French, then gives back the
 * key. The accessors generated at the end take the same path.
 */
#include "i18n/app_strings.h"

#include "i18n/app_string_table.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

QString toQString(std::u16string_view text)
{
    // QChar and char16_t have the same 16-bit layout. The size is passed because a view need not
    // end in a null character.
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

std::shared_ptr<const AppStrings::Table> buildTable(AppStringTable entries)
{
    auto table = std::make_shared<AppStrings::Table>();
    table->reserve(qsizetype(entries.size()));
    for (const AppStringEntry &entry : entries)
        table->insert(toQString(entry.key), toQString(entry.text));
    return table;
}

const std::shared_ptr<const AppStrings::Table> &french()
{
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const auto table = buildTable(frenchStringTable());
    return table;
}

const std::shared_ptr<const AppStrings::Table> &arabic()
{
    static const auto table = buildTable(arabicStringTable());
    return table;
}

const std::shared_ptr<const AppStrings::Table> &english()
{
    static const auto table = buildTable(englishStringTable());
    return table;
}

const std::shared_ptr<const AppStrings::Table> &spanish()
{
    static const auto table = buildTable(spanishStringTable());
    return table;
}

} // namespace

AppStrings AppStrings::of(const QString &languageCode)
{
    if (languageCode == u"ar")
        return AppStrings(arabic(), u"ar"_s);
    if (languageCode == u"en")
        return AppStrings(english(), u"en"_s);
    if (languageCode == u"es")
        return AppStrings(spanish(), u"es"_s);
    // The value carries "fr", not the code asked for: of("de").languageCode() is "fr".
    return AppStrings(french(), u"fr"_s);
}

AppStrings::AppStrings(const QString &languageCode, Table table)
    : AppStrings(std::make_shared<const Table>(std::move(table)), languageCode)
{
}

AppStrings::AppStrings(std::shared_ptr<const Table> table, const QString &languageCode)
    : _languageCode(languageCode), _table(std::move(table))
{
}

const QStringList &AppStrings::supportedLanguages()
{
    static const QStringList codes{u"fr"_s, u"ar"_s, u"en"_s, u"es"_s};
    return codes;
}

bool AppStrings::isSupported(const QString &languageCode)
{
    return supportedLanguages().contains(languageCode);
}

QString AppStrings::resolveLanguage(const QString &stored, const QString &systemLocaleName)
{
    if (isSupported(stored))
        return stored;
    // "ar_MA" gives "ar"; "C" has no underscore and gives "c", which is not supported and ends at
    // "fr".
    const QString system = systemLocaleName.section(u'_', 0, 0).toLower();
    if (isSupported(system))
        return system;
    return u"fr"_s;
}

QString AppStrings::resolveLanguage(const QString &stored)
{
    return resolveLanguage(stored, QLocale::system().name());
}

const QStringList &AppStrings::keys()
{
    static const QStringList all = [] {
        QStringList list;
        list.reserve(qsizetype(kAppStringKeyNames.size()));
        for (std::u16string_view key : kAppStringKeyNames)
            list.append(toQString(key));
        return list;
    }();
    return all;
}

QString AppStrings::_t(const QString &key) const
{
    // The pointer is null in a value that has been moved from; such a value still answers in
    // French.
    if (_table) {
        const auto own = _table->constFind(key);
        // Presence decides, not content: an empty text in the own table is returned as it is.
        if (own != _table->cend())
            return *own;
    }
    const Table &fallback = *french();
    const auto inFrench = fallback.constFind(key);
    if (inFrench != fallback.cend())
        return *inFrench;
    return key;
}

// The method and its key come from one name, so the two cannot drift apart.
#define ZANTO_DEFINE_APP_STRING(name)                                                              \
    QString AppStrings::name() const { return _t(QStringLiteral(#name)); }
ZANTO_APP_STRING_KEYS(ZANTO_DEFINE_APP_STRING)
#undef ZANTO_DEFINE_APP_STRING
