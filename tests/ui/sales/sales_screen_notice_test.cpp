// ctest-parts: 2
#include "core/detached.h"
#include "i18n/app_strings.h"
#include "providers.h"
#include "session/staff_controller.h"
#include "support/await.h"
#include "support/database_helpers.h"
#include "support/notice_taps.h"
#include "support/printer_notice.h"
#include "support/rect_print.h"
#include "support/screenshots.h"
#include "support/shell_fixture.h"
#include "support/taps.h"
#include "support/wait_until.h"
#include "till/cart_controller.h"
#include "till/paid_sale_keeper.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/page.h"
#include "ui/kit/snack_bar.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/theme.h"
#include "ui/language_dialog.h"
#include "ui/sales/cart_panel.h"
#include "ui/sales/item_grid.h"
#include "ui/sales/sales_screen.h"
#include "ui/sales/sales_screen_controller.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QHash>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The orders screen under the sales screen.
class BasePage final : public Page
{
public:
    using Page::Page;
};

constexpr qint64 kMenu = 5;
constexpr qint64 kStarters = 10;
constexpr qint64 kMains = 20;

// A till at one size and in one language, with a small menu: five starters that fit on the grid
// without scrolling, and thirty mains that scroll.
struct NoticeFixture : ShellFixture
{
    MainWindow window;

    NoticeFixture(QSize size, const QString &language)
    {
        makeServices();
        services->setLocale(language);
        window.resize(size);
        window.messenger()->setDefaultDurations(std::chrono::hours(1), std::chrono::hours(1));
        (void)waitUntil([this] { return services->cart().isRestored(); });
        addCatalogue();
    }
    ~NoticeFixture()
    {
        if (Navigator *navigator = window.navigator()) {
            while (navigator->canPop())
                navigator->pop();
        }
        (void)waitForBackgroundWork(*services);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        services->setLocale(u"fr"_s);
        LanguageDirection::apply(Qt::LeftToRight);
    }

    void addCategory(qint64 id, const QString &name, qint64 sort)
    {
        CategoriesCompanion category;
        category.id = id;
        category.menuId = kMenu;
        category.name = name;
        category.sortOrder = sort;
        await(database.insert(database.categories(), category));
    }
    void addItem(qint64 id, qint64 category, const QString &name)
    {
        ItemsCompanion item;
        item.id = id;
        item.menuId = kMenu;
        item.categoryId = category;
        item.name = name;
        item.priceCents = std::optional<qint64>(2000 + id);
        item.unit = u"piece"_s;
        item.optionIdsJson = u"[]"_s;
        item.sortOrder = id;
        await(database.insert(database.items(), item));
    }
    void addCatalogue()
    {
        MenusCompanion menu;
        menu.id = kMenu;
        menu.name = u"La carte"_s;
        await(database.insert(database.menus(), menu));
        addCategory(kStarters, u"Entrées"_s, 1);
        addCategory(kMains, u"Plats"_s, 2);
        const QStringList starters{u"Harira"_s, u"Salade marocaine"_s, u"Zaalouk"_s, u"Briouates au fromage"_s,
                                   u"Pastilla au poulet"_s};
        for (int i = 0; i < starters.size(); ++i)
            addItem(100 + i, kStarters, starters[i]);
        for (int i = 0; i < 30; ++i)
            addItem(200 + i, kMains, u"Plat du jour "_s + QString::number(i + 1));
    }

    SalesScreen *open()
    {
        window.navigator()->push(new BasePage());
        auto *screen = new SalesScreen(*services);
        screen->controller().setSyncInterval(std::chrono::milliseconds(600000));
        window.navigator()->push(screen);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        return screen;
    }
    bool showsCategory(SalesScreen *screen, std::optional<qint64> category, int count)
    {
        const bool shown = waitUntil([&] {
            return services->cart().state().menuId == std::optional<qint64>(kMenu)
                && services->cart().state().categoryId == category && screen->itemGrid()->itemCount() == count;
        });
        settleLayouts();
        return shown;
    }
    [[nodiscard]] qint64 inCart() const { return services->cart().state().itemCount(); }
    // Four starters, two of each, as the cart holds them when the next customer orders.
    void fillCart()
    {
        services->cart().clear();
        services->cart().selectMenu(kMenu);
        const QStringList dishes{u"Harira"_s, u"Salade marocaine"_s, u"Zaalouk"_s, u"Briouates au fromage"_s};
        for (int i = 0; i < dishes.size(); ++i) {
            CartLineModel line;
            line.itemId = 100 + i;
            line.name = dishes[i];
            line.unitPriceCents = std::optional<qint64>(2100 + i);
            line.menuId = std::optional<qint64>(kMenu);
            line.quantity = 2;
            services->cart().addItem(line);
        }
    }
};

