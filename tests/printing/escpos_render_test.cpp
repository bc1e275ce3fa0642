/*
 * Renders hand-built JSON ticket payloads through the ESC/POS printer and checks the bytes, either
 * against golden files or by looking for exact lines in their decoded text. The builder functions
 * return a complete ticket of one kind, and a test then alters just the fields it is about. The
 * fixture supplies printers with a fixed clock and sets the time zone, so output does not vary
 * between runs or machines. Calling render gives the text ticket directly, while renderAsync is
 * awaited and may hand an Arabic receipt to a raster renderer. The builders are shared, so editing
 * one changes goldens and the exact strings expected further down.
 */
#include "printing/escpos_printer.h"

#include "core/errors.h"
#include "demo/escpos_decoder.h"
#include "support/await.h"
#include "support/fake_clock.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// The head test expects this image to come out as a raster of w=1 h=2 with 2 bytes, and the mode
// image as w=1 h=1 with 1 byte, so replacements must keep those sizes.
const char *kLogo = "HXYwAAEAAgD/gQ==";
const char *kModeImage = "HXYwAAEAAQA8";

Json restaurant()
{
    return Json::parse(R"({"name":"Dar Zitoun","description":"Cuisine marocaine traditionnelle, tajines et couscous","address":"12 rue des Orangers, Fès","phone":"+212 5 35 00 00 00","currency":"MAD"})");
}

// Mixes ordinary values with awkward ones: a header with a blank line and padding, an empty
// footer, accents and a long dash in names, an item without an amount, and an address wider than
// the paper.
Json receiptPayload()
{
    Json payload = Json::parse(R"({"type":"receipt","logo":null,"mode":null,
      "header":"Bienvenue\n\n  Wifi : zitoun2024  ","footer":"","language":"fr","arabic_font_size":36})");
    payload["restaurant"] = restaurant();
    payload["order"] = Json::parse(R"({"reference":"CMD-0042","table":"Terrasse 4","waiter":"Amine","mode":"Livraison",
      "is_delivery":true,"is_pickup":false,"customer_name":"Mme Benali","phone":"0612345678",
      "address":"Résidence Al Manar, immeuble 7, appartement 12, quartier Agdal près de la mosquée",
      "created_at":"2025-03-14T19:05:00.000",
      "items":[{"name":"Tajine poulet citron","quantity":2,"line_total":130.0,"options":["Sans olives","Bien cuit"]},
               {"name":"Thé à la menthe – grande théière pour quatre personnes","quantity":1,"line_total":25.5,"options":[]},
               {"name":"Pain","quantity":3,"line_total":null,"options":[]}],
      "total":1234.5,"paid":true,"payment_method":"cash","note":"Sonner deux fois","copy_number":2})");
    payload["open_drawer"] = true;
    return payload;
}

// Preparation tickets take their dishes from the top-level items, not from the order as receipts
// do. The local reference is padded with blanks and differs from the server one, so the goldens
// pin how the two are shown.
Json preparationPayload()
{
    Json payload = Json::parse(R"({"type":"preparation","printer":{"name":"Cuisine chaude"},"mode":null})");
    payload["restaurant"] = restaurant();
    payload["order"] = Json::parse(R"({"reference":"CMD-0042","local_reference":" T1A2B-17 ","server_reference":"CMD-0042",
      "copy_number":1,"table":"Terrasse 4","waiter":"Amine","mode":"Sur place","customer_name":null,"phone":null,
      "address":null,"created_at":"2025-03-14T19:05:00.000","note":"Allergie aux noix"})");
    payload["items"] = Json::parse(R"([{"name":"Tajine poulet citron et olives","quantity":2,"options":["Sans olives","Bien cuit","Sauce à part"]},
      {"name":"Couscous royal","quantity":1,"options":[]}])");
    payload["open_drawer"] = false;
    return payload;
}

// Starts from the receipt and copies its items to the top level, where labels look for them. The
// first item then gets one real option beside a blank and an empty one, and the copy number
// becomes null.
Json labelPayload()
{
    Json payload = receiptPayload();
    payload["type"] = "label";
    payload["order"]["copy_number"] = nullptr;
    payload["open_drawer"] = false;
    payload["items"] = payload["order"]["items"];
    payload["items"][0]["options"] = Json::parse(R"(["Sans olives","  ",""])");
    return payload;
}

