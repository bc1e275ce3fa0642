/*
 * Opens the split, table-pick and details dialogs over a seeded database, to render them for
 * screenshots and to check what the details dialog shows and offers. The fixture stores one order
 * and reads it back whenever a test needs a row to hand to a dialog. The dialogs fill themselves
 * after they are built, so checks on loaded content wait first, through isLoaded(), isLoading() or
 * a button that appears with the data. The details tests keep the result of showOverlay(), close
 * the dialog, and await that result before the window and the fixture go out of scope.
 */
#include "session/staff_controller.h"
#include "data/local/app_state_repository.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/database_helpers.h"
#include "support/orders_fixture.h"
#include "support/screenshots.h"
#include "support/shell_fixture.h"
#include "ui/kit/main_window.h"
#include "ui/settlement/order_details_dialog.h"
#include "ui/orders/split_order_dialog.h"
#include "ui/orders/table_pick_dialog.h"

#include "core/money.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct DialogsFixture : ShellFixture
{
    QString orderUuid;

    DialogsFixture()
    {
        // The services are used from the next statement on, so they have to be made first.
        makeServices();
        // Staff 7 starts as a cashier, the role under which the details test expects to see
        // checkout and the kitchen button. The order's waiterId below is the same id.
        await(services->staff().set(Json{{"id", 7}, {"name", "Amal"}, {"role", "cashier"}}));
        await(services->settings().setPreparationPrintMode(u"local"_s));
        // Two of these ids are used again: 4 is the order's table, and 8 gives the table_pick_8
        // button the screenshots wait for.
        const std::pair<qint64, QString> tables[] = {{4, u"Terrasse 4"_s}, {6, u"Salle 6"_s}, {8, u"Bar"_s}};
        for (const auto &[id, name] : tables) {
            ZantoTablesCompanion table;
            table.id = id;
            table.code = u"T"_s + QString::number(id);
            table.name = name;
            await(database.insert(database.zantoTables(), table));
        }
        for (const auto &[id, name] : {std::pair{5, u"Sans sucre"_s}, std::pair{6, u"Menthe fraîche"_s}}) {
            ItemOptionsCompanion option;
            option.id = qint64(id);
            option.menuId = qint64(1);
            option.name = name;
            await(database.insert(database.itemOptions(), option));
        }
        OrderInput input;
        // The first line's options 5 and 6 are the ids inserted just above.
        input.items = {cartLine(1, u"Thé à la menthe"_s, 2, 1500, {5, 6}), cartLine(2, u"Tajine poulet citron"_s, 1, 8500),
                       cartLine(3, u"Jus d’orange pressé"_s, 3, 2000)};
        input.items[1].comment = u"Bien cuit, sans olives"_s;
        input.tableId = 4;
        input.waiterId = 7;
        input.paymentStatus = u"unpaid"_s;
        input.preparationPrintMode = u"auto"_s;
        orderUuid = await(services->orders().createOrder(input));
        // The note and the server number go onto the stored row once the order exists, since the
        // update needs its uuid. The details test reads the note back behind the prefix "Note: ".
        OrdersCompanion note;
        note.note = std::optional<QString>(u"Client pressé, servir vite"_s);
        note.serverNumber = std::optional<qint64>(42);
        updateStoredOrder(database, orderUuid, note);
    }
    // Reads the row at each call, so the result is a snapshot: a copy taken before a change to the
    // database keeps the old values, and a call after it gives the new ones.
    Order order()
    {
        return orderHeld(database, orderUuid);
    }
};

// Every visible control of the dialog has a name a screen reader can say.
QStringList unnamedControls(QWidget *root)
{
    QStringList unnamed;
    for (QWidget *child : root->findChildren<QWidget *>()) {
        // Check boxes and push buttons are QAbstractButtons too, so the two casts cover them as
        // well as combo boxes; labels and plain containers are passed over.
        const bool control = qobject_cast<QAbstractButton *>(child) || qobject_cast<QComboBox *>(child);
        // isVisibleTo(root) leaves out controls hidden inside the dialog without needing the
        // dialog itself to be on screen. A control with no object name still adds an entry, so the
        // list is not empty and the test fails, though the message is blank there.
        if (control && child->isVisibleTo(root) && child->accessibleName().isEmpty())
            unnamed << child->objectName();
    }
    return unnamed;
}

} // namespace

