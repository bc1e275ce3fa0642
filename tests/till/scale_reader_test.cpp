/*
 * Parses sample answers of a scale bridge into a reading, no change or unavailable, and checks how
 * the polling times relate. Weight and display text are compared only for readings.
 */
#include "till/scale_reader.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(ScaleReader, ReadsTheBridgeAnswer)
{
    using Verdict = ScaleReader::Verdict;
    struct Case
    {
        const char *body;
        Verdict verdict;
        double weight;
        const char16_t *text;
    };
    // A weight may be a number or numeric text. Text that is no number, such as "1,25" with a
    // comma, still gives a reading of 0, while infinite, NaN or huge values make the scale
    // unavailable. Valid JSON that is not an object changes nothing.
    const Case cases[] = {
        {R"({"weight": 1.25, "unit": "kg", "status": "stable"})", Verdict::Reading, 1.25, u"1.250 kg (stable)"},
        {R"({"weight": "0.5", "unit": "kg"})", Verdict::Reading, 0.5, u"0.500 kg ()"},
        {R"({"weight": "1,25"})", Verdict::Reading, 0, u"0.000  ()"},
        {R"({"unit": "g", "status": 3})", Verdict::Reading, 0, u"0.000 g (3)"},
        {R"([1, 2])", Verdict::Unchanged, 0, u""},
        {R"(not json)", Verdict::Unavailable, 0, u""},
        {R"({"weight": 1e300})", Verdict::Unavailable, 0, u""},
        {R"({"weight": "nan"})", Verdict::Unavailable, 0, u""},
        {R"({"weight": "-inf"})", Verdict::Unavailable, 0, u""},
    };
    for (const Case &c : cases) {
        const ScaleReader::Parsed parsed = ScaleReader::parse(QByteArray(c.body));
        EXPECT_EQ(parsed.verdict, c.verdict) << c.body;
        if (c.verdict != Verdict::Reading)
            continue;
        EXPECT_DOUBLE_EQ(parsed.reading.weight, c.weight) << c.body;
        EXPECT_EQ(parsed.reading.text, QString::fromUtf16(c.text)) << c.body;
    }
    EXPECT_EQ(ScaleReader::parse(QByteArray(200, '[') + QByteArray(200, ']')).verdict, Verdict::Unavailable)
        << "deep nesting is refused before parsing";
}

TEST(ScaleReader, TheProductionTimingsLeaveNoOverlap)
{
    EXPECT_EQ(ScaleReader::defaultPeriod, std::chrono::milliseconds(1000));
    EXPECT_EQ(ScaleReader::defaultConnectTimeout, std::chrono::milliseconds(2000));
    // A transfer that runs into its limit ends within one period.
    EXPECT_LT(ScaleReader::defaultTransferTimeout, ScaleReader::defaultPeriod);
}