// The part of a tile the grid shows, in window coordinates; the tile is scrolled into view first.
QRect shownTile(ItemGrid *grid, int row)
{
    const QModelIndex index = grid->model()->index(row, 0);
    grid->scrollTo(index);
    settleLayouts();
    const QRect tile = grid->visualRect(index) & grid->viewport()->rect();
    return tile.translated(grid->viewport()->mapTo(grid->window(), QPoint(0, 0)));
}

// Where a finger aimed at a tile may land: its middle and near each corner.
QList<QPoint> pointsOf(const QRect &tile)
{
    const QRect inner = tile.adjusted(4, 4, -4, -4);
    return {inner.center(), inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight()};
}

} // namespace

// The printer notice of the last sale stays until closed while the next order is taken: staff pick
// a category whose dishes fit on the grid, and every tap on every tile, wherever on it the finger
// lands, adds its dish, at every size of the till and in both languages.
TEST(SalesScreenUnderThePrinterNotice, EveryTileAddsItsDishAfterTheCategoryChanges)
{
    Theme::apply(*qApp);
    for (const ScreenshotShot &shot : screenshotShots()) {
        SCOPED_TRACE(shot.trace());
        NoticeFixture f(shot.size, shot.language);
        const AppStrings strings = AppStrings::of(shot.language);
        f.services->cart().selectMenu(kMenu);
        f.services->cart().selectCategory(kMains);
        SalesScreen *screen = f.open();
        ASSERT_TRUE(f.showsCategory(screen, kMains, 30));
        SnackBar *notice = showPrinterNotice(f.window.messenger(), strings);
        ASSERT_NE(notice, nullptr);
        settleLayouts();

        f.services->cart().selectCategory(kStarters);
        ASSERT_TRUE(f.showsCategory(screen, kStarters, 5));
        ItemGrid *grid = screen->itemGrid();
        // Where each finger lands is looked at before any tap: a tap changes the cart, and the
        // screen with it.
        for (int row = 0; row < grid->itemCount(); ++row) {
            for (const QPoint &at : pointsOf(shownTile(grid, row)))
                EXPECT_TRUE(taps::lands(&f.window, grid->viewport(), at))
                    << "a finger at " << at.x() << ',' << at.y() << " aimed at " << grid->itemAt(row).name.toStdString()
                    << " lands on " << qPrintable(f.window.childAt(at)->objectName());
        }
        qint64 expected = f.inCart();
        for (int row = 0; row < grid->itemCount(); ++row) {
            const QRect tile = shownTile(grid, row);
            ASSERT_FALSE(tile.isEmpty()) << grid->itemAt(row).name.toStdString();
            for (const QPoint &at : pointsOf(tile)) {
                taps::at(&f.window, at);
                if (f.inCart() == expected + 1)
                    ++expected;
                else
                    ADD_FAILURE() << "a tap at " << at.x() << ',' << at.y() << " on "
                                  << grid->itemAt(row).name.toStdString() << " added nothing";
            }
        }
        auto *header = screen->findChild<QLabel *>(u"cart_header"_s);
        ASSERT_NE(header, nullptr);
        EXPECT_TRUE(waitUntil([&] { return header->text() == strings.cart() + u" (%1)"_s.arg(expected); }))
            << header->text().toStdString();
        EXPECT_EQ(f.window.messenger()->current(), notice) << "the notice stays until it is closed";
    }
}