// Renders three dialogs in turn, each with a settle callback that brings it to its final state.
// The callbacks also gather unnamed controls into one list, which is checked once at the end, so a
// single run reports those of all three dialogs.
TEST(OrderDialogs, Screenshots)
{
    DialogsFixture f;
    ScreenshotOptions options;
    // A plain pointer: the fixture keeps the services, and as it is declared first it outlives the
    // options.
    options.services = f.services.get();
    QStringList unnamed;

    ScreenshotOptions splitOptions = options;
    splitOptions.settle = [&](QWidget *shown) {
        auto *dialog = qobject_cast<SplitOrderDialog *>(shown);
        // A failed ASSERT in this lambda leaves only the lambda, not the test, so the later
        // dialogs are still rendered after the failure is recorded.
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !dialog->isLoading() && dialog->tablePicker()->count() == 4; }));
        // One line partly chosen, one whole.
        const auto &items = dialog->selection().items();
        dialog->findChild<QCheckBox *>(u"split_tick_"_s + QString::number(items[2].id))->click();
        // The click replaces the rows, and the old ones wait for deferred deletion under the same
        // object names. Deleting them now keeps the next findChild from returning a button of a
        // row that is on its way out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dialog->findChild<QAbstractButton *>(u"split_plus_"_s + QString::number(items[0].id))->click();
        // The rows the click replaced go, and the new ones are laid out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settleLayouts();
        unnamed << unnamedControls(dialog);
    };
    const QStringList split = renderScreenshots(
        u"orders_split_dialog"_s,
        [&](MainWindow &window) -> QWidget * {
            return new SplitOrderDialog(&window, f.database, f.order(), f.services->strings(),
                                        [](qint64 cents) { return Money::format(cents, u"MAD"_s); });
        },
        splitOptions);
    EXPECT_TRUE(split.isEmpty()) << split.join(u", "_s).toStdString();

    ScreenshotOptions pickOptions = options;
    pickOptions.settle = [&](QWidget *shown) {
        // Table 8 is the last one the fixture inserts; its button shows that the list has been
        // filled.
        ASSERT_TRUE(waitUntil([&] { return shown->findChild<QAbstractButton *>(u"table_pick_8"_s) != nullptr; }));
        settleLayouts();
        unnamed << unnamedControls(shown);
    };
    const QStringList pick = renderScreenshots(
        u"orders_merge_table_dialog"_s,
        [&](MainWindow &window) -> QWidget * {
            return new TablePickDialog(&window, f.database, f.services->strings());
        },
        pickOptions);
    EXPECT_TRUE(pick.isEmpty()) << pick.join(u", "_s).toStdString();

    ScreenshotOptions detailsOptions = options;
    detailsOptions.settle = [&](QWidget *shown) {
        auto *dialog = qobject_cast<ZantoOrderDetailsDialog *>(shown);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(waitUntil([&] { return dialog->isLoaded(); }));
        settleLayouts();
        unnamed << unnamedControls(dialog);
    };
    const QStringList details = renderScreenshots(
        u"orders_details_dialog"_s,
        [&](MainWindow &window) -> QWidget * {
            // The three callbacks do nothing but are not empty, because a button whose callback is
            // missing is hidden, as the next test checks for the labels button.
            ZantoOrderDetailsDialog::Actions actions{[] {}, [] {}, [] {}, true};
            const AppStrings strings = f.services->strings();
            return new ZantoOrderDetailsDialog(&window, *f.services, f.order(), strings, u"MAD"_s, strings.table() + u" 4"_s,
                                               actions);
        },
        detailsOptions);
    EXPECT_TRUE(details.isEmpty()) << details.join(u", "_s).toStdString();
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u", "_s).toStdString();
}

