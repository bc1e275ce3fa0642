#include "support/printer_notice.h"
#include "support/rect_print.h"
#include "support/screenshots.h"
#include "support/taps.h"
#include "support/wait_until.h"
#include "ui/kit/buttons.h"
#include "ui/kit/clamped_text.h"
#include "ui/kit/icons.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/page.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/tap_frame.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

namespace {
class SnackBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        window.show();
        messenger()->setDefaultDurations(40ms, 60ms);
    }
    SnackBarMessenger *messenger() { return window.messenger(); }
    QList<SnackBar *> visibleBars()
    {
        QList<SnackBar *> bars;
        for (SnackBar *bar : window.findChildren<SnackBar *>(u"snackBar"_qs)) {
            if (bar->isVisible())
                bars.append(bar);
        }
        return bars;
    }
    bool goesAway() { return waitUntil([&] { return messenger()->current() == nullptr; }); }

    MainWindow window;
};

// The printer's notice, with its two lines and its "Paramètres"; the notice on screen after it.
SnackBar *showPrinterNotice(MainWindow &window, std::function<void()> onSettings = [] {})
{
    showDismissibleSnackBar(window.messenger(), u"Fermer"_qs,
                            u"Imprimante injoignable\nLe ticket est conservé et sera réimprimé automatiquement."_qs,
                            SnackBarAction{u"Paramètres"_qs, std::move(onSettings)});
    return window.messenger()->current();
}
} // namespace

TEST(SnackBarDefaults, AreFourSecondsPlainAndSixDismissible)
{
    MainWindow window;
    EXPECT_EQ(SnackBarMessenger::plainDuration, 4000ms);
    EXPECT_EQ(SnackBarMessenger::dismissibleDuration, 6000ms);
    EXPECT_EQ(window.messenger()->defaultPlainDuration(), 4000ms);
    EXPECT_EQ(window.messenger()->defaultDismissibleDuration(), 6000ms);
    EXPECT_EQ(SnackBarMessenger::of(window.navigator()), window.messenger());
}

TEST_F(SnackBarTest, ANewNoticeReplacesTheOneOnScreenAtOnce)
{
    showDismissibleSnackBar(messenger(), u"Fermer"_qs, u"Imprimante injoignable"_qs, std::nullopt,
                            10s);
    ASSERT_EQ(visibleBars().size(), 1);
    messenger()->showSnackBar(u"Vente enregistrée"_qs, 10s);
    showDismissibleSnackBar(messenger(), u"Fermer"_qs, u"<img src=x>"_qs, std::nullopt, 10s);
    const auto bars = visibleBars();
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars.front(), messenger()->current());
    EXPECT_EQ(bars.front()->message(), u"<img src=x>"_qs);
    // Floating: inside the window, off its edges, at the bottom.
    const QRect area = bars.front()->geometry();
    EXPECT_TRUE(window.rect().contains(area));
    EXPECT_GT(area.left(), 0);
    EXPECT_LT(area.bottom(), window.height() - 1);
    EXPECT_GT(area.top(), window.height() / 2);
}

TEST_F(SnackBarTest, NoticesLastTheirDurationUnlessTheyCarryAnAction)
{
    struct Case {
        const char *what;
        std::function<void()> show;
    };
    const std::vector<Case> expiring = {
        {"plain, default length", [&] { messenger()->showSnackBar(u"ok"_qs); }},
        {"plain, given length", [&] { messenger()->showSnackBar(u"ok"_qs, 30ms); }},
        {"dismissible, default length",
         [&] { showDismissibleSnackBar(messenger(), u"Fermer"_qs, u"x"_qs); }},
        {"dismissible, given length",
         [&] { showDismissibleSnackBar(messenger(), u"Fermer"_qs, u"x"_qs, std::nullopt, 30ms); }},
    };
    for (const Case &c : expiring) {
        SCOPED_TRACE(c.what);
        c.show();
        ASSERT_NE(messenger()->current(), nullptr);
        EXPECT_TRUE(messenger()->currentExpires());
        EXPECT_TRUE(goesAway());
    }

    int used = 0;
    showDismissibleSnackBar(messenger(), u"Fermer"_qs, u"Rappel"_qs,
                            SnackBarAction{u"Voir"_qs, [&] { ++used; }}, 20ms);
    SnackBar *bar = messenger()->current();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(messenger()->currentExpires());
    EXPECT_EQ(messenger()->current(), bar);
    QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(messenger()->current(), nullptr);
}

