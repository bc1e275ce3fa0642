/*
 * Converts between integer cents and localized amount text. Formatting goes through a process-wide
 * map of formatters behind a mutex, and each thread also remembers the last formatter it used, so
 * a run of amounts in one currency skips the map after the first. Converting to cents uses
 * neither.
 */
#include "core/money.h"

#include "core/currency_formatter.h"
#include "core/errors.h"

#include <QHash>
#include <QMutex>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Largest magnitude in cents that a double holds exactly.
constexpr double kMaxExactCents = 9007199254740992.0;

struct FormatterCache
{
    QMutex mutex;
    QHash<QString, std::shared_ptr<const CurrencyFormatter>> formatters;
};

FormatterCache &cache()
{
    static FormatterCache instance;
    return instance;
}

} // namespace

const CurrencyFormatter &Money::_formatter(const QString &currency, const QString &locale,
                                           int decimalDigits)
{
    if (decimalDigits < 0 || decimalDigits > kMaxDecimalDigits) {
        throw InvalidDataError(u"Unsupported number of decimals for amounts: "_s
                               + QString::number(decimalDigits));
    }
    // Lists format many amounts in a row with the same three: skip the key and the lock for them.
    thread_local struct
    {
        QString currency;
        QString locale;
        int decimalDigits = -1;
        const CurrencyFormatter *formatter = nullptr;
    } last;
    // The raw pointer stays valid because the map's entries are not removed, and a rehash moves
    // the shared pointers, not the formatters.
    if (last.formatter && last.decimalDigits == decimalDigits && last.currency == currency
        && last.locale == locale) {
        return *last.formatter;
    }
    const QString key = locale + u'|' + currency + u'|' + QString::number(decimalDigits);
    FormatterCache &formatters = cache();
    const QMutexLocker lock(&formatters.mutex);
    // A new key inserts a null slot. If the constructor below throws, the slot stays null and the
    // next call tries again.
    auto &slot = formatters.formatters[key];
    if (!slot)
        slot = std::make_shared<const CurrencyFormatter>(locale, currency + u' ', decimalDigits);
    last = {currency, locale, decimalDigits, slot.get()};
    return *slot;
}

QString Money::format(qint64 cents, const QString &currency, int decimalDigits,
                      const QString &locale)
{
    return _formatter(currency, locale, decimalDigits).format(double(cents) / 100.0);
}

qint64 Money::toCents(double amount)
{
    const double cents = amount * 100.0;
    // The product is checked, not the amount, so a multiplication that overflows to infinity is
    // refused too. 2.5 gives 250, and 0.125 gives 12.5, which rounds to 13.
    if (!std::isfinite(cents) || std::fabs(cents) > kMaxExactCents)
        throw InvalidDataError(u"Amount out of range: "_s + QString::number(amount, 'g', 17));
    return qint64(std::llround(cents));
}
