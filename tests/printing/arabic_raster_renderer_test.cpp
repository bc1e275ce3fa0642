/*
 * Checks how an Arabic receipt or test ticket becomes a printer job, stage by stage: the payload
 * becomes rows, the rows get a top and a height, the picture is cut into slices, and the slices
 * become raster blocks framed by printer commands. Many tests decode the bytes back into a picture
 * and count or locate its ink, so they judge what reaches the paper. Others compare with the text
 * engine's own layout or with a stored golden picture. Laid-out rows are kept between calls, so
 * the tests about that cache empty it first and again when they end.
 */
#include "core/errors.h"
#include "printing/arabic_line_text.h"
#include "printing/arabic_raster_renderer.h"

#include "support/await.h"
#include "support/fake_clock.h"
#include "support/raster_picture.h"

#include <QDir>
#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The length is passed because these command strings may hold a zero byte, as the next two do;
// without it QByteArray would stop at the first zero and the comparison would miss the rest.
const QByteArray kInitCentreRight("\x1b\x40\x1b\x61\x01\x1b\x61\x02", 8);
const QByteArray kFeedCut("\n\n\x1d\x56\x42\x00", 6);
const QByteArray kKick("\x1b\x70\x00\x19\xfa", 5);

// The receipt shared by many tests, which copy it and change a field or two. Its padded texts,
// blank header line, blank option, null price and empty footer each lead to a trimmed, dropped or
// default row, so a change here also changes the expected rows and the golden picture.
Json arabicReceipt()
{
    // In a raw string the \r\n of the header stays as typed, and the JSON parser turns it into a
    // real line break.
    return Json::parse(R"({
      "type": "receipt", "logo": null, "mode": null,
      "header": "مرحبا بكم\r\n\r\n  أهلا  ", "footer": "",
      "language": "ar", "arabic_font_size": 24,
      "restaurant": {"name": "مطعم الزيتون", "description": "مطبخ مغربي", "address": "شارع الحسن الثاني",
                     "phone": "0522 00 00 00", "currency": "MAD"},
      "order": {"reference": "T1A2B-17", "table": "T4", "waiter": "سعيد", "mode": "على الطاولة",
                "is_delivery": false, "is_pickup": false, "customer_name": "كريم", "phone": null,
                "address": null, "created_at": "2025-03-07T09:05:00.000",
                "items": [{"name": "طاجين", "quantity": 2, "line_total": 1234.5, "options": ["زيتون", " ", " ليمون "]},
                          {"name": "شاي", "quantity": 1, "line_total": null, "options": []}],
                "total": 1234.5, "paid": true, "payment_method": "cash", "note": " بدون ملح ",
                "copy_number": 2},
      "open_drawer": false})");
}

// Builds a row with its own font size, so the base size given to the layout does not decide its
// height: a row of 20 laid out with base 36 is still 26 dots tall. Without an amount the text has
// the full width to itself.
ArabicRow row(QString text, double size = 20, std::optional<QString> amount = {})
{
    ArabicRow r;
    r.text = std::move(text);
    r.fontSize = size;
    r.amount = std::move(amount);
    return r;
}

// Flattens colours into consecutive R, G, B, A bytes, the order the conversion reads them in.
QByteArray pixels(std::initializer_list<std::array<int, 4>> list)
{
    QByteArray bytes;
    for (const auto &p : list)
        for (int c : p)
            bytes.append(char(c));
    return bytes;
}

// Rows are stacked without gaps and in order, so the bottom of the last one is the height of the
// whole picture.
int pictureHeight(const std::vector<ArabicLaidOutRow> &rows)
{
    return rows.empty() ? 0 : rows.back().top + rows.back().height;
}

TEST(ArabicRaster, BitmapConversionThresholdsIntegerLumaAndAlpha)
{
    struct Case { std::array<int, 4> rgba; bool black; };
    const Case cases[] = {
        {{128, 128, 128, 255}, false}, // luma exactly 128 is white
        {{127, 127, 127, 255}, true},
        {{0, 0, 0, 255}, true},
        {{255, 255, 255, 255}, false},
        {{0, 0, 0, 0}, false},   // transparent is white whatever its colour
        {{0, 0, 0, 128}, false}, // alpha must be above 128
        {{0, 0, 0, 129}, true},
        {{255, 0, 0, 255}, true},  // luma 76.2
        {{0, 255, 0, 255}, false}, // luma 149.7
    };
    for (const Case &c : cases) {
        const QByteArray rgba = pixels({c.rgba});
        const QByteArray block = ArabicRasterRenderer::_bitmapToRaster(
            reinterpret_cast<const uchar *>(rgba.constData()), 1, 1);
        // One pixel still fills a whole data byte after the eight header bytes, hence nine. It
        // takes the top bit, 0x80 when black, and the seven padding bits must stay 0 or stray dots
        // would print at the right.
        ASSERT_EQ(block.size(), 9);
        EXPECT_EQ(uchar(block.at(8)), c.black ? 0x80 : 0x00)
            << c.rgba[0] << ',' << c.rgba[1] << ',' << c.rgba[2] << ',' << c.rgba[3];
    }
}

TEST(ArabicRaster, BitmapConversionPacksBitsMostSignificantFirstWithHeader)
{
    // 10 x 2: row 0 black at x 0 and 9, row 1 black at x 7 and 8.
    QByteArray rgba(10 * 2 * 4, char(255));
    // Clears the three colour bytes and leaves alpha at 255, since a transparent pixel would count
    // as white whatever its colour.
    const auto paint = [&](int x, int y) {
        for (int c = 0; c < 3; ++c)
            rgba[(y * 10 + x) * 4 + c] = 0;
    };
    paint(0, 0);
    paint(9, 0);
    paint(7, 1);
    paint(8, 1);
    const QByteArray block = ArabicRasterRenderer::_bitmapToRaster(
        reinterpret_cast<const uchar *>(rgba.constData()), 10, 2);
    // Ten dots need two bytes a row. In row 0, x 0 is the top bit of the first byte (0x80) and x 9
    // the second bit of the second (0x40). In row 1, x 7 is the lowest bit of the first byte
    // (0x01) and x 8 the top bit of the second (0x80).
    EXPECT_EQ(block, QByteArray("\x1d\x76\x30\x00\x02\x00\x02\x00\x80\x40\x01\x80", 12));

    // A height above 255 shows that both size bytes are written, the low one first: 300 is 1 x 256
    // + 44, which gives 2c 01.
    QByteArray tall(600 * 300 * 4, char(255));
    const QByteArray header = ArabicRasterRenderer::_bitmapToRaster(
        reinterpret_cast<const uchar *>(tall.constData()), 600, 300).left(8);
    EXPECT_EQ(header, QByteArray("\x1d\x76\x30\x00\x4b\x00\x2c\x01", 8)); // 75 bytes, 300 rows
}

