/*
 * Compares ticket previews with literal HTML and checks how single values, amounts and dates
 * become ticket text. A preview test builds a JSON payload, renders it with a set of labels, and
 * either matches the whole document between a shared opening and closing or looks for fragments in
 * it. Whole-document matches are exact, so a changed line break, style or block order fails them.
 * The last test changes the time zone of the whole process and puts it back before it asserts.
 */
#include "core/errors.h"
#include "printing/ticket_preview_html.h"
#include "printing/ticket_value_text.h"

#include <gtest/gtest.h>

#include <ctime>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The strings go in by position: the delivery heading, the pickup heading, then the captions for
// customer name, phone and address. Other wording expected below, such as "Serveur" or "TOTAL", is
// not passed in and comes from the renderer.
const TicketPreviewLabels kLabels{u"Livraison"_s, u"À emporter"_s, u"Client"_s, u"Téléphone"_s,
                                  u"Adresse"_s};

// Ends with a line break, so the body a test spells out starts on a fresh line and must itself end
// with one before kThanks follows.
const QString kStart =
    u"<html><body style=\"font-family:monospace;font-size:14px;margin:0;padding:10px;\">\n"_s;
// The closing expected when the payload has no footer or a blank one. With a footer, its own lines
// take the place of the thanks, between the same rule and closing tags.
const QString kThanks =
    u"<hr/>\n<div style=\"text-align:center;\">Merci de votre visite</div>\n</body></html>\n"_s;

QString preview(const char *json) { return ticketPreviewHtml(Json::parse(json), kLabels); }

TEST(TicketPreviewHtml, EmptyPayloadIsAnEmptyReceipt)
{
    // A payload without a type gets the receipt layout, which is why several short payloads below
    // leave the type out.
    const QString html = ticketPreviewHtml(Json::object(), kLabels);
    // The first two rules enclose an order block with no lines, and the table is written even
    // without rows. A dash stands for the missing total, and the space after it is the separator
    // before a currency that is empty. A missing paid flag reads as unpaid.
    EXPECT_EQ(html, kStart + u"<hr/>\n<hr/>\n<table style=\"width:100%;border-collapse:collapse;\">\n"
                             "</table>\n<hr/>\n<div style=\"font-weight:bold;\">TOTAL: - </div>\n"
                             "<div>Non payée</div>\n"_s + kThanks);
    // One line break from the opening, seven from the body and three from the closing.
    EXPECT_EQ(html.count(u'\n'), 11);
}