TEST_F(SnackBarTest, TheCloseButtonIsCompactAndHidesTheNotice)
{
    showDismissibleSnackBar(messenger(), u"Fermer"_qs, u"Imprimante injoignable"_qs,
                            SnackBarAction{u"Réessayer"_qs, {}});
    SnackBar *bar = messenger()->current();
    ASSERT_NE(bar, nullptr);
    auto *close = bar->findChild<QToolButton *>(u"snackBarClose"_qs);
    ASSERT_NE(close, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(close->toolTip(), u"Fermer"_qs);
    EXPECT_GE(close->width(), Theme::compactIconButtonSize);
    EXPECT_GE(close->height(), Theme::compactIconButtonSize);
    EXPECT_EQ(close->iconSize(), QSize(18, 18));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(messenger()->current(), nullptr);
    EXPECT_TRUE(visibleBars().isEmpty());

    messenger()->showSnackBar(u"ok"_qs);
    EXPECT_EQ(messenger()->current()->closeButton(), nullptr) << "plain snack bars have none";
}

namespace {

// A page as the orders screen lays it out: a scrolled list of cards, and a bar under it whose
// trailing button starts the next order.
struct PageWithBottomBar
{
    Page *page = new Page;
    QPushButton *next = nullptr;
    QScrollArea *list = nullptr;

    // Without the list, the page is empty above its bar.
    explicit PageWithBottomBar(bool withList = true)
    {
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        if (withList) {
            list = new QScrollArea(page);
            auto *rows = new QWidget;
            auto *rowsColumn = new QVBoxLayout(rows);
            for (int i = 0; i < 30; ++i)
                rowsColumn->addWidget(Buttons::outlined(u"Encaisser %1"_qs.arg(i), rows));
            list->setWidget(rows);
            list->setWidgetResizable(true);
            column->addWidget(list, 1);
        } else {
            column->addStretch(1);
        }
        auto *bar = new QFrame(page);
        auto *barRow = new QHBoxLayout(bar);
        barRow->setContentsMargins(12, 8, 12, 12);
        barRow->addStretch(1);
        next = Buttons::filled(u"Nouvelle commande"_qs, bar, u"orders_new_order"_qs);
        next->setIcon(iconFor(Icon::Add, Theme::onPrimary()));
        barRow->addWidget(next);
        column->addWidget(bar);
    }
};

// Whether a tap at this point of the window reaches the button (and presses it).
bool tapReaches(MainWindow &window, QPushButton *button, QPoint at)
{
    QWidget *hit = window.childAt(at);
    if (hit != button && !button->isAncestorOf(hit))
        return false;
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&window, at));
    return clicked.count() == 1;
}

} // namespace

// A notice after a sale lasts 4 to 6 seconds: the next customer's order cannot wait for it.
TEST(SnackBarPlacement, ANoticeLeavesTheButtonsUnderItFreeToTap)
{
    struct Case
    {
        const char *what;
        QSize size;
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {
        {"1024x768", QSize(1024, 768), Qt::LeftToRight},
        {"1366x768", QSize(1366, 768), Qt::LeftToRight},
        {"800x1280 right to left", QSize(800, 1280), Qt::RightToLeft},
    };
    Theme::apply(*qApp);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LanguageDirection::apply(c.direction);
        MainWindow window;
        window.resize(c.size);
        window.show();
        PageWithBottomBar shown;
        window.navigator()->push(shown.page);
        QCoreApplication::processEvents();
        window.messenger()->showSnackBar(u"Envoyée aux services de préparation."_qs, std::chrono::hours(1));
        QCoreApplication::processEvents();
        SnackBar *notice = window.messenger()->current();
        ASSERT_NE(notice, nullptr);
        ASSERT_TRUE(notice->isVisible());
        EXPECT_TRUE(window.rect().contains(notice->geometry()));

        const QRect button(shown.next->mapTo(&window, QPoint(0, 0)), shown.next->size());
        const QPoint points[] = {button.center(), QPoint(button.left() + 2, button.center().y()),
                                 QPoint(button.right() - 2, button.center().y()),
                                 QPoint(button.center().x(), button.top() + 2)};
        for (const QPoint &at : points)
            EXPECT_TRUE(tapReaches(window, shown.next, at)) << "at " << at.x() << "," << at.y();
        EXPECT_EQ(window.messenger()->current(), notice) << "the notice stays for its time";
    }
    LanguageDirection::apply(Qt::LeftToRight);
}

