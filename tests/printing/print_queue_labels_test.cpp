// ctest-label: ui
#include "printing/print_queue_labels.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Expected labels below are French literals, so a change to the French wording in AppStrings has
// to be repeated here. The object is shared read-only by the tests that pass a language to the
// label functions.
const AppStrings fr = AppStrings::of(u"fr"_s);
}

TEST(PrintQueueLabels, StatusesTypesAndTones)
{
    // The two tone columns differ because the local queue and the server spell the same state
    // differently: printing and done belong to the local queue, processing and printed to the
    // server. The label function has no such split and accepts both spellings.
    struct Case {
        QString status;
        QString label;
        PrintQueueTone local;
        PrintQueueTone server;
    };
    // For example, done is Done locally but Waiting on the server side, and printed is the
    // reverse: a word from the other vocabulary counts as unknown. An empty or unknown status
    // falls back to "En attente" and Waiting, so raw markup in a status does not reach the label.
    const std::vector<Case> cases = {
        {u"pending"_s, u"En attente"_s, PrintQueueTone::Waiting, PrintQueueTone::Waiting},
        {u"printing"_s, u"En cours"_s, PrintQueueTone::Primary, PrintQueueTone::Waiting},
        {u"processing"_s, u"En cours"_s, PrintQueueTone::Waiting, PrintQueueTone::Primary},
        {u"failed"_s, u"En échec"_s, PrintQueueTone::Error, PrintQueueTone::Error},
        {u"done"_s, u"Imprimé"_s, PrintQueueTone::Done, PrintQueueTone::Waiting},
        {u"printed"_s, u"Imprimé"_s, PrintQueueTone::Waiting, PrintQueueTone::Done},
        {QString(), u"En attente"_s, PrintQueueTone::Waiting, PrintQueueTone::Waiting},
        {u"<b>odd</b>"_s, u"En attente"_s, PrintQueueTone::Waiting, PrintQueueTone::Waiting},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        EXPECT_EQ(printQueueStatusLabel(c.status, fr), c.label);
        EXPECT_EQ(printQueueLocalTone(c.status), c.local);
        EXPECT_EQ(printQueueServerTone(c.status), c.server);
    }

    struct Type {
        QString type;
        QString label;
        PrintQueueTypeIcon icon;
    };
    // A type without a translation shows its own raw text and the receipt icon, as label and fax
    // do. The two report rows take their expected text from the strings object, so they check the
    // mapping and not the wording.
    const std::vector<Type> types = {
        {u"receipt"_s, u"Ticket de caisse"_s, PrintQueueTypeIcon::Receipt},
        {u"preparation"_s, u"Ticket de préparation"_s, PrintQueueTypeIcon::Kitchen},
        {u"session_report"_s, fr.printSession(), PrintQueueTypeIcon::Summary},
        {u"day_report"_s, fr.printDay(), PrintQueueTypeIcon::Summary},
        {u"label"_s, u"label"_s, PrintQueueTypeIcon::Receipt},
        {u"fax"_s, u"fax"_s, PrintQueueTypeIcon::Receipt},
    };
    for (const Type &t : types) {
        EXPECT_EQ(printQueueTypeLabel(t.type, fr), t.label);
        EXPECT_EQ(printQueueTypeIcon(t.type), t.icon) << t.type.toStdString();
    }
}