// "Paramètres" in the notice, tapped while a dialog of the sales screen is open, brings the settings
// over the dialog; the dialog waits under them, as staff left it, and is back once they close.
TEST(SalesScreenUnderThePrinterNotice, SettingsFromTheNoticeComeOverAnOpenDialog)
{
    Theme::apply(*qApp);
    NoticeFixture f(QSize(1024, 768), u"fr"_s);
    await(f.services->staff().set(Json{{"id", 1}, {"name", "Gérant"}, {"role", "manager"}}));
    SalesScreen *screen = f.open();
    ASSERT_TRUE(waitUntil([&] { return screen->controller().backgroundWork().isTimerActive(); }));
    await(screen->controller().printerNotices().notify());
    SnackBar *notice = f.window.messenger()->current();
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(notice->hasAction());

    runDetached(showLanguageDialog(screen, *f.services));
    OverlayDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = f.window.findChild<OverlayDialog *>();
        return dialog && dialog->isOpen() && dialog->isVisible();
    }));
    settleLayouts();
    QPointer<OverlayDialog> language(dialog);
    QPushButton *action = notice->actionButton();
    ASSERT_TRUE(taps::lands(&f.window, action, action->mapTo(&f.window, action->rect().center())))
        << "the notice's action is within reach over the dialog";
    taps::on(action);

    Page *settings = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        settings = f.window.navigator()->currentPage();
        return settings && settings != screen;
    }));
    settleLayouts();
    EXPECT_FALSE(OverlayDialog::covers(settings)) << "the settings lie under the dialog";
    const QList<QAbstractButton *> controls = settings->findChildren<QAbstractButton *>();
    int reached = 0;
    for (QAbstractButton *control : controls) {
        if (!control->isVisible())
            continue;
        const QPoint centre = control->mapTo(&f.window, control->rect().center());
        if (f.window.rect().contains(centre) && taps::lands(&f.window, control, centre))
            ++reached;
        else if (f.window.rect().contains(centre))
            ADD_FAILURE() << control->objectName().toStdString() << " cannot be tapped";
    }
    EXPECT_GT(reached, 0);

    f.window.navigator()->pop();
    ASSERT_TRUE(waitUntil([&] { return f.window.navigator()->currentPage() == screen; }));
    settleLayouts();
    ASSERT_FALSE(language.isNull()) << "the dialog waited under the settings";
    EXPECT_TRUE(language->isOpen());
    EXPECT_TRUE(language->isVisible());
    EXPECT_TRUE(OverlayDialog::covers(screen->itemGrid()));
    language->done(OverlayDialog::Dismissed);
}

// The printer notice stays while staff open the settings from the menu; its "Paramètres", tapped
// then, goes back to those settings (from a page of theirs too) rather than stacking a second
// screen of them: one back leaves the settings.
TEST(SalesScreenUnderThePrinterNotice, SettingsFromTheNoticeOverTheSettingsOpenNoSecondOne)
{
    Theme::apply(*qApp);
    for (const bool subPage : {false, true}) {
        SCOPED_TRACE(subPage ? "a page of the settings on top" : "the settings on top");
        NoticeFixture f(QSize(1024, 768), u"fr"_s);
        await(f.services->staff().set(Json{{"id", 1}, {"name", "Gérant"}, {"role", "manager"}}));
        SalesScreen *screen = f.open();
        ASSERT_TRUE(waitUntil([&] { return screen->controller().backgroundWork().isTimerActive(); }));
        await(screen->controller().printerNotices().notify());
        SnackBar *notice = f.window.messenger()->current();
        ASSERT_NE(notice, nullptr);
        ASSERT_TRUE(notice->hasAction());

        Navigator *navigator = f.window.navigator();
        runDetached(screen->openSettings());
        Page *settings = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            settings = navigator->currentPage();
            return settings && settings != screen;
        }));
        const int depth = navigator->depth();
        if (subPage) {
            navigator->push(new BasePage());
            ASSERT_EQ(navigator->depth(), depth + 1);
        }
        settleLayouts();
        ASSERT_EQ(f.window.messenger()->current(), notice) << "the notice stays over the settings";
        QPushButton *action = notice->actionButton();
        ASSERT_TRUE(taps::lands(&f.window, action, taps::placeOf(action).center()));
        taps::on(action);
        settleLayouts();
        EXPECT_EQ(navigator->depth(), depth);
        EXPECT_EQ(navigator->currentPage(), settings);

        navigator->back();
        EXPECT_TRUE(waitUntil([&] { return navigator->currentPage() == screen; })) << "one back leaves the settings";
    }
}