// The sale's notice comes while the sales screen is still on top; the orders screen under it
// appears a moment later, and the notice moves clear of its bar then.
TEST(SnackBarPlacement, ANoticeMovesClearWhenThePageUnderItChanges)
{
    Theme::apply(*qApp);
    MainWindow window;
    window.resize(1024, 768);
    window.show();
    PageWithBottomBar orders;
    window.navigator()->push(orders.page);
    auto *sales = new Page;
    window.navigator()->push(sales);
    QCoreApplication::processEvents();
    window.messenger()->showSnackBar(u"Vente enregistrée"_qs, std::chrono::hours(1));
    QCoreApplication::processEvents();
    window.navigator()->pop();
    const QRect button(orders.next->mapTo(&window, QPoint(0, 0)), orders.next->size());
    EXPECT_TRUE(waitUntil([&] {
        return window.messenger()->current() && !window.messenger()->current()->geometry().intersects(button);
    }));
    EXPECT_TRUE(tapReaches(window, orders.next, QPoint(button.left() + 2, button.center().y())));
}

// The sales screen's cart keeps its buttons in a column at one side: the notice moves aside and
// stays at the bottom rather than climbing over the column into the middle of the screen.
TEST(SnackBarPlacement, ANoticeBesideAColumnOfButtonsStaysAtTheBottom)
{
    Theme::apply(*qApp);
    MainWindow window;
    window.resize(1024, 768);
    window.show();
    auto *page = new Page;
    auto *row = new QHBoxLayout(page);
    auto *cart = new QVBoxLayout();
    cart->addStretch(1);
    QList<QPushButton *> buttons;
    for (const QString &text : {u"Envoyer en préparation"_qs, u"En attente"_qs, u"Encaisser"_qs}) {
        buttons << Buttons::outlined(text, page);
        cart->addWidget(buttons.back());
    }
    row->addStretch(1);
    row->addLayout(cart);
    window.navigator()->push(page);
    QCoreApplication::processEvents();
    window.messenger()->showSnackBar(u"Envoyée aux services de préparation."_qs, std::chrono::hours(1));
    QCoreApplication::processEvents();
    SnackBar *notice = window.messenger()->current();
    ASSERT_NE(notice, nullptr);
    EXPECT_GT(notice->geometry().top(), window.height() - 2 * notice->height()) << "at the bottom";
    for (QPushButton *button : std::as_const(buttons)) {
        const QRect box(button->mapTo(&window, QPoint(0, 0)), button->size());
        EXPECT_FALSE(notice->geometry().intersects(box)) << button->text().toStdString();
    }
}

// The printer notice stays until closed; a dialog opened meanwhile (a closing, the language)
// would lie over it and its buttons under it. The notice rises over the dialog, clear of the
// dialog's buttons, and both keep answering a tap.
TEST(SnackBarPlacement, ADialogOpenedAfterANoticeLeavesItInReachAndClearOfTheDialogsButtons)
{
    Theme::apply(*qApp);
    MainWindow window;
    window.resize(1024, 768);
    window.show();
    window.navigator()->push(new Page);
    QCoreApplication::processEvents();
    int settings = 0;
    SnackBar *notice = showPrinterNotice(window, [&] { ++settings; });
    ASSERT_NE(notice, nullptr);

    auto *dialog = new OverlayDialog(&window);
    dialog->setTitle(u"Fermer la journée"_qs);
    auto *figures = new QWidget(dialog->panel());
    figures->setMinimumHeight(520);
    dialog->contentLayout()->addWidget(figures);
    QPushButton *cancel = dialog->addButton(u"Annuler"_qs, Buttons::Variant::Text, OverlayDialog::Rejected);
    QPushButton *confirm = dialog->addButton(u"Fermer la journée"_qs, Buttons::Variant::Filled, OverlayDialog::Accepted);
    dialog->open();
    ASSERT_TRUE(waitUntil([&] {
        return !OverlayDialog::covers(notice) && !notice->geometry().intersects(taps::placeOf(confirm));
    }));
    for (QPushButton *button : {cancel, confirm}) {
        const QRect box = taps::placeOf(button);
        EXPECT_FALSE(notice->geometry().intersects(box)) << button->text().toStdString();
        const QPoint corners[] = {box.topLeft() + QPoint(2, 2), box.bottomRight() - QPoint(2, 2)};
        for (const QPoint &at : corners)
            EXPECT_TRUE(taps::lands(&window, button, at)) << button->text().toStdString();
    }
    QTest::mouseClick(notice->actionButton(), Qt::LeftButton);
    EXPECT_EQ(settings, 1) << "the notice's own action answers over the dialog";
    EXPECT_TRUE(dialog->isOpen());
}

