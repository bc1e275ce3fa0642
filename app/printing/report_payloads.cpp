/*
 * Turns the totals of a session or a business day into the JSON map that a report prints. Each
 * builder starts an empty object, writes its own opening keys and hands it to appendFigures, which
 * adds the figures in place and gives the same object back. Keys stand in the order they are
 * assigned, so the opening ones must be written before that call. Nothing is kept between calls.
 */
#include "report_payloads.h"

#include "data/local/closing_figures.h"
#include "data/local/session_journal_repository.h"
#include "i18n/app_strings.h"

using namespace Qt::StringLiterals;

namespace {

const QString kNoValue = u"\u2014"_s;

// Only journalSession asks for Printed. With LeftOut the "online" key is missing altogether, not
// written as zero.
enum class OnlineLine { LeftOut, Printed };

// The lines after the header: the count, the takings, then the sold items when given.
Json &appendFigures(Json &report, const SessionTotals &totals, OnlineLine online, const std::optional<Json> &items,
                    bool linesWarned)
{
    report["orders_count"] = totals.count;
    // Dividing by 100.0 keeps the cents: 1250 becomes 12.5, where whole-number division would give
    // 12.
    report["total"] = double(totals.totalCents) / 100.0;
    report["cash"] = double(totals.cashCents) / 100.0;
    report["card"] = double(totals.cardCents) / 100.0;
    if (online == OnlineLine::Printed)
        report["online"] = double(totals.onlineCents) / 100.0;
    report["unpaid"] = double(totals.unpaidCents) / 100.0;
    // No items means no "items" key at all, while an empty list still writes the key.
    if (items)
        report["items"] = items->is_array() ? *items : Json::array();
    // Reports print in French, as the kitchen's ticket does.
    if (items && linesWarned)
        report["lines_warning"] = toStd(AppStrings::of(u"fr"_s).orderLinesDamaged());
    return report;
}

} // namespace

Json ReportPayloads::closedSession(const CloseTotals &totals, const QDateTime &now, const std::optional<Json> &items, bool linesWarned)
{
    Json report = Json::object();
    report["session"] = toStd(totals.sessionNumber.value_or(kNoValue));
    report["waiter"] = toStd(totals.waiterName.value_or(QString()));
    report["opened_at"] = toStd(totals.openedAt.value_or(QString()));
    report["closed_at"] = toStd(ClosingFigures::dateTimeText(now));
    return appendFigures(report, totals, OnlineLine::LeftOut, items, linesWarned);
}

Json ReportPayloads::closedDay(const CloseTotals &totals, const QDateTime &now, const std::optional<Json> &items, bool linesWarned)
{
    Json report = Json::object();
    // The date is taken after the change to local time: a closing at 23:30 UTC on a terminal one
    // hour ahead belongs to the next day.
    report["date"] = toStd(now.toLocalTime().date().toString(u"yyyy-MM-dd"_s));
    report["opened_at"] = toStd(totals.openedAt.value_or(QString()));
    report["closed_at"] = toStd(ClosingFigures::dateTimeText(now));
    report["closed_by"] = toStd(totals.waiterName.value_or(QString()));
    return appendFigures(report, totals, OnlineLine::LeftOut, items, linesWarned);
}

Json ReportPayloads::journalSession(const SessionJournalEntry &entry, const std::optional<Json> &items, bool linesWarned)
{
    Json report = Json::object();
    report["session"] = toStd(sessionReference(entry.session));
    report["waiter"] = toStd(entry.waiterName);
    report["opened_at"] = toStd(journalDateTime(entry.session.openedAt));
    report["closed_at"] = toStd(journalDateTime(entry.session.closedAt));
    return appendFigures(report, entry.totals, OnlineLine::Printed, items, linesWarned);
}

Json ReportPayloads::journalDay(const DayJournalEntry &entry, const std::optional<Json> &items, bool linesWarned)
{
    Json report = Json::object();
    report["date"] = toStd(entry.day.date);
    report["opened_at"] = toStd(entry.day.date);
    report["closed_at"] = "";
    report["closed_by"] = "";
    return appendFigures(report, entry.totals, OnlineLine::LeftOut, items, linesWarned);
}

QString ReportPayloads::sessionReference(const Session &session)
{
    // Padding only widens: 12 gives "S-0012" and 12345 stays "S-12345". The local id is not
    // padded, so id 7 without a number gives "S-7".
    if (session.number)
        return u"S-"_s + QString::number(*session.number).rightJustified(4, u'0');
    return u"S-"_s + QString::number(session.id);
}

QString ReportPayloads::journalDateTime(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return kNoValue;
    return time->toLocalTime().toString(u"dd/MM/yyyy HH:mm"_s);
}
