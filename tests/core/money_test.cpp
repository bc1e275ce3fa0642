/*
 * Checks Money in both directions: cents to a currency text, and decimal units to whole cents.
 * Formatting is compared with fixed texts, with Qt's own currency text and at the ends of the
 * integer range, and its formatters must be shared per locale, currency and decimals. Input
 * outside the supported ranges must throw InvalidDataError rather than give a wrong amount.
 */
#include "core/currency_formatter.h"
#include "core/errors.h"
#include "core/money.h"

#include <QLocale>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Expected texts are what Qt 6.4.2 gives on Debian 12: a no-break space (U+00A0) between a French
// amount and its code, and a left-to-right mark (U+200E) in the Arabic minus sign.
TEST(Money, FormatsCentsWithTheLocalesCurrencyPattern)
{
    struct Case
    {
        qint64 cents;
        QString currency;
        int decimals;
        QString locale;
        QString expected;
    };
    // The amount is cents / 100 rounded to the decimals asked for: 250 at 0 decimals is 2.5 and
    // becomes 3, while 249 is 2.49 and becomes 2. The sign follows the rounded value: -5 at 1
    // decimal is -0.05 and shows as -0,1, but -4 is -0.04 and shows as 0,0.
    const Case cases[] = {
        {250, u"MAD"_s, 2, u"fr_MA"_s, u"2,50\u00a0MAD "_s},
        {-250, u"MAD"_s, 2, u"fr_MA"_s, u"-2,50\u00a0MAD "_s},
        {0, u"MAD"_s, 2, u"fr_MA"_s, u"0,00\u00a0MAD "_s},
        {1, u"MAD"_s, 2, u"fr_MA"_s, u"0,01\u00a0MAD "_s},
        {-1, u"MAD"_s, 2, u"fr_MA"_s, u"-0,01\u00a0MAD "_s},
        {123456, u"MAD"_s, 2, u"fr_MA"_s, u"1.234,56\u00a0MAD "_s},
        {-123456789012, u"MAD"_s, 2, u"fr_MA"_s, u"-1.234.567.890,12\u00a0MAD "_s},
        {900719925474099, u"MAD"_s, 2, u"fr_MA"_s, u"9.007.199.254.740,99\u00a0MAD "_s},
        // Whole units: the formatter rounds halves away from zero, and zero carries no sign.
        {250, u"MAD"_s, 0, u"fr_MA"_s, u"3\u00a0MAD "_s},
        {249, u"MAD"_s, 0, u"fr_MA"_s, u"2\u00a0MAD "_s},
        {150, u"MAD"_s, 0, u"fr_MA"_s, u"2\u00a0MAD "_s},
        {-250, u"MAD"_s, 0, u"fr_MA"_s, u"-3\u00a0MAD "_s},
        {-40, u"MAD"_s, 0, u"fr_MA"_s, u"0\u00a0MAD "_s},
        {-5, u"MAD"_s, 1, u"fr_MA"_s, u"-0,1\u00a0MAD "_s},
        {-4, u"MAD"_s, 1, u"fr_MA"_s, u"0,0\u00a0MAD "_s},
        {123456, u"MAD"_s, 0, u"fr_MA"_s, u"1.235\u00a0MAD "_s},
        {250, u"EUR"_s, 3, u"fr_MA"_s, u"2,500\u00a0EUR "_s},
        {250, u"MAD"_s, 2, u"ar_MA"_s, u"MAD 2,50"_s},
        {-250, u"MAD"_s, 2, u"ar_MA"_s, u"MAD \u200e-2,50"_s},
        {0, u"MAD"_s, 2, u"ar_MA"_s, u"MAD 0,00"_s},
        {123456789, u"MAD"_s, 2, u"ar_MA"_s, u"MAD 1.234.567,89"_s},
        {-123456789, u"USD"_s, 2, u"ar_MA"_s, u"USD \u200e-1.234.567,89"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Money::format(c.cents, c.currency, c.decimals, c.locale), c.expected)
            << c.cents << " " << c.decimals << " " << c.locale.toStdString();
    }
    // The defaults are MAD, two decimals and fr_MA.
    EXPECT_EQ(Money::format(250), u"2,50\u00a0MAD "_s);
}

