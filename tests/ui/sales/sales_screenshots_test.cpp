#include "session/staff_controller.h"
#include "data/local/settings_repository.h"
#include "providers.h"
#include "session/terminal_config_controller.h"
#include "support/await.h"
#include "support/screenshots.h"
#include "support/shell_fixture.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/main_window.h"
#include "ui/sales/cart_controller.h"
#include "ui/sales/destination_dialog.h"
#include "ui/sales/item_grid.h"
#include "ui/sales/option_picker_dialog.h"
#include "ui/sales/sales_screen.h"
#include "ui/sales/sales_screen_controller.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct ShotFixture : ShellFixture
{
    ShotFixture()
    {
        makeServices();
        (void)QTest::qWaitFor([this] { return services->cart().isRestored(); }, ioWait(5000));
    }
    ~ShotFixture()
    {
        (void)waitForBackgroundWork();
        LanguageDirection::apply(Qt::LeftToRight);
    }

    void fill()
    {
        MenusCompanion menu;
        menu.id = 5;
        menu.name = u"Carte"_s;
        await(database.insert(database.menus(), menu));
        const QStringList categories{u"Entrées"_s, u"Plats du jour"_s, u"Boissons chaudes"_s, u"حلويات"_s};
        for (int i = 0; i < categories.size(); ++i) {
            CategoriesCompanion category;
            category.id = i + 1;
            category.menuId = 5;
            category.name = categories[i];
            category.sortOrder = i;
            await(database.insert(database.categories(), category));
        }
        const QStringList items{u"Harira"_s, u"Salade marocaine"_s, u"Tajine de poulet aux olives et citron confit"_s,
                                u"Couscous royal"_s, u"Pastilla"_s, u"Thé à la menthe"_s, u"Café noir"_s,
                                u"كعب الغزال"_s, u"Olives (au poids)"_s, u"Msemen"_s, u"Jus d’orange"_s,
                                u"Brochettes"_s};
        for (int i = 0; i < items.size(); ++i) {
            ItemsCompanion item;
            item.id = 100 + i;
            item.menuId = 5;
            item.categoryId = std::optional<qint64>(1 + i % 4);
            item.name = items[i];
            item.priceCents = std::optional<qint64>(1500 + 750 * i);
            item.sortOrder = i;
            item.unit = i == 8 ? u"kg"_s : u"piece"_s;
            item.optionIdsJson = i == 2 ? u"[1, 2, 3]"_s : u"[]"_s;
            await(database.insert(database.items(), item));
        }
        const std::pair<QString, qint64> options[] = {
            {u"Supplément fromage"_s, 150}, {u"Sans sauce"_s, -50}, {u"Grande portion"_s, 1000}};
        for (int i = 0; i < 3; ++i) {
            ItemOptionsCompanion option;
            option.id = i + 1;
            option.menuId = 5;
            option.name = options[i].first;
            option.priceDeltaCents = options[i].second;
            await(database.insert(database.itemOptions(), option));
        }
        for (int i = 1; i <= 8; ++i) {
            ZantoTablesCompanion table;
            table.id = i;
            table.code = u"T"_s + QString::number(i);
            table.name = (i % 2 ? u"Terrasse "_s : u"Salle "_s) + QString::number(i);
            await(database.insert(database.zantoTables(), table));
        }
        SessionsCompanion session;
        session.id = 1;
        session.number = std::optional<qint64>(12);
        session.waiterId = std::optional<qint64>(7);
        session.status = u"open"_s;
        await(database.insert(database.sessions(), session));
        BusinessDaysCompanion day;
        day.id = 3;
        day.date = u"2026-03-14"_s;
        day.status = u"open"_s;
        await(database.insert(database.businessDays(), day));
        await(services->staff().set(Json{{"id", 7}, {"name", "Amal Benali"}, {"role", "manager"}}));

        CartController &cart = services->cart();
        cart.selectMenu(5);
        const auto line = [](qint64 id, const QString &name, qint64 price, qint64 quantity) {
            CartLineModel model;
            model.itemId = id;
            model.name = name;
            model.unitPriceCents = price;
            model.menuId = 5;
            model.quantity = quantity;
            return model;
        };
        cart.addItem(line(100, u"Harira"_s, 1500, 2));
        CartLineModel tajine = line(102, u"Tajine de poulet aux olives et citron confit"_s, 3000, 1);
        tajine.optionIds = {1, 3};
        tajine.optionLabels = {u"Supplément fromage"_s, u"Grande portion"_s};
        tajine.comment = u"Bien cuit, sans coriandre"_s;
        cart.addItem(tajine);
        cart.addItem(line(105, u"Thé à la menthe"_s, 1500, 3));
        cart.selectTable(3);
        cart.selectCustomer(std::nullopt, u"0612345678"_s, u"Salma"_s, false);
    }
};