// The printer notice of the last sale stays until closed while the next order is taken, raised
// where the sales screen has no free place for it: the cart keeps in view at most a line fewer,
// and every control of the cart panel ("+", "−", "Vider", "Encaisser"...), tapped at its centre,
// does what it does without the notice.
TEST(SalesScreenUnderThePrinterNotice, EveryControlOfTheCartDoesWhatItDoesWithoutTheNotice)
{
    Theme::apply(*qApp);
    for (const auto &[size, language] : tapSizesAndLanguages()) {
        NoticeFixture f(size, language);
        const auto open = [&f](MainWindow &window) -> QWidget * {
            f.fillCart();
            window.navigator()->push(new BasePage());
            auto *screen = new SalesScreen(*f.services);
            screen->controller().setSyncInterval(std::chrono::milliseconds(600000));
            window.navigator()->push(screen);
            EXPECT_TRUE(waitUntil([screen] { return screen->findChild<QWidget *>(u"cart_line_tile"_s) != nullptr; }));
            settle(f.database);
            settleLayouts();
            return screen->cartPanel();
        };
        const auto cart = [&f]() -> QString {
            // What the tap started (a line written, a dialog reading the day's hours) ends first.
            for (int round = 0; round < 3; ++round) {
                settle(f.database);
                settleLayouts();
            }
            QStringList lines;
            for (const CartLineModel &line : f.services->cart().state().lines)
                lines << line.name + u" x"_s + QString::number(line.quantity);
            return u"cart: "_s + lines.join(u", "_s);
        };
        // The lines' buttons and the panel's.
        EXPECT_TRUE(tapsDoTheSameUnderTheNotice(
            {.size = size, .language = language, .open = open, .notice = showPrinterNoticeOver, .outcome = cart}, 6));
    }
}

namespace {

// Where each shown control and list of the screen stands in the window.
struct Placed
{
    QString name;
    QRect place;
};
QHash<QWidget *, Placed> controlPlaces(QWidget *screen)
{
    QHash<QWidget *, Placed> places;
    for (QWidget *widget : screen->findChildren<QWidget *>()) {
        if (widget->isVisible()
            && (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QAbstractScrollArea *>(widget)))
            places.insert(widget, {widget->objectName(), taps::placeOf(widget)});
    }
    return places;
}

QStringList movedSince(const QHash<QWidget *, Placed> &before, QWidget *screen)
{
    QStringList moved;
    const QHash<QWidget *, Placed> now = controlPlaces(screen);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QRect at = now.value(it.key()).place;
        if (at != it.value().place)
            moved << u"%1 from %2,%3 %4x%5 to %6,%7 %8x%9"_s.arg(it.value().name)
                         .arg(it.value().place.x()).arg(it.value().place.y())
                         .arg(it.value().place.width()).arg(it.value().place.height())
                         .arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height());
    }
    return moved;
}

} // namespace

// The drawer's outcome, a notice that goes by itself after 4 seconds, comes over a filled cart:
// no control of the screen moves, and a finger aimed at "Encaisser", "En attente", "Envoyer en
// préparation" or "Vider" just before it came lands there, at every size of the till in French
// and Arabic. The notice makes no room: only one that stays until closed may.
TEST(SalesScreenUnderAPlainNotice, NoControlMovesAndTheCartsButtonsAnswerTheirTap)
{
    Theme::apply(*qApp);
    for (const ScreenshotShot &shot : screenshotShots()) {
        SCOPED_TRACE(shot.trace());
        NoticeFixture f(shot.size, shot.language);
        const AppStrings strings = AppStrings::of(shot.language);
        f.fillCart();
        SalesScreen *screen = f.open();
        ASSERT_TRUE(waitUntil([screen] { return screen->findChild<QWidget *>(u"cart_line_tile"_s) != nullptr; }));
        settle(f.database);
        settleLayouts();
        QList<QPushButton *> buttons;
        for (const QString &name : {u"cart_checkout"_s, u"cart_hold"_s, u"cart_send"_s, u"cart_clear"_s}) {
            auto *button = screen->findChild<QPushButton *>(name);
            ASSERT_NE(button, nullptr) << name.toStdString();
            ASSERT_TRUE(button->isVisible()) << name.toStdString();
            buttons << button;
        }
        const QHash<QWidget *, Placed> before = controlPlaces(screen);

        SnackBar *notice = f.window.messenger()->showSnackBar(strings.drawerOpened());
        ASSERT_NE(notice, nullptr);
        settleLayouts();
        ASSERT_TRUE(f.window.messenger()->currentExpires());
        EXPECT_EQ(f.window.noticeRoom(), 0) << "a notice that goes by itself makes no room";
        EXPECT_EQ(movedSince(before, screen).join(u"; "_s).toStdString(), "");
        for (QPushButton *button : std::as_const(buttons)) {
            const QRect place = taps::placeOf(button);
            EXPECT_TRUE(taps::lands(&f.window, button, place.center()))
                << button->text().toStdString() << " at " << place.center().x() << ',' << place.center().y()
                << ": the tap lands on "
                << qPrintable(f.window.childAt(place.center()) ? f.window.childAt(place.center())->objectName()
                                                                : u"nothing"_s);
            EXPECT_FALSE(notice->geometry().intersects(place)) << button->text().toStdString();
        }
        f.window.messenger()->hideCurrent();
        settleLayouts();
        EXPECT_EQ(movedSince(before, screen).join(u"; "_s).toStdString(), "") << "nothing moves when it goes";
    }
}

