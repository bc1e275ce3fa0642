/*
 * Builds a large database file once and hands out copies of it. copyInto() looks for the kept
 * file; when it is absent, make() writes one day after another through the till's repositories,
 * under a fake clock and a fixed random sequence, and the result is moved into place before it is
 * copied. The amounts in make() are derived from the header's constants. The draws depend on their
 * order, so one added or removed gives different orders and calls for a new kVersion.
 */
#include "support/year_of_orders.h"

#include "core/uuid_generator.h"
#include "data/local/orders_repository.h"
#include "data/local/zanto_database.h"
#include "data/sync/outbox_repository.h"
#include "support/await.h"
#include "support/env_guard.h"
#include "support/fake_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Bump when the file's content changes: a kept file of another version is made again.
constexpr int kVersion = 2;
constexpr int kTables = 40;
// Must be the name ZantoDatabase gives its file: copyInto() renames what make() wrote by this
// name, and puts the copy where a till will open it.
const char *const kFileName = "tillo_zanto.sqlite";

// The draws and staffName() use the lengths of these tables as plain numbers (12, 11, 5, and 10
// for the dishes), so a table that changes length needs those numbers changed too.
const char16_t *const kFirstNames[] = {u"Amine", u"Salma", u"Youssef", u"Nadia", u"Karim", u"Imane", u"Omar",
                                       u"Khadija", u"Hamza", u"Zineb", u"Mehdi", u"Sara"};
const char16_t *const kLastNames[] = {u"Alaoui", u"Benjelloun", u"El Idrissi", u"Tazi", u"Bennani", u"Chraibi",
                                      u"Fassi", u"Berrada", u"Lahlou", u"Squalli", u"Kettani"};
const char16_t *const kStreets[] = {u"rue des Orangers", u"boulevard d’Anfa", u"avenue Hassan II",
                                    u"rue Ibn Batouta", u"boulevard Zerktouni"};
struct Dish
{
    qint64 id;
    const char16_t *name;
    qint64 priceCents;
};
const Dish kDishes[] = {{1, u"Tajine de poulet aux olives et citron confit", 8500},
                        {2, u"Couscous royal aux sept légumes", 12000},
                        {3, u"Pastilla au poulet", 9500},
                        {4, u"Harira", 2500},
                        {5, u"Thé à la menthe", 1500},
                        {6, u"Jus d’orange pressé", 2000},
                        {7, u"Brochettes de kefta", 7000},
                        {8, u"Salade marocaine", 3000},
                        {9, u"Cornes de gazelle", 1800},
                        {10, u"Café noir", 1200}};

// Shared by the staff row and the member() map so that both give one name; the formula in
// staffName() would give id 7 another.
const QString kMember = u"Youssef Alaoui"_s;

QString staffName(qint64 id)
{
    if (id == YearOfOrders::memberId)
        return kMember;
    return QString::fromUtf16(kFirstNames[id % 12]) + u' ' + QString::fromUtf16(kLastNames[(id * 7) % 11]);
}

QString keptFolder()
{
    const QByteArray named = qgetenv("ZANTO_BENCH_DATA");
    const QString base = named.isEmpty() ? QCoreApplication::applicationDirPath() + u"/../bench-data"_s
                                         : QString::fromLocal8Bit(named);
    // The version is part of the folder's name, so a raised kVersion finds no kept file there and
    // leaves the older folder alone.
    return QDir(base).absoluteFilePath(u"year-of-orders-v"_s + QString::number(kVersion));
}

// A simple, repeatable sequence: the same file every time it is made.
struct Sequence
{
    // Must not be zero: shifts and xors of zero stay zero, and each draw would then be 0.
    quint64 state = 0x2545F4914F6CDD1DULL;
    // Answers 0 to bound - 1; bound must be above zero. The remainder is taken unsigned, so it
    // can't be negative.
    int next(int bound)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<int>(state % static_cast<quint64>(bound));
    }
};

} // namespace

QDateTime YearOfOrders::now()
{
    return QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
}

Json YearOfOrders::member()
{
    return Json{{"id", memberId}, {"name", toStd(kMember)}, {"role", "cashier"}, {"work_mode", "direct"}};
}

QStringList YearOfOrders::searches()
{
    // Today's orders are the year's last: their server numbers and ticket counters run up to
    // 200,000.
    return {u"Alaoui"_s, u"0661"_s, u"CMD-199800"_s, u"T3F9A-1995"_s};
}

QString YearOfOrders::keptFile()
{
    return keptFolder() + u'/' + QString::fromLatin1(kFileName);
}