// Follows one order through the dialog: loaded content, a change of role, sending to the kitchen,
// checkout, and a second opening. The steps build on each other, since the second opening depends
// on whether the send succeeded.
TEST(OrderDetailsDialog, ShowsTheLinesAndOffersTheKitchenOnlyUntilTheTicketIsOut)
{
    DialogsFixture f;
    MainWindow window;
    window.resize(1366, 768);
    window.show();
    int checkouts = 0;
    ZantoOrderDetailsDialog::Actions actions{[&] { ++checkouts; }, [] {}, {}, true};
    auto *dialog = new ZantoOrderDetailsDialog(&window, *f.services, f.order(), f.services->strings(), u"MAD"_s,
                                               u"Terrasse 4"_s, actions);
    // Becomes null if the dialog is deleted on closing, so it can be tested after the overlay
    // ends, when the raw pointer may no longer be used.
    QPointer<ZantoOrderDetailsDialog> alive(dialog);
    auto showing = showOverlay(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->isLoaded(); }));
    EXPECT_EQ(dialog->contentBox()->size(), QSize(460, 460));
    EXPECT_EQ(dialog->findChild<QLabel *>(u"details_option_0"_s)->text(), u"Sans sucre"_s);
    EXPECT_EQ(dialog->findChildren<QLabel *>(u"details_option_0"_s).size(), 2);
    EXPECT_EQ(dialog->findChild<QLabel *>(u"details_comment_1"_s)->text(), u"Bien cuit, sans olives"_s);
    EXPECT_EQ(dialog->findChild<QLabel *>(u"details_note"_s)->text(), u"Note: Client pressé, servir vite"_s);
    EXPECT_EQ(dialog->findChild<QLabel *>(u"details_lines_damaged"_s), nullptr) << "sound lines";
    // Only the two ends of the summary are checked, the place and the payment state; what stands
    // between them is left open.
    EXPECT_TRUE(dialog->findChild<QLabel *>(u"details_summary"_s)->text().startsWith(u"Terrasse 4 · "_s));
    EXPECT_TRUE(dialog->findChild<QLabel *>(u"details_summary"_s)->text().endsWith(u" · Impayées"_s));
    EXPECT_FALSE(dialog->findChild<QPushButton *>(u"details_print_now"_s)->isVisible()) << "an open order";
    EXPECT_FALSE(dialog->findChild<QPushButton *>(u"details_print_labels"_s)->isVisible()) << "no callback";
    // The pointer is kept through the role changes and the send, so the test relies on the button
    // being hidden and shown again, not rebuilt.
    auto *kitchen = dialog->findChild<QPushButton *>(u"details_send_to_preparation"_s);
    ASSERT_TRUE(kitchen->isVisible());

    // A waiter loses checkout and the kitchen as soon as the rights change.
    await(f.services->staff().set(Json{{"id", 7}, {"role", "waiter"}}));
    // Nothing waits between the role change and these checks: the dialog has to have followed by
    // the time set() completes.
    EXPECT_FALSE(dialog->findChild<QPushButton *>(u"details_checkout"_s)->isVisible());
    EXPECT_FALSE(kitchen->isVisible());
    await(f.services->staff().set(Json{{"id", 7}, {"role", "cashier"}}));
    ASSERT_TRUE(kitchen->isVisible());

    // No printer: the ticket waits in the print outbox, which counts as sent to preparation.
    QSignalSpy sent(dialog, &ZantoOrderDetailsDialog::sendFinished);
    kitchen->click();
    ASSERT_TRUE(waitUntil([&] { return sent.size() == 1; }));
    // The signal's first argument says whether the send succeeded. Both outcomes are accepted,
    // each with its own rule for the button.
    if (sent.front().front().toBool()) {
        ASSERT_TRUE(waitUntil([&] { return dialog->isLoaded(); }));
        EXPECT_FALSE(kitchen->isVisible());
    } else {
        EXPECT_TRUE(kitchen->isVisible()) << "a failed print keeps the button";
    }

    auto *checkout = dialog->findChild<QPushButton *>(u"details_checkout"_s);
    ASSERT_TRUE(checkout->isVisible());
    checkout->click();
    await(std::move(showing));
    EXPECT_EQ(checkouts, 1);
    // Either a deleted dialog or one that is merely closed passes.
    EXPECT_FALSE(alive && alive->isOpen()) << "the dialog closes before its action runs";

    // Reopened after the ticket went out, the kitchen stays away.
    if (sent.front().front().toBool()) {
        // The row is read afresh here, so the new dialog starts from the order as it stands after
        // the send. The spy keeps its own record and can be read although the first dialog has
        // closed.
        auto *again = new ZantoOrderDetailsDialog(&window, *f.services, f.order(), f.services->strings(), u"MAD"_s,
                                                  u"Terrasse 4"_s, actions);
        auto second = showOverlay(again);
        ASSERT_TRUE(waitUntil([&] { return again->isLoaded(); }));
        EXPECT_FALSE(again->findChild<QPushButton *>(u"details_send_to_preparation"_s)->isVisible());
        again->reject();
        await(std::move(second));
    }
}

