#include "printing/ticket_value_text.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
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

namespace {

// The exact decimal expansion of a double, then rounded to two decimals with halves away from zero.
// printf rounds halves to even, which would print 0.125 as 0,12.
std::string twoDecimals(double value)
{
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    // A double has at most 1074 fractional binary digits, so 1100 decimals are exact.
    std::string digits(1500, '\0');
    const int length = std::snprintf(digits.data(), digits.size(), "%.1100f", magnitude);
    if (length <= 0 || static_cast<size_t>(length) >= digits.size())
        return {};
    digits.resize(static_cast<size_t>(length));
    const size_t point = digits.find('.');
    std::string integer = digits.substr(0, point);
    std::string fraction = digits.substr(point + 1, 2);
    const bool roundUp = digits[point + 3] >= '5';
    if (roundUp) {
        std::string whole = integer + fraction;
        int i = static_cast<int>(whole.size()) - 1;
        while (i >= 0 && whole[static_cast<size_t>(i)] == '9') {
            whole[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i < 0)
            whole.insert(whole.begin(), '1');
        else
            ++whole[static_cast<size_t>(i)];
        integer = whole.substr(0, whole.size() - 2);
        fraction = whole.substr(whole.size() - 2);
    }
    std::string grouped;
    const size_t count = integer.size();
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0)
            grouped += ' ';
        grouped += integer[i];
    }
    const bool zero = integer.find_first_not_of('0') == std::string::npos
        && fraction.find_first_not_of('0') == std::string::npos;
    return (negative && !zero ? "-" : "") + grouped + ',' + fraction;
}

} // namespace

QString ticketMoneyText(const Json &value, const QString &currency)
{
    double number = 0;
    if (value.is_number()) {
        number = value.get<double>();
    } else {
        bool ok = false;
        number = QLocale::c().toDouble(ticketValueText(value).trimmed(), &ok);
        if (!ok)
            return {};
    }
    if (!std::isfinite(number))
        return {};
    QString text = QString::fromStdString(twoDecimals(number));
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
    return ticketDateText(parsed.toLocalTime());
}