TEST(TicketPreviewHtml, FullReceipt)
{
    // The payload mixes padded, null, empty and missing values on purpose. The \r\n pairs sit in a
    // raw string, so the JSON parser turns them into line breaks, not the C++ compiler.
    const QString html = preview(R"({
      "type": "receipt", "logo": "AAAA", "header": " Bienvenue \r\n\r\n  Chez nous ", "footer": "À bientôt\nMerci",
      "restaurant": {"name": " Zitoun ", "description": " Cuisine ", "address": " 1 rue ", "phone": "0522", "currency": "MAD"},
      "order": {"reference": " T1A2B-17 ", "table": "T4", "waiter": "Said", "mode": "Sur place",
                "is_delivery": true, "is_pickup": false, "customer_name": " Karim ", "phone": "0600", "address": null,
                "created_at": "2025-03-14T19:05:00.000",
                "items": [{"name": "Tajine", "quantity": 2, "line_total": 25.0, "options": ["Olives", "Sans sel"]},
                          {"name": "Thé", "quantity": 1, "line_total": null, "options": []},
                          {"name": "Pain", "quantity": 1, "line_total": 19.99}],
                "total": 44.99, "paid": true, "payment_method": "cash", "note": " vite "}})");
    // The restaurant name keeps its outer spaces while the other padded texts are trimmed. The
    // blank line within the header disappears, and the null address gives no line. A null line
    // total leaves its cell empty, and an item whose options are empty or missing gets no options
    // row. Numbers keep their JSON form, so 25.0 is not shortened to 25.
    EXPECT_EQ(html, kStart + uR"(<div style="text-align:center;font-size:18px;font-weight:bold;"> Zitoun </div>
<div style="text-align:center;">Cuisine</div>
<div style="text-align:center;">Bienvenue</div>
<div style="text-align:center;">Chez nous</div>
<div>1 rue</div>
<div>0522</div>
<hr/>
<div>Réf: T1A2B-17</div>
<div>Table: T4</div>
<div>Serveur: Said</div>
<div>Mode: Sur place</div>
<div>Date: 2025-03-14T19:05:00.000</div>
<div style="font-weight:bold;text-align:center;">Livraison</div>
<div>Client: Karim</div>
<div>Téléphone: 0600</div>
<hr/>
<table style="width:100%;border-collapse:collapse;">
<tr><td style="text-align:left;">2x Tajine</td><td style="text-align:right;">25.0</td></tr>
<tr><td colspan="2" style="padding-left:12px;font-size:16px;font-weight:bold;">+ Olives, Sans sel</td></tr>
<tr><td style="text-align:left;">1x Thé</td><td style="text-align:right;"></td></tr>
<tr><td style="text-align:left;">1x Pain</td><td style="text-align:right;">19.99</td></tr>
</table>
<hr/>
<div style="font-weight:bold;">TOTAL: 44.99 MAD</div>
<div>Payée (cash)</div>
<div>Note: vite</div>
<hr/>
<div style="text-align:center;">À bientôt</div>
<div style="text-align:center;">Merci</div>
</body></html>
)"_s);
}

TEST(TicketPreviewHtml, DeliveryBlockOnlyForDeliveryOrPickup)
{
    // One flag is false and the other is missing; both count as not set, so even a customer name
    // that is present stays out.
    const QString neither = preview(R"({"order": {"customer_name": "Karim", "is_delivery": false}})");
    EXPECT_FALSE(neither.contains(u"Karim"_s));
    EXPECT_FALSE(neither.contains(u"Livraison"_s));

    const QString pickup = preview(R"({"order": {"is_pickup": true, "address": " Rue 5 "}})");
    // The match runs from the rule above the heading to the rule below the address, so an empty
    // line for the missing name or phone would break it.
    EXPECT_TRUE(pickup.contains(
        u"<hr/>\n<div style=\"font-weight:bold;text-align:center;\">À emporter</div>\n"
        "<div>Adresse: Rue 5</div>\n<hr/>\n"_s));
}

TEST(TicketPreviewHtml, OtherTypesShowRestaurantAndFooterOnly)
{
    for (const char *type : {"label", "test", "something"}) {
        // The order holds a reference and an item that must not appear, and the blank footer must
        // fall back to the thanks. In the nested braces, the innermost pair is a key and its
        // value, the next level makes the object, and the outer one lists the array's elements.
        Json payload = {{"type", type}, {"restaurant", {{"name", "Zitoun"}}}, {"footer", "  "},
                        {"order", {{"reference", "T1"}, {"items", Json::array({{{"name", "x"}}})}}}};
        EXPECT_EQ(ticketPreviewHtml(payload, kLabels),
                  kStart + u"<div style=\"text-align:center;font-size:18px;font-weight:bold;\">Zitoun</div>\n"
                           "<hr/>\n"_s + kThanks) << type;
    }
}

