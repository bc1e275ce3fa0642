// ctest-label: core
#include "core/money.h"
#include "ui/settlement/payment_calculator.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Json rates(double mad, std::optional<double> eur, Json eurDecimals = 2)
{
    Json list = Json::array();
    list.push_back({{"code", "MAD"}, {"rate", mad}, {"decimals", 2}});
    Json entry = {{"code", "EUR"}, {"decimals", eurDecimals}};
    if (eur)
        entry["rate"] = *eur;
    list.push_back(entry);
    return list;
}

PaymentCalculator base(qint64 total = 10000)
{
    return PaymentCalculator(total, u"MAD"_s, rates(1, 10), {u"MAD"_s});
}

PaymentCalculator euro(qint64 total = 10000, double eurRate = 10)
{
    PaymentCalculator calc(total, u"MAD"_s, rates(1, eurRate), {u"MAD"_s, u"EUR"_s});
    EXPECT_TRUE(calc.selectCurrency(u"EUR"_s));
    return calc;
}

} // namespace

TEST(PaymentCalculator, CashInTheBaseCurrency)
{
    PaymentCalculator calc = base();
    EXPECT_TRUE(calc._canConfirm()); // an empty field means the exact amount
    EXPECT_EQ(calc._confirm(), (PaymentOutcome{PaymentMethod::cash, 10000, 0, {}, {}, {}}));

    struct Case
    {
        QString received;
        bool canConfirm;
        qint64 change;
    };
    const Case cases[] = {
        {u"50"_s, false, 0},
        {u"99.99"_s, false, 0},
        {u"99.99995"_s, true, 0}, // within the tolerance
        {u"100"_s, true, 0},
        {u"120"_s, true, 2000},
        {u"120,5"_s, true, 2050},
        {u"1..2"_s, true, 0},     // unreadable counts as 0: the exact amount
        {u"."_s, true, 0},
    };
    for (const Case &c : cases) {
        calc.receivedText = c.received;
        EXPECT_EQ(calc._canConfirm(), c.canConfirm) << c.received.toStdString();
        EXPECT_EQ(calc._changeCents(), c.change) << c.received.toStdString();
        if (c.canConfirm) {
            const PaymentOutcome outcome = calc._confirm();
            EXPECT_EQ(outcome.cashCents, 10000); // the total, not what was handed over
            EXPECT_EQ(outcome.cardCents, 0);
        }
    }
}

TEST(PaymentCalculator, CardAndMixed)
{
    PaymentCalculator calc = base();
    calc.receivedText = u"5"_s;
    calc.cashPartText = u"500"_s;
    calc.setMethod(PaymentMethod::card);
    EXPECT_TRUE(calc._canConfirm());
    EXPECT_EQ(calc._changeCents(), 0);
    EXPECT_EQ(calc._confirm(), (PaymentOutcome{PaymentMethod::card, 0, 10000, {}, {}, {}}));

    calc.setMethod(PaymentMethod::mixed);
    for (const QString &part : {u""_s, u"0"_s, u"100"_s, u"100.00"_s, u"500"_s, u"abc"_s}) {
        calc.cashPartText = part;
        EXPECT_FALSE(calc._canConfirm()) << part.toStdString();
    }
    calc.cashPartText = u"40"_s;
    EXPECT_TRUE(calc._canConfirm());
    EXPECT_EQ(calc._confirm(), (PaymentOutcome{PaymentMethod::mixed, 4000, 6000, {}, {}, {}}));
    calc.cashPartText = u"33,3"_s;
    const PaymentOutcome odd = calc._confirm();
    EXPECT_EQ(odd.cashCents, 3330);
    EXPECT_EQ(odd.cashCents + odd.cardCents, 10000);
    // The received amount typed earlier is still there when going back to cash.
    calc.setMethod(PaymentMethod::cash);
    EXPECT_EQ(calc.receivedText, u"5"_s);
}

TEST(PaymentCalculator, ForeignCurrency)
{
    PaymentCalculator calc = euro();
    EXPECT_DOUBLE_EQ(calc._totalInSelected(), 10.0);
    EXPECT_DOUBLE_EQ(calc._exchangeRate(), 10.0);
    calc.receivedText = u"20"_s;
    EXPECT_EQ(calc._changeCents(), 1000);
    EXPECT_EQ(calc._confirm(), (PaymentOutcome{PaymentMethod::cash, 10000, 0, u"EUR"_s, 20.0, 10.0}));

    calc.receivedText.clear();
    EXPECT_EQ(calc._confirm().paidAmount, 10.0); // the exact amount in euros

    calc.setMethod(PaymentMethod::mixed);
    calc.cashPartText = u"4"_s;
    EXPECT_EQ(calc._confirm(), (PaymentOutcome{PaymentMethod::mixed, 4000, 6000, u"EUR"_s, 10.0, 10.0}));

    calc.setMethod(PaymentMethod::card);
    EXPECT_EQ(calc._confirm(), (PaymentOutcome{PaymentMethod::card, 0, 10000, u"EUR"_s, 10.0, 10.0}));

    EXPECT_EQ(calc._local(1000, u"fr"_s), Money::format(1000, u"EUR"_s, 2, u"fr_MA"_s));
    EXPECT_EQ(calc._formattedTotal(u"ar"_s), Money::format(10000, u"MAD"_s, 2, u"ar_MA"_s));
}