// A control that comes where the notice lies (a button the screen shows once the cart has lines)
// moves the notice clear of it; what comes elsewhere leaves the notice where it is, so nothing
// moves under the finger.
TEST(SnackBarPlacement, ANoticeMovesOnlyWhenAControlComesUnderIt)
{
    Theme::apply(*qApp);
    MainWindow window;
    window.resize(1024, 768);
    window.show();
    PageWithBottomBar shown(false);
    window.navigator()->push(shown.page);
    QCoreApplication::processEvents();
    window.messenger()->showSnackBar(u"Envoyée aux services de préparation."_qs, std::chrono::hours(1));
    SnackBar *notice = window.messenger()->current();
    ASSERT_NE(notice, nullptr);
    QCoreApplication::processEvents();
    const QRect first = notice->geometry();

    auto *far = Buttons::outlined(u"Client"_qs, shown.page);
    far->setGeometry(16, 16, 160, 48);
    far->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(notice->geometry(), first);

    auto *under = Buttons::outlined(u"Programmer la commande"_qs, shown.page);
    under->setGeometry(QRect(shown.page->mapFrom(&window, first.topLeft()), QSize(first.width() / 2, 48)));
    under->show();
    ASSERT_TRUE(waitUntil([&] { return !notice->geometry().intersects(taps::placeOf(under)); }));
    EXPECT_TRUE(taps::lands(&window, under, taps::placeOf(under).center()));
    EXPECT_TRUE(window.rect().contains(notice->geometry()));
}

namespace {

// The part of a widget its ancestors let be seen, in the window.
QRect shownPart(const QWidget *widget)
{
    QRect rect = taps::placeOf(widget);
    for (const QWidget *w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        rect &= taps::placeOf(w);
    return rect;
}

// A catalogue's grid over a page, its tiles at the top, and a bar of buttons under it.
struct PageWithGrid
{
    Page *page = new Page;
    QListWidget *grid = nullptr;
    QPushButton *checkout = nullptr;

    PageWithGrid()
    {
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        grid = new QListWidget(page);
        grid->setViewMode(QListView::IconMode);
        grid->setGridSize(QSize(180, 120));
        grid->setMovement(QListView::Static);
        grid->setResizeMode(QListView::Adjust);
        show(3);
        column->addWidget(grid, 1);
        checkout = Buttons::filled(u"Encaisser"_qs, page, u"cart_checkout"_qs);
        column->addWidget(checkout);
    }

    // Another category: count tiles in place of those shown.
    void show(int count)
    {
        grid->clear();
        for (int i = 0; i < count; ++i)
            grid->addItem(u"Plat %1"_qs.arg(i + 1));
    }
};

} // namespace

// A notice never lies over a list or a grid, not even over the empty part under a short category's
// tiles: the next category's tiles come there without anything moving. Where the screen has no
// free place, it makes room for the notice, and every tile and button answers a tap, also after the
// category changed under the notice.
TEST(SnackBarPlacement, ANoticeLeavesAGridItsWholePlaceWhateverItShows)
{
    Theme::apply(*qApp);
    for (const QSize size : {QSize(1024, 768), QSize(1366, 768), QSize(800, 1280)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        MainWindow window;
        window.resize(size);
        window.show();
        PageWithGrid shown;
        window.navigator()->push(shown.page);
        QCoreApplication::processEvents();
        SnackBar *notice = showPrinterNotice(window);
        ASSERT_NE(notice, nullptr);
        QCoreApplication::processEvents();
        EXPECT_FALSE(notice->geometry().intersects(shownPart(shown.grid))) << "over the grid";
        EXPECT_FALSE(notice->geometry().intersects(shownPart(shown.checkout))) << "over the bar";
        EXPECT_TRUE(window.rect().contains(notice->geometry()));

        shown.show(40);
        settleLayouts();
        EXPECT_FALSE(notice->geometry().intersects(shownPart(shown.grid))) << "over the grid";
        for (int row = 0; row < shown.grid->count(); ++row) {
            const QRect tile = shown.grid->visualItemRect(shown.grid->item(row))
                                   .translated(shown.grid->viewport()->mapTo(&window, QPoint(0, 0)))
                               & shownPart(shown.grid->viewport());
            if (!tile.isEmpty())
                EXPECT_TRUE(taps::lands(&window, shown.grid->viewport(), tile.center())) << row;
        }
        EXPECT_TRUE(taps::lands(&window, shown.checkout, taps::placeOf(shown.checkout).center()));
    }
}

// Notices that stay until closed and follow one another in the room the screen made keep it: the
// page under them is laid out again when the room opens and when the last notice goes, never in
// between. A notice that goes by itself ends the room at once, as it comes, rather than as it goes.
TEST(SnackBarPlacement, TheRoomStaysWhileNoticesFollowOneAnother)
{
    Theme::apply(*qApp);
    MainWindow window;
    window.resize(1024, 768);
    window.show();
    PageWithGrid shown;
    window.navigator()->push(shown.page);
    QCoreApplication::processEvents();
    const int whole = shown.page->height();
    QList<int> heights;
    struct Heights final : QObject
    {
        QList<int> &seen;
        explicit Heights(QList<int> &seen) : seen(seen) {}
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Resize)
                seen << static_cast<QWidget *>(watched)->height();
            return false;
        }
    } watch(heights);
    shown.page->installEventFilter(&watch);
    const auto staying = [&window](const QString &message) {
        showDismissibleSnackBar(window.messenger(), u"Fermer"_qs, message, SnackBarAction{u"Voir"_qs, [] {}});
    };

