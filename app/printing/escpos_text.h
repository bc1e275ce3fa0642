#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QString>

class Clock;

// Text rules of the ESC/POS text tickets: everything the printer receives is printable ASCII, so
// every text goes through one fold, and amounts, dates and wrapping follow one set of rules.
class EscPosText final
{
public:
    // Transliterates accented Latin letters and typographic punctuation; drops every other code
    // point outside 32..126 (line feeds, tabs, non-breaking spaces, other scripts).
    [[nodiscard]] static QByteArray ascii(QStringView text);
    [[nodiscard]] static QByteArray ascii(const Json &value) { return ascii(textOf(value)); }

    // The text form of a payload value: a string as it stands, a number as its digits, none as "".
    [[nodiscard]] static QString textOf(const Json &value);

    // Greedy word wrap of the folded text; a word longer than the width stands alone, unbroken.
    [[nodiscard]] static QList<QByteArray> wrapAt(QStringView text, int width);
    [[nodiscard]] static QList<QByteArray> wrapAt(const QByteArray &folded, int width);

    // Header and footer texts: trimmed lines, each wrapped; blank lines vanish.
    [[nodiscard]] static QList<QByteArray> customLines(const Json &value, int width);

    // "1 234,50 MAD": two decimals, halves away from zero on the exact binary value, groups of
    // three separated by blanks. A value that is neither a number nor numeric text gives "".
    [[nodiscard]] static QByteArray money(const Json &value, const QByteArray &currency);
    [[nodiscard]] static QByteArray money(double value, const QByteArray &currency);

    // day/month/year hour:minute in local time; unreadable text comes back folded as it stands.
    [[nodiscard]] static QByteArray formatDate(const Json &value);
    // hour:minute in local time; a missing or unreadable value gives the clock's time.
    [[nodiscard]] static QByteArray formatTime(const Json &value, const Clock &clock);
    [[nodiscard]] static QByteArray now(const Clock &clock);

    // Standard base64 to bytes; empty, missing or invalid text gives no bytes.
    [[nodiscard]] static QByteArray raster(const Json &value);
};
