#pragma once

#include "core/json.h"
#include "till/cart_state.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

// The rules of scheduling a take-away or delivery order, without widgets: the slot settings, the
// five proposed times, the bounds of the exact-time pickers, the tight-schedule check and how a
// scheduled time is shown. Times are the server's clock as the terminal approximates it.
class SchedulePlanner final
{
public:
    static constexpr int kDefaultSlotMinutes = 15;
    static constexpr int kDefaultMaxAdvanceDays = 2;
    static constexpr int kProposalCount = 5;
    // The kitchen needs the estimate plus this margin before the first proposal.
    static constexpr int kLeadMinutes = 5;
    // A time whose print time is not at least this far ahead asks for confirmation.
    static constexpr int kTightMarginSeconds = 60;

    struct Settings
    {
        int slotMinutes = kDefaultSlotMinutes;
        int maxAdvanceDays = kDefaultMaxAdvanceDays;
    };

    // "settings" / "scheduled_orders" of the terminal configuration. A slot below 1 minute counts
    // as 15 (it divides the estimate), a negative advance as 0; values beyond a day's minutes or a
    // year's days are unreadable and take the default.
    [[nodiscard]] static Settings settingsFrom(const Json &terminalConfig);

    // What the preparation estimate of a cart is asked with: each line's "item_id" (null without
    // one) and "quantity".
    [[nodiscard]] static Json estimateLines(const CartState &cart);

    // The smallest multiple of the slot that is at least estimate + 5 minutes, and at least one slot.
    [[nodiscard]] static qint64 firstOffsetMinutes(int preparationMinutes, int slotMinutes);
    // now + first offset, then one slot further each time.
    [[nodiscard]] static QList<QDateTime> proposals(const QDateTime &now, int preparationMinutes,
                                                    int slotMinutes);

    // When the preparation ticket of a time would print: the time less the estimate.
    [[nodiscard]] static QDateTime printTime(const QDateTime &scheduled, int preparationMinutes);
    // Whether the time leaves the kitchen too little time (its ticket would print at once).
    [[nodiscard]] static bool isTight(const QDateTime &scheduled, int preparationMinutes,
                                      const QDateTime &now);

    // Day/month hour:minute, with the year first when it is not the current local year.
    [[nodiscard]] static QString formatSchedule(const QDateTime &scheduled, const QDateTime &now);
    // "dans N min · impression vers <time>" or "dans N min · impression immédiate".
    [[nodiscard]] static QString proposalSubtitle(const QDateTime &proposal, const QDateTime &now,
                                                  int preparationMinutes);
    // The text of the tight-schedule question.
    [[nodiscard]] static QString tightMessage(int preparationMinutes);

    // Exact-time pickers: the date may run from today to now + the advance in days; the initial
    // date and time are the cart's scheduled time, else now (date) and now + one slot (time).
    [[nodiscard]] static QDate firstDate(const QDateTime &now);
    [[nodiscard]] static QDate lastDate(const QDateTime &now, int maxAdvanceDays);
    [[nodiscard]] static QDate initialDate(const std::optional<QDateTime> &scheduled, const QDateTime &now);
    [[nodiscard]] static QTime initialTime(const std::optional<QDateTime> &scheduled, const QDateTime &now,
                                           int slotMinutes);
    // The picked day at the picked hour and minute (seconds 0), local time; a time the clocks skip
    // is taken as they read it, the length of the skip later.
    [[nodiscard]] static QDateTime combine(const QDate &date, const QTime &time);
};