TEST(ArabicRaster, BaseFontSizeIsCutAndClamped)
{
    // A null value stands for a payload without the field, which gives the default 36. Fractions
    // are cut, not rounded (20.9 gives 20), and the result stays between 8 and 72 even for numbers
    // far beyond what an int can hold.
    const std::pair<Json, int> cases[] = {
        {Json(), 36}, {Json(4), 8}, {Json(100), 72}, {Json(20.9), 20}, {Json(1e300), 72},
        {Json(-1e300), 8}, {Json(36), 36},
    };
    for (const auto &[value, expected] : cases) {
        Json payload = {{"type", "receipt"}};
        if (!value.is_null())
            payload["arabic_font_size"] = value;
        EXPECT_EQ(ArabicRasterRenderer::baseFontSize(payload), expected) << value.dump();
    }
    // The payload names no font size, so the base is 36 and the restaurant's name, trimmed and
    // bold, is drawn at 1.35 times that: 48.6. This size keeps its fraction, unlike the base.
    const std::vector<ArabicRow> rows = ArabicRasterRenderer::_receiptRows(
        {{"restaurant", {{"name", " Zitoun "}}}});
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().text, u"Zitoun"_s);
    EXPECT_TRUE(rows.front().bold);
    EXPECT_DOUBLE_EQ(rows.front().fontSize.value_or(0), 48.6);
}

TEST(ArabicRaster, FieldsOfTheWrongKindFailTheRendering)
{
    // Each payload carries little besides one field of the wrong kind: a text or a boolean where a
    // number belongs, a single object where the list of items belongs, a text where the list of
    // options belongs. The rendering must refuse them rather than fall back to a default, which is
    // kept for missing fields.
    const Json cases[] = {
        {{"arabic_font_size", "36"}},
        {{"arabic_font_size", true}},
        {{"order", {{"items", {{"name", "x"}}}}}},
        {{"order", {{"items", Json::array({{{"name", "x"}, {"options", "a"}}})}}}},
        {{"order", {{"copy_number", "2"}}}},
    };
    for (const Json &payload : cases)
        EXPECT_THROW((void)ArabicRasterRenderer::render(payload, 576), InvalidDataError) << payload.dump();
}

TEST(ArabicRaster, ReceiptRowsFollowThePayload)
{
    const std::vector<ArabicRow> rows = ArabicRasterRenderer::_receiptRows(arabicReceipt());
    struct Expected { QString text; bool separator; bool bold; QString amount; };
    // What the fixture leads to: the blank header line and the blank option give nothing, the null
    // price leaves its row without an amount, and the empty footer is replaced by the thanks line.
    // The customer's name does not appear because the order is neither a delivery nor a pickup.
    const Expected expected[] = {
        {u"مطعم الزيتون"_s, false, true, {}},
        {u"مطبخ مغربي"_s, false, false, {}},
        {u"مرحبا بكم"_s, false, false, {}},
        {u"أهلا"_s, false, false, {}},
        {u"العنوان : شارع الحسن الثاني"_s, false, false, {}},
        {u"الهاتف : 0522 00 00 00"_s, false, false, {}},
        {{}, true, false, {}},
        {u"المرجع : T1A2B-17"_s, false, false, {}},
        {u"الطاولة : T4"_s, false, false, {}},
        {u"النادل : سعيد"_s, false, false, {}},
        {u"نوع الطلب : على الطاولة"_s, false, false, {}},
        {u"التاريخ : 07/03/2025 09:05"_s, false, false, {}},
        {{}, true, false, {}},
        {u"2 x طاجين"_s, false, false, u"1 234,50 MAD"_s},
        {u"+ زيتون, ليمون"_s, false, false, {}},
        {u"1 x شاي"_s, false, false, {}},
        {{}, true, false, {}},
        {u"المجموع"_s, false, true, u"1 234,50 MAD"_s},
        {u"مدفوعة (cash)"_s, false, false, {}},
        {u"ملاحظة : بدون ملح"_s, false, false, {}},
        {u"Impression n°2"_s, false, false, {}},
        {{}, true, false, {}},
        {u"شكرا لزيارتكم"_s, false, false, {}},
    };
    // The loop below indexes both lists with one counter, so a difference in length has to stop
    // the test here.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].text, expected[i].text) << i;
        EXPECT_EQ(rows[i].separator, expected[i].separator) << i;
        EXPECT_EQ(rows[i].bold, expected[i].bold) << i;
        // An absent amount is compared as an empty text, so the expected rows can simply leave it
        // empty.
        EXPECT_EQ(rows[i].amount.value_or(QString()), expected[i].amount) << i;
    }
}