    staying(u"Vente enregistrée"_qs);
    settleLayouts();
    const int inRoom = shown.page->height();
    EXPECT_LT(inRoom, whole) << "the page made room";
    (void)showPrinterNotice(window);
    settleLayouts();
    staying(u"Tiroir ouvert"_qs);
    settleLayouts();
    EXPECT_EQ(heights, (QList<int>{inRoom}));
    for (QWidget *part : {static_cast<QWidget *>(shown.grid), static_cast<QWidget *>(shown.checkout)})
        EXPECT_FALSE(window.messenger()->current()->geometry().intersects(shownPart(part)));
    window.messenger()->hideCurrent();
    settleLayouts();
    EXPECT_EQ(shown.page->height(), whole);
    EXPECT_EQ(heights, (QList<int>{inRoom, whole}));

    (void)showPrinterNotice(window);
    settleLayouts();
    window.messenger()->showSnackBar(u"Vente enregistrée"_qs, std::chrono::hours(1));
    settleLayouts();
    EXPECT_EQ(window.noticeRoom(), 0);
    EXPECT_EQ(shown.page->height(), whole);
    window.messenger()->hideCurrent();
    settleLayouts();
    EXPECT_EQ(heights, (QList<int>{inRoom, whole, inRoom, whole})) << "the page moved as the notice went";
    shown.page->removeEventFilter(&watch);
}

// A notice that goes by itself (a sale recorded, the drawer opened, a print that failed) over a
// page with no free place makes no room: the page keeps its height and every control its place. It
// lies over a text (the cart's total), clear of the grid and the buttons; over a page with no text
// either, it lets a tap through to the button under it.
TEST(SnackBarPlacement, ANoticeThatGoesByItselfMovesNothingAndTakesNoTap)
{
    struct Case
    {
        const char *what;
        std::function<SnackBar *(SnackBarMessenger *)> show;
    };
    const Case cases[] = {
        {"plain", [](SnackBarMessenger *m) { return m->showSnackBar(u"Tiroir-caisse ouvert."_qs); }},
        {"with a close",
         [](SnackBarMessenger *m) {
             return m->showDismissible(u"Fermer"_qs, u"Impression impossible : l’imprimante ne répond pas."_qs);
         }},
    };
    Theme::apply(*qApp);
    for (const Case &c : cases) {
        for (const QSize size : {QSize(1024, 768), QSize(1366, 768), QSize(800, 1280)}) {
            for (const bool total : {true, false}) {
                SCOPED_TRACE(QStringLiteral("%1 %2x%3 %4").arg(QString::fromUtf8(c.what)).arg(size.width())
                                 .arg(size.height()).arg(total ? u"with a total"_qs : u"without text"_qs)
                                 .toStdString());
                MainWindow window;
                window.resize(size);
                window.show();
                window.messenger()->setDefaultDurations(std::chrono::hours(1), std::chrono::hours(1));
                PageWithGrid shown;
                QLabel *sum = nullptr;
                if (total) {
                    sum = new QLabel(u"Total 168,12 MAD"_qs, shown.page);
                    sum->setMinimumHeight(56);
                    static_cast<QVBoxLayout *>(shown.page->layout())->insertWidget(1, sum);
                }
                window.navigator()->push(shown.page);
                settleLayouts();
                const QRect grid = taps::placeOf(shown.grid);
                const QRect checkout = taps::placeOf(shown.checkout);

                SnackBar *notice = c.show(window.messenger());
                ASSERT_NE(notice, nullptr);
                settleLayouts();
                ASSERT_TRUE(window.messenger()->currentExpires());
                EXPECT_EQ(window.noticeRoom(), 0);
                EXPECT_EQ(taps::placeOf(shown.grid), grid);
                EXPECT_EQ(taps::placeOf(shown.checkout), checkout);
                if (total) {
                    EXPECT_FALSE(notice->geometry().intersects(shownPart(shown.grid)));
                    EXPECT_FALSE(notice->geometry().intersects(checkout));
                    EXPECT_TRUE(notice->geometry().intersects(taps::placeOf(sum))) << "over the total";
                }
                for (const QPoint &at : {checkout.center(), QPoint(checkout.left() + 2, checkout.center().y()),
                                         QPoint(checkout.right() - 2, checkout.center().y())})
                    EXPECT_TRUE(tapReaches(window, shown.checkout, at)) << "at " << at.x() << "," << at.y();
            }
        }
    }
}

