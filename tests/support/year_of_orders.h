#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// A year of a busy restaurant, written through the till's own repositories: 365 business days of
// eight shifts each (2,920 sessions), 200,000 orders with about 800,000 lines (tables, take-away,
// and deliveries to customers whose names, phones and addresses a search finds), every order
// acknowledged by the back office (its server number set, its operation gone from the outbox).
// Today's eight shifts are open: the member's holds 84 orders, and 528 orders of the year are still
// to be paid. Benches measure what staff wait for on such a file.
//
// Making it takes minutes, so it is made once and kept (ZANTO_BENCH_DATA names the folder, else
// "bench-data" beside the build folder's programs) and copied into each data folder that uses it.
class YearOfOrders final
{
public:
    static constexpr int days = 365;
    static constexpr int shiftsPerDay = 8;
    static constexpr int orders = 200000;
    static constexpr int memberOrdersToday = 84;
    static constexpr int openOrders = 528;
    static constexpr qint64 memberId = 7;

    // The file's today: its open shifts started at 10:00 UTC that day, its newest order is at noon.
    [[nodiscard]] static QDateTime now();
    // The signed-in member (a cashier): the staff map the till keeps.
    [[nodiscard]] static Json member();
    // Texts that searches of today's shifts find: a customer's name, the start of phone numbers, a
    // server ticket number and the start of local ticket numbers.
    [[nodiscard]] static QStringList searches();

    // Puts the year's database file into the data folder (making it first when it is not kept).
    static void copyInto(const QString &dataDirectory);
    [[nodiscard]] static QString keptFile();

private:
    static void make(const QString &dataDirectory);
};
