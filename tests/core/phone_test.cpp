/*
 * Checks that a typed phone number is reduced to digits with a country code, and that completeness
 * is judged from the same typed text. One table drives both functions, so each row fixes the two
 * answers together.
 */
#include "core/phone.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Phone, NormalisesToDigitsWithTheCountryCode)
{
    struct Case
    {
        QString typed;
        QString normalised;
        bool complete;
    };
    // For "00 0612345678" the digits are 000612345678; dropping "00" leaves 0612345678, and
    // replacing the "0" gives 212612345678. Without a leading zero no country code is added, so
    // 612345678 stays as it is and is incomplete. The complete rows here all normalise to twelve
    // digits.
    const Case cases[] = {
        {u"06 12 34 56 78"_s, u"212612345678"_s, true},
        {u"+212 6 12 34 56 78"_s, u"212612345678"_s, true},
        {u"+212612345678"_s, u"212612345678"_s, true},
        {u"212612345678"_s, u"212612345678"_s, true},
        {u"(06) 12-34.56.78"_s, u"212612345678"_s, true},
        {u"Tel: 0612345678 (soir)"_s, u"212612345678"_s, true},
        // Another country's code survives; only the international prefix goes.
        {u"0033 6 12 34 56 78"_s, u"33612345678"_s, false},
        {u"0044 20 7946 0958"_s, u"442079460958"_s, true},
        // "00" goes first, then the national "0" becomes the country code.
        {u"00 0612345678"_s, u"212612345678"_s, true},
        {u"612345678"_s, u"612345678"_s, false},
        {u"0512"_s, u"212512"_s, false},
        {u"0"_s, u"212"_s, false},
        {u"00"_s, QString(), false},
        {QString(), QString(), false},
        {u"+ "_s, QString(), false},
        {u"  + +  "_s, QString(), false},
        {u"abc"_s, QString(), false},
        // Only ASCII digits count: Arabic-Indic and full-width digits are dropped like letters.
        {u"\u0660\u0666\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668"_s, QString(), false},
        {u"\u06f0\u06f6\u06f1\u06f2"_s, QString(), false},
        {u"\uff10\uff16\uff11\uff12"_s, QString(), false},
        {u"06\u0661\u0662 12 34 56 78"_s, u"21261234567" "8"_s, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(normalizePhone(c.typed), c.normalised) << c.typed.toStdString();
        // This takes the text as typed, not the normalised one, so callers need not normalise
        // first.
        EXPECT_EQ(isCompletePhone(c.typed), c.complete) << c.typed.toStdString();
    }
}