namespace {
namespace waiting_payment_banner {

const QString kRefuseOrders = u"CREATE TRIGGER banner_refuse_orders BEFORE INSERT ON orders "
                              u"BEGIN SELECT RAISE(ABORT, 'disque plein'); END"_s;

// The cart as it was paid by card while the database refused its order, the payment left to the
// till by the cashier: it waits for its record, tried again alone every few milliseconds.
void leavePaidCartWaiting(NoticeFixture &f)
{
    PaidSaleKeeper &keeper = f.services->paidSales();
    keeper.setIntervals({std::chrono::milliseconds(20), std::chrono::milliseconds(100)});
    executeSql(f.database, kRefuseOrders);
    const CartState paid = f.services->cart().state();
    const auto kept = await(keeper.takeSale(PaidSaleKeeper::Sale{
        paid, SaleRecorder::Taker{}, PaymentOutcome{PaymentMethod::card, 0, paid.totalCents(), {}, {}, {}}, false, {}}));
    const auto leaveIt = [](std::exception_ptr) -> QCoro::Task<bool> { co_return false; };
    EXPECT_FALSE(await(keeper.record(kept, leaveIt)).has_value());
}

} // namespace waiting_payment_banner
} // namespace

// A card payment the database refused waits for its record, said in a banner, while the next
// order is taken. The till records it by itself as soon as the database takes it, whenever that
// is, and the banner goes: no control of the cart moves then (its lines' "+" and "−",
// "Encaisser", "En attente", "Envoyer en préparation", "Vider"), nor its list, and a finger aimed
// at one just before lands on it, at every size of the till in French and Arabic. The banner
// comes and goes at the same place, so its coming moves nothing either.
TEST(SalesScreenWithAPaymentWaiting, NoControlOfTheCartMovesWhenThePaymentIsRecorded)
{
    Theme::apply(*qApp);
    for (const ScreenshotShot &shot : screenshotShots()) {
        SCOPED_TRACE(shot.trace());
        NoticeFixture f(shot.size, shot.language);
        f.fillCart();
        waiting_payment_banner::leavePaidCartWaiting(f);
        ASSERT_EQ(f.services->paidSales().waiting().size(), 1u);
        f.fillCart();
        SalesScreen *screen = f.open();
        auto *banner = screen->findChild<QWidget *>(u"sales_kept_payment_banner"_s);
        ASSERT_NE(banner, nullptr);
        ASSERT_TRUE(waitUntil([screen, banner] {
            return banner->isVisible() && screen->findChild<QWidget *>(u"cart_line_tile"_s) != nullptr;
        }));
        settle(f.database);
        settleLayouts();
        CartPanel *cart = screen->cartPanel();
        const QHash<QWidget *, Placed> before = controlPlaces(cart);
        // The controls a finger reaches now: a line scrolled out of the list is not one.
        QList<QAbstractButton *> buttons;
        for (QAbstractButton *button : cart->findChildren<QAbstractButton *>()) {
            if (before.contains(button) && taps::lands(&f.window, button, before.value(button).place.center()))
                buttons << button;
        }
        // The four actions and a line's "+" and "−" at least.
        ASSERT_GE(buttons.size(), 6);

        executeSql(f.database, u"DROP TRIGGER banner_refuse_orders"_s);
        ASSERT_TRUE(waitUntil([&f, banner] { return f.services->paidSales().waiting().empty() && !banner->isVisible(); }));
        settle(f.database);
        settleLayouts();
        EXPECT_EQ(f.inCart(), 8) << "the next order stays in the cart";
        EXPECT_EQ(movedSince(before, cart).join(u"; "_s).toStdString(), "");
        for (QAbstractButton *button : std::as_const(buttons)) {
            const QPoint aimed = before.value(button).place.center();
            EXPECT_TRUE(taps::lands(&f.window, button, aimed))
                << button->objectName().toStdString() << " at " << aimed.x() << ',' << aimed.y()
                << ": the tap lands on "
                << qPrintable(f.window.childAt(aimed) ? f.window.childAt(aimed)->objectName() : u"nothing"_s);
        }
    }
}