// The two kinds differ in more than their type: the session report names a waiter and has no items
// at all, while the day report has a date and a closer. The bare string between the day's items
// must not make the rendering fail, since the golden test renders this payload as it is.
Json reportPayload(bool session)
{
    Json payload = Json::object();
    payload["type"] = session ? "session_report" : "day_report";
    payload["restaurant"] = restaurant();
    payload["report"] = session
        ? Json::parse(R"({"session":"Session 12","waiter":"Amine","opened_at":"14/03/2025 08:00","closed_at":"14/03/2025 16:30",
            "orders_count":37,"total":4520.5,"cash":3000.0,"card":1420.5,"unpaid":100.0,"online":0.0})")
        : Json::parse(R"({"date":"2025-03-14","opened_at":"14/03/2025 07:55","closed_at":"15/03/2025 00:10","closed_by":"Nadia",
            "orders_count":128,"total":18250.75,"cash":12000.0,"card":6250.75,"unpaid":0.0,
            "items":[{"name":"Tajine poulet citron","quantity":42,"total":2730.0},"skipped",{"name":"Thé","quantity":90,"total":1125.0}]})");
    payload["open_drawer"] = false;
    return payload;
}

// With a layout, the elements include a hidden phone, a cut that gives only its spacing, and a
// plain string among the objects, which rendering has to get past. Without one, the printer falls
// back on its own arrangement, pinned by the test_plain goldens.
Json testPayload(bool withLayout)
{
    Json payload = Json::parse(R"({"type":"test","language":"fr","arabic_font_size":36,
      "header":"Ligne d'en-tête","footer":"Pied de page","message":"Test imprimante OK","open_drawer":false})");
    payload["restaurant"] = restaurant();
    payload["logo"] = kLogo;
    if (withLayout)
        payload["layout"] = Json::parse(R"({"elements":[
          {"key":"logo","align":"center","font_size":12,"spacing":2,"visible":true},
          {"key":"restaurant_name","align":"center","font_size":20,"spacing":1,"visible":true},
          {"key":"address","align":"left","font_size":12,"spacing":1,"visible":true},
          {"key":"phone","align":"left","font_size":12,"spacing":1,"visible":false},
          {"key":"separator","align":"left","font_size":12,"spacing":2,"visible":true},
          {"key":"items","align":"left","font_size":12,"spacing":1,"visible":true},
          {"key":"total","align":"right","font_size":15,"spacing":1,"visible":true},
          {"key":"datetime","align":"center","font_size":12,"spacing":1,"visible":true},
          {"key":"wifi","align":"center","font_size":12,"spacing":1,"visible":true},
          {"key":"mode_logo","align":"center","font_size":12,"spacing":1,"visible":true},
          "not a map",
          {"key":"cut","spacing":2}],"top_margin":26,"bottom_margin":8})");
    return payload;
}

class EscPosRenderTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite and changes the environment of the whole
    // process.
    static void SetUpTestSuite()
    {
        // "now" on the test ticket must not depend on the machine's zone.
        qputenv("TZ", "UTC");
        // The C library keeps the zone it has already read, so it is told to read TZ again.
        tzset();
    }

    // Only the clock is filled in. The Arabic renderer stays unset, which the test of the default
    // raster renderer relies on.
    EscPosPrinter printer(int dots)
    {
        EscPosPrinter::Services services;
        services.clock = &_clock;
        return EscPosPrinter(dots, services);
    }

    // Printers receive the address of this clock, so it must outlive them. As a fixture member it
    // does, and each test starts with a new one.
    FakeClock _clock{QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC)};
};