// "Paramètres" in a notice, tapped while a dialog is open: the page it opens comes over the dialog,
// which waits under it as it was and is back on top when the page closes; a dialog whose own page
// left meanwhile (a sign-out from the settings) ends as dismissed.
TEST(SnackBarPlacement, APageOpenedFromTheNoticeComesOverTheOpenDialog)
{
    Theme::apply(*qApp);
    for (const bool signOut : {false, true}) {
        SCOPED_TRACE(signOut ? "the page under the dialog leaves" : "the page closes");
        MainWindow window;
        window.resize(1024, 768);
        window.show();
        auto *sales = new Page;
        window.navigator()->push(sales);
        QCoreApplication::processEvents();
        QPointer<Page> settings;
        showDismissibleSnackBar(window.messenger(), u"Fermer"_qs, u"Imprimante injoignable"_qs,
                                SnackBarAction{u"Paramètres"_qs, [&] {
                                    settings = new Page;
                                    auto *column = new QVBoxLayout(settings);
                                    column->addWidget(Buttons::filled(u"Imprimantes"_qs, settings, u"printers"_qs));
                                    column->addStretch(1);
                                    window.navigator()->push(settings);
                                }});
        SnackBar *notice = window.messenger()->current();
        ASSERT_NE(notice, nullptr);
        QPointer<OverlayDialog> dialog = new OverlayDialog(&window);
        dialog->setTitle(u"Langue"_qs);
        dialog->addButton(u"Annuler"_qs, Buttons::Variant::Text, OverlayDialog::Rejected);
        QSignalSpy finished(dialog.data(), &OverlayDialog::finished);
        dialog->open();
        ASSERT_TRUE(waitUntil([&] { return !OverlayDialog::covers(notice); }));
        settleLayouts();
        taps::on(notice->actionButton());

        ASSERT_FALSE(settings.isNull());
        ASSERT_EQ(window.navigator()->currentPage(), settings.data());
        settleLayouts();
        auto *printers = settings->findChild<QPushButton *>(u"printers"_qs);
        EXPECT_FALSE(OverlayDialog::covers(printers));
        EXPECT_TRUE(taps::lands(&window, printers, taps::placeOf(printers).center()));
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isOpen()) << "the dialog waits under the page";
        EXPECT_EQ(finished.count(), 0);

        if (signOut) {
            window.navigator()->replaceAll(new Page);
            EXPECT_EQ(finished.count(), 1);
            EXPECT_EQ(finished.value(0).value(0).toInt(), int(OverlayDialog::Dismissed));
            continue;
        }
        window.navigator()->pop();
        settleLayouts();
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isOpen());
        EXPECT_TRUE(dialog->isVisible()) << "back on top of its page";
        EXPECT_TRUE(OverlayDialog::covers(sales));
        EXPECT_EQ(finished.count(), 0);
        window.navigator()->back();
        EXPECT_EQ(finished.count(), 1) << "the back action dismisses it again";
    }
}

