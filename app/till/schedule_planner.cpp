/*
 * Computes the times of a scheduled order with static functions that keep no state and read no
 * clock: those that depend on the current time take it as an argument. The slot from
 * settingsFrom() is meant for firstOffsetMinutes() and proposals(), which count forward from now.
 * printTime() counts back from a chosen time by the preparation estimate, and both isTight() and
 * proposalSubtitle() build on it. combine() joins a picked date and time into one local instant.
 */
#include "till/schedule_planner.h"

#include "data/sync/terminal_config.h"

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kMaxSlotMinutes = 24 * 60;
constexpr qint64 kMaxAdvanceDays = 366;

QString twoDigits(int value)
{
    return u"%1"_s.arg(value, 2, 10, QChar(u'0'));
}
} // namespace

SchedulePlanner::Settings SchedulePlanner::settingsFrom(const Json &terminalConfig)
{
    // Each level is checked to be present and an object before it is indexed, as the const
    // operator[] must not be given a missing key. An empty object stands in otherwise, so the
    // lookups below find nothing and the defaults stay.
    const Json settings = terminalConfig.is_object() && terminalConfig.contains("settings")
                                  && terminalConfig["settings"].is_object()
                              ? terminalConfig["settings"]
                              : Json::object();
    const Json scheduled = settings.contains("scheduled_orders") && settings["scheduled_orders"].is_object()
                               ? settings["scheduled_orders"]
                               : Json::object();
    Settings result;
    if (const std::optional<qint64> slot = TerminalConfig::integer(scheduled, "slot_minutes")) {
        // A slot of 0 becomes 15 and 1440 is kept, while 1441 matches neither branch and leaves
        // the default. The cast to int comes after the bounds check, so it cannot truncate.
        if (*slot < 1)
            result.slotMinutes = kDefaultSlotMinutes;
        else if (*slot <= kMaxSlotMinutes)
            result.slotMinutes = static_cast<int>(*slot);
    }
    if (const std::optional<qint64> days = TerminalConfig::integer(scheduled, "max_advance_days")) {
        // An advance of -1 becomes 0 and 366 is kept; 367 leaves the default of 2.
        if (*days < 0)
            result.maxAdvanceDays = 0;
        else if (*days <= kMaxAdvanceDays)
            result.maxAdvanceDays = static_cast<int>(*days);
    }
    return result;
}

Json SchedulePlanner::estimateLines(const CartState &cart)
{
    Json lines = Json::array();
    for (const CartLineModel &line : cart.lines) {
        Json entry = Json::object();
        entry["item_id"] = line.itemId ? Json(*line.itemId) : Json(nullptr);
        entry["quantity"] = line.quantity;
        lines.push_back(std::move(entry));
    }
    return lines;
}

qint64 SchedulePlanner::firstOffsetMinutes(int preparationMinutes, int slotMinutes)
{
    // The slot is a divisor below, so a value under 1 is replaced before any arithmetic.
    const qint64 slot = slotMinutes < 1 ? kDefaultSlotMinutes : slotMinutes;
    // Adding slot - 1 makes the division round up. An estimate of 12 with a slot of 15 gives 12 +
    // 5 + 14 = 31, then 31 / 15 = 2 and an offset of 30; an estimate of 10 gives 29 / 15 = 1 and
    // exactly 15.
    const qint64 needed = static_cast<qint64>(preparationMinutes) + kLeadMinutes + slot - 1;
    // Whole-number quotient, the remainder dropped (towards zero, as the estimate may be odd).
    const qint64 offset = (needed / slot) * slot;
    // A negative estimate can bring the quotient to 0 or below: -30 with a slot of 15 gives -11 /
    // 15 = 0. The first proposal still lies one slot ahead.
    return offset < slot ? slot : offset;
}

QList<QDateTime> SchedulePlanner::proposals(const QDateTime &now, int preparationMinutes, int slotMinutes)
{
    // The slot is corrected here as well because it is also the step between proposals; a step of
    // 0 would repeat one time.
    const qint64 slot = slotMinutes < 1 ? kDefaultSlotMinutes : slotMinutes;
    const qint64 first = firstOffsetMinutes(preparationMinutes, static_cast<int>(slot));
    QList<QDateTime> times;
    // With an estimate of 12 and a slot of 15 the proposals lie 30, 45, 60, 75 and 90 minutes
    // after now.
    for (int i = 0; i < kProposalCount; ++i)
        times << now.addSecs((first + i * slot) * 60);
    return times;
}