// Compares with tests/printing/golden/<name>.hex and .txt; ZANTO_UPDATE_GOLDEN=1 rewrites them.
void expectGolden(const QString &name, const QByteArray &bytes)
{
    // ZANTO_SOURCE_DIR must name the source root. When it is unset the path starts at /tests
    // instead, and the goldens are not found.
    const QString dir = qEnvironmentVariable("ZANTO_SOURCE_DIR") + u"/tests/printing/golden/"_s;
    const QString hex = EscPosDecoder::hexDump(bytes);
    const QString decoded = EscPosDecoder::decode(bytes);
    // An unset or non-numeric variable reads as 0 and leads to the comparison. In update mode
    // nothing is compared, so a passing run then says nothing about the output; the rewritten
    // files have to be read through.
    if (qEnvironmentVariableIntValue("ZANTO_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(dir);
        for (const auto &[suffix, content] : {std::pair{u".hex"_s, hex}, std::pair{u".txt"_s, decoded}}) {
            QFile file(dir + name + suffix);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content.toUtf8());
        }
        return;
    }
    // The hex dump catches any changed byte, and the decoded text shows what that change means on
    // paper.
    for (const auto &[suffix, content] : {std::pair{u".hex"_s, hex}, std::pair{u".txt"_s, decoded}}) {
        QFile file(dir + name + suffix);
        // A fatal assertion leaves only this function, so a missing .hex skips its .txt but the
        // caller still goes on to the next layout.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "missing golden " << QString(name + suffix).toStdString()
                                                    << " (run with ZANTO_UPDATE_GOLDEN=1)";
        EXPECT_EQ(QString::fromUtf8(file.readAll()).toStdString(), content.toStdString())
            << "golden " << QString(name + suffix).toStdString();
    }
}

} // namespace

TEST_F(EscPosRenderTest, EveryLayoutMatchesItsGoldenAtBothWidths)
{
    const std::pair<QString, Json> layouts[] = {
        {u"receipt"_s, receiptPayload()},
        {u"preparation"_s, preparationPayload()},
        {u"label"_s, labelPayload()},
        {u"day_report"_s, reportPayload(false)},
        {u"session_report"_s, reportPayload(true)},
        {u"test_layout"_s, testPayload(true)},
        {u"test_plain"_s, testPayload(false)},
    };
    // Seven layouts at two widths make 14 renderings and 28 golden files, named like
    // receipt_384.hex.
    for (const int dots : {384, 576}) {
        for (const auto &[name, payload] : layouts) {
            SCOPED_TRACE(name.toStdString());
            expectGolden(name + u"_"_s + QString::number(dots), printer(dots).render(payload));
        }
    }
}

// A column takes 12 dots, so 576 gives 48 and 252 gives 21. Narrow widths are held at 20 columns:
// 239 / 12 is 19 in whole numbers, yet 20 is expected. Zero, negative and absurdly large widths
// give 32, the same as 384 dots.
TEST_F(EscPosRenderTest, ColumnCountFollowsDotsAndOutOfRangeWidthsTakeTheDefault)
{
    const struct
    {
        int dots;
        int columns;
    } cases[] = {{576, 48}, {384, 32}, {200, 20}, {239, 20}, {252, 21}, {0, 32}, {-5, 32}, {100000, 32}};
    for (const auto &c : cases)
        EXPECT_EQ(printer(c.dots).columns(), c.columns) << c.dots;
}

TEST_F(EscPosRenderTest, ReceiptLinesPutTheAmountAtTheRightEdgeAndCutLongNames)
{
    Json payload = receiptPayload();
    payload["order"]["items"] = Json::parse(
        R"([{"name":"Tajine aux pruneaux et amandes grillées","quantity":12,"line_total":1234.5,"options":[]}])");
    // The left part gets 32 - 12 - 1 = 19 characters, which is exactly "12x Tajine aux prun".
    const QString text = EscPosDecoder::decode(printer(384).render(payload));
    // 32 columns: the left part is cut so exactly one blank stays before the 12-character amount.
    EXPECT_TRUE(text.contains(u"|12x Tajine aux prun 1 234,50 MAD|"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"|TOTAL               1 234,50 MAD|"_s)) << text.toStdString();
}