TEST(ArabicRaster, DeliveryBlockDateRowAndUnpaidTotal)
{
    // Writes the rows of an order as one text, with --- for a rule and the amount after a bar, so
    // that a whole ticket is compared at once and a failure shows all its rows.
    const auto texts = [](const Json &order) {
        QStringList list;
        for (const ArabicRow &r : ArabicRasterRenderer::_receiptRows({{"order", order}}))
            list.append(r.separator ? u"---"_s : r.text + (r.amount ? u" | "_s + *r.amount : QString()));
        return list.join(u'\n');
    };
    // Neither delivery nor pickup: no delivery block even with a customer; the date prefix alone.
    EXPECT_EQ(texts({{"customer_name", "Karim"}}),
              u"---\nالتاريخ : \n---\n---\nالمجموع | -\nغير مدفوعة\n---\nشكرا لزيارتكم"_s);
    // The delivery block adds a title, a line for each detail that is given and one rule of its
    // own. The two rules that follow each other after it enclose the empty list of items.
    EXPECT_EQ(texts({{"is_delivery", true}, {"customer_name", " Karim "}, {"address", "Rue 5"}}),
              u"---\nالتاريخ : \n---\nالتوصيل\nالزبون : Karim\nالعنوان : Rue 5\n---\n---\n"
              "المجموع | -\nغير مدفوعة\n---\nشكرا لزيارتكم"_s);
    // Missing parts of the payment have their own forms: without a currency the total is the bare
    // 12,00, and a paid order without a method shows a dash in the brackets.
    EXPECT_EQ(texts({{"is_pickup", true}, {"phone", "0600"}, {"paid", true}, {"total", 12.0}}),
              u"---\nالتاريخ : \n---\nالاستلام في المكان\nالهاتف : 0600\n---\n---\n"
              "المجموع | 12,00\nمدفوعة (-)\n---\nشكرا لزيارتكم"_s);
    // Pickup without any customer detail: no block.
    EXPECT_EQ(texts({{"is_pickup", true}, {"customer_name", "  "}}),
              u"---\nالتاريخ : \n---\n---\nالمجموع | -\nغير مدفوعة\n---\nشكرا لزيارتكم"_s);
}

// An order whose lines were found damaged: its Arabic receipt says so in bold under the payment.
TEST(ArabicRaster, ALinesWarningIsARowUnderThePayment)
{
    const QString warning = u"تنبيه: بنود هذا الطلب لا تطابق مجموعه"_s;
    // The order holds nothing but the warning, so the rows around it are the ones any order gets:
    // the date, the total, the unpaid line and the thanks.
    const std::vector<ArabicRow> rows =
        ArabicRasterRenderer::_receiptRows({{"order", {{"lines_warning", toStd(warning)}}}});
    QStringList texts;
    // Amounts are left out of this text, which is why the total appears as its label alone.
    for (const ArabicRow &row : rows)
        texts.append(row.separator ? u"---"_s : row.text);
    EXPECT_EQ(texts.join(u'\n'), u"---\nالتاريخ : \n---\n---\nالمجموع\nغير مدفوعة\n"_s + warning
                                       + u"\n---\nشكرا لزيارتكم"_s);
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const ArabicRow &row) { return row.text == warning; });
    // This must stop the test when the row is missing, because the next line reads through the
    // iterator.
    ASSERT_NE(found, rows.end());
    EXPECT_TRUE(found->bold);
}

TEST(ArabicRaster, TestTicketRowsAndHeaderFooterLines)
{
    // The time is built as local time and read back as local time, so 09:05 is printed whatever
    // zone the machine is in.
    FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 5), Qt::LocalTime));
    const Json payload = {{"type", "test"}, {"language", "ar"}, {"restaurant", {{"name", "Zitoun"}}},
                          {"header", " a \r\n\r\n b "}, {"footer", "c\nd"}, {"message", "  "}};
    QStringList texts;
    for (const ArabicRow &r : ArabicRasterRenderer::_testRows(payload, clock.nowLocal()))
        texts.append(r.separator ? u"---"_s : r.text);
    // Header lines come trimmed and without the blank one, above the title, while the footer
    // closes the ticket after the second rule. The message made of blanks adds no row.
    EXPECT_EQ(texts.join(u'\n'), u"Zitoun\na\nb\nاختبار الطباعة\nالتاريخ : 14/03/2026 09:05\n---\n"
                                 "اختبار المحاذاة على كامل العرض\n---\nc\nd"_s);
    // A text of blanks and line breaks gives no lines at all, just as a null does, so neither
    // leaves an empty row on the paper.
    EXPECT_TRUE(ArabicRasterRenderer::_textLines(Json(" \r\n ")).isEmpty());
    EXPECT_TRUE(ArabicRasterRenderer::_textLines(Json()).isEmpty());
}

TEST(ArabicRaster, DocumentFramingAtBothPaperWidths)
{
    for (const int dots : {384, 576}) {
        for (const bool drawer : {false, true}) {
            Json payload = arabicReceipt();
            payload["open_drawer"] = drawer;
            const QByteArray job = ArabicRasterRenderer::render(payload, dots);
            ASSERT_TRUE(job.startsWith(kInitCentreRight));
            const DecodedRaster raster = decodeArabicJob(job);
            ASSERT_TRUE(raster.wellFormed);
            ASSERT_FALSE(raster.blocks.empty());
            // A row of dots fills whole bytes: 384 dots take 48 bytes and 576 take 72.
            for (const RasterBlock &block : raster.blocks)
                EXPECT_EQ(block.bytesPerRow, dots / 8) << dots;
            // The drawer command comes last, after the feeds and the cut, and is absent when the
            // payload does not ask for it.
            EXPECT_EQ(raster.after, drawer ? QByteArray(kFeedCut + kKick) : kFeedCut) << dots;
            // The 24 is the fixture's own `arabic_font_size`. The two must stay the same, or the
            // heights computed here no longer match those of the rendered job.
            const std::vector<ArabicLaidOutRow> laidOut = ArabicRasterRenderer::_layoutRows(
                ArabicRasterRenderer::_receiptRows(payload), 24, dots);
            EXPECT_EQ(raster.picture.height(), pictureHeight(laidOut));
        }
    }
}

TEST(ArabicRaster, LogoAndEmptyOrInvalidWidths)
{
    Json payload = arabicReceipt();
    // The logo travels in the payload as base64 of ready printer bytes. The zero byte among them
    // shows that it is handled by length and not as a text ending at the first zero.
    payload["logo"] = QByteArray("\x1d\x76\x30\x00LOGO", 8).toBase64().toStdString();
    QByteArray job = ArabicRasterRenderer::render(payload, 576);
    // The decoded logo goes out unchanged, after the command that centres it and followed by a
    // line feed.
    EXPECT_TRUE(job.startsWith(QByteArray("\x1b\x40\x1b\x61\x01\x1d\x76\x30\x00LOGO\n\x1b\x61\x02", 16)));

    // A logo that cannot be decoded is left out and the ticket still prints, beginning as it does
    // without one.
    payload["logo"] = "not base64 !";
    EXPECT_TRUE(ArabicRasterRenderer::render(payload, 576).startsWith(kInitCentreRight));

    // No width: the job still carries init, two feeds and the cut.
    payload.erase("logo");
    EXPECT_EQ(ArabicRasterRenderer::render(payload, 0), QByteArray(kInitCentreRight + kFeedCut));
    // Without rows there is nothing to draw, so no raster block is written, not even an empty
    // header.
    EXPECT_TRUE(ArabicRasterRenderer::_arabicRaster({}, 36, 576).isEmpty());
    // A width far beyond any paper is refused with an error instead of being reduced to a usable
    // one.
    EXPECT_THROW((void)ArabicRasterRenderer::render(payload, 100000), InvalidDataError);
}

