/*
 * Runs the catalogue screen in a real window over a local database and checks its two photo
 * switches and the choice of a menu. A switch value is read from the sync state when the screen
 * opens and written back on a toggle; a chosen menu goes from the selector dialog into the cart
 * and on to the app state. Tests prepare the database before opening the screen, and wait for
 * stored values because the writes finish after the click.
 */
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/screenshots.h"
#include "support/shell_fixture.h"
#include "support/taps.h"
#include "ui/kit/icons.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/theme.h"
#include "till/cart_controller.h"
#include "ui/sales/catalog_screen.h"
#include "ui/sales/menu_selector_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct CatalogFixture : ShellFixture
{
    // Being a member of the derived struct, the window is destroyed before the services and the
    // database of ShellFixture that its screens use.
    MainWindow window;

    CatalogFixture()
    {
        makeServices();
        window.resize(1366, 768);
        (void)waitUntil([this] { return services->cart().isRestored(); });
    }
    // The layout direction applies to the whole application, so a right-to-left run would
    // otherwise carry over into the next test.
    ~CatalogFixture() { LanguageDirection::apply(Qt::LeftToRight); }

    std::optional<QString> stored(const QString &key)
    {
        const auto &table = database.syncStateEntries();
        auto row = await(database.select(table).where(table.key == key).getSingleOrNull());
        // No row gives nullopt, which keeps a value never stored apart from one stored as empty
        // text.
        return row ? std::optional<QString>(row->value) : std::nullopt;
    }
    std::optional<QString> appState(const QString &key)
    {
        // The same lookup in another table: the switches are kept in the sync state, the active
        // menu in the app state.
        const auto &table = database.appStateEntries();
        auto row = await(database.select(table).where(table.key == key).getSingleOrNull());
        return row ? std::optional<QString>(row->value) : std::nullopt;
    }
    void addMenu(qint64 id, const QString &name)
    {
        // Writes straight to the table, which also lets a test add a menu while the selector is
        // open.
        MenusCompanion row;
        row.id = id;
        row.name = name;
        await(database.insert(database.menus(), row));
    }
    CatalogScreen *open()
    {
        auto *screen = new CatalogScreen(*services);
        window.navigator()->push(screen);
        window.show();
        // Loading goes on after the push, so the flags are not to be read before this wait ends. A
        // timeout is recorded as a failure, but the screen is still returned.
        EXPECT_TRUE(waitUntil([screen] { return screen->isLoaded(); }));
        return screen;
    }
    // Null while no selector is open, so a wait for its rows has to test the pointer first.
    MenuSelectorDialog *selector() { return window.findChild<MenuSelectorDialog *>(); }
};

} // namespace

TEST(CatalogScreen, TheSwitchesStartFromTheStoredValuesAndAreStoredWhenToggled)
{
    CatalogFixture f;
    // Nothing stored: the configuration's default turns the photos off.
    await(f.services->settings().saveTerminalConfig(Json{{"settings", {{"show_product_images", false}}}}));
    CatalogScreen *screen = f.open();
    auto *photos = screen->findChild<QAbstractButton *>(u"catalog_photos_switch"_s);
    auto *without = screen->findChild<QAbstractButton *>(u"catalog_without_image_switch"_s);
    ASSERT_TRUE(photos && without);
    EXPECT_TRUE(photos->isVisible());
    EXPECT_FALSE(photos->isChecked());
    EXPECT_FALSE(screen->showProductImages());
    // The configuration above names the photos alone; this flag keeps its own default, which is
    // on.
    EXPECT_TRUE(without->isChecked());
    EXPECT_EQ(photos->accessibleName(), f.services->strings().productPhotos());
    EXPECT_EQ(without->accessibleName(), f.services->strings().productsWithoutImage());

    QTest::mouseClick(photos, Qt::LeftButton);
    EXPECT_TRUE(photos->isChecked());
    EXPECT_TRUE(screen->showProductImages());
    // The switch and the screen change at once, while the write follows later, so only the stored
    // value is waited for.
    ASSERT_TRUE(waitUntil([&] { return f.stored(u"zanto_show_product_images"_s) == u"1"_s; }));
    // Stored, it wins over the configuration.
    EXPECT_TRUE(await(f.services->settings().showProductImages()));

    QTest::mouseClick(without, Qt::LeftButton);
    EXPECT_FALSE(without->isChecked());
    ASSERT_TRUE(waitUntil([&] { return f.stored(u"zanto_show_products_without_image"_s) == u"0"_s; }));

    // Opened again, the screen reads what was stored.
    f.window.navigator()->pop();
    // Both flags now differ from their starting values, and the configuration still says off for
    // the photos, so a screen that fell back to the defaults would fail here.
    CatalogScreen *again = f.open();
    EXPECT_TRUE(again->showProductImages());
    EXPECT_FALSE(again->showProductsWithoutImage());
    EXPECT_TRUE(again->findChild<QAbstractButton *>(u"catalog_photos_switch"_s)->isChecked());
}