TEST(PrintQueueLabels, DatesAreDayMonthHourMinuteInLocalTime)
{
    // Day 7 and month 3 differ, so swapped fields would show, and both need their leading zero.
    // The 41 seconds are cut, not rounded: rounding would give 09:06.
    const QDateTime local(QDate(2024, 3, 7), QTime(9, 5, 41), Qt::LocalTime);
    EXPECT_EQ(printQueueFormatDate(local), u"07/03 09:05"_s);
    // The same instant expressed in UTC must be converted back before formatting. On a machine
    // whose own zone is UTC this check cannot tell the two apart.
    EXPECT_EQ(printQueueFormatDate(local.toUTC()), u"07/03 09:05"_s) << "stored times are UTC";

    struct Case {
        QString text;
        std::optional<QString> shown;
    };
    // The expected text for the UTC rows goes through the formatter because it depends on the
    // machine's zone: in UTC+1, 31 December 23:59 is shown as 01/01 00:59.
    const QDateTime utc(QDate(2024, 12, 31), QTime(23, 59), QTimeZone::utc());
    const std::vector<Case> cases = {
        {u"2024-03-07T09:05:00"_s, u"07/03 09:05"_s},  // no offset: local time
        {u"2024-03-07T09:05:12.345"_s, u"07/03 09:05"_s},
        {u"2024-12-31T23:59:00Z"_s, printQueueFormatDate(utc)},
        {u"2024-12-31T23:59:00.120Z"_s, printQueueFormatDate(utc)},
        {u"2024-12-31T23:59:00+00:00"_s, printQueueFormatDate(utc)},
        {u"yesterday"_s, std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto parsed = printQueueParseServerDate(c.text);
        // This has to be an ASSERT: if a text parsed where no value was expected, the comparison
        // below would dereference an empty optional.
        ASSERT_EQ(parsed.has_value(), c.shown.has_value());
        if (parsed) {
            EXPECT_EQ(printQueueFormatDate(*parsed), *c.shown);
        }
    }
}

TEST(PrintQueueLabels, ReferenceAndCopyLabelReadThePayloadLeniently)
{
    struct Case {
        const char *what;
        QString type;
        QString payload;
        QString reference;
        QString copy;
    };
    // The copy label appears for preparation tickets but not for receipts, even when both carry
    // copy_number 2. A fractional 3.7 is cut to 3, while the text "2" is not taken as a number. A
    // numeric reference becomes text, and surrounding blanks are trimmed.
    const std::vector<Case> cases = {
        {"receipt", u"receipt"_s, uR"({"order":{"reference":"  T-0042 ","copy_number":2}})"_s,
         u"T-0042"_s, QString()},
        {"preparation copy", u"preparation"_s, uR"({"order":{"reference":"A1","copy_number":2}})"_s,
         u"A1"_s, u" · Impression n°2"_s},
        {"fractional copy", u"preparation"_s, uR"({"order":{"copy_number":3.7}})"_s, QString(),
         u" · Impression n°3"_s},
        {"copy as text", u"preparation"_s, uR"({"order":{"copy_number":"2"}})"_s, QString(), QString()},
        {"numeric reference", u"receipt"_s, uR"({"order":{"reference":42}})"_s, u"42"_s, QString()},
        {"order not an object", u"preparation"_s, uR"({"order":"x"})"_s, QString(), QString()},
        {"not JSON", u"preparation"_s, u"{broken"_s, QString(), QString()},
        {"a list", u"preparation"_s, u"[1,2]"_s, QString(), QString()},
        {"markup stays text", u"receipt"_s, uR"({"order":{"reference":"<b>x</b>"}})"_s,
         u"<b>x</b>"_s, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both functions receive the raw payload text and parse it themselves, so broken JSON, a
        // list or a non-object order must end in an empty string and not in an exception.
        EXPECT_EQ(printQueueReference(c.payload), c.reference);
        EXPECT_EQ(printQueueCopyLabel(c.type, c.payload), c.copy);
    }
}

TEST(PrintQueueLabels, TargetLabelFollowsTheConnection)
{
    struct Case {
        const char *what;
        const char *printer;
        QString label;
    };
    // An absent or null connection is treated as usb, which shows the trimmed name, then the
    // device path, then the word usb. A network target without a port gets 9100, and a blank host
    // gives the "no host" text instead of ":9100". An unknown connection is shown as it stands.
    const std::vector<Case> cases = {
        {"empty map", "{}", u"usb"_s},
        {"usb with name", R"({"usb_name":" EPSON TM "})", u"EPSON TM"_s},
        {"usb without name", R"({"connection":"usb","device":"/dev/usb/lp0"})", u"/dev/usb/lp0"_s},
        {"network", R"({"connection":"network","host":"192.168.1.50","port":9101})",
         u"192.168.1.50:9101"_s},
        {"network default port", R"({"connection":"network","host":"10.0.0.9"})", u"10.0.0.9:9100"_s},
        {"network without host", R"({"connection":"network","host":"  "})", fr.printerNoHost()},
        {"bluetooth", R"({"connection":"bluetooth","bluetooth_address":"00:11:22"})", u"00:11:22"_s},
        {"bluetooth without address", R"({"connection":"bluetooth"})", u"Bluetooth"_s},
        {"windows", R"({"connection":"windows","windows_printer":"POS-80","device":"d"})", u"POS-80"_s},
        {"unknown", R"({"connection":"serial"})", u"serial"_s},
        {"null values", R"({"connection":null,"usb_name":null})", u"usb"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(printQueueTargetLabel(Json::parse(c.printer), fr), c.label);
    }
    EXPECT_EQ(printQueueReceiptLine(u"agent"_s, false, Json::parse(R"({"usb_name":"P"})"), fr),
              u"Mode d’impression : Agent d’impression · Reçus : désactivés · P"_s);
    EXPECT_EQ(printQueueReceiptLine(u"direct"_s, true, Json::object(), fr),
              u"Mode d’impression : Direct (imprimante locale) · Reçus : activés · usb"_s);
}

TEST(PrintQueueLabels, ServerCountsAreCutToIntegers)
{
    // Fractions are cut toward zero, so 2.9 gives 2, and negative numbers pass through. 1e300 lies
    // far outside the qint64 range of about 9.2e18, where a plain conversion would be undefined,
    // so it must give 0 like text, null and absent keys.
    const Json counts = Json::parse(
        R"({"pending":3,"failed":2.9,"text":"4","neg":-1,"null":null,"huge":1e300})");
    struct Case {
        const char *key;
        qint64 value;
    };
    for (const Case &c : std::vector<Case>{{"pending", 3}, {"failed", 2}, {"text", 0}, {"neg", -1},
                                           {"null", 0}, {"absent", 0}, {"huge", 0}})
        EXPECT_EQ(printQueueServerCount(counts, c.key), c.value) << c.key;
    // A reply that is an array has no keys to look up; it must count as 0 and not raise.
    EXPECT_EQ(printQueueServerCount(Json::array(), "pending"), 0);
    EXPECT_EQ(printQueueCounterText(u"En attente"_s, 7), u"En attente : 7"_s);
}