TEST(TicketPreviewHtml, PreparationShowsTopLevelItemsWithoutTotals)
{
    // The lines to prepare sit at the top level here, not inside the order as on a receipt. The
    // local reference, note, printer name and drawer flag are given to show that they leave no
    // trace in the preview.
    const QString html = preview(R"({
      "type": "preparation", "printer": {"name": "Préparation"},
      "restaurant": {"name": "", "description": "", "address": "", "phone": ""},
      "order": {"reference": "CMD-0042", "local_reference": "T1-3", "table": null, "note": "vite", "created_at": "x"},
      "items": [{"name": "Tajine", "quantity": 2, "options": ["Olives"]}],
      "open_drawer": false})");
    // Empty restaurant texts give no lines, so the body opens with the rule. The right-hand cell
    // stays although the item has no amount, and the rule after the table is followed directly by
    // the one that begins the closing.
    EXPECT_EQ(html, kStart + uR"(<hr/>
<div>Réf: CMD-0042</div>
<div>Date: x</div>
<hr/>
<table style="width:100%;border-collapse:collapse;">
<tr><td style="text-align:left;">2x Tajine</td><td style="text-align:right;"></td></tr>
<tr><td colspan="2" style="padding-left:12px;font-size:16px;font-weight:bold;">+ Olives</td></tr>
</table>
<hr/>
)"_s + kThanks);
}

// An order whose lines were found damaged: its receipt and its kitchen ticket say so under the lines.
TEST(TicketPreviewHtml, ALinesWarningShowsUnderTheLines)
{
    for (const char *type : {"receipt", "preparation"}) {
        SCOPED_TRACE(type);
        // Items are present both at the top level and inside the order, so one payload suits both
        // layouts.
        Json payload = Json::parse(R"({"restaurant": {"name": ""}, "items": [],
          "order": {"reference": "CMD-0042", "items": [], "lines_warning": "Lignes <faux>"}})");
        payload["type"] = type;
        const QString html = ticketPreviewHtml(payload, kLabels);
        // The warning comes straight after the rule that closes the table, even when the table has
        // no rows, and its markup is escaped.
        EXPECT_TRUE(html.contains(u"</table>\n<hr/>\n<div>Lignes &lt;faux&gt;</div>\n"_s)) << html.toStdString();
    }
}

TEST(TicketPreviewHtml, Reports)
{
    // The order count is left out and must print as 0, while the online amount is a whole 0 and
    // must still get its line, because the key is there.
    const QString session = preview(R"({"type": "session_report", "report": {"session": "S-4", "waiter": "Said",
        "opened_at": "08:00", "closed_at": "16:00", "total": 120.5, "cash": 100.0, "card": 20.5, "online": 0, "unpaid": 0.0}})");
    EXPECT_EQ(session, kStart + uR"(<hr/>
<div>Session: S-4</div>
<div>Serveur: Said</div>
<div>Ouverture: 08:00</div>
<div>Clôture: 16:00</div>
<div>Commandes: 0</div>
<div style="font-weight:bold;">TOTAL: 120.5</div>
<div>Espèces: 100.0</div>
<div>Carte: 20.5</div>
<div>En ligne: 0</div>
<div>Impayé: 0.0</div>
)"_s + kThanks);
    // A null online amount is treated like a missing one: the line goes away instead of printing a
    // blank.
    EXPECT_FALSE(preview(R"({"type": "session_report", "report": {"online": null}})").contains(u"En ligne"_s));

    // The online amount is given, yet the day layout has no line for it. Missing times and amounts
    // keep their captions with nothing after them, unlike the order count, which falls back to 0
    // in the session report.
    const QString day = preview(R"({"type": "day_report", "report": {"date": "2025-03-14", "closed_by": "Amina",
        "orders_count": 7, "total": 12.0, "online": 5.0}})");
    EXPECT_EQ(day, kStart + uR"(<hr/>
<div>Journée: 2025-03-14</div>
<div>Ouverture: </div>
<div>Clôture: </div>
<div>Par: Amina</div>
<div>Commandes: 7</div>
<div style="font-weight:bold;">TOTAL: 12.0</div>
<div>Espèces: </div>
<div>Carte: </div>
<div>Impayé: </div>
)"_s + kThanks);
}

