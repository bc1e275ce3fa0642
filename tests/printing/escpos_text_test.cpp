/*
 * Checks the text helpers that turn JSON values and Unicode strings into the plain bytes a ticket
 * carries. Tables of input and expected output pin the character fold and the money format; single
 * calls cover wrapping, dates and raster data. Unusable input gives an empty result, except that
 * an unreadable date prints as folded text and an unreadable time falls back to the clock.
 */
#include "printing/escpos_text.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(EscPosTextTest, FoldTransliteratesListedCharactersAndDropsEverythingElse)
{
    // Dropped characters leave the spaces around them: in "5€ Ÿ æÆœ «x»" three spaces remain
    // between 5 and x.
    const struct
    {
        QString in;
        QByteArray out;
    } cases[] = {
        {u"àáâãäå ç èéêë ìíîï ñ òóôõö ùúûü ýÿ"_s, "aaaaaa c eeee iiii n ooooo uuuu yy"},
        {u"ÀÁÂÃÄÅ Ç ÈÉÊË ÌÍÎÏ Ñ ÒÓÔÕÖ ÙÚÛÜ Ý"_s, "AAAAAA C EEEE IIII N OOOOO UUUU Y"},
        {u"\u2018x\u2019 \u201Cy\u201D a\u2013b\u2014c"_s, "'x' \"y\" a-b-c"},
        {u"Crème brûlée"_s, "Creme brulee"},
        {u"l’été"_s, "l'ete"},
        {u"Œuf ßa 5€ Ÿ æÆœ «x»"_s, "uf a 5   x"},
        {u"a\tb\nc\r\u00A0d"_s, "abcd"},
        {u"طاجين 🍕 ok"_s, "  ok"},
        {u"~ !"_s, "~ !"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EscPosText::ascii(c.in), c.out) << c.in.toStdString();
}

TEST(EscPosTextTest, MoneyRoundsHalvesAwayFromZeroOnTheExactBinaryValue)
{
    // Numeric strings are trimmed and parsed like numbers. A value that is not a number gives no
    // text at all, not even the currency, and a negative that rounds to zero loses its sign.
    const struct
    {
        Json value;
        QByteArray currency;
        QByteArray out;
    } cases[] = {
        {1234.5, "MAD", "1 234,50 MAD"},
        {-1234.5, "", "-1 234,50"},
        {-123, "MAD", "-123,00 MAD"},
        {0.5, "", "0,50"},
        {7, "", "7,00"},
        {"12.3", "", "12,30"},
        {" 8 ", "EUR", "8,00 EUR"},
        {"abc", "MAD", ""},
        {Json(), "MAD", ""},
        {0.125, "", "0,13"},   // an exact tie: away from zero
        {-0.125, "", "-0,13"},
        {2.675, "", "2,67"},   // really 2.67499999...
        {1.005, "", "1,00"},   // really 1.00499999...
        {0.375, "", "0,38"},
        {999999.995, "", "999 999,99"}, // really 999999.99499999...
        {1e18, "", "1 000 000 000 000 000 000,00"},
        {-0.001, "", "0,00"},
        {1e-300, "", "0,00"},
        {"1e3", "", "1 000,00"},
        {"nan", "", ""},
        {true, "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EscPosText::money(c.value, c.currency), c.out) << c.value.dump();
}

TEST(EscPosTextTest, WrapIsGreedyAndNeverBreaksAWord)
{
    using Lines = QList<QByteArray>;
    // "un deux" takes 7 of 9 columns and " trois" would make 13, so a new line starts.
    EXPECT_EQ(EscPosText::wrapAt(u"un deux trois quatre"_s, 9), (Lines{"un deux", "trois", "quatre"}));
    EXPECT_EQ(EscPosText::wrapAt(u"  a   supercalifragilistic b "_s, 5), (Lines{"a", "supercalifragilistic", "b"}));
    EXPECT_EQ(EscPosText::wrapAt(u" \t "_s, 5), Lines{});
    EXPECT_EQ(EscPosText::wrapAt(u"éé\nèè"_s, 10), Lines{"eeee"}); // the fold runs first
    // Line breaks must split the text before the fold, which drops them: folded first, this would
    // come out as the single line "Bienvenue chez nous".
    EXPECT_EQ(EscPosText::customLines(Json("  Bienvenue \r\n\r\n  chez   nous  \n"), 32),
              (Lines{"Bienvenue", "chez nous"}));
    EXPECT_TRUE(EscPosText::customLines(Json(), 32).isEmpty());
}

TEST(EscPosTextTest, DatesPrintInLocalTimeAndUnreadableTextAsItStands)
{
    // Noon is the fallback that the unreadable and null times below must show.
    FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::LocalTime));
    EXPECT_EQ(EscPosText::formatDate(Json("2025-03-07T09:05:00.000")), "07/03/2025 09:05");
    EXPECT_EQ(EscPosText::formatDate(Json("2025-03-07T09:05:00")), "07/03/2025 09:05");
    EXPECT_EQ(EscPosText::formatDate(Json("hier à midi")), "hier a midi");
    EXPECT_EQ(EscPosText::formatDate(Json()), "");
    EXPECT_EQ(EscPosText::formatTime(Json("2025-03-07T21:45:00.000"), clock), "21:45");
    EXPECT_EQ(EscPosText::formatTime(Json("garbage"), clock), "12:00");
    EXPECT_EQ(EscPosText::formatTime(Json(), clock), "12:00");
    // The expected text is computed, so the check holds in whatever time zone the tests run.
    const QDateTime utc(QDate(2025, 3, 7), QTime(9, 5), Qt::UTC);
    EXPECT_EQ(EscPosText::formatDate(Json("2025-03-07T09:05:00Z")),
              utc.toLocalTime().toString(u"dd/MM/yyyy HH:mm"_s).toLatin1());
}

TEST(EscPosTextTest, RasterDecodesStrictBase64Only)
{
    // The length is explicit because the bytes contain zeros, where a plain C string would end.
    EXPECT_EQ(EscPosText::raster(Json("HXYwAAEAAQA8")), QByteArray("\x1dv0\x00\x01\x00\x01\x00\x3c", 9));
    // A lenient decoder would skip the space and the "!" and return bytes.
    EXPECT_TRUE(EscPosText::raster(Json("not base64!")).isEmpty());
    EXPECT_TRUE(EscPosText::raster(Json("")).isEmpty());
    EXPECT_TRUE(EscPosText::raster(Json()).isEmpty());
}
