/*
 * Turns JSON ticket values into the plain ASCII text and raw raster bytes a print job is built
 * from. Values become text through textOf, which the wrapping, amount and date functions share,
 * and free text is then folded to printable ASCII so that one byte equals one column. Amounts take
 * a separate path that works out exact cents before grouping digits. Unusable input mostly yields
 * an empty result instead of an error, though dates and times have their own fallbacks. No state
 * is kept between calls; the current time comes from the Clock passed in.
 */
#include "printing/escpos_text.h"

#include "core/clock.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>
#include <cstdio>

namespace {

// Zero means "no printable equivalent", and ascii() relies on it to skip the character. A new case
// must therefore return a real ASCII character.
char foldLatin(char32_t c)
{
    switch (c) {
    case U'à': case U'á': case U'â': case U'ã': case U'ä': case U'å': return 'a';
    case U'ç': return 'c';
    case U'è': case U'é': case U'ê': case U'ë': return 'e';
    case U'ì': case U'í': case U'î': case U'ï': return 'i';
    case U'ñ': return 'n';
    case U'ò': case U'ó': case U'ô': case U'õ': case U'ö': return 'o';
    case U'ù': case U'ú': case U'û': case U'ü': return 'u';
    case U'ý': case U'ÿ': return 'y';
    case U'À': case U'Á': case U'Â': case U'Ã': case U'Ä': case U'Å': return 'A';
    case U'Ç': return 'C';
    case U'È': case U'É': case U'Ê': case U'Ë': return 'E';
    case U'Ì': case U'Í': case U'Î': case U'Ï': return 'I';
    case U'Ñ': return 'N';
    case U'Ò': case U'Ó': case U'Ô': case U'Õ': case U'Ö': return 'O';
    case U'Ù': case U'Ú': case U'Û': case U'Ü': return 'U';
    case U'Ý': return 'Y';
    case U'\u2018': case U'\u2019': return '\'';
    case U'\u201C': case U'\u201D': return '"';
    case U'\u2013': case U'\u2014': return '-';
    default: break;
    }
    // Control codes such as newline and ESC (27) fall outside this range, so ascii() drops them
    // too.
    if (c >= 32 && c <= 126)
        return static_cast<char>(c);
    return 0;
}

// Returns an invalid QDateTime for blank or unreadable text, which callers test to pick their
// fallback.
QDateTime parseIso(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(trimmed, Qt::ISODate);
    // Text carrying an offset moves to the machine's zone: 22:30Z becomes 00:30 of the next day at
    // UTC+2. Text without an offset is already read as local time.
    return parsed.isValid() ? parsed.toLocalTime() : QDateTime();
}

QByteArray twoDigits(int value) { return QByteArray::number(value).rightJustified(2, '0'); }

QByteArray hourMinute(const QDateTime &local)
{
    return twoDigits(local.time().hour()) + ':' + twoDigits(local.time().minute());
}

QByteArray dayMonthYear(const QDateTime &local)
{
    const QDate date = local.date();
    return twoDigits(date.day()) + '/' + twoDigits(date.month()) + '/' + QByteArray::number(date.year())
        + ' ' + hourMinute(local);
}

// Cents of |value| rounded half away from zero, computed exactly from the binary mantissa so that
// 0.125 gives 13 while 1.005 (really 1.00499999...) gives 100. Returns the integer digits and the
// two decimals as text, since amounts far beyond 64 bits still print.
void exactCents(double magnitude, QByteArray &integerDigits, int &decimals)
{
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent);
    // The fraction lies in [0.5, 1), so scaling by 2^53 gives a whole number and the cast loses
    // nothing.
    const auto mantissa = static_cast<unsigned long long>(std::ldexp(fraction, 53));
    const int shift = 53 - exponent; // magnitude == mantissa / 2^shift
    // With no fractional bits left the amount is whole, and it may exceed 64 bits, so it is
    // printed directly. The largest double has 309 digits, which fits the buffer.
    if (magnitude == 0.0 || shift <= 0) {
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%.0f", magnitude); // exact for whole numbers
        integerDigits = QByteArray(buffer);
        decimals = 0;
        return;
    }
    unsigned long long cents = 0;
    if (shift < 64) {
        const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 100u;
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        // Adding half before the shift rounds ties up. For 0.125 the mantissa is 2^52 and the
        // shift 55: (100 * 2^52 + 2^54) / 2^55 = 104 / 8 = 13.
        cents = static_cast<unsigned long long>((scaled + half) >> shift);
    }
    // shift >= 64: mantissa * 100 < 2^60 < half, so the amount rounds to zero.
    integerDigits = QByteArray::number(cents / 100);
    decimals = static_cast<int>(cents % 100);
}

} // namespace