// Each line shows the symbol of what it sets: a menu book for the menu, a photo for the product
// photos, an image for the products without one.
TEST(CatalogScreen, EachLineShowsTheSymbolOfWhatItSets)
{
    CatalogFixture f;
    CatalogScreen *screen = f.open();
    // Takes the first label with a pixmap as the symbol. The chevron is skipped by name because it
    // is a pixmap label too; a missing row or symbol gives a null image.
    const auto symbolOf = [screen](const QString &line) -> QImage {
        auto *row = screen->findChild<QWidget *>(line);
        if (!row)
            return {};
        for (const QLabel *label : row->findChildren<QLabel *>()) {
            if (!label->pixmap().isNull() && label->objectName() != u"catalog_menu_chevron"_s)
                return label->pixmap().toImage();
        }
        return {};
    };
    const QImage menu = symbolOf(u"catalog_menu_row"_s);
    // Two null images compare equal, so without this check a missing symbol could match an icon
    // that failed to draw.
    ASSERT_FALSE(menu.isNull());
    EXPECT_EQ(menu, Icons::pixmap(Icon::MenuBook, Theme::onSurfaceVariant(), 24, Qt::LeftToRight).toImage());
    // Images are compared pixel by pixel, so colour and size must agree as well: 28 in the primary
    // colour for the switches, 24 in the muted one for the menu.
    EXPECT_EQ(symbolOf(u"catalog_photos"_s), iconFor(Icon::Photo, Theme::primary(), 28).pixmap(28, 28).toImage());
    EXPECT_EQ(symbolOf(u"catalog_without_image"_s),
              iconFor(Icon::Image, Theme::primary(), 28).pixmap(28, 28).toImage());

    // The menu selector's rows carry the menu book too, beside each menu's name.
    f.addMenu(3, u"Soir"_s);
    f.addMenu(5, u"Midi"_s);
    screen->findChild<QPushButton *>(u"catalog_menu_row"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return f.selector() && f.selector()->rows().size() == 2; }));
    const QImage book = iconFor(Icon::MenuBook, Theme::onSurfaceVariant()).pixmap(24, 24).toImage();
    // Without the icon font, different icons could come out alike and the comparison of the rows
    // would prove nothing.
    ASSERT_NE(book, iconFor(Icon::Restaurant, Theme::onSurfaceVariant()).pixmap(24, 24).toImage()) << "no icon font";
    for (QPushButton *row : f.selector()->rows()) {
        SCOPED_TRACE(row->text().toStdString());
        EXPECT_EQ(row->icon().pixmap(24, 24).toImage(), book);
    }
}

// A tap anywhere on a switch's line toggles it and stores the value, as a tap on the switch does:
// its title, its subtitle, its symbol, in either direction.
TEST(CatalogScreen, ATapAnywhereOnASwitchLineTogglesAndStoresIt)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        // Each direction gets its own window and database, so the second round does not start from
        // the value stored by the first.
        CatalogFixture f;
        LanguageDirection::apply(direction);
        CatalogScreen *screen = f.open();
        // The tap positions below are read from the widgets' geometry, which is right only once
        // the layouts have settled.
        settleLayouts();
        auto *row = screen->findChild<QWidget *>(u"catalog_photos"_s);
        auto *toggle = screen->findChild<QAbstractButton *>(u"catalog_photos_switch"_s);
        ASSERT_TRUE(row && toggle);
        const QRect line = taps::placeOf(row);
        // The symbol sits at the leading edge, so the tap lands 30 pixels in from the left, or
        // from the right when the layout is mirrored.
        const QPoint symbol(direction == Qt::LeftToRight ? line.left() + 30 : line.right() - 30, line.center().y());
        struct Case
        {
            QString name;
            QPoint at;
        };
        const Case cases[] = {
            {u"title"_s, taps::placeOf(screen->findChild<QWidget *>(u"catalog_photos_title"_s)).center()},
            {u"subtitle"_s, taps::placeOf(screen->findChild<QWidget *>(u"catalog_photos_subtitle"_s)).center()},
            {u"symbol"_s, symbol},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name.toStdString());
            // Each tap starts from the state the last one left. With nothing stored the photos are
            // on, so the three taps store 0, 1 and 0.
            const bool shown = screen->showProductImages();
            taps::at(&f.window, c.at);
            EXPECT_EQ(toggle->isChecked(), !shown);
            EXPECT_EQ(screen->showProductImages(), !shown);
            const QString value = shown ? u"0"_s : u"1"_s;
            // The write is awaited before the next tap, which could otherwise replace the value
            // before it was seen.
            EXPECT_TRUE(waitUntil([&] { return f.stored(u"zanto_show_product_images"_s) == value; }));
        }
    }
}

