/*
 * Pins the JSON built for closing and journal reports: which keys appear, in what order, and how
 * money, times and absent values are worded. Totals and journal entries are filled in memory and
 * handed straight to the ReportPayloads builders, so no database is needed. Two arguments steer
 * the shape across the tests: the optional product list decides whether items are printed, and a
 * flag asks for a warning after them.
 */
#include "printing/report_payloads.h"

#include "data/local/closing_figures.h"
#include "data/local/session_journal_repository.h"
#include "i18n/app_strings.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Iterates the object as stored. The expected lists are not alphabetical, so Json has to keep
// insertion order; with a key-sorted map type these order checks would fail.
std::vector<std::string> keysOf(const Json &map)
{
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

} // namespace

TEST(ReportPayloads, ClosingReportsKeepTheirKeyOrder)
{
    CloseTotals totals;
    totals.count = 3;
    totals.totalCents = 1250;
    totals.cashCents = 1000;
    totals.cardCents = 250;
    totals.unpaidCents = 400;
    // The 250 milliseconds are there because closed_at must print them, ending in 18:05:07.250.
    const QDateTime now(QDate(2026, 3, 14), QTime(18, 5, 7, 250), Qt::LocalTime);

    // An empty list still produces the items key; only std::nullopt leaves the key out, as checked
    // further down.
    const Json session = ReportPayloads::closedSession(totals, now, Json::array());
    EXPECT_EQ(keysOf(session), (std::vector<std::string>{"session", "waiter", "opened_at", "closed_at", "orders_count",
                                                          "total", "cash", "card", "unpaid", "items"}));
    // No session or opening time has been set: the session name becomes a dash, while waiter and
    // opening time become empty text, not null.
    EXPECT_EQ(session["session"], "\u2014");
    EXPECT_EQ(session["waiter"], "");
    EXPECT_EQ(session["opened_at"], "");
    EXPECT_EQ(session["closed_at"], "2026-03-14 18:05:07.250");
    EXPECT_DOUBLE_EQ(session["total"].get<double>(), 12.5);
    EXPECT_FALSE(ReportPayloads::closedSession(totals, now, std::nullopt).contains("items"));
    EXPECT_FALSE(session.contains("online"));

    // The day report reuses the same totals but puts the waiter's name under closed_by, and takes
    // its date from now.
    totals.waiterName = u"Amal"_s;
    const Json day = ReportPayloads::closedDay(totals, now, std::nullopt);
    EXPECT_EQ(keysOf(day), (std::vector<std::string>{"date", "opened_at", "closed_at", "closed_by", "orders_count",
                                                      "total", "cash", "card", "unpaid"}));
    EXPECT_EQ(day["date"], "2026-03-14");
    EXPECT_EQ(day["closed_by"], "Amal");
}

// The journal prints a session under its reference, with its own waiter and times and an online
// line; a day under its stored date, closed by nobody.
TEST(ReportPayloads, JournalReportsWordTheirOwnLines)
{
    SessionJournalEntry entry;
    // id and number differ on purpose: S-0007 shows that the reference comes from the number,
    // padded to four digits, and not from the id.
    entry.session.id = 42;
    entry.session.number = 7;
    entry.session.openedAt = QDateTime(QDate(2026, 3, 14), QTime(8, 30), Qt::LocalTime);
    entry.waiterName = u"Karim"_s;
    // Cash 500, card 300 and online 200 add up to the total of 1000 cents; the unpaid 250 stays
    // outside it.
    entry.totals = SessionTotals{.cardCents = 300, .cashCents = 500, .count = 4, .onlineCents = 200,
                                 .totalCents = 1000, .unpaidCents = 250};
    const Json items = Json::array({{{"name", "Thé"}, {"quantity", 2}, {"total", 10.0}}});

    const Json session = ReportPayloads::journalSession(entry, items);
    EXPECT_EQ(keysOf(session), (std::vector<std::string>{"session", "waiter", "opened_at", "closed_at", "orders_count",
                                                          "total", "cash", "card", "online", "unpaid", "items"}));
    EXPECT_EQ(session["session"], "S-0007");
    EXPECT_EQ(session["waiter"], "Karim");
    EXPECT_EQ(session["opened_at"], "14/03/2026 08:30");
    EXPECT_EQ(session["closed_at"], "\u2014"); // still open
    EXPECT_DOUBLE_EQ(session["online"].get<double>(), 2.0);
    EXPECT_EQ(session["items"], items);
    // A value that is not an array turns into an empty list, so the key stays and its type holds.
    EXPECT_EQ(ReportPayloads::journalSession(entry, Json("not a list"))["items"], Json::array());
    EXPECT_FALSE(ReportPayloads::journalSession(entry, std::nullopt).contains("items"));

    DayJournalEntry day;
    day.day.date = u"2025-03-14"_s;
    day.totals = entry.totals;
    // These totals carry 200 online cents, yet the day report has no online key; only the journal
    // session does.
    const Json dayReport = ReportPayloads::journalDay(day, std::nullopt);
    EXPECT_EQ(keysOf(dayReport), (std::vector<std::string>{"date", "opened_at", "closed_at", "closed_by",
                                                            "orders_count", "total", "cash", "card", "unpaid"}));
    EXPECT_EQ(dayReport["date"], "2025-03-14");
    EXPECT_EQ(dayReport["opened_at"], "2025-03-14");
    EXPECT_EQ(dayReport["closed_at"], "");
    EXPECT_EQ(dayReport["closed_by"], "");
}

// Sold products whose lines do not make their orders' totals are followed by the words that say
// so, in French as the report prints; only with the products listed.
TEST(ReportPayloads, SoldProductsThatDoNotMakeTheTotalsAreSaidSo)
{
    SessionJournalEntry entry;
    entry.session.id = 42;
    const Json items = Json::array({{{"name", "Harira"}, {"quantity", 1}, {"total", 15.0}}});
    const std::string warning = toStd(AppStrings::of(u"fr"_s).orderLinesDamaged());
    DayJournalEntry day;
    CloseTotals totals;
    const QDateTime now(QDate(2026, 3, 14), QTime(18, 5), Qt::LocalTime);
    // The builders take different leading arguments, so each is wrapped to share one signature of
    // items and warning flag. The lambdas capture by reference and rely on the locals above
    // staying alive.
    const std::pair<const char *, std::function<Json(const std::optional<Json> &, bool)>> reports[] = {
        {"journal session", [&](const std::optional<Json> &i, bool w) { return ReportPayloads::journalSession(entry, i, w); }},
        {"journal day", [&](const std::optional<Json> &i, bool w) { return ReportPayloads::journalDay(day, i, w); }},
        {"closed session", [&](const std::optional<Json> &i, bool w) { return ReportPayloads::closedSession(totals, now, i, w); }},
        {"closed day", [&](const std::optional<Json> &i, bool w) { return ReportPayloads::closedDay(totals, now, i, w); }},
    };
    for (const auto &[name, report] : reports) {
        SCOPED_TRACE(name);
        const Json warned = report(items, true);
        // value() with a default turns an absent key into a plain mismatch; operator[] on a const
        // object requires the key to exist.
        EXPECT_EQ(warned.value("lines_warning", ""), warning);
        EXPECT_EQ(keysOf(warned).back(), "lines_warning");
        EXPECT_FALSE(report(items, false).contains("lines_warning"));
        EXPECT_FALSE(report(std::nullopt, true).contains("lines_warning")) << "no products printed";
    }
}