TEST_F(EscPosRenderTest, ReceiptHeadVariesWithLogoAndDeliveryKind)
{
    Json withLogo = receiptPayload();
    withLogo["logo"] = kLogo;
    withLogo["mode"] = kModeImage;
    const QString logoText = EscPosDecoder::decode(printer(384).render(withLogo));
    // A logo replaces the printed restaurant name instead of standing above it.
    EXPECT_FALSE(logoText.contains(u"Dar Zitoun"_s));
    EXPECT_TRUE(logoText.contains(u"[GS v 0 0 w=1 h=2 (2 bytes)]"_s));
    // The mode image is right-aligned, and alignment must return to the left afterwards or the
    // following lines would shift too.
    EXPECT_TRUE(logoText.contains(u"[ESC a 2]\n[GS v 0 0 w=1 h=1 (1 bytes)]\n||\n[ESC a 0]"_s));

    // The order's mode text still says "Livraison" here. The capitalised heading and the customer
    // lines must follow the two flags, not that text.
    Json dineIn = receiptPayload();
    dineIn["order"]["is_delivery"] = false;
    dineIn["order"]["is_pickup"] = false;
    const QString dineText = EscPosDecoder::decode(printer(384).render(dineIn));
    EXPECT_FALSE(dineText.contains(u"LIVRAISON"_s));
    EXPECT_FALSE(dineText.contains(u"Mme Benali"_s));

    Json pickup = dineIn;
    pickup["order"]["is_pickup"] = true;
    // A name made of blanks counts as missing, so no "Client" line may appear. The phone line
    // still fills the width: 9 characters, 13 blanks and 10 digits make 32.
    pickup["order"]["customer_name"] = "  ";
    pickup["order"]["address"] = nullptr;
    const QString pickupText = EscPosDecoder::decode(printer(384).render(pickup));
    EXPECT_TRUE(pickupText.contains(u"|RETRAIT SUR PLACE|"_s));
    EXPECT_TRUE(pickupText.contains(u"|Telephone             0612345678|"_s)) << pickupText.toStdString();
    EXPECT_FALSE(pickupText.contains(u"Client"_s));

    pickup["language"] = "en";
    EXPECT_TRUE(EscPosDecoder::decode(printer(384).render(pickup)).contains(u"|PICKUP|"_s));
}

// The kitchen reads a delivery address as one line: it is sent unwrapped and the printer folds it at
// the paper's edge, also on a ticket whose language is Arabic (preparation tickets print as text).
TEST_F(EscPosRenderTest, PreparationAddressIsOneUnwrappedLine)
{
    const QString address = u"Résidence Al Manar, immeuble 7, appartement 12, quartier Agdal près de la mosquée"_s;
    // The expected label is the French "Adresse" for both languages, because an Arabic preparation
    // ticket is still printed as text.
    for (const char *language : {"fr", "ar"}) {
        Json preparation = preparationPayload();
        preparation["language"] = language;
        preparation["order"]["address"] = toStd(address);
        const QString text = EscPosDecoder::decode(printer(384).render(preparation));
        EXPECT_TRUE(text.contains(u"|Adresse : Residence Al Manar, immeuble 7, appartement 12, quartier Agdal pres de la "
                                  "mosquee|"_s))
            << language << "\n" << text.toStdString();
    }
}

// A receipt without a copy number prints no copy line, whereas a preparation ticket counts as copy
// 1. A fractional number is cut, not rounded: 3.9 prints as 3.
TEST_F(EscPosRenderTest, CopyLinesDependOnTheTicketKind)
{
    Json receipt = receiptPayload();
    receipt["order"].erase("copy_number");
    EXPECT_FALSE(EscPosDecoder::decode(printer(384).render(receipt)).contains(u"Impression"_s));
    receipt["order"]["copy_number"] = 3.9;
    EXPECT_TRUE(EscPosDecoder::decode(printer(384).render(receipt)).contains(u"|Impression n.3|"_s));

    Json preparation = preparationPayload();
    preparation["order"].erase("copy_number");
    EXPECT_TRUE(EscPosDecoder::decode(printer(384).render(preparation)).contains(u"|Impression n.1|"_s));
}

