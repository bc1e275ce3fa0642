/*
 * Converts payload values to display text. ticketValueText is the base that the trimming, amount
 * and date helpers build on; amounts and dates that cannot be read yield empty or folded text
 * instead of an error.
 */
#include "printing/ticket_value_text.h"

#include "printing/escpos_text.h"

#include <QLocale>

#include <cmath>
#include <string>

using namespace Qt::StringLiterals;

QString ticketValueText(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return {};
    case Json::value_t::string:
        return fromStd(value.get_ref<const std::string &>());
    case Json::value_t::boolean:
        return value.get<bool>() ? u"true"_s : u"false"_s;
    default:
        // Integers in decimal; floats in their shortest round-trip form with ".0" when whole.
        return fromStd(value.dump());
    }
}

QString ticketTrimmedText(const Json &object, const char *key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    if (it == object.end())
        return {};
    return ticketValueText(*it).trimmed();
}

QString ticketMoneyText(const Json &value, const QString &currency)
{
    double number = 0;
    if (value.is_number()) {
        number = value.get<double>();
    } else {
        bool ok = false;
        // The C locale makes "12.50" parse alike whatever the regional settings of the machine.
        number = QLocale::c().toDouble(ticketValueText(value).trimmed(), &ok);
        if (!ok)
            return {};
    }
    // Text such as "inf" or "nan" can parse as a number, so it is stopped here.
    if (!std::isfinite(number))
        return {};
    // The amount is formatted without a currency because its bytes are decoded as Latin-1, which
    // has no euro sign; the currency is appended as Unicode below.
    QString text = QString::fromLatin1(EscPosText::money(number, {}));
    if (text.isEmpty())
        return {};
    if (!currency.isEmpty())
        text += u' ' + currency;
    return text;
}

QString ticketDateText(const QDateTime &localTime)
{
    return localTime.toString(u"dd/MM/yyyy HH:mm"_s);
}

namespace {

QString foldToAscii(const QString &text)
{
    // Both strings are matched by position, so a character added to one needs its counterpart at
    // the same index in the other. Other characters outside codes 32 to 126 are dropped: "Été 5€"
    // gives "Ete 5".
    static const QString from = u"àáâãäåçèéêëìíîïñòóôõöùúûüýÿÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝ\u2019\u2018\u201C\u201D\u2013\u2014"_s;
    static const QString to = u"aaaaaaceeeeiiiinooooouuuuyyAAAAAACEEEEIIIINOOOOOUUUUY''\"\"--"_s;
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const qsizetype at = from.indexOf(c);
        if (at >= 0)
            result += to.at(at);
        else if (c.unicode() >= 32 && c.unicode() <= 126)
            result += c;
    }
    return result;
}

} // namespace

QString ticketDateText(const Json &value)
{
    if (value.is_null())
        return {};
    const QString text = ticketValueText(value);
    QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return foldToAscii(text);
    // A time with a zone is shifted: 12:00Z prints as 13:00 on a machine at UTC+1.
    return ticketDateText(parsed.toLocalTime());
}