TEST(TicketPreviewHtml, MarkupInEveryTextIsEscaped)
{
    // Holds the characters that change (angle brackets and ampersand) along with double quotes,
    // which the expected text keeps as they are.
    const std::string m = "<b a=\"1\">&</b>";
    const Json receipt = {
        {"type", "receipt"}, {"header", m}, {"footer", m},
        {"restaurant", {{"name", m}, {"description", m}, {"address", m}, {"phone", m}, {"currency", m}}},
        {"order", {{"reference", m}, {"table", m}, {"waiter", m}, {"mode", m}, {"created_at", m},
                   {"is_delivery", true}, {"customer_name", m}, {"phone", m}, {"address", m},
                   {"items", Json::array({{{"name", m}, {"quantity", m}, {"line_total", m}, {"options", {m, m}}}})},
                   {"total", m}, {"paid", true}, {"payment_method", m}, {"note", m}}}};
    const QString markup = fromStd(m);
    // The labels carry markup too, since they are written into the same document as the payload's
    // values.
    const TicketPreviewLabels labels{markup, markup, markup, markup, markup};
    const QString escaped = u"&lt;b a=\"1\"&gt;&amp;&lt;/b&gt;"_s;

    const QString html = ticketPreviewHtml(receipt, labels);
    EXPECT_FALSE(html.contains(markup));
    // A separate check, because escaping the ampersand alone would already make the search for the
    // whole string fail while a live tag remained.
    EXPECT_FALSE(html.contains(u"<b "_s));
    // 4 restaurant + header + footer + 5 order + heading + 3 customer labels and values
    // + item (quantity and name in one cell, line total, two options) + total and currency + method + note.
    EXPECT_EQ(html.count(escaped), 4 + 1 + 1 + 5 + 1 + 6 + 5 + 2 + 1 + 1);

    Json report = {{"type", "session_report"}, {"report", Json::object()}};
    for (const char *key : {"session", "waiter", "opened_at", "closed_at", "orders_count", "total", "cash",
                            "card", "online", "unpaid"})
        report["report"][key] = m;
    const QString reportHtml = ticketPreviewHtml(report, kLabels);
    EXPECT_FALSE(reportHtml.contains(markup));
    EXPECT_EQ(reportHtml.count(escaped), 10);
    // Reuses the report filled above and adds the two keys of the day layout. Twelve keys are then
    // set, but session, waiter and online have no line there, which leaves nine.
    report["type"] = "day_report";
    report["report"]["date"] = m;
    report["report"]["closed_by"] = m;
    EXPECT_EQ(ticketPreviewHtml(report, kLabels).count(escaped), 9);
}

TEST(TicketPreviewHtml, WrongKindsFail)
{
    // Each text is valid JSON with a value of the wrong kind at one level, from a whole section
    // down to the options of one item. This differs from null, which the tests above accept as
    // absent for an address or a table.
    const char *cases[] = {
        R"({"restaurant": []})",
        R"({"order": "x"})",
        R"({"type": "day_report", "report": 1})",
        R"({"order": {"items": {}}})",
        R"({"order": {"items": [1]}})",
        R"({"order": {"items": [{"options": "a"}]}})",
        R"({"type": "preparation", "items": "a"})",
    };
    for (const char *json : cases)
        EXPECT_THROW((void)preview(json), InvalidDataError) << json;
}