TEST_F(EscPosRenderTest, TestLayoutMarginsSpacingAndSizesAreBounded)
{
    auto render = [&](const Json &layout) {
        Json payload = testPayload(false);
        payload["layout"] = layout;
        return printer(384).render(payload);
    };
    // The printer reset has to come before the margin feeds.
    const QByteArray init("\x1b@", 2);
    const struct
    {
        Json top;
        int feeds;
    } margins[] = {{26, 7}, {0, 0}, {-40, 0}, {1, 1}, {Json(), 7}, {1e9, 7}};
    for (const auto &m : margins) {
        Json layout = Json::parse(R"({"elements":[{"key":"addition"}],"bottom_margin":0})");
        layout["top_margin"] = m.top;
        // Requiring the alignment command straight after the feeds makes their number exact; a
        // prefix of line feeds alone would also match a larger margin. The explicit length of 3
        // keeps the final zero byte.
        EXPECT_TRUE(render(layout).startsWith(QByteArray(init + QByteArray(m.feeds, '\n') + QByteArray("\x1b\x61\x00", 3))))
            << m.top.dump();
    }
    // Sizes 14 and 15 sit on either side of a threshold: 14 prints plainly, 15 switches to
    // enlarged bold text, and both settings must be undone after the line.
    const Json sizes = Json::parse(R"({"elements":[{"key":"addition","font_size":14},{"key":"footer","font_size":15,"spacing":1000000}],
        "top_margin":0,"bottom_margin":0})");
    const QString text = EscPosDecoder::decode(render(sizes));
    EXPECT_TRUE(text.contains(u"[ESC a 0]\n|Addition|\n[ESC a 0]\n[GS ! 17]\n[ESC E 1]\n|Ticket de test|\n[GS ! 0]\n[ESC E 0]\n||\n||\n||\n[GS V 66 0]"_s))
        << text.toStdString(); // the absurd spacing is unreadable and falls back to one line
}

TEST_F(EscPosRenderTest, DrawerPulseFollowsTheCutOnEveryKind)
{
    // The length is given because the pulse contains a zero byte, where a plain C string would end
    // after two bytes.
    const QByteArray kick("\x1b\x70\x00\x19\xfa", 5);
    for (Json payload : {receiptPayload(), preparationPayload(), labelPayload(), reportPayload(false), testPayload(true)}) {
        // Only the JSON value true opens the drawer. The string "yes" neither opens it nor makes
        // the rendering fail, unlike the wrongly typed fields tested below.
        payload["open_drawer"] = true;
        EXPECT_TRUE(printer(576).render(payload).endsWith(QByteArray(QByteArray("\x1d\x56\x42\x00", 4) + kick)))
            << payload["type"].dump();
        payload["open_drawer"] = "yes";
        EXPECT_FALSE(printer(576).render(payload).endsWith(kick)) << payload["type"].dump();
    }
}

// A missing or unknown type gives byte for byte the same ticket as "receipt".
TEST_F(EscPosRenderTest, LabelsWithoutItemsPrintNothingAndUnknownTypesPrintAReceipt)
{
    Json label = labelPayload();
    label["items"] = Json::array();
    EXPECT_TRUE(printer(384).render(label).isEmpty());
    label["open_drawer"] = true; // not even the drawer pulse
    EXPECT_TRUE(printer(384).render(label).isEmpty());
    Json odd = receiptPayload();
    odd["type"] = "facture";
    EXPECT_EQ(printer(384).render(odd), printer(384).render(receiptPayload()));
    odd.erase("type");
    EXPECT_EQ(printer(384).render(odd), printer(384).render(receiptPayload()));
}

// A value of the wrong JSON type is refused, while a number out of range falls back to a default:
// spacing "x" throws, but spacing 1000000 prints as one line. Likewise the copy number "2" throws
// although 3.9 is accepted.
TEST_F(EscPosRenderTest, FieldsOfTheWrongKindFailTheRendering)
{
    Json badItems = receiptPayload();
    badItems["order"]["items"] = "two tajines";
    Json badOptions = preparationPayload();
    badOptions["items"][0]["options"] = 5;
    Json badCopy = preparationPayload();
    badCopy["order"]["copy_number"] = "2";
    Json badSpacing = testPayload(true);
    badSpacing["layout"]["elements"][1]["spacing"] = "x";
    Json badElements = testPayload(true);
    badElements["layout"]["elements"] = Json::object();
    for (const Json &payload : {badItems, badOptions, badCopy, badSpacing, badElements})
        EXPECT_THROW((void)printer(384).render(payload), InvalidDataError) << payload.dump();
}