TEST(ArabicRaster, RowHeightsFollowTheLineHeightAndRulesAreTwoDotBars)
{
    const std::vector<ArabicRow> rows = {row(u"A"_s, 20), ArabicRow::separatorRow(), row(u"B"_s, 31),
                                         ArabicRow::separatorRow(), row(u"C"_s, 20, u"5,00"_s)};
    const std::vector<ArabicLaidOutRow> laidOut = ArabicRasterRenderer::_layoutRows(rows, 36, 384);
    const int expectedHeights[] = {26, 4, 41, 4, 26}; // ceil(1.3 x size), rules 4
    int top = 0;
    // Each top must be the sum of the heights before it: 0, 26, 30, 71 and 75, which makes the
    // picture 101 dots tall. A gap or an overlap would move every row below it.
    for (size_t i = 0; i < laidOut.size(); ++i) {
        EXPECT_EQ(laidOut[i].height, expectedHeights[i]) << i;
        EXPECT_EQ(laidOut[i].top, top) << i;
        top += expectedHeights[i];
    }

    const DecodedRaster raster = decodeRaster(ArabicRasterRenderer::_arabicRaster(rows, 36, 384), 0);
    ASSERT_EQ(raster.blocks.size(), 1u);
    ASSERT_EQ(raster.picture.height(), top);
    // A rule takes four dot rows and inks the middle two across the full width, 2 x 384 = 768
    // dots. The first and last stay blank and keep the bar off the text above and below.
    for (const int ruleTop : {laidOut[1].top, laidOut[3].top}) {
        EXPECT_EQ(raster.inkCount(ruleTop + 1, ruleTop + 3), 2 * 384);
        EXPECT_EQ(raster.inkCount(ruleTop, ruleTop + 1), 0);
        EXPECT_EQ(raster.inkCount(ruleTop + 3, ruleTop + 4), 0);
    }
}

TEST(ArabicRaster, AmountEndsAtTheRightEdgeAndTextEndsOneGapBeforeIt)
{
    const int width = 576;
    const std::vector<ArabicRow> rows = {row(u"طاجين باللحم"_s, 30, u"1 234,50 MAD"_s)};
    const std::vector<ArabicLaidOutRow> laidOut = ArabicRasterRenderer::_layoutRows(rows, 36, width);
    const int amountWidth = laidOut[0].amountWidth;
    const int gap = 23; // ceil(0.75 x 30)
    ASSERT_GT(amountWidth, 60);
    const DecodedRaster raster = decodeRaster(ArabicRasterRenderer::_arabicRaster(rows, 36, width), 0);
    const int height = raster.picture.height();

    // A few dots are allowed at the edge, since a glyph's ink may end a little before the width
    // the layout gives it.
    EXPECT_GE(raster.inkColumns(0, height).second, width - 4);
    // The Arabic text sits right-aligned in the space left of the amount.
    int textRight = -1;
    // The search stops where the amount's column begins, so the amount's own ink is not taken for
    // the text's. If no ink is found, `textRight` stays at -1 and the lower bound below fails.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width - amountWidth; ++x)
            if (raster.ink(x, y))
                textRight = std::max(textRight, x);
    EXPECT_LE(textRight, width - amountWidth - gap + 1);
    EXPECT_GE(textRight, width - amountWidth - gap - 6);

    // An amount that leaves less than twice the size keeps the text in exactly that width.
    const std::vector<ArabicRow> crowded = {row(u"طاجين"_s, 20, QString(40, u'9'))};
    const DecodedRaster tight = decodeRaster(ArabicRasterRenderer::_arabicRaster(crowded, 36, 384), 0);
    const auto lines = ArabicRasterRenderer::_layoutRows(crowded, 36, 384);
    const int amountLines = lines[0].amountParagraph->lineCount();
    EXPECT_GE(amountLines, 1);
    int crowdedTextRight = -1;
    // Only those 40 columns are searched. Ink beyond column 20 shows that the text is still drawn
    // there, set against the right side of its narrow strip.
    for (int y = 0; y < tight.picture.height(); ++y)
        for (int x = 0; x < 40; ++x)
            if (tight.ink(x, y))
                crowdedTextRight = std::max(crowdedTextRight, x);
    EXPECT_GT(crowdedTextRight, 20);
    EXPECT_LE(crowdedTextRight, 40);
}

TEST(ArabicRaster, PayloadMarkupIsDrawnAsPlainText)
{
    // Measures how wide a text prints, from its first inked column to its last, both included.
    const auto inkWidth = [](const QString &text) {
        const DecodedRaster raster =
            decodeRaster(ArabicRasterRenderer::_arabicRaster({row(text, 30)}, 36, 576), 0);
        const auto [left, right] = raster.inkColumns(0, raster.picture.height());
        return right - left + 1;
    };
    const int markup = inkWidth(u"<b>x</b>"_s);
    const int plain = inkWidth(u"x"_s);
    // Read as markup, the text would print as a lone x. Drawn literally, it is about as wide as
    // its three pieces together; a fifth is allowed because pieces measured alone lose the space
    // around their ink.
    const int literal = inkWidth(u"<b>"_s) + inkWidth(u"x"_s) + inkWidth(u"</b>"_s);
    EXPECT_GT(markup, 5 * plain);
    EXPECT_NEAR(markup, literal, literal / 5);
}