TEST(CatalogScreen, StoredValuesAreReadAsTheirFlags)
{
    struct Case
    {
        // Without a value no row is inserted, so the screen has to use its default.
        std::optional<QString> images;
        std::optional<QString> without;
        bool showImages;
        bool showWithout;
    };
    // Of these values only 0 turns a flag off; a missing row, 1 and a text such as yes leave it
    // on.
    const Case cases[] = {
        {std::nullopt, std::nullopt, true, true},
        {u"0"_s, u"0"_s, false, false},
        {u"1"_s, u"1"_s, true, true},
        {u"yes"_s, u""_s, true, true},
    };
    for (const Case &c : cases) {
        CatalogFixture f;
        SyncStateEntriesCompanion row;
        if (c.images) {
            row.key = u"zanto_show_product_images"_s;
            row.value = *c.images;
            await(f.database.insert(f.database.syncStateEntries(), row));
        }
        // The companion is reused for the second insert, so both its key and its value have to be
        // set again.
        if (c.without) {
            row.key = u"zanto_show_products_without_image"_s;
            row.value = *c.without;
            await(f.database.insert(f.database.syncStateEntries(), row));
        }
        CatalogScreen *screen = f.open();
        EXPECT_EQ(screen->showProductImages(), c.showImages);
        EXPECT_EQ(screen->showProductsWithoutImage(), c.showWithout);
    }
}

TEST(CatalogScreen, TheMenuIsChosenFromTheLocalMenus)
{
    CatalogFixture f;
    f.addMenu(3, u"Soir"_s);
    f.addMenu(5, u"Midi"_s);
    f.addMenu(8, u"Brunch"_s);
    CatalogScreen *screen = f.open();
    auto *subtitle = screen->findChild<QLabel *>(u"catalog_menu_subtitle"_s);
    EXPECT_EQ(subtitle->text(), u"—"_s);
    EXPECT_FALSE(screen->findChild<QPushButton *>(u"catalog_menu_row"_s)->accessibleName().isEmpty());

    // Cancel changes nothing.
    screen->findChild<QPushButton *>(u"catalog_menu_row"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return f.selector() && f.selector()->rows().size() == 3; }));
    f.selector()->findChild<QPushButton *>(u"menu_selector_cancel"_s)->click();
    // The dialog goes away some time after the click. Opening the next one too early could make
    // selector() find the old one.
    ASSERT_TRUE(waitUntil([&] { return !f.selector(); }));
    EXPECT_EQ(f.services->cart().state().menuId, std::nullopt);

    screen->findChild<QPushButton *>(u"catalog_menu_row"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return f.selector() && f.selector()->rows().size() == 3; }));
    QStringList names;
    for (QPushButton *row : f.selector()->rows()) {
        names << row->text();
        EXPECT_FALSE(row->isChecked());
        EXPECT_EQ(row->accessibleName(), row->text());
    }
    // The rows are sorted by name, not by id: ids 3, 5 and 8 were added as Soir, Midi and Brunch.
    EXPECT_EQ(names, (QStringList{u"Brunch"_s, u"Midi"_s, u"Soir"_s}));
    // The list follows the menus table while the dialog is open.
    f.addMenu(9, u"Apéro"_s);
    ASSERT_TRUE(waitUntil([&] { return f.selector()->rows().size() == 4; }));
    // Found by menu id, so the row is the right one wherever the new menu was placed in the list.
    f.selector()->findChild<QPushButton *>(u"menu_row_5"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return f.services->cart().state().menuId == 5; }));
    // The line shows the id of the menu in the cart, 5, and not its name, Midi.
    EXPECT_EQ(subtitle->text(), u"5"_s);
    ASSERT_TRUE(waitUntil([&] { return f.appState(u"active_menu"_s) == u"5"_s; }));

    // Choosing the menu already in the cart still clears the category.
    f.services->cart().selectCategory(12);
    screen->findChild<QPushButton *>(u"catalog_menu_row"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return f.selector() && f.selector()->rows().size() == 4; }));
    EXPECT_TRUE(f.selector()->findChild<QPushButton *>(u"menu_row_5"_s)->isChecked());
    EXPECT_FALSE(f.selector()->findChild<QPushButton *>(u"menu_row_3"_s)->isChecked());
    f.selector()->findChild<QPushButton *>(u"menu_row_5"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !f.services->cart().state().categoryId.has_value(); }));
    EXPECT_EQ(f.services->cart().state().menuId, std::optional<qint64>(5));

    // The row follows a change made elsewhere.
    f.services->cart().selectMenu(3);
    // Checked without a wait: the label must have changed by the time selectMenu returns.
    EXPECT_EQ(subtitle->text(), u"3"_s);
}

TEST(CatalogScreen, ClosedBeforeTheSettingsAreReadNothingHappens)
{
    CatalogFixture f;
    // Built by hand because open() waits for loading to end, while here the screen has to be
    // removed before that.
    auto *screen = new CatalogScreen(*f.services);
    QPointer<CatalogScreen> guard(screen);
    f.window.navigator()->push(screen);
    // The second page covers the screen, so it is removed from beneath the current page.
    f.window.navigator()->push(new Page());
    f.window.navigator()->removePage(screen);
    EXPECT_TRUE(waitUntil([&] { return !guard; }));
    // Lets the database work finish after the screen is gone, so that a late answer reaching for
    // the deleted screen would come up within this test.
    settle(f.database);
}