TEST_F(EscPosRenderTest, ArabicReceiptsAndTestsGoToTheRasterRendererOthersPrintAsText)
{
    int calls = 0;
    EscPosPrinter::Services services;
    services.clock = &_clock;
    // A coroutine lambda keeps its captures in the closure, not in the coroutine's frame, so the
    // closure and the counter must live until the task ends. Here both outlast each await.
    services.arabicRenderer = [&calls](Json, int dots) -> QCoro::Task<QByteArray> {
        ++calls;
        co_return QByteArray("RASTER") + QByteArray::number(dots);
    };
    const EscPosPrinter arabic(576, services);
    Json receipt = receiptPayload();
    receipt["language"] = "ar";
    // The raster job is taken whole: the renderer itself adds the drawer pulse.
    EXPECT_EQ(await(arabic.renderAsync(receipt)), QByteArray("RASTER576"));
    Json report = reportPayload(true);
    report["language"] = "ar";
    // The Arabic report must equal the ordinary text rendering, and the call count of 1 below
    // confirms that only the receipt reached the raster renderer.
    EXPECT_EQ(await(arabic.renderAsync(report)), printer(576).render(report));
    EXPECT_EQ(calls, 1);
}

TEST_F(EscPosRenderTest, ArabicReceiptsUseTheRasterRendererByDefaultWithOneDrawerPulse)
{
    Json receipt = receiptPayload();
    receipt["language"] = "ar";
    receipt["open_drawer"] = true;
    const QByteArray job = await(printer(384).renderAsync(receipt));
    EXPECT_TRUE(job.contains(QByteArray("\x1d\x76\x30", 3)));
    // Exactly one pulse: the raster job already carries its own, so adding another after it would
    // make this count 2.
    EXPECT_EQ(job.count(QByteArray("\x1b\x70\x00\x19\xfa", 5)), 1);
}

// The ticket of an order whose lines were found disagreeing with it says so: under the total on the
// receipt, under the dishes on the kitchen's ticket. A ticket without the warning prints none.
TEST_F(EscPosRenderTest, ALinesWarningIsPrintedOnTheReceiptAndTheKitchenTicket)
{
    for (Json payload : {receiptPayload(), preparationPayload()}) {
        SCOPED_TRACE(payload["type"].get<std::string>());
        // Checked before the warning is set, so that a match afterwards can only come from the
        // warning.
        EXPECT_FALSE(EscPosDecoder::decode(printer(384).render(payload)).contains(u"Lignes"_s));
        payload["order"]["lines_warning"] = "Lignes endommagées";
        const QString text = EscPosDecoder::decode(printer(384).render(payload));
        EXPECT_TRUE(text.contains(u"Lignes endommagees"_s)) << text.toStdString();
        // The warning must stand above the copy line. Should the copy line be absent, its index is
        // -1 and the comparison fails.
        EXPECT_LT(text.indexOf(u"Lignes endommagees"_s), text.indexOf(u"Impression"_s));
    }
}

// The sold products of a session or a day whose lines do not make the totals above them say so
// after them, even when no product is left to list.
TEST_F(EscPosRenderTest, ALinesWarningIsPrintedAfterTheSoldProductsOfAReport)
{
    for (const bool session : {true, false}) {
        for (const bool withItems : {true, false}) {
            SCOPED_TRACE(session ? "session" : "day");
            SCOPED_TRACE(withItems ? "with items" : "no item left");
            Json payload = reportPayload(session);
            // Replaces the day's items and gives the session report a list it does not have by
            // default, so both kinds go through the same cases.
            payload["report"]["items"] =
                withItems ? Json::parse(R"([{"name":"Harira","quantity":1,"total":15.0}])") : Json::array();
            EXPECT_FALSE(EscPosDecoder::decode(printer(384).render(payload)).contains(u"Lignes"_s));
            payload["report"]["lines_warning"] = "Lignes endommagées";
            const QString text = EscPosDecoder::decode(printer(384).render(payload));
            EXPECT_TRUE(text.contains(u"Lignes endommagees"_s)) << text.toStdString();
            // With an empty list there is no product line to compare with, so only the presence of
            // the warning is checked.
            if (withItems)
                EXPECT_GT(text.indexOf(u"Lignes endommagees"_s), text.indexOf(u"1x Harira"_s)) << text.toStdString();
        }
    }
}