void expectNoProblems(const QStringList &problems)
{
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

// The rows of a dialog's list that its scroll area shows only in part. A tall portrait screen has
// the room for every row: none may be cut there.
QStringList cutRows(QWidget *shown, const QString &listName)
{
    QStringList cut;
    auto *list = shown->window()->findChild<QScrollArea *>(listName);
    if (!list || !list->widget())
        return {u"no list "_s + listName};
    const QRect viewport = list->viewport()->rect();
    for (QWidget *row : list->widget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!row->isVisible())
            continue;
        const QRect box(row->mapTo(list->viewport(), QPoint(0, 0)), row->size());
        if (!viewport.contains(box))
            cut << row->objectName() + u" at "_s + QString::number(box.top()) + u".."_s
                       + QString::number(box.bottom()) + u" of "_s + QString::number(viewport.height());
    }
    return cut;
}

} // namespace

TEST(Screenshots, SalesScreen)
{
    ShotFixture f;
    f.fill();
    ScreenshotOptions options;
    options.services = f.services.get();
    options.settle = [](QWidget *shown) {
        auto *screen = qobject_cast<SalesScreen *>(shown);
        if (screen)
            (void)QTest::qWaitFor([screen] { return screen->itemGrid()->itemCount() > 0; }, ioWait(5000));
        QTest::qWait(200);
    };
    expectNoProblems(renderScreenshots(u"sales_screen"_s, [&f]() -> QWidget * {
        auto *screen = new SalesScreen(*f.services);
        screen->controller().setSyncInterval(std::chrono::milliseconds(600000));
        return screen;
    }, options));
}

TEST(Screenshots, SalesDialogs)
{
    ShotFixture f;
    f.fill();
    ScreenshotOptions options;
    options.services = f.services.get();
    QStringList cut;
    const auto settleWholeRows = [&cut](const QString &list) {
        return [&cut, list](QWidget *shown) {
            QTest::qWait(150);
            const QSize screen = shown->window()->size();
            if (screen.height() > screen.width())
                cut += cutRows(shown, list);
        };
    };
    options.settle = settleWholeRows(u"option_picker_scroll"_s);
    expectNoProblems(renderScreenshots(u"sales_option_picker"_s, [&f](MainWindow &window) -> QWidget * {
        std::vector<ItemOption> offered;
        const std::pair<QString, qint64> rows[] = {
            {u"Supplément fromage"_s, 150}, {u"Sans sauce"_s, -50}, {u"Grande portion"_s, 1000},
            {u"Sans oignons"_s, 0}, {u"Double viande"_s, 1500}, {u"Piment à part"_s, 0}};
        for (int i = 0; i < 6; ++i) {
            ItemOption option{};
            option.id = i + 1;
            option.name = rows[i].first;
            option.priceDeltaCents = rows[i].second;
            option.isActive = true;
            offered.push_back(option);
        }
        const AppStrings strings = f.services->strings();
        auto *dialog = new OptionPickerDialog(&window, u"Tajine de poulet"_s, offered, strings,
                                              [](qint64 cents) -> QString { return QString::number(cents / 100.0, 'f', 2) + u" MAD"_s; });
        dialog->toggle(1, true);
        dialog->setCommentShown(true);
        dialog->setBuiltInKeyboardShown(true);
        return dialog;
    }, options));
    options.settle = settleWholeRows(u"destination_list"_s);
    expectNoProblems(renderScreenshots(u"sales_destination"_s, [&f](MainWindow &window) -> QWidget * {
        return new DestinationDialog(&window, f.services->database(), f.services->strings(), true);
    }, options));
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}