QDateTime SchedulePlanner::printTime(const QDateTime &scheduled, int preparationMinutes)
{
    // Widened before the multiplication, so the seconds are computed in 64 bits.
    return scheduled.addSecs(-static_cast<qint64>(preparationMinutes) * 60);
}

bool SchedulePlanner::isTight(const QDateTime &scheduled, int preparationMinutes, const QDateTime &now)
{
    // The limit itself counts as tight. At 12:00:00 with an estimate of 20 minutes, 12:21:00 is
    // tight and 12:21:01 is not.
    return !(printTime(scheduled, preparationMinutes) > now.addSecs(kTightMarginSeconds));
}

QString SchedulePlanner::formatSchedule(const QDateTime &scheduled, const QDateTime &now)
{
    const QDateTime local = scheduled.toLocalTime();
    const QString text = twoDigits(local.date().day()) + u'/' + twoDigits(local.date().month()) + u' '
                         + twoDigits(local.time().hour()) + u':' + twoDigits(local.time().minute());
    // Both years are read in local time, so the prefix follows the calendar staff see: in December
    // 2030, 5 January 2031 at 08:05 shows as "2031 05/01 08:05".
    if (local.date().year() != now.toLocalTime().date().year())
        return QString::number(local.date().year()) + u' ' + text;
    return text;
}

QString SchedulePlanner::proposalSubtitle(const QDateTime &proposal, const QDateTime &now,
                                          int preparationMinutes)
{
    // Whole minutes, the rest dropped: 29 minutes 59 seconds shows as 29.
    const qint64 minutes = now.secsTo(proposal) / 60;
    const QDateTime printAt = printTime(proposal, preparationMinutes);
    // This compares with now itself, without the margin of isTight(), so a print time 30 seconds
    // ahead still shows its hour although isTight() holds.
    const QString printing = printAt > now ? u"impression vers "_s + formatSchedule(printAt, now)
                                           : u"impression immédiate"_s;
    return u"dans "_s + QString::number(minutes) + u" min · "_s + printing;
}

QString SchedulePlanner::tightMessage(int preparationMinutes)
{
    return u"Le temps de préparation estimé est d’environ "_s + QString::number(preparationMinutes)
           + u" minutes (articles + commandes en cours). Le ticket de préparation serait donc imprimé "
             u"immédiatement. Choisissez une heure plus tardive ou continuez."_s;
}

QDate SchedulePlanner::firstDate(const QDateTime &now)
{
    return now.toLocalTime().date();
}

QDate SchedulePlanner::lastDate(const QDateTime &now, int maxAdvanceDays)
{
    // The days are added to the local date-time, so the limit follows local calendar days and not
    // blocks of 24 hours from UTC.
    return now.toLocalTime().addDays(maxAdvanceDays < 0 ? 0 : maxAdvanceDays).date();
}

QDate SchedulePlanner::initialDate(const std::optional<QDateTime> &scheduled, const QDateTime &now)
{
    return (scheduled ? *scheduled : now).toLocalTime().date();
}

QTime SchedulePlanner::initialTime(const std::optional<QDateTime> &scheduled, const QDateTime &now,
                                   int slotMinutes)
{
    const QDateTime base = scheduled ? *scheduled : now.addSecs(static_cast<qint64>(slotMinutes) * 60);
    const QTime time = base.toLocalTime().time();
    return QTime(time.hour(), time.minute());
}

QDateTime SchedulePlanner::combine(const QDate &date, const QTime &time)
{
    const QTime minute(time.hour(), time.minute(), 0);
    const QDateTime local(date, minute, Qt::LocalTime);
    if (local.isValid() || !date.isValid() || !minute.isValid())
        return local;
    // An hour the clocks skip (a spring-forward gap, a skipped midnight) has no instant: Qt leaves
    // the date-time invalid, and an invalid time compares as already passed. It is read with the
    // offset in force before the skip, as the clocks read it: 00:30 on a day that starts at 01:00
    // is 01:30, 02:30 on a day that jumps from 02:00 to 03:00 is 03:30.
    const QDateTime wall(date, minute, Qt::UTC);
    // Offsets from UTC are shorter than a day, so this instant lies before the skip in any zone.
    // For 02:30 skipped between +01:00 and +02:00 it finds +01:00; 02:30 at +01:00 is 01:30 UTC,
    // which the local clock shows as 03:30.
    const int before = wall.addDays(-1).toLocalTime().offsetFromUtc();
    return QDateTime(date, minute, Qt::OffsetFromUTC, before).toLocalTime();
}