void YearOfOrders::copyInto(const QString &dataDirectory)
{
    // The file is made in a subfolder and renamed only when complete, so an interrupted run leaves
    // nothing under the kept name; its leftovers are cleared by the next.
    if (!QFileInfo::exists(keptFile())) {
        QDir().mkpath(keptFolder());
        const QString making = keptFolder() + u"/making"_s;
        QDir(making).removeRecursively();
        QDir().mkpath(making);
        make(making);
        // QFile::rename and QFile::copy refuse to overwrite, hence the removal before each.
        QFile::remove(keptFile());
        if (!QFile::rename(making + u'/' + QString::fromLatin1(kFileName), keptFile()))
            qFatal("cannot keep the year of orders in %s", qPrintable(keptFolder()));
        QDir(making).removeRecursively();
    }
    const QString target = dataDirectory + u'/' + QString::fromLatin1(kFileName);
    QFile::remove(target);
    if (!QFile::copy(keptFile(), target))
        qFatal("cannot copy the year of orders into %s", qPrintable(dataDirectory));
    // The copy takes over the kept file's permissions; the till must be able to write to it even
    // if the kept one is read-only.
    QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void YearOfOrders::make(const QString &dataDirectory)
{
    std::fprintf(stderr, "Making a year of orders in %s (once; it is kept)...\n", qPrintable(keptFolder()));
    QElapsedTimer timer;
    timer.start();
    const QByteArray folderPath = dataDirectory.toLocal8Bit();
    // _openConnection() takes no path, so the variable must name the folder before the database is
    // opened.
    EnvGuard folder("TILLO_ZANTO_DATA_DIR", folderPath.constData());
    ZantoDatabase db(_openConnection());
    FakeClock clock(now().addDays(-(days - 1)));
    SystemUuidGenerator uuids;
    OutboxRepository outbox(db, uuids, clock);
    OrdersRepository repository(db, outbox, u"3f9a1c2e-7b4d-4e8f-9a0b-1c2d3e4f5a6b"_s, uuids, clock);

    await(db.transaction([&db](Connection &c) {
        for (qint64 id = 1; id <= 12; ++id) {
            StaffCompanion staff;
            staff.id = id;
            staff.name = staffName(id);
            staff.role = id == memberId ? u"cashier"_s : u"waiter"_s;
            insert(c, db.staff(), staff);
        }
        for (qint64 id = 1; id <= kTables; ++id) {
            ZantoTablesCompanion table;
            table.id = id;
            table.code = u"T"_s + QString::number(id);
            table.name = (id <= 24 ? u"Salle "_s : u"Terrasse "_s) + QString::number(id);
            insert(c, db.zantoTables(), table);
        }
    }));

    Sequence random;
    const int todayOrders = shiftsPerDay * memberOrdersToday;
    // 8 * 84 = 672 orders fall on today and 199,328 on the 364 days before.
    const int pastOrders = orders - todayOrders;
    const int pastDays = days - 1;
    // Left unpaid on earlier days, one a day, so that 528 are still to be paid today.
    const int todayOpen = todayOrders / 4;
    // 672 / 4 = 168 unpaid today leaves 528 - 168 = 360, one on each of the first 360 days.
    const int pastOpen = openOrders - todayOpen;
    const QDate first = now().date().addDays(-(days - 1));
    int written = 0;
    for (int day = 0; day < days; ++day) {
        const bool today = day == days - 1;
        const QDate date = first.addDays(day);
        const QDateTime opening(date, QTime(10, 0), Qt::UTC);
        await(db.transaction([&db, day, date, opening](Connection &c) {
            BusinessDaysCompanion businessDay;
            businessDay.id = qint64(day + 1);
            businessDay.clientUuid = u"day-"_s + QString::number(day + 1);
            businessDay.date = date.toString(Qt::ISODate);
            businessDay.status = u"open"_s;
            insert(c, db.businessDays(), businessDay);
            for (int shift = 0; shift < shiftsPerDay; ++shift) {
                SessionsCompanion session;
                // Ids run on without gaps: day 0 has sessions 1 to 8, the last day 2913 to 2920.
                // The closing update below relies on this.
                const qint64 id = qint64(day) * shiftsPerDay + shift + 1;
                session.id = id;
                session.number = std::optional<qint64>(id);
                session.waiterId = std::optional<qint64>(shift + 1);
                session.openedAt = std::optional<QDateTime>(opening);
                session.status = u"open"_s;
                insert(c, db.sessions(), session);
            }
        }));

        // The remainder is spread over the first days: 199,328 / 364 is 547 with 220 over, so days
        // 0 to 219 get 548 orders and the other past days 547.
        const int count = today ? todayOrders : pastOrders / pastDays + (day < pastOrders % pastDays ? 1 : 0);
        // Today's orders run from the shifts' opening to noon; other days until 23:00.
        const qint64 span = today ? 2 * 3600 : 13 * 3600;
        std::vector<QCoro::Task<QString>> pending;
        pending.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            // Today's orders go round the eight waiters in turn, which gives each exactly 84, the
            // member included; on past days the waiter is drawn.
            const qint64 waiter = today ? 1 + i % shiftsPerDay : 1 + random.next(shiftsPerDay);
            // Today's positions 3, 7, 11 and so on fall to waiters 4 and 8, so the member's own
            // orders today are paid.
            const bool unpaid = today ? i % 4 == 3 : (day < pastOpen && i == count / 2);
            OrderInput input;
            input.waiterId = waiter;
            // Half the draws give a table, 5 to 7 leave the order take-away with neither table nor
            // delivery, 8 is a courier and 9 the restaurant's own driver.
            const int kind = random.next(10);
            if (kind < 5) {
                input.tableId = 1 + random.next(kTables);
            } else if (kind >= 8) {
                const bool courier = kind == 8;
                input.delivery.deliveryMethodId = courier ? 1 : 2;
                input.delivery.deliveryMethodKey = courier ? u"coursier"_s : u"own"_s;
                input.delivery.deliveryMethodName = courier ? u"Coursier"_s : u"Livreur du restaurant"_s;
                input.delivery.deliveryCustomerName = QString::fromUtf16(kFirstNames[random.next(12)]) + u' '
                                             + QString::fromUtf16(kLastNames[random.next(11)]);
                input.delivery.deliveryPhone = (random.next(2) ? u"0661"_s : u"0770"_s) + QString::number(100000 + random.next(900000));
                input.delivery.deliveryAddress = QString::number(1 + random.next(120)) + u' '
                                        + QString::fromUtf16(kStreets[random.next(5)]) + u", Casablanca"_s;
            }
            const int lines = 1 + random.next(7);
            for (int line = 0; line < lines; ++line) {
                const Dish &dish = kDishes[random.next(10)];
                CartLine cartLine;
                cartLine.menuItemId = dish.id;
                cartLine.menuId = 1;
                cartLine.name = QString::fromUtf16(dish.name);
                cartLine.unitPriceCents = dish.priceCents;
                cartLine.quantity = 1 + random.next(2);
                input.items.push_back(cartLine);
            }
            qint64 total = 0;
            for (const CartLine &line : input.items)
                total += line.lineTotalCents();
            if (!unpaid) {
                input.paymentStatus = u"paid"_s;
                const int method = random.next(3);
                input.paymentMethod = method == 0 ? u"cash"_s : method == 1 ? u"card"_s : u"mixed"_s;
                input.cashCents = method == 0 ? total : method == 2 ? total / 2 : 0;
                // The card takes what the cash leaves, so the parts add up to the total: a mixed
                // 9700 becomes 4850 and 4850.
                input.cardCents = total - input.cashCents;
            }
            // Spaced evenly, the last of today's 672 lies 7200 * 671 / 672 = 7189 seconds after
            // ten, just before noon. A QCoro task starts running at the call, so the clock is set
            // first.
            clock.set(opening.addSecs(span * i / std::max(count, 1)));
            // Each order is a job of its own; the day's jobs queue up and are awaited together.
            pending.push_back(repository.createOrder(std::move(input)));
        }
        // The day is closed only after this, so its orders are recorded while their shifts are
        // open.
        for (QCoro::Task<QString> &task : pending)
            (void)await(std::move(task));
        written += count;
        if (!today) {
            const QDateTime closing(date, QTime(23, 30), Qt::UTC);
            await(db.transaction([&db, day, closing](Connection &c) {
                SessionsCompanion closed;
                closed.status = u"closed"_s;
                closed.closedAt = std::optional<QDateTime>(closing);
                update(c, db.sessions(), closed,
                       db.sessions().id > qint64(day) * shiftsPerDay && db.sessions().id <= qint64(day + 1) * shiftsPerDay);
                BusinessDaysCompanion closedDay;
                closedDay.status = u"closed"_s;
                update(c, db.businessDays(), closedDay, db.businessDays().id == qint64(day + 1));
            }));
        }
        if (day % 30 == 0)
            std::fprintf(stderr, "  %d orders, %lld s\n", written, static_cast<long long>(timer.elapsed() / 1000));
    }

    // What the back office made of every order: its number, and the operation gone.
    await(db.run([](Connection &c) {
        // The file is later moved and copied alone, so the checkpoint brings the write-ahead log
        // into it and empties the log; without that, recent writes could be left behind.
        c.executeScript(u"UPDATE orders SET server_id = rowid, server_number = rowid;"
                        "DELETE FROM outbox;"
                        "PRAGMA wal_checkpoint(TRUNCATE);"_s);
    }));
    db.close();
    std::fprintf(stderr, "Made %d orders in %lld s.\n", written, static_cast<long long>(timer.elapsed() / 1000));
}