// A dialog opened while the screen keeps a room for the notice takes the whole window, however tall
// (a closing with its keypad, in Arabic type): the page under it keeps its room and does not move,
// and the notice stands on the scrim beside the dialog, clear of its panel; once the dialog closes,
// the notice is back in the room and nothing of the page moved.
TEST(SnackBarPlacement, ADialogOverAPageInTheRoomTakesTheWholeWindow)
{
    Theme::apply(*qApp);
    for (const int content : {200, 560}) {
        SCOPED_TRACE(content);
        MainWindow window;
        window.resize(1024, 768);
        window.show();
        PageWithGrid shown;
        window.navigator()->push(shown.page);
        QCoreApplication::processEvents();
        SnackBar *notice = showPrinterNotice(window);
        ASSERT_NE(notice, nullptr);
        settleLayouts();
        const int room = window.noticeRoom();
        ASSERT_GT(room, 0);
        const QRect page = taps::placeOf(shown.page);
        const QRect inRoom = notice->geometry();

        auto *dialog = new OverlayDialog(&window);
        dialog->setTitle(u"Fermer ma session"_qs);
        auto *figures = new QWidget(dialog->panel());
        figures->setMinimumSize(420, content);
        dialog->contentLayout()->addWidget(figures);
        QPushButton *confirm = dialog->addButton(u"Fermer ma session"_qs, Buttons::Variant::Filled,
                                                 OverlayDialog::Accepted);
        dialog->open();
        settleLayouts();
        EXPECT_EQ(window.noticeRoom(), room);
        EXPECT_EQ(taps::placeOf(shown.page), page);
        EXPECT_EQ(dialog->geometry(), window.rect());
        EXPECT_FALSE(notice->geometry().intersects(taps::placeOf(dialog->panel())));
        EXPECT_TRUE(taps::lands(&window, confirm, taps::placeOf(confirm).center()));
        EXPECT_TRUE(taps::lands(&window, notice->closeButton(), taps::placeOf(notice->closeButton()).center()));
        EXPECT_FALSE(OverlayDialog::covers(notice));

        dialog->reject();
        settleLayouts();
        EXPECT_EQ(window.noticeRoom(), room);
        EXPECT_EQ(taps::placeOf(shown.page), page);
        EXPECT_EQ(notice->geometry(), inRoom);
    }
}

// The printer notice of a sale carries five lines and stays until closed. Where the screen has no
// free place (the sales screen's grid and cart everywhere), the room it keeps is one finger's row:
// the message shows a line or two of its lines set across, beside the action and the close, both
// whole and within a tap, in every language and at every size.
TEST(SnackBarPlacement, ThePrinterNoticeInTheRoomIsOneFingersRowHigh)
{
    Theme::apply(*qApp);
    for (const ScreenshotShot &shot : screenshotShotsInEveryLanguage()) {
        SCOPED_TRACE(shot.trace());
        LanguageDirection::apply(shot.language == u"ar"_qs ? Qt::RightToLeft : Qt::LeftToRight);
        MainWindow window;
        window.resize(shot.size);
        window.show();
        PageWithGrid shown;
        window.navigator()->push(shown.page);
        settleLayouts();
        const int whole = shown.page->height();
        SnackBar *notice = ::showPrinterNotice(window.messenger(), AppStrings::of(shot.language));
        ASSERT_NE(notice, nullptr);
        settleLayouts();
        ASSERT_GT(window.noticeRoom(), 0) << "the page has no free place";
        EXPECT_LE(notice->height(), Theme::minimumTouchTarget + 8);
        EXPECT_LE(window.noticeRoom(), Theme::minimumTouchTarget + 24);
        EXPECT_EQ(shown.page->height(), whole - window.noticeRoom());
        EXPECT_LE(notice->messageText()->shownLines().size(), 2);
        EXPECT_TRUE(notice->messageText()->shownLines().value(0).startsWith(
            AppStrings::of(shot.language).printerUnreachable()))
            << "its first line first";
        for (QWidget *own : {static_cast<QWidget *>(notice->actionButton()), static_cast<QWidget *>(notice->closeButton())}) {
            EXPECT_TRUE(window.rect().contains(taps::placeOf(own))) << own->objectName().toStdString();
            EXPECT_TRUE(taps::lands(&window, own, taps::placeOf(own).center())) << own->objectName().toStdString();
        }
    }
    LanguageDirection::apply(Qt::LeftToRight);
}

