#pragma once

#include "i18n/app_string_keys.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

// The user-interface texts of one language, by key. Immutable and cheap to copy; a text missing from
// the language falls back to French, then to the key itself.
class AppStrings final
{
public:
    using Table = QHash<QString, QString>;

    // The four built-in languages; any other code (an empty one, "FR", "de") gives French.
    [[nodiscard]] static AppStrings of(const QString &languageCode);

    // A value over a table of one's own, e.g. a partial one; lookups still fall back to French.
    AppStrings(const QString &languageCode, Table table);

    // "fr", "ar", "en", "es", in the order the language picker offers them.
    [[nodiscard]] static const QStringList &supportedLanguages();
    [[nodiscard]] static bool isSupported(const QString &languageCode);

    // The stored choice when it is exactly a supported code, else the system locale's language
    // (the part of its name before the first underscore, lower-cased) when supported, else "fr".
    [[nodiscard]] static QString resolveLanguage(const QString &stored,
                                                 const QString &systemLocaleName);
    [[nodiscard]] static QString resolveLanguage(const QString &stored);

    // Every key, in table order.
    [[nodiscard]] static const QStringList &keys();

    [[nodiscard]] QString languageCode() const { return _languageCode; }
    [[nodiscard]] bool isRtl() const { return _languageCode == u"ar"; }

    [[nodiscard]] QString text(const QString &key) const { return _t(key); }
    [[nodiscard]] QString operator[](const QString &key) const { return _t(key); }

#define ZANTO_DECLARE_APP_STRING(name) [[nodiscard]] QString name() const;
    ZANTO_APP_STRING_KEYS(ZANTO_DECLARE_APP_STRING)
#undef ZANTO_DECLARE_APP_STRING

private:
    AppStrings(std::shared_ptr<const Table> table, const QString &languageCode);
    [[nodiscard]] QString _t(const QString &key) const;

    QString _languageCode;
    std::shared_ptr<const Table> _table;
};
