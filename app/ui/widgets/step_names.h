#pragma once

#include <QString>

// The accessible names of the minus and plus buttons that step a line's quantity (the buttons
// show only the kit's remove and add glyphs), in the given language, French otherwise.
struct StepNames
{
    QString less;
    QString more;

    [[nodiscard]] static StepNames of(const QString &languageCode)
    {
        if (languageCode == QLatin1String("ar"))
            return {QStringLiteral("واحد أقل"), QStringLiteral("واحد أكثر")};
        if (languageCode == QLatin1String("en"))
            return {QStringLiteral("One less"), QStringLiteral("One more")};
        if (languageCode == QLatin1String("es"))
            return {QStringLiteral("Uno menos"), QStringLiteral("Uno más")};
        return {QStringLiteral("Un de moins"), QStringLiteral("Un de plus")};
    }
};