// A message cut to the notice's lines opens whole on a tap: its first line as the title, every
// other line under it, the notice's action and a close. The action does what the notice's does;
// the close leaves the notice as it was.
TEST(SnackBarPlacement, ACutMessageOpensWholeWithTheNoticesAction)
{
    Theme::apply(*qApp);
    MainWindow window;
    window.resize(800, 1280);
    window.show();
    PageWithGrid shown;
    window.navigator()->push(shown.page);
    settleLayouts();
    int settings = 0;
    SnackBar *notice = ::showPrinterNotice(window.messenger(), AppStrings::of(u"fr"_qs), [&] { ++settings; });
    ASSERT_NE(notice, nullptr);
    settleLayouts();
    const QStringList lines = notice->message().split(u'\n');
    ASSERT_GE(lines.size(), 4);
    ASSERT_TRUE(notice->messageButton()->isEnabled()) << "the message is cut";
    EXPECT_EQ(notice->messageButton()->accessibleName(), lines.join(u" · "_qs));

    for (const bool act : {false, true}) {
        SCOPED_TRACE(act ? "its action" : "its close");
        taps::on(notice->messageButton());
        OverlayDialog *whole = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (whole = window.findChild<OverlayDialog *>(u"noticeWhole_dialog"_qs)) != nullptr
                                           && whole->isOpen(); }));
        settleLayouts();
        EXPECT_EQ(whole->titleLabel()->text(), lines.first());
        QStringList shownLines;
        for (const QLabel *line : whole->panel()->findChildren<QLabel *>()) {
            if (line->objectName().startsWith(u"noticeWhole_line"_qs))
                shownLines << line->text();
        }
        EXPECT_EQ(shownLines, lines.mid(1));
        EXPECT_FALSE(OverlayDialog::covers(notice)) << "the notice stays above the dialog";
        auto *button = whole->findChild<QPushButton *>(act ? u"noticeWhole_action"_qs : u"noticeWhole_close"_qs);
        ASSERT_NE(button, nullptr);
        taps::on(button);
        ASSERT_TRUE(waitUntil([&] { return window.findChild<OverlayDialog *>(u"noticeWhole_dialog"_qs) == nullptr
                                           || !window.findChild<OverlayDialog *>(u"noticeWhole_dialog"_qs)->isOpen(); }));
        settleLayouts();
        EXPECT_EQ(settings, act ? 1 : 0);
        if (!act)
            EXPECT_EQ(window.messenger()->current(), notice) << "the notice stays until closed";
    }
    EXPECT_EQ(window.messenger()->current(), nullptr) << "its action closes it, as the notice's own does";
}

// The room belongs to the page that had no free place. The next page (the payment screen after the
// sale, its column in the middle) is looked at as it stands: it has a free place, so the notice
// takes that and the page keeps its whole height; back on the first page, the room comes back.
TEST(SnackBarPlacement, APageWithAFreePlaceKeepsItsWholeHeight)
{
    Theme::apply(*qApp);
    MainWindow window;
    window.resize(1024, 768);
    window.show();
    PageWithGrid sales;
    window.navigator()->push(sales.page);
    settleLayouts();
    SnackBar *notice = ::showPrinterNotice(window.messenger(), AppStrings::of(u"fr"_qs));
    ASSERT_NE(notice, nullptr);
    settleLayouts();
    const int room = window.noticeRoom();
    ASSERT_GT(room, 0);

    auto *payment = new Page;
    auto *centring = new QHBoxLayout(payment);
    auto *column = new QVBoxLayout;
    QList<QPushButton *> keys;
    for (int i = 0; i < 8; ++i) {
        keys << Buttons::outlined(QString::number(i), payment, u"key_%1"_qs.arg(i));
        column->addWidget(keys.last());
    }
    column->addStretch(1);
    keys << Buttons::filled(u"Valider"_qs, payment, u"payment_confirm"_qs);
    column->addWidget(keys.last());
    centring->addStretch(1);
    centring->addLayout(column, 2);
    centring->addStretch(1);
    window.navigator()->push(payment);
    settleLayouts();
    EXPECT_EQ(window.noticeRoom(), 0);
    EXPECT_EQ(payment->height(), window.height());
    for (QPushButton *key : keys) {
        EXPECT_FALSE(notice->geometry().intersects(taps::placeOf(key))) << key->objectName().toStdString();
        EXPECT_TRUE(taps::lands(&window, key, taps::placeOf(key).center())) << key->objectName().toStdString();
    }
    EXPECT_TRUE(taps::lands(&window, notice->closeButton(), taps::placeOf(notice->closeButton()).center()));

    window.navigator()->pop();
    settleLayouts();
    EXPECT_EQ(window.noticeRoom(), room);
    EXPECT_FALSE(notice->geometry().intersects(shownPart(sales.grid)));
}