TEST(ArabicRaster, SlicesNeverSplitARow)
{
    // 12 rows of 390 and one of 320: 5000 pixels.
    std::vector<ArabicLaidOutRow> rows;
    int top = 0;
    for (int i = 0; i < 13; ++i) {
        ArabicLaidOutRow r;
        r.top = top;
        r.height = i < 12 ? 390 : 320;
        top += r.height;
        rows.push_back(r);
    }
    ASSERT_EQ(top, 5000);
    const auto slices = ArabicRasterRenderer::_slices(rows, top);
    // A slice runs on to the end of the row in which its 2048th dot falls. The first five rows end
    // at 1950, so the sixth is taken whole and the slice ends at 2340. The second ends in the same
    // way at 4680, and the last takes the remaining 320 dots.
    const std::vector<std::pair<int, int>> expected = {{0, 2340}, {2340, 4680}, {4680, 5000}};
    EXPECT_EQ(slices, expected);
}

TEST(ArabicRaster, TallPicturesArePrintedInSeveralBlocks)
{
    std::vector<ArabicRow> rows;
    for (int i = 0; i < 70; ++i)
        rows.push_back(row(u"%1 x صنف"_s.arg(i + 1), 36, u"12,00 MAD"_s));
    const auto laidOut = ArabicRasterRenderer::_layoutRows(rows, 36, 576);
    const int height = pictureHeight(laidOut); // 70 x 47
    const DecodedRaster raster = decodeRaster(ArabicRasterRenderer::_arabicRaster(rows, 36, 576), 0);
    // The 70 rows make 3290 dots. The first block takes 44 rows and the second the other 26, which
    // are 1222 dots.
    ASSERT_EQ(raster.blocks.size(), 2u);
    EXPECT_EQ(raster.blocks[0].height, 2068); // 2048 falls inside row 44, which ends at 2068
    EXPECT_EQ(raster.blocks[0].height + raster.blocks[1].height, height);

    // One row taller than the hard limit: only its first 8192 dots are printed.
    QString lines;
    // The text has 400 characters, below the length at which a text is shortened, so it is the
    // height limit that cuts this row: a hundred lines at size 72 need well over 8192 dots.
    for (int i = 0; i < 100; ++i)
        lines += u"سطر\n"_s;
    const DecodedRaster huge = decodeRaster(ArabicRasterRenderer::_arabicRaster({row(lines, 72)}, 36, 384), 0);
    // One block even though it is far taller than 2048 dots, because a slice never ends inside a
    // row.
    ASSERT_EQ(huge.blocks.size(), 1u);
    EXPECT_EQ(huge.blocks[0].height, 8192);
}

TEST(ArabicRaster, AsyncRenderingMatchesAndReportsFailures)
{
    // With a fixed clock both renderings print the same date; on the real clock the minute could
    // change between them and the bytes would differ.
    FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 5), Qt::LocalTime));
    const Json test = {{"type", "test"}, {"language", "ar"}, {"open_drawer", true}};
    // The renderer takes a payload by its type and its language together: an Arabic preparation
    // ticket is not its work, and neither is a French receipt.
    EXPECT_TRUE(ArabicRasterRenderer::handles(test));
    EXPECT_FALSE(ArabicRasterRenderer::handles({{"type", "preparation"}, {"language", "ar"}}));
    EXPECT_FALSE(ArabicRasterRenderer::handles({{"type", "receipt"}, {"language", "fr"}}));
    const QByteArray job = await(ArabicRasterRenderer::renderAsync(test, 576, clock));
    EXPECT_EQ(job, ArabicRasterRenderer::render(test, 576, clock));
    EXPECT_TRUE(job.endsWith(QByteArray(kFeedCut + kKick)));

    // A failure in the asynchronous rendering reaches the waiting caller as the same kind of
    // exception that `render` throws.
    EXPECT_THROW(await(ArabicRasterRenderer::renderAsync({{"order", {{"items", 3}}}}, 576, clock)),
                 InvalidDataError);
}

TEST(ArabicRaster, ReceiptPictureMatchesTheGolden)
{
    const DecodedRaster raster = decodeArabicJob(ArabicRasterRenderer::render(arabicReceipt(), 576));
    ASSERT_TRUE(raster.wellFormed);
    const QImage picture = raster.picture.convertToFormat(QImage::Format_Mono);
    const QString path = qEnvironmentVariable("ZANTO_SOURCE_DIR")
        + u"/tests/printing/golden/arabic_receipt_576.png"_s;
    // With this variable set the test writes the picture instead of comparing it, and reports
    // itself as skipped so that such a run does not count as a passed comparison.
    if (qEnvironmentVariableIsSet("ZANTO_UPDATE_GOLDEN")) {
        ASSERT_TRUE(picture.save(path));
        GTEST_SKIP() << "golden written to " << path.toStdString();
    }
    const QImage golden(path);
    ASSERT_FALSE(golden.isNull()) << "missing " << path.toStdString()
                                  << " (run with ZANTO_UPDATE_GOLDEN=1 to create it)";
    // The loop reads both pictures at the same coordinates, so their sizes must agree before it
    // starts.
    ASSERT_EQ(golden.size(), picture.size());
    // Counts the dots that are black in one picture and white in the other. The limit is half a
    // percent of the area: for a picture of 576 x 800, or 460,800 dots, fewer than 2304 may
    // differ.
    qint64 differing = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            differing += (qGray(golden.pixel(x, y)) < 128) != (qGray(picture.pixel(x, y)) < 128);
    // Small shifts of anti-aliased edges between font builds are tolerated.
    EXPECT_LT(double(differing) / (picture.width() * picture.height()), 0.005) << differing;
}

TEST(ArabicRaster, NumbersKeepTheirLeftToRightOrderInsideArabicLines)
{
    Json payload = arabicReceipt();
    payload["restaurant"]["phone"] = "0535 00 00 00";
    const std::vector<ArabicRow> rows = ArabicRasterRenderer::_receiptRows(payload);
    const auto phone = std::find_if(rows.begin(), rows.end(),
                                    [](const ArabicRow &r) { return r.text.contains(u"0535"_s); });
    ASSERT_NE(phone, rows.end());
    const DecodedRaster raster = decodeRaster(ArabicRasterRenderer::_arabicRaster({*phone}, 30, 576), 0);
    ASSERT_TRUE(raster.wellFormed);

    // Groups of ink separated by at least a blank's width, from the left of the picture.
    std::vector<std::pair<int, int>> groups;
    const int height = raster.picture.height();
    // Starts above the threshold so that the first inked column opens a group, even at x 0;
    // otherwise `groups.back()` would be called on an empty list.
    int blank = 100;
    for (int x = 0; x < raster.picture.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < height && !ink; ++y)
            ink = raster.ink(x, y);
        if (!ink) {
            ++blank;
            continue;
        }
        // Five blank columns or more separate two groups. Smaller gaps, such as those between the
        // digits of one number, only extend the current group.
        if (blank >= 5)
            groups.push_back({x, x});
        groups.back().second = x;
        blank = 0;
    }
    // The four parts of the number and at least one group of the label are needed, because the
    // checks below index the first four.
    ASSERT_GE(groups.size(), 5u);
    const auto width = [&](size_t i) { return groups[i].second - groups[i].first + 1; };
    // The value sits at the left end of the right-to-left line: "0535" first, then "00" three times.
    EXPECT_GT(width(0), width(1) * 3 / 2) << width(0) << " " << width(1);
    // The widths identify the groups: a four-digit group is clearly wider than a two-digit one,
    // and the three equal pairs match within two dots. If the number were reversed, the narrow
    // pairs would come first.
    EXPECT_NEAR(width(1), width(2), 2);
    EXPECT_NEAR(width(2), width(3), 2);
}