TEST(PaymentCalculator, OfferedCurrencies)
{
    // Repeats go, the base comes first when missing.
    PaymentCalculator calc(100, u"MAD"_s, rates(1, 10), {u"EUR"_s, u"EUR"_s});
    EXPECT_EQ(calc.offeredCurrencies(), (QStringList{u"MAD"_s, u"EUR"_s}));
    EXPECT_TRUE(calc.showsCurrencyPicker());
    EXPECT_EQ(PaymentCalculator(100, u"MAD"_s, rates(1, 10), {}).offeredCurrencies(),
              QStringList{u"MAD"_s});
    EXPECT_FALSE(PaymentCalculator(100, u"MAD"_s, rates(1, 10), {u"MAD"_s}).showsCurrencyPicker());

    // Without a usable rate on either side the payment would be converted at 1:1: not offered.
    const std::optional<double> unusable[] = {std::nullopt, 0.0, -10.0,
                                              std::numeric_limits<double>::infinity()};
    for (const auto &rate : unusable) {
        PaymentCalculator noRate(100, u"MAD"_s, rates(1, rate), {u"MAD"_s, u"EUR"_s});
        EXPECT_EQ(noRate.offeredCurrencies(), QStringList{u"MAD"_s});
        EXPECT_FALSE(noRate.selectCurrency(u"EUR"_s));
        EXPECT_EQ(noRate.currency(), u"MAD"_s);
    }
    PaymentCalculator noBaseRate(100, u"MAD"_s, rates(0, 10), {u"MAD"_s, u"EUR"_s});
    EXPECT_EQ(noBaseRate.offeredCurrencies(), QStringList{u"MAD"_s});
    // The base itself is always offered and converts at 1 without rates.
    PaymentCalculator bare(12345, u"MAD"_s, Json::array(), {u"MAD"_s});
    EXPECT_DOUBLE_EQ(bare._totalInSelected(), 123.45);
    EXPECT_DOUBLE_EQ(bare._exchangeRate(), 1.0);
    EXPECT_EQ(bare._decimals(), 2);
}

TEST(PaymentCalculator, QuickAmountAlwaysCoversTheTotal)
{
    struct Case
    {
        qint64 total;
        double rate;
        Json decimals;
        QString text;
    };
    const Case cases[] = {
        {10000, 10, 2, u"10.00"_s},
        {10000, 10.83, 2, u"9.24"_s},   // 9.2336... rounds up, not down to 9.23
        {10000, 10.7, 2, u"9.35"_s},    // 9.3458 -> nearest is already enough
        {10000, 3, 0, u"34"_s},         // 33.33 with no minor unit
        {10000, 10.83, 3, u"9.234"_s},
        {10000, 10, "x", u"10.00"_s},   // unreadable decimals count as 2
        {10000, 10, 40, u"10.00"_s},    // out of range too
    };
    for (const Case &c : cases) {
        PaymentCalculator calc = PaymentCalculator(c.total, u"MAD"_s, rates(1, c.rate, c.decimals),
                                                   {u"MAD"_s, u"EUR"_s});
        ASSERT_TRUE(calc.selectCurrency(u"EUR"_s));
        EXPECT_EQ(calc.quickAmountText(), c.text) << c.rate;
        calc.receivedText = calc.quickAmountText();
        EXPECT_TRUE(calc._canConfirm()) << c.rate;
    }
    // The chip is written in the money formatter's default locale, whatever the language, so it
    // reads as the digits typed into the field: "9,24 EUR", never "EUR 9,24".
    PaymentCalculator calc = euro(10000, 10.83);
    EXPECT_EQ(calc.quickAmountLabel(), Money::format(924, u"EUR"_s, 2));
    EXPECT_EQ(calc.quickAmountLabel(), Money::format(924, u"EUR"_s, 2, u"fr_MA"_s));
}

// Switching the currency keeps both typed amounts as they were typed, now read in the new one; a
// refused code changes nothing.
TEST(PaymentCalculator, SwitchingTheCurrencyKeepsWhatWasTyped)
{
    PaymentCalculator calc(10000, u"MAD"_s, rates(1, 10), {u"MAD"_s, u"EUR"_s});
    calc.receivedText = u"500"_s;
    calc.cashPartText = u"40"_s;
    ASSERT_EQ(calc._changeCents(), 40000);
    EXPECT_TRUE(calc.selectCurrency(u"EUR"_s));
    EXPECT_EQ(calc.receivedText, u"500"_s);
    EXPECT_EQ(calc.cashPartText, u"40"_s);
    EXPECT_EQ(calc._changeCents(), 49000) << "500 euros against 10.00 euros";
    calc.setMethod(PaymentMethod::mixed);
    EXPECT_FALSE(calc._canConfirm()) << "40 euros is more than the whole total";
    EXPECT_TRUE(calc.selectCurrency(u"MAD"_s));
    EXPECT_EQ(calc.cashPartText, u"40"_s);
    EXPECT_TRUE(calc._canConfirm());
    EXPECT_FALSE(calc.selectCurrency(u"USD"_s));
    EXPECT_EQ(calc.currency(), u"MAD"_s);
    EXPECT_EQ(calc.receivedText, u"500"_s) << "a refused code changes nothing";
}