QByteArray EscPosText::ascii(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    // Iterating over code points makes a surrogate pair one dropped character. A letter followed
    // by a combining accent keeps the letter and loses the accent.
    for (char32_t c : text.toUcs4()) {
        if (const char folded = foldLatin(c))
            out.append(folded);
    }
    return out;
}

QString EscPosText::textOf(const Json &value)
{
    if (value.is_null())
        return {};
    // Strings are read directly because dump() would wrap them in quotes and escape their content.
    if (value.is_string())
        return fromStd(value.get_ref<const std::string &>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_number_integer() || value.is_number_unsigned())
        return fromStd(value.dump());
    return fromStd(value.dump());
}

QList<QByteArray> EscPosText::wrapAt(QStringView text, int width)
{
    return wrapAt(ascii(text), width);
}

// Greedy wrap on spaces, with runs of spaces collapsed. At width 10, "big cafe latte" gives "big
// cafe" and "latte". A word longer than the width is not cut: it gets its own line, which then
// exceeds the width.
QList<QByteArray> EscPosText::wrapAt(const QByteArray &folded, int width)
{
    QList<QByteArray> lines;
    QByteArray current;
    for (const QByteArray &word : folded.split(' ')) {
        if (word.isEmpty())
            continue;
        const QByteArray candidate = current.isEmpty() ? word : QByteArray(current + ' ' + word);
        if (candidate.size() > width) {
            if (!current.isEmpty())
                lines.append(current);
            current = word;
        } else {
            current = candidate;
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

QList<QByteArray> EscPosText::customLines(const Json &value, int width)
{
    const QString text = textOf(value).trimmed();
    QList<QByteArray> lines;
    if (text.isEmpty())
        return lines;
    // Splitting must come before wrapAt, whose folding drops newlines and would glue the
    // neighbouring words together. Blank lines in the text disappear, since wrapAt returns nothing
    // for them.
    for (const QString &piece : text.split(QLatin1Char('\n'))) {
        for (const QByteArray &line : wrapAt(QStringView(piece.trimmed()), width)) {
            if (!line.isEmpty())
                lines.append(line);
        }
    }
    return lines;
}

QByteArray EscPosText::money(const Json &value, const QByteArray &currency)
{
    double number = 0;
    if (value.is_number()) {
        number = value.get<double>();
    } else {
        bool ok = false;
        // Parsing uses the C locale, so "12.5" is accepted while "12,5", null and blank text give
        // an empty result.
        number = textOf(value).trimmed().toDouble(&ok);
        if (!ok)
            return {};
    }
    if (!std::isfinite(number))
        return {};
    return money(number, currency);
}

QByteArray EscPosText::money(double value, const QByteArray &currency)
{
    if (!std::isfinite(value))
        return {};
    QByteArray digits;
    int decimals = 0;
    exactCents(std::fabs(value), digits, decimals);
    QByteArray grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A space goes wherever a multiple of three digits remains: 1234567.5 prints as "1 234
        // 567,50".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped.append(' ');
        grouped.append(digits.at(i));
    }
    // A value that rounds to zero prints without a sign: "-0,00" on a ticket only confuses.
    const bool negative = value < 0 && (digits != "0" || decimals != 0);
    QByteArray out = (negative ? "-" : "") + grouped + ',' + twoDigits(decimals);
    if (!currency.isEmpty())
        out += ' ' + currency;
    return out;
}

QByteArray EscPosText::formatDate(const Json &value)
{
    if (value.is_null())
        return {};
    const QString text = textOf(value);
    const QDateTime parsed = parseIso(text);
    // Unreadable dates are printed as folded text, so the ticket still shows what was supplied.
    if (!parsed.isValid())
        return ascii(text);
    return dayMonthYear(parsed);
}

// Unlike formatDate, a null or unreadable value falls back to the clock's current time.
QByteArray EscPosText::formatTime(const Json &value, const Clock &clock)
{
    const QDateTime parsed = value.is_null() ? QDateTime() : parseIso(textOf(value));
    return hourMinute(parsed.isValid() ? parsed : clock.nowLocal());
}

QByteArray EscPosText::now(const Clock &clock) { return dayMonthYear(clock.nowLocal()); }

QByteArray EscPosText::raster(const Json &value)
{
    if (!value.is_string())
        return {};
    const QByteArray text = QByteArray::fromStdString(value.get_ref<const std::string &>()).trimmed();
    if (text.isEmpty())
        return {};
    // Strict decoding rejects the whole text at the first bad character, so a damaged picture
    // yields no bytes at all, not a partial image. Surrounding whitespace would count as an error,
    // hence the trim above.
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return *decoded;
}