// Rows laid out for an earlier ticket are taken again only where everything their layout depends on
// is the same: each ticket prints exactly as it prints on a thread that has laid out nothing yet.
TEST(ArabicRaster, RowsKeptFromEarlierTicketsPrintAsFreshOnes)
{
    // Returns the fixture changed as the name says. A name that matches none of the cases, such as
    // "receipt", leaves it as it is.
    const auto variant = [](const char *what) {
        Json payload = arabicReceipt();
        const std::string name = what;
        if (name == "bigger font")
            payload["arabic_font_size"] = 30;
        if (name == "biggest font")
            payload["arabic_font_size"] = 50;
        if (name == "other dish")
            payload["order"]["items"][0]["name"] = "كسكس";
        if (name == "amount gone")
            payload["order"]["items"][0]["line_total"] = nullptr;
        // The total's label laid out beside a wider amount, and a dish beside another's amount.
        if (name == "wider total")
            payload["order"]["total"] = 123456.5;
        if (name == "amounts swapped")
            std::swap(payload["order"]["items"][0]["line_total"], payload["order"]["items"][1]["line_total"]);
        // The same word as the delivery title, here as an ordinary header line. A cache that told
        // rows apart by their text alone would print one of the two in the other's weight.
        if (name == "header as the delivery title")
            payload["header"] = "التوصيل";
        if (name == "delivery, its title in bold") {
            payload["order"]["is_delivery"] = true;
            payload["order"]["address"] = "شارع الحسن الثاني";
        }
        return payload;
    };
    const struct
    {
        const char *what;
        int dots;
    } tickets[] = {{"receipt", 576}, {"receipt", 384}, {"bigger font", 576}, {"biggest font", 576},
                   {"biggest font", 384}, {"other dish", 576},
                   {"amount gone", 576}, {"wider total", 576}, {"amounts swapped", 576},
                   {"header as the delivery title", 576}, {"delivery, its title in bold", 576}};
    std::vector<QByteArray> fresh;
    for (const auto &ticket : tickets) {
        // Emptying the cache before each ticket makes these the reference jobs: nothing in them
        // can come from an earlier ticket.
        ArabicRasterRenderer::_forgetLaidOutRows();
        fresh.push_back(ArabicRasterRenderer::render(variant(ticket.what), ticket.dots));
    }
    ArabicRasterRenderer::_forgetLaidOutRows();
    // In the first round each ticket meets rows kept from the ones before it, and in the second
    // also those kept from the ones after it, so a row wrongly reused in either order shows up.
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < std::size(tickets); ++i)
            EXPECT_EQ(ArabicRasterRenderer::render(variant(tickets[i].what), tickets[i].dots), fresh[i])
                << tickets[i].what << " at " << tickets[i].dots << " dots, round " << round;
    // Makes sure that rows were in fact kept; with an empty cache the comparisons above would pass
    // without testing any reuse.
    EXPECT_GT(ArabicRasterRenderer::_laidOutRowsKept(), 20);

    // A day of tickets that never repeat a row (notes typed by hand) keeps a bounded number of rows.
    for (int i = 0; i < 3000; ++i)
        (void)ArabicRasterRenderer::_layoutRows({row(u"ملاحظة رقم %1"_s.arg(i))}, 36, 576);
    // The limit is two generations of rows, however many different ones have gone by.
    EXPECT_LE(ArabicRasterRenderer::_laidOutRowsKept(), 2 * ArabicRowLayoutCache::kGenerationSize);
    ArabicRasterRenderer::_forgetLaidOutRows();
}

// A restaurant prints its dishes again and again among rows that come once (an order's reference,
// its date, a note): a row that keeps coming back stays kept however many rows came once between.
TEST(ArabicRaster, RowsThatComeBackStayKeptAmongRowsSeenOnce)
{
    ArabicRasterRenderer::_forgetLaidOutRows();
    // The dish keeps the same text, size, amount and width throughout, since a change in any of
    // them would make it another row to the cache.
    const ArabicRow dish = row(u"2 x طاجين بالخضر"_s, 28, u"95,00 MAD"_s);
    (void)ArabicRasterRenderer::_layoutRows({dish}, 28, 576);
    // Both the reference and the amount change with `i`, so none of these 3000 rows can be served
    // from an earlier one. The dish is asked for again after every 50 of them, 60 times in all.
    for (int i = 1; i <= 3000; ++i) {
        (void)ArabicRasterRenderer::_layoutRows({row(u"المرجع : T1A2B-%1"_s.arg(i), 28, u"%1,00 MAD"_s.arg(i))}, 28,
                                                576);
        if (i % 50 == 0) {
            // A row taken again is drawn from the glyphs kept with it; one laid out anew has none.
            const auto again = ArabicRasterRenderer::_layoutRows({dish}, 28, 576);
            ASSERT_FALSE(again[0].glyphs.isEmpty()) << "after " << i << " rows seen once";
        }
    }
    ArabicRasterRenderer::_forgetLaidOutRows();
}