TEST(TicketValueText, PlainTextOfValuesAndMoney)
{
    // A floating-point 12.0 keeps its decimal while the integer 2 has none. Strings lose their
    // JSON quotes but keep the quotes inside them, and null gives empty text.
    const std::pair<Json, QString> texts[] = {
        {Json(12.0), u"12.0"_s}, {Json(12.5), u"12.5"_s}, {Json(19.99), u"19.99"_s}, {Json(2), u"2"_s},
        {Json(true), u"true"_s}, {Json(), QString()}, {Json("a \"b\""), u"a \"b\""_s},
    };
    for (const auto &[value, text] : texts)
        EXPECT_EQ(ticketValueText(value), text) << value.dump();

    // Amounts have two decimals after a comma and a space between thousands, and 999.995 shows a
    // carry that opens a new group. A string holding a number is accepted; other text, null and
    // booleans give empty text without the currency.
    const std::tuple<Json, QString, QString> money[] = {
        {Json(1234.5), u"MAD"_s, u"1 234,50 MAD"_s}, {Json(-1234.5), {}, u"-1 234,50"_s},
        {Json(-123), u"MAD"_s, u"-123,00 MAD"_s}, {Json(0.5), {}, u"0,50"_s}, {Json("12.3"), {}, u"12,30"_s},
        {Json(0.125), {}, u"0,13"_s},  // an exact half rounds away from zero
        {Json(1.005), {}, u"1,00"_s},  // its binary value is below the half
        {Json(2.675), {}, u"2,67"_s}, {Json(999.995), {}, u"1 000,00"_s}, {Json(9999999.999), {}, u"10 000 000,00"_s},
        {Json("abc"), u"MAD"_s, QString()}, {Json(), u"MAD"_s, QString()}, {Json(true), {}, QString()},
    };
    for (const auto &[value, currency, text] : money)
        EXPECT_EQ(ticketMoneyText(value, currency), text) << value.dump();

    EXPECT_EQ(ticketDateText(Json("2025-03-07T09:05:00.000")), u"07/03/2025 09:05"_s);
    // Text that is not a date is passed through, but its accented letter comes out plain.
    EXPECT_EQ(ticketDateText(Json("hier à midi")), u"hier a midi"_s);
    EXPECT_EQ(ticketDateText(Json()), QString());
}

// The till writes local times without a zone; each form of date a payload may hold prints as its
// local time, in a zone whose clocks skip and repeat an hour.
TEST(TicketValueText, DatesPrintAsTheirLocalTimeInAZoneWithSummerTime)
{
    // In Paris the clocks go from 02:00 to 03:00 on 30 March 2025, so 02:30 does not exist that
    // day, and 02:30 on 26 October happens twice. The list also has a midnight written as 24:00,
    // explicit offsets, a bare date, years before 1970 and far ahead, and a day February lacks.
    const char *const dates[] = {
        "2025-03-07T09:05:00.000", "2025-03-07T09:05", " 2025-07-14T23:59:59.999 ", "2025-03-30T02:30:00.000",
        "2025-03-30T03:30:00.000", "2025-10-26T02:30:00.000", "2025-03-07T24:00:00", "2025-03-07T09:05:00Z",
        "2025-03-07T09:05:00.000+05:00", "2025-03-07", "1969-12-31T23:00:00", "2150-01-01T10:00:00", "2025-02-30T10:00:00",
    };
    // An unset variable and an empty one both read as empty here, so the flag on the next line is
    // needed to restore the right one of the two.
    const QByteArray zoneBefore = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Paris");
    // Makes the C library read the changed variable; without it the old zone could stay in use.
    tzset();
    // On a thread of its own, as tickets are rendered.
    std::vector<std::pair<QString, QString>> printed;
    // The thread only collects results. It is joined before the zone is restored, because the
    // environment belongs to the whole process, and the join also makes the vector readable here
    // without a lock.
    std::thread([&] {
        for (const char *date : dates) {
            const QString text = QString::fromUtf8(date);
            // Qt's own parser gives the expected text. Trimming serves the parse alone: the
            // fallback is the text with its spaces.
            const QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
            // Text that is no date, or a time the clocks skip, prints as it came.
            printed.emplace_back(ticketDateText(Json(date)),
                                 parsed.isValid() ? parsed.toLocalTime().toString(u"dd/MM/yyyy HH:mm"_s) : text);
        }
    }).join();
    if (hadZone)
        qputenv("TZ", zoneBefore);
    else
        qunsetenv("TZ");
    tzset();
    for (size_t i = 0; i < printed.size(); ++i)
        EXPECT_EQ(printed[i].first, printed[i].second) << dates[i];
    // Fixed texts back up the comparison, which would also pass if both sides used the same wrong
    // zone. The first date has no offset and reads the same in any zone; the other one depends on
    // Paris being in force.
    EXPECT_EQ(printed[0].first, u"07/03/2025 09:05"_s);
    EXPECT_EQ(printed[8].first, u"07/03/2025 05:05"_s); // 04:05 UTC, an hour ahead in Paris in March
}

} // namespace