// An order whose lines were found disagreeing with it shows the lines found under its own total, and
// says that they do not match it.
TEST(OrderDetailsDialog, AnOrderWhoseLinesAreDamagedSaysSo)
{
    DialogsFixture f;
    MainWindow window;
    window.resize(1366, 768);
    window.show();
    Order order = f.order();
    // Only this copy is marked; the stored lines stay whole, so the warning has to come from the
    // flag on the row handed in.
    order.linesDamaged = true;
    auto *dialog = new ZantoOrderDetailsDialog(&window, *f.services, order, f.services->strings(), u"MAD"_s,
                                               u"Terrasse 4"_s, {});
    auto showing = showOverlay(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->isLoaded(); }));
    const QLabel *warning = dialog->findChild<QLabel *>(u"details_lines_damaged"_s);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->text(), f.services->strings().orderLinesDamaged());
    EXPECT_TRUE(warning->isVisibleTo(dialog));
    // Plain text keeps Qt from reading the message as markup.
    EXPECT_EQ(warning->textFormat(), Qt::PlainText);
    dialog->reject();
    await(std::move(showing));
}

// The order's row is handed to the dialog as it stood before a line was lost; the lines are read
// when it opens. The warning is decided from what that read finds, at the first look: whether the
// read finds the lines unlike the order's count (and marks it), or the count was lowered with them.
TEST(OrderDetailsDialog, TheFirstLookAtAnOrderWhoseLinesWereJustLostSaysSo)
{
    // Each entry pairs a trace name with SQL to run right after the delete. In the second case the
    // stored count and the lines found agree again, so comparing those two alone would not reveal
    // the loss.
    const std::pair<const char *, const char *> losses[] = {
        {"a line deleted, the count left as it was", ""},
        {"a line deleted, the count lowered with it", "UPDATE orders SET line_count = line_count - 1;"},
    };
    for (const auto &[name, count] : losses) {
        SCOPED_TRACE(name);
        // A new fixture for each case, so the second one starts from an order with all its lines.
        DialogsFixture f;
        MainWindow window;
        window.resize(1366, 768);
        window.show();
        const Order handed = f.order();
        executeSql(f.database, u"DELETE FROM order_items WHERE name = 'Tajine poulet citron';"_s + QString::fromUtf8(count));
        auto *dialog = new ZantoOrderDetailsDialog(&window, *f.services, handed, f.services->strings(), u"MAD"_s,
                                                   u"Terrasse 4"_s, {});
        auto showing = showOverlay(dialog);
        ASSERT_TRUE(waitUntil([&] { return dialog->isLoaded(); }));
        // Names are numbered by the lines found: with the tajine gone from position 1, the juice
        // moves up from 2 to 1.
        EXPECT_EQ(dialog->findChild<QLabel *>(u"details_name_1"_s)->text(), u"Jus d’orange pressé"_s);
        const QLabel *warning = dialog->findChild<QLabel *>(u"details_lines_damaged"_s);
        ASSERT_NE(warning, nullptr);
        EXPECT_EQ(warning->text(), f.services->strings().orderLinesDamaged());
        dialog->reject();
        await(std::move(showing));
    }
}

// On a 400 by 600 window the box is 360 by 330, against 460 by 460 at 1366 by 768. The size is
// checked without waiting for isLoaded(), so it must be settled when the overlay is shown, before
// the lines are known to be there.
TEST(OrderDetailsDialog, NarrowAndShortScreensShrinkTheContent)
{
    DialogsFixture f;
    MainWindow window;
    window.resize(400, 600);
    window.show();
    auto *dialog = new ZantoOrderDetailsDialog(&window, *f.services, f.order(), f.services->strings(), u"MAD"_s,
                                               u"Terrasse 4"_s, {});
    auto showing = showOverlay(dialog);
    EXPECT_EQ(dialog->contentBox()->size(), QSize(360, 330));
    dialog->reject();
    await(std::move(showing));
}