// A dish row's quantity and the words of its name, Arabic or French, and a labelled value's label,
// colon and words are laid out apart and kept, so that a new dish or order shapes only its new words;
// the row prints dot for dot as the text engine lays out the whole row. A row that would not hold on
// one line, or that holds brackets, is laid out whole.
TEST(ArabicRaster, RowsLaidOutInPartsPrintAsTheWholeRow)
{
    const struct
    {
        QString text;
        double size;
        bool bold;
        QString amount;
        int width;
        // Whether the row is expected to be put together from separately kept parts or laid out in
        // one piece. The printed dots must be the same either way.
        bool inParts;
    } cases[] = {
        {u"2 x طاجين بالخضر"_s, 28, false, u"95.00 MAD"_s, 576, true},
        {u"12 x لحم الغنم بالكمون"_s, 28, true, u"1234.50 MAD"_s, 576, true},
        {u"3 x كسكس بالخضر والحمص"_s, 20, false, {}, 250, true},
        {u"1 x حَرِيرَة بالعدس"_s, 28, false, u"20.00 MAD"_s, 576, true},
        {u"طاجين الدجاج بالزيتون"_s, 48.6, true, {}, 576, true},
        {u"2 x طاجين بالخضر والزيتون والبرقوق واللوز والليمون"_s, 36, false, u"95.00 MAD"_s, 384, false},
        {u"3 x Tajine aux légumes"_s, 28, false, u"285,00 MAD"_s, 576, true},
        {u"1 x Salade d'oranges"_s, 28, false, u"22,00 MAD"_s, 576, true},
        {u"2 x Tajine kefta aux oeufs"_s, 36, true, u"150,00 MAD"_s, 384, false},
        {u"Impression n°1"_s, 28, false, {}, 576, true},
        // The hyphen's font has taller lines: every part sits on the baseline they give the row.
        {u"المرجع : T1A2B-102"_s, 28, false, {}, 576, true},
        {u"المرجع : T1A2B-17"_s, 36, true, {}, 384, true},
        {u"3 x Coca-Cola"_s, 28, false, u"45,00 MAD"_s, 576, true},
        {u"التاريخ : 07/03/2025 10:26"_s, 28, false, {}, 576, true},
        {u"الطاولة : T4"_s, 28, false, {}, 576, true},
        {u"النادل : Youssef"_s, 28, false, {}, 576, true},
        {u"الهاتف : 0522 00 00 00"_s, 28, false, {}, 576, true},
        {u"ملاحظة : بدون ملح"_s, 28, false, {}, 576, true},
        // The colon read right to left and the colon read left to right are two parts.
        {u"الوقت : 10 : 26"_s, 28, false, {}, 576, true},
        {u"المجموع"_s, 28, true, u"2 455,00 MAD"_s, 576, true},
        {u"مدفوعة (cash)"_s, 28, false, {}, 576, false},
        {u"+ Sauce piquante, Frites"_s, 28, false, {}, 576, true},
    };
    ArabicRasterRenderer::_forgetLaidOutRows();
    // The first round starts with nothing kept and the second finds rows and parts from the first,
    // so both ways of obtaining a row are compared with the same reference.
    for (int round = 0; round < 2; ++round) {
        for (const auto &c : cases) {
            ArabicRow printed = row(c.text, c.size, c.amount.isEmpty() ? std::optional<QString>() : c.amount);
            printed.bold = c.bold;
            const auto laidOut = ArabicRasterRenderer::_layoutRows({printed}, 36, c.width);
            ASSERT_EQ(laidOut.size(), 1u);
            // An empty list of parts means that the row was laid out whole.
            EXPECT_EQ(laidOut[0].parts.empty(), !c.inParts) << c.text.toStdString();

            const int height = laidOut[0].height;
            // The reference has to wrap at the width the renderer gives the text: what the amount
            // leaves, less a gap of three quarters of the size. At size 28 the gap is 21 dots.
            // Without an amount the text has the full width.
            const int textWidth = laidOut[0].amountParagraph
                ? c.width - laidOut[0].amountWidth - int(std::ceil(0.75 * c.size))
                : c.width;
            // The text goes through the same preparation of left-to-right runs and break
            // opportunities as expected of a printed row; laid out from the bare text, the
            // reference could order or wrap its words differently.
            const ArabicParagraph whole(withBreakOpportunities(isolateLeftToRightRuns(c.text)), Qt::AlignRight,
                                        c.bold, Qt::RightToLeft, c.size, textWidth);
            QImage image = ArabicRasterRenderer::_sliceImage(c.width, height);
            {
                // The painter lives in its own block so that it has finished drawing before the
                // image is read below.
                QPainter painter(&image);
                whole.draw(painter, 0, 0);
                if (laidOut[0].amountParagraph)
                    laidOut[0].amountParagraph->draw(painter, c.width - laidOut[0].amountWidth, 0);
            }
            // The bytes are compared exactly, with no tolerance: a part placed one dot off fails
            // the case.
            EXPECT_EQ(ArabicRasterRenderer::_arabicRaster({printed}, 36, c.width),
                      ArabicRasterRenderer::_imageToRaster(image))
                << c.text.toStdString() << ", round " << round;
        }
    }
    ArabicRasterRenderer::_forgetLaidOutRows();
}

// The text engine's own layout of `text` in `direction` at `width`, drawn at `x` into a picture
// `pictureWidth` wide, thresholded as the printer's dots are.
DecodedRaster referenceInk(const QString &text, Qt::Alignment alignment, Qt::LayoutDirection direction,
                           double size, int width, int x, int pictureWidth, int height)
{
    const ArabicParagraph paragraph(text, alignment, false, direction, size, width);
    QImage image(pictureWidth, height, QImage::Format_RGBA8888);
    image.setDotsPerMeterX(2835); // 72 dpi: one pixel per point, as the renderer draws
    image.setDotsPerMeterY(2835);
    // A new QImage holds whatever was in memory, so it has to be filled before drawing or stray
    // dots would count as ink.
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paragraph.draw(painter, x, 0);
    }
    return decodeRaster(ArabicRasterRenderer::_bitmapToRaster(image.constBits(), pictureWidth, height), 0);
}