// For amounts of zero or more the text is exactly the platform's currency text.
TEST(Money, PositiveAmountsMatchThePlatformFormatter)
{
    const qint64 samples[] = {0, 1, 5, 99, 100, 105, 999, 1000, 12345, 99999, 100000, 1234567,
                              987654321, 100000000000};
    for (const QString &localeName : {u"fr_MA"_s, u"ar_MA"_s, u"en_US"_s, u"fr_FR"_s}) {
        const QLocale locale(localeName);
        for (int decimals : {0, 2, 3}) {
            for (qint64 cents : samples) {
                // The symbol passed to Qt is the code with a space after it. That space ends the
                // French text and parts code from amount in the Arabic one.
                EXPECT_EQ(Money::format(cents, u"MAD"_s, decimals, localeName),
                          locale.toCurrencyString(double(cents) / 100.0, u"MAD "_s, decimals))
                    << localeName.toStdString() << " " << decimals << " " << cents;
            }
        }
    }
}

TEST(Money, ExtremeCentsFormatWithoutFailing)
{
    const QString highest = Money::format(std::numeric_limits<qint64>::max());
    const QString lowest = Money::format(std::numeric_limits<qint64>::min());
    EXPECT_TRUE(highest.endsWith(u"\u00a0MAD "_s)) << highest.toStdString();
    EXPECT_TRUE(lowest.startsWith(u'-')) << lowest.toStdString();
    // The two amounts are 9223372036854775808 and 9223372036854775807 cents without their signs,
    // one cent apart, so equal digits mean that texts this large are not exact to the cent.
    EXPECT_EQ(lowest.mid(1), highest);
}

TEST(Money, OneFormatterPerLocaleCurrencyAndDecimals)
{
    // Addresses are compared, not contents: the same three values must lead to the same object,
    // and a change in one of them to another.
    const CurrencyFormatter &first = Money::_formatter(u"MAD"_s, u"fr_MA"_s, 2);
    EXPECT_EQ(&Money::_formatter(u"MAD"_s, u"fr_MA"_s, 2), &first);
    (void)Money::format(1, u"MAD"_s, 2, u"fr_MA"_s);
    EXPECT_EQ(&Money::_formatter(u"MAD"_s, u"fr_MA"_s, 2), &first);
    EXPECT_NE(&Money::_formatter(u"EUR"_s, u"fr_MA"_s, 2), &first);
    EXPECT_NE(&Money::_formatter(u"MAD"_s, u"ar_MA"_s, 2), &first);
    EXPECT_NE(&Money::_formatter(u"MAD"_s, u"fr_MA"_s, 3), &first);
    // "fr_MA|MAD|2" must not meet a code and locale that join to the same text another way.
    EXPECT_NE(&Money::_formatter(u"2"_s, u"fr_MA|MAD"_s, 2), &first);
}

TEST(Money, RejectsDecimalsOutsideTheSupportedRange)
{
    EXPECT_THROW((void)Money::format(250, u"MAD"_s, -1), InvalidDataError);
    EXPECT_THROW((void)Money::format(250, u"MAD"_s, Money::kMaxDecimalDigits + 1),
                 InvalidDataError);
    // The limit itself is still accepted, and the nine digits after the comma show that it is 9.
    EXPECT_EQ(Money::format(250, u"MAD"_s, Money::kMaxDecimalDigits),
              u"2,500000000\u00a0MAD "_s);
}

TEST(Money, ToCentsRoundsHalvesAwayFromZero)
{
    struct Case
    {
        double units;
        qint64 cents;
    };
    // Halves are judged after multiplying by 100: 0.125 becomes 12.5 and rounds to 13, and -0.125
    // to -13. 0.1 + 0.2 is slightly more than 0.3 as a double and still gives 30. The last case
    // gives 2^53 - 1 cents, just within the range where a double holds every whole number.
    const Case cases[] = {
        {12.5, 1250},
        {0.125, 13},
        {-0.125, -13},
        {7, 700},
        {0.0, 0},
        {-0.0, 0},
        {0.004, 0},
        {-0.004, 0},
        {0.005, 1},
        {-0.005, -1},
        // Just below a half as a double: 1.005 * 100 is 100.49999999999999.
        {1.005, 100},
        {19.99, 1999},
        {0.1 + 0.2, 30},
        {1e13, 1000000000000000},
        {-1e13, -1000000000000000},
        {90071992547409.91, 9007199254740991},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Money::toCents(c.units), c.cents) << c.units;
}

TEST(Money, ToCentsRejectsWhatCannotBeCents)
{
    // The last two would fit a qint64, but 90071992547410.0 is 9007199254741000 cents, past 2^53
    // (9007199254740992), where neighbouring cents can share one double. 9.3e16 units are 9.3e18
    // cents, more than a qint64 holds.
    const double rejected[] = {
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        1e300,
        -1e300,
        std::numeric_limits<double>::max(),
        9.3e16,
        90071992547410.0,
        -90071992547410.0,
    };
    for (double units : rejected)
        EXPECT_THROW((void)Money::toCents(units), InvalidDataError) << units;
}