// Neutral characters ("+", "!", ":", brackets) sit where a reader of the line expects them: at a
// line's end they go with the text beside them, a Latin phrase inside an Arabic line keeps its own
// order, and a pure Arabic line reads right to left. Each row is compared dot for dot with the text
// engine's layout of what the reader expects (LRI ... PDI marks a left-to-right part of an Arabic
// line); a neutral on the wrong side moves the whole line by its width.
TEST(ArabicRaster, NeutralCharactersSitWhereTheReaderExpectsThem)
{
    const QString lri(QChar(0x2066)), pdi(QChar(0x2069));
    struct Case
    {
        const char *what;
        QString text;
        QString amount;
        // What a reader should see, written with explicit direction marks where a left-to-right
        // part stands inside an Arabic line. The reference is drawn from this text, while the
        // renderer gets the unmarked one.
        QString expected;
        // The base direction of the whole line, which decides on which side a leading "+" or a
        // closing "!" ends up.
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {
        {"pure Arabic", u"شكرا لزيارتكم"_s, {}, u"شكرا لزيارتكم"_s, Qt::RightToLeft},
        {"Arabic ending with !", u"شكرا لزيارتكم!"_s, {}, u"شكرا لزيارتكم!"_s, Qt::RightToLeft},
        {"Arabic options after +", u"+ زيتون, ليمون"_s, {}, u"+ زيتون, ليمون"_s, Qt::RightToLeft},
        {"Arabic label, Latin note ending with !", u"ملاحظة : sans oignons!"_s, {},
         u"ملاحظة : "_s + lri + u"sans oignons!"_s + pdi, Qt::RightToLeft},
        {"Arabic label, Latin payment in brackets", u"مدفوعة (cash)"_s, {},
         u"مدفوعة ("_s + lri + u"cash"_s + pdi + u")"_s, Qt::RightToLeft},
        {"Arabic and Latin dish name with a price", u"2 x طاجين Tajine"_s, u"45,00 MAD"_s,
         lri + u"2 x"_s + pdi + u" طاجين "_s + lri + u"Tajine"_s + pdi, Qt::RightToLeft},
        {"Latin dish name in brackets with a price", u"1 x Tajine (poulet)"_s, u"45,00 MAD"_s,
         u"1 x Tajine (poulet)"_s, Qt::LeftToRight},
        {"Latin options after +", u"+ Sauce piquante, Bien cuit"_s, {}, u"+ Sauce piquante, Bien cuit"_s,
         Qt::LeftToRight},
        {"Latin footer ending with !", u"Merci de votre visite!"_s, {}, u"Merci de votre visite!"_s,
         Qt::LeftToRight},
    };
    constexpr int width = 576;
    constexpr double size = 30;
    for (const Case &c : cases) {
        const ArabicRow printed = row(c.text, size, c.amount.isEmpty() ? std::optional<QString>() : c.amount);
        const auto laidOut = ArabicRasterRenderer::_layoutRows({printed}, 36, width);
        const DecodedRaster ours = decodeRaster(ArabicRasterRenderer::_arabicRaster({printed}, 36, width), 0);
        const int height = ours.picture.height();
        // The same width as the renderer leaves for the text: at size 30 the amount's column and a
        // gap of 23 dots are taken off. Any other width would shift the right-aligned reference.
        const int textWidth = laidOut[0].amountParagraph ? ours.picture.width() - laidOut[0].amountWidth
                - int(std::ceil(0.75 * size)) : width;
        const DecodedRaster text =
            referenceInk(c.expected, Qt::AlignRight, c.direction, size, textWidth, 0, width, height);
        // Without an amount the text's own picture is used again, so joining the two below adds no
        // ink.
        const DecodedRaster amount = c.amount.isEmpty()
            ? text
            : referenceInk(c.amount, Qt::AlignLeft, Qt::LeftToRight, size, width,
                           width - laidOut[0].amountWidth, width, height);
        // `inked` counts the dots the reference expects, and `differing` those that are inked on
        // one side alone.
        int differing = 0, inked = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool expected = text.ink(x, y) || amount.ink(x, y);
                inked += expected ? 1 : 0;
                differing += expected != ours.ink(x, y) ? 1 : 0;
            }
        // Without enough expected ink the limit below, a fiftieth of it, would mean little. With
        // 1000 dots expected, fewer than 20 may differ, while a misplaced character that shifts
        // the line changes far more.
        ASSERT_GT(inked, 200) << c.what;
        EXPECT_LT(differing, inked / 50) << c.what << ": " << differing << " of " << inked << " dots differ";
    }
}

} // namespace

TEST(ArabicRaster, AnOverlongUnbrokenTextPrintsABoundedRowAndStaysLinear)
{
    // A name of 320,000 characters without a blank, as a back office could send it.
    QString name;
    name.reserve(320000);
    while (name.size() < 320000)
        name += u"مطعم"_s;
    Json payload = arabicReceipt();
    // The same long text goes into three places, the restaurant's name, a dish and the note, so
    // that the limit is tried on a title, on a row with an amount and on a labelled value.
    payload["restaurant"]["name"] = toStd(name);
    payload["order"]["items"][0]["name"] = toStd(name);
    payload["order"]["note"] = toStd(name);

    // The row holds what a capped text holds: 999 characters and an ellipsis.
    const auto capped = ArabicRasterRenderer::_layoutRows({row(name, 36)}, 36, 576);
    const auto shortened = ArabicRasterRenderer::_layoutRows({row(name.left(999) + QChar(0x2026), 36)}, 36, 576);
    ASSERT_EQ(capped.size(), 1u);
    // Equal heights show that the long text is cut to the same lines as the one shortened by hand,
    // instead of growing with its 320,000 characters.
    EXPECT_EQ(capped[0].height, shortened[0].height);
    EXPECT_LT(capped[0].height, 4000);
    EXPECT_GT(capped[0].paragraph->lineCount(), 10) << "the text wraps over the paper's width";

    const DecodedRaster raster = decodeArabicJob(ArabicRasterRenderer::render(payload, 576));
    ASSERT_TRUE(raster.wellFormed);
    // The three shortened rows and the receipt's ordinary ones have to fit in this height
    // together.
    EXPECT_LT(raster.picture.height(), 12000);
    // The name is drawn: ink across the paper in its first lines.
    const auto [left, right] = raster.inkColumns(0, 60);
    EXPECT_GE(left, 0);
    EXPECT_LT(left, 100);
    // The mirror of the left bound: 476 is 100 dots short of the 576 across, so the ink must reach
    // close to both edges.
    EXPECT_GT(right, 476);
}

