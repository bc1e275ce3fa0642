// ctest-parts: 3
#include "core/money.h"
#include "support/notice_taps.h"
#include "support/printer_notice.h"
#include "support/rect_print.h"
#include "support/screenshots.h"
#include "support/taps.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/main_window.h"
#include "ui/kit/money_text.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/theme.h"
#include "ui/settlement/payment_screen.h"
#include "ui/widgets/numeric_keypad.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// One unit of each currency is worth its rate, so a total of 10000 cents in MAD comes to 10.00 EUR
// at the default rate of 10. The dollar's rate of 0 is deliberate: it gives the tests a currency
// that is asked for but cannot be converted.
Json madAndEuro(double eurRate = 10)
{
    return Json::array({{{"code", "MAD"}, {"rate", 1}, {"decimals", 2}},
                        {{"code", "EUR"}, {"rate", eurRate}, {"decimals", 2}},
                        {{"code", "USD"}, {"rate", 0}, {"decimals", 2}}});
}

// The payment screen pushed over a home page, as checkout and settlement push it.
class PaymentScreenTest : public ::testing::Test
{
protected:
    Navigator navigator;
    PaymentScreen *screen = nullptr;
    // A fresh fixture is built for each test, so these two start clean once per test, not once per
    // call to open(). A test that opens several screens in a loop resets whichever of them it
    // relies on.
    bool closed = false;
    // Stays empty when the screen closes with a result that is not a PaymentOutcome, which is how
    // the tests tell leaving from paying.
    std::optional<PaymentOutcome> outcome;

    // Leaves two pages on the navigator per call: a plain one to return to and the payment screen
    // above it. The total is in cents. Calling it again points screen at the newest one, so
    // child() and the helpers built on it no longer look at the earlier screen.
    void open(QStringList paymentCurrencies = {u"MAD"_s}, qint64 total = 10000,
              Json currencies = madAndEuro(), QSize size = {768, 1366}, const QString &language = u"fr"_s)
    {
        navigator.push(new Page);
        screen = new PaymentScreen(total, u"MAD"_s, std::move(currencies), std::move(paymentCurrencies),
                                   AppStrings::of(language));
        // Connected before the push, so no close can come before the listener. Any close sets the
        // flag, but only a result that converts fills in the outcome.
        QObject::connect(screen, &Page::routeClosed, screen, [this](const QVariant &result) {
            closed = true;
            if (result.canConvert<PaymentOutcome>())
                outcome = result.value<PaymentOutcome>();
        });
        navigator.push(screen);
        navigator.resize(size);
        navigator.show();
        // A failed ASSERT returns from open() alone; the calling test carries on after it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
    }

    // Matches on both the type and the object name, so a widget of another type under the right
    // name gives null too. ASSERT cannot be used in a function that returns a value, hence EXPECT:
    // the missing name is logged and null goes back to the caller.
    template<typename T = QWidget>
    T *child(const QString &name)
    {
        T *found = screen->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Types through real clicks on the keypad, one per character, finding each key by its
    // accessible name. '<' stands for the erase key: after "50", the string "<<120" removes both
    // digits and leaves "120".
    void tapKeys(const QString &keys)
    {
        auto *keypad = child<NumericKeypad>(u"numericKeypad"_s);
        for (const QChar c : keys) {
            const QString name = c == u'<' ? u"⌫"_s : QString(c);
            QPushButton *key = nullptr;
            for (QPushButton *button : keypad->findChildren<QPushButton *>())
                if (button->accessibleName() == name)
                    key = button;
            ASSERT_NE(key, nullptr) << name.toStdString();
            QTest::mouseClick(key, Qt::LeftButton);
        }
    }

    // The visibility check comes first so that a test cannot pass by pressing a control the
    // cashier could not see.
    void tapNamed(const QString &objectName)
    {
        auto *button = child<QAbstractButton>(objectName);
        ASSERT_TRUE(button->isVisible()) << objectName.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    bool canConfirm() { return child<QPushButton>(u"payment_confirm"_s)->isEnabled(); }

    // Without an outcome it returns a payment of -1 and -1 cents, which equals none of the
    // expected values, so the comparison in the test fails with readable numbers instead of
    // reading an empty optional.
    PaymentOutcome confirm()
    {
        EXPECT_TRUE(canConfirm());
        tapNamed(u"payment_confirm"_s);
        EXPECT_TRUE(closed);
        return outcome.value_or(PaymentOutcome{PaymentMethod::card, -1, -1, {}, {}, {}});
    }

    QString change() { return child<QLabel>(u"payment_change"_s)->text(); }
};

} // namespace

// Nothing is typed here: an empty cash field stands for the exact amount. The last three members
// stay empty because the payment is in the base currency.
TEST_F(PaymentScreenTest, ExactCashPayment)
{
    open();
    EXPECT_EQ(child<QLabel>(u"payment_total"_s)->accessibleName(), Money::format(10000, u"MAD"_s));
    EXPECT_FALSE(child(u"payment_currency"_s)->isVisible()); // one currency: no picker
    EXPECT_TRUE(child(u"payment_received"_s)->isVisible());
    EXPECT_EQ(confirm(), (PaymentOutcome{PaymentMethod::cash, 10000, 0, {}, {}, {}}));
}

TEST_F(PaymentScreenTest, CashWithChange)
{
    open();
    // 50.00 does not cover the total of 100.00, so the button has to be disabled.
    tapKeys(u"50"_s);
    EXPECT_FALSE(canConfirm());
    tapKeys(u"<<120"_s);
    EXPECT_EQ(child<QLineEdit>(u"payment_received"_s)->text(), u"120"_s);
    // 120.00 received less 100.00 due leaves 2000 cents. The outcome below still records 10000 in
    // cash, since it holds what the sale takes in, not what was handed over.
    EXPECT_EQ(change(), Money::format(2000, u"MAD"_s));
    EXPECT_EQ(confirm(), (PaymentOutcome{PaymentMethod::cash, 10000, 0, {}, {}, {}}));
}

TEST_F(PaymentScreenTest, CardIgnoresWhatWasTyped)
{
    open();
    // 5.00 would block a cash payment of 100.00, so a confirm that works after choosing the card
    // shows that the field is no longer consulted.
    tapKeys(u"5"_s);
    tapNamed(u"payment_method_card"_s);
    EXPECT_FALSE(child(u"numericKeypad"_s)->isVisible());
    EXPECT_FALSE(child(u"payment_received"_s)->isVisible());
    EXPECT_FALSE(child(u"payment_card_hint"_s)->isVisible()); // portrait shows no card hint
    EXPECT_EQ(confirm(), (PaymentOutcome{PaymentMethod::card, 0, 10000, {}, {}, {}}));
}

TEST_F(PaymentScreenTest, MixedPayment)
{
    open();
    tapKeys(u"7"_s); // the received amount stays in its own field
    tapNamed(u"payment_method_mixed"_s);
    EXPECT_TRUE(child(u"payment_cash_part"_s)->isVisible());
    EXPECT_FALSE(child(u"payment_received"_s)->isVisible());
    EXPECT_FALSE(child(u"payment_quick_amount"_s)->isVisible());
    // The 7 typed for cash does not count here: the cash part is still empty, and a mixed payment
    // needs a part above zero and below the total.
    EXPECT_FALSE(canConfirm());
    tapKeys(u"100"_s);
    EXPECT_FALSE(canConfirm()); // the whole total is not a mixed payment
    // Three erasures clear "100", then 40.00 goes to cash as 4000 cents and the remaining 6000 go
    // to the card.
    tapKeys(u"<<<40"_s);
    EXPECT_EQ(child<QLineEdit>(u"payment_cash_part"_s)->text(), u"40"_s);
    EXPECT_EQ(child<QLineEdit>(u"payment_received"_s)->text(), u"7"_s);
    EXPECT_EQ(confirm(), (PaymentOutcome{PaymentMethod::mixed, 4000, 6000, {}, {}, {}}));
}

TEST_F(PaymentScreenTest, ForeignCurrencyCash)
{
    open({u"MAD"_s, u"EUR"_s, u"USD"_s});
    auto *picker = child<QComboBox>(u"payment_currency"_s);
    ASSERT_TRUE(picker->isVisible());
    // USD has the rate 0: it would be paid at 1:1, so it is not offered.
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemText(0), u"MAD"_s);
    picker->setCurrentText(u"EUR"_s);
    EXPECT_EQ(child<QLabel>(u"payment_amount_currency"_s)->text(), u"EUR"_s);
    // 100.00 MAD at a rate of 10 is 10.00 EUR, or 1000 in euro cents.
    EXPECT_EQ(child<QPushButton>(u"payment_quick_amount"_s)->accessibleName(),
              Money::format(1000, u"EUR"_s));
    tapKeys(u"20"_s);
    EXPECT_EQ(change(), Money::format(1000, u"EUR"_s));
    // The cash share stays in cents of the base currency even for a foreign payment. The euros
    // appear only in the last three members: the code, the 20.0 handed over and the rate of 10.0.
    EXPECT_EQ(confirm(), (PaymentOutcome{PaymentMethod::cash, 10000, 0, u"EUR"_s, 20.0, 10.0}));
}

// What was typed in either field stays through every switch of method and currency, read in the
// currency now chosen.
TEST_F(PaymentScreenTest, SwitchingTheMethodOrTheCurrencyKeepsBothFields)
{
    open({u"MAD"_s, u"EUR"_s});
    tapKeys(u"500"_s);
    EXPECT_EQ(change(), Money::format(40000, u"MAD"_s));
    tapNamed(u"payment_method_mixed"_s);
    // The keypad now feeds the cash part, because mixed is the chosen method; the 500 in the other
    // field must not become 5004.
    tapKeys(u"4"_s);
    child<QComboBox>(u"payment_currency"_s)->setCurrentText(u"EUR"_s);
    EXPECT_EQ(child<QLineEdit>(u"payment_cash_part"_s)->text(), u"4"_s);
    EXPECT_EQ(child<QLabel>(u"payment_amount_currency"_s)->text(), u"EUR"_s);
    // Card shows neither amount field, so this detour checks that hiding a field does not clear
    // it.
    tapNamed(u"payment_method_card"_s);
    tapNamed(u"payment_method_cash"_s);
    EXPECT_EQ(child<QLineEdit>(u"payment_received"_s)->text(), u"500"_s);
    EXPECT_EQ(change(), Money::format(49000, u"EUR"_s)) << "500 euros against 10.00 euros";
    child<QComboBox>(u"payment_currency"_s)->setCurrentText(u"MAD"_s);
    EXPECT_EQ(child<QLineEdit>(u"payment_received"_s)->text(), u"500"_s);
    tapNamed(u"payment_method_mixed"_s);
    EXPECT_EQ(child<QLineEdit>(u"payment_cash_part"_s)->text(), u"4"_s);
    // Back in the base currency the 4 means 4.00 MAD: 400 cents in cash, 9600 on the card, and no
    // currency, amount or rate recorded.
    EXPECT_EQ(confirm(), (PaymentOutcome{PaymentMethod::mixed, 400, 9600, {}, {}, {}}));
}

// The chip is written in the money formatter's default locale in every language: on the Arabic
// screen it reads "10,00 EUR" as the digits in the field do, not "EUR 10,00".
TEST_F(PaymentScreenTest, TheQuickAmountIsWrittenInTheDefaultLocale)
{
    for (const QString &language : {u"fr"_s, u"ar"_s}) {
        SCOPED_TRACE(language.toStdString());
        // Both languages share one navigator, and the language is the only argument that differs
        // between the two rounds.
        open({u"MAD"_s, u"EUR"_s}, 10000, madAndEuro(), {768, 1366}, language);
        child<QComboBox>(u"payment_currency"_s)->setCurrentText(u"EUR"_s);
        auto *chip = child<QPushButton>(u"payment_quick_amount"_s);
        EXPECT_EQ(chip->accessibleName(), isolatedAmount(Money::format(1000, u"EUR"_s)));
        // The gap before the code is a no-break space, U+00A0; an ordinary space in the expected
        // text would not match.
        EXPECT_TRUE(chip->text().contains(u"10,00"_s + QChar(0x00A0) + u"EUR"_s)) << chip->text().toStdString();
        // Two pops undo the two pushes in open(), the payment screen first and then the page under
        // it.
        navigator.pop();
        navigator.pop();
    }
}

TEST_F(PaymentScreenTest, ForeignCurrencyMixed)
{
    open({u"MAD"_s, u"EUR"_s});
    child<QComboBox>(u"payment_currency"_s)->setCurrentText(u"EUR"_s);
    tapNamed(u"payment_method_mixed"_s);
    tapKeys(u"4"_s);
    // 4 euros at a rate of 10 are 40.00 MAD, so 4000 cents in cash and 6000 by card. The 10.0
    // before the rate is the whole total in euros, not the 4 paid in cash.
    EXPECT_EQ(confirm(), (PaymentOutcome{PaymentMethod::mixed, 4000, 6000, u"EUR"_s, 10.0, 10.0}));
}

TEST_F(PaymentScreenTest, QuickAmountCoversAnAwkwardRate)
{
    open({u"MAD"_s, u"EUR"_s}, 10000, madAndEuro(10.83));
    child<QComboBox>(u"payment_currency"_s)->setCurrentText(u"EUR"_s);
    tapNamed(u"payment_quick_amount"_s);
    // The field receives the amount with a point, although the chip's own label is written with a
    // comma.
    EXPECT_EQ(child<QLineEdit>(u"payment_received"_s)->text(), u"9.24"_s);
    const PaymentOutcome paid = confirm();
    EXPECT_EQ(paid.cashCents, 10000);
    EXPECT_EQ(paid.paidAmount, 9.24);
}

TEST_F(PaymentScreenTest, CommaAndDecimalPointFromTheKeypad)
{
    open();
    tapKeys(u"99.99"_s);
    // One whole cent short is refused, which keeps the tolerance checked next well below a cent.
    EXPECT_FALSE(canConfirm());
    tapKeys(u"995"_s); // 99.99995: within the tolerance
    EXPECT_TRUE(canConfirm());
}

TEST_F(PaymentScreenTest, ClosingGivesNoResult)
{
    open();
    // 120.00 covers the total and could be confirmed, so the empty outcome below comes from
    // closing and not from an insufficient amount.
    tapKeys(u"120"_s);
    tapNamed(u"payment_close"_s);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(outcome.has_value());
}

TEST_F(PaymentScreenTest, LandscapeIsCompactAndShowsTheCardHint)
{
    open({u"MAD"_s}, 10000, madAndEuro(), {1366, 768});
    EXPECT_TRUE(screen->isLandscape());
    EXPECT_EQ(child(u"payment_title_bar"_s)->height(), 44);
    EXPECT_EQ(child<NumericKeypad>(u"numericKeypad"_s)->keyHeight(), 44);
    tapNamed(u"payment_method_card"_s);
    EXPECT_TRUE(child(u"payment_card_hint"_s)->isVisible());

    navigator.resize(1024, 600);
    // The resize has to be processed before the key height is read, or the check could see the
    // previous layout.
    QCoreApplication::processEvents();
    EXPECT_EQ(child<NumericKeypad>(u"numericKeypad"_s)->keyHeight(), 38);
    navigator.resize(600, 900);
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->isLandscape());
    EXPECT_EQ(child<NumericKeypad>(u"numericKeypad"_s)->keyHeight(), 52);
    // Card is still the chosen method after both resizes, so only the change of orientation can
    // have hidden the hint.
    EXPECT_FALSE(child(u"payment_card_hint"_s)->isVisible());
    // Landscape takes a width greater than the height and of at least 700: 700 by 699 passes, 699
    // by 300 is too narrow, and a square counts as portrait.
    EXPECT_EQ(PaymentScreen::landscapeFor({700, 699}), true);
    EXPECT_EQ(PaymentScreen::landscapeFor({699, 300}), false);
    EXPECT_EQ(PaymentScreen::landscapeFor({800, 800}), false);
}

// The bar is the kit's app bar: its back control is the close, and leaving by it pays nothing.
TEST_F(PaymentScreenTest, TheBarIsTheAppBarWhoseBackControlLeavesWithoutPaying)
{
    for (const QSize size : {QSize(768, 1366), QSize(1366, 768)}) {
        // The fixture outlives the first round, whose close would otherwise satisfy the check in
        // the second.
        closed = false;
        open({u"MAD"_s}, 10000, madAndEuro(), size);
        auto *bar = qobject_cast<AppBar *>(child(u"payment_title_bar"_s));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->title(), AppStrings::of(u"fr"_s).payment());
        ASSERT_EQ(bar->backButton(), child<QToolButton>(u"payment_close"_s));
        EXPECT_TRUE(bar->backButton()->isVisible());
        EXPECT_EQ(bar->backButton()->accessibleName(), AppStrings::of(u"fr"_s).close());
        EXPECT_EQ(bar->height(), size.width() > size.height() ? 44 : 56);
        tapKeys(u"120"_s);
        // Each round leaves its home page on the navigator, so the depth is measured just before
        // closing and compared with that, not with a fixed number. One less means that only the
        // payment screen went.
        const int depth = navigator.depth();
        tapNamed(u"payment_close"_s);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(outcome.has_value());
        EXPECT_EQ(navigator.depth(), depth - 1);
    }
}

// In portrait the confirm button sits in a bar at the bottom of the screen, outside the scrolling
// part, whatever the method and however short the screen.
TEST_F(PaymentScreenTest, PortraitConfirmSitsInABarAtTheBottom)
{
    for (const QSize size : {QSize(800, 1280), QSize(768, 1366), QSize(600, 800)}) {
        SCOPED_TRACE(size.width());
        open({u"MAD"_s, u"EUR"_s}, 10000, madAndEuro(), size);
        auto *bar = child(u"payment_bottom_bar"_s);
        auto *confirmButton = child<QPushButton>(u"payment_confirm"_s);
        EXPECT_FALSE(child(u"payment_scroll"_s)->isAncestorOf(confirmButton));
        EXPECT_TRUE(bar->isAncestorOf(confirmButton));
        std::optional<QRect> first;
        for (const QString &method : {u"payment_method_cash"_s, u"payment_method_card"_s, u"payment_method_mixed"_s}) {
            tapNamed(method);
            // Qt redoes layouts from posted events, so positions are read only once the change of
            // method has settled.
            settleLayouts();
            // The bar and the button are both mapped into the screen's coordinates; their own
            // geometry is relative to their parents and could not be compared.
            const QRect barRect(bar->mapTo(screen, QPoint(0, 0)), bar->size());
            EXPECT_EQ(barRect.bottom(), screen->rect().bottom()) << method.toStdString();
            const QRect place(confirmButton->mapTo(screen, QPoint(0, 0)), confirmButton->size());
            EXPECT_TRUE(screen->rect().contains(place));
            if (first)
                EXPECT_EQ(place, *first) << method.toStdString();
            // Replaced on every pass, so each method is compared with the one before it.
            first = place;
        }
        navigator.pop();
        navigator.pop();
    }
}

// In landscape the confirm button stays where it is whatever the method: "Carte" chosen, a tap
// where "Valider" stood for cash confirms the card payment.
TEST_F(PaymentScreenTest, LandscapeConfirmStaysWhereItIsWhateverTheMethod)
{
    for (const QSize size : {QSize(1366, 768), QSize(1024, 768)}) {
        SCOPED_TRACE(size.width());
        closed = false;
        // Without the reset, the card payment of the first size would satisfy the final comparison
        // for the second.
        outcome.reset();
        open({u"MAD"_s, u"EUR"_s}, 10000, madAndEuro(), size);
        auto *confirmButton = child<QPushButton>(u"payment_confirm"_s);
        std::optional<QRect> first;
        // Cash goes first so that the remembered place is the one for cash, and card goes last.
        for (const QString &method : {u"payment_method_cash"_s, u"payment_method_mixed"_s, u"payment_method_card"_s}) {
            tapNamed(method);
            settleLayouts();
            const QRect place(confirmButton->mapTo(screen, QPoint(0, 0)), confirmButton->size());
            EXPECT_TRUE(screen->rect().contains(place)) << method.toStdString();
            if (first)
                EXPECT_EQ(place, *first) << method.toStdString();
            else
                first = place;
        }
        ASSERT_TRUE(first);
        // Card chosen on the portrait screen, then turned: the button is where it was for cash.
        navigator.resize(size.height(), size.width());
        settleLayouts();
        // Cash and then card are tapped while the screen is upright, so the card layout is first
        // built there and must still put the button in the right place after the turn back.
        tapNamed(u"payment_method_cash"_s);
        tapNamed(u"payment_method_card"_s);
        navigator.resize(size);
        settleLayouts();
        EXPECT_EQ(QRect(confirmButton->mapTo(screen, QPoint(0, 0)), confirmButton->size()), *first);
        // Asks which widget really lies under the old centre, rather than clicking the button
        // directly, which would succeed even if it had moved. The answer may be a child drawn
        // inside the button, hence the ancestor check.
        QWidget *hit = screen->childAt(first->center());
        ASSERT_TRUE(hit == confirmButton || confirmButton->isAncestorOf(hit));
        // The click position must be in the coordinates of the widget that was hit, so the point
        // is mapped from the screen.
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(screen, first->center()));
        EXPECT_TRUE(closed);
        EXPECT_EQ(outcome, (PaymentOutcome{PaymentMethod::card, 0, 10000, {}, {}, {}}));
    }
}

// The chosen method's segment is as tall as the two others, lines up with them and draws its own
// border on its edges.
TEST_F(PaymentScreenTest, TheChosenMethodIsAsTallAsItsNeighbours)
{
    open({u"MAD"_s}, 10000, madAndEuro(), {1366, 768});
    for (const QString &method : {u"payment_method_cash"_s, u"payment_method_card"_s, u"payment_method_mixed"_s}) {
        tapNamed(method);
        settleLayouts();
        QWidget *chosen = child(method);
        // The rendered face is sampled at the middle of each side, away from the corners. The
        // points come from the image's size and not the widget's, since the two differ when the
        // device pixel ratio is not 1.
        const QImage face = chosen->grab().toImage();
        for (const QPoint edge : {QPoint(face.width() / 2, 0), QPoint(face.width() / 2, face.height() - 1),
                                  QPoint(0, face.height() / 2), QPoint(face.width() - 1, face.height() / 2)})
            EXPECT_EQ(face.pixelColor(edge), Theme::primary()) << method.toStdString() << " at " << edge.x() << ',' << edge.y();
        for (const QString &other : {u"payment_method_cash"_s, u"payment_method_card"_s, u"payment_method_mixed"_s}) {
            const QWidget *segment = child(other);
            EXPECT_EQ(segment->geometry().top(), chosen->geometry().top()) << other.toStdString();
            EXPECT_EQ(segment->height(), chosen->height()) << other.toStdString();
        }
    }
}

TEST_F(PaymentScreenTest, EveryControlHasAnAccessibleName)
{
    open({u"MAD"_s, u"EUR"_s}, 10000, madAndEuro(), {1366, 768}, u"ar"_s);
    // Between them these two methods bring up both amount fields; card would show neither.
    for (auto method : {u"payment_method_cash"_s, u"payment_method_mixed"_s}) {
        tapNamed(method);
        for (QWidget *widget : screen->findChildren<QWidget *>()) {
            const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QComboBox *>(widget)
                || qobject_cast<QLineEdit *>(widget);
            // Widgets directly inside a combo box are its own internals; the name belongs on the
            // box itself, which is checked as a control.
            if (!control || !widget->isVisible() || widget->parent()->inherits("QComboBox"))
                continue;
            EXPECT_FALSE(widget->accessibleName().trimmed().isEmpty()) << widget->objectName().toStdString();
        }
    }
    EXPECT_EQ(child<QPushButton>(u"payment_method_cash"_s)->accessibleName(), AppStrings::of(u"ar"_s).paymentCash());
    EXPECT_EQ(child<QToolButton>(u"payment_close"_s)->accessibleName(), AppStrings::of(u"ar"_s).close());
}

// The printer notice of the last sale stays until closed; the next customer's payment goes on
// under it. "Valider" answers a tap wherever on it the finger lands, and the notice's own
// controls stay within reach.
TEST(PaymentUnderANotice, ValiderAnswersATapWhileThePrinterNoticeStays)
{
    struct Case
    {
        QSize size;
        QString language;
    };
    const Case cases[] = {
        {{1366, 768}, u"fr"_s}, {{1024, 768}, u"fr"_s}, {{800, 1280}, u"fr"_s},
        {{1366, 768}, u"ar"_s}, {{1024, 768}, u"ar"_s}, {{800, 1280}, u"ar"_s},
    };
    Theme::apply(*qApp);
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2x%3").arg(c.language).arg(c.size.width()).arg(c.size.height()).toStdString());
        const AppStrings strings = AppStrings::of(c.language);
        LanguageDirection::apply(c.language == u"ar"_s ? Qt::RightToLeft : Qt::LeftToRight);
        // A full window is needed here, not just a navigator, because the notice is shown through
        // the window's messenger. Each case builds its own, so no notice carries over to the next.
        MainWindow window;
        window.resize(c.size);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.navigator()->push(new Page);
        int settingsOpened = 0;
        // Shown before the payment screen is pushed, so the screen has to cope with a notice that
        // is already there. The callback counts presses of the notice's action.
        SnackBar *notice = showPrinterNotice(window.messenger(), strings, [&] { ++settingsOpened; });
        ASSERT_NE(notice, nullptr);

        auto *screen = new PaymentScreen(24550, u"MAD"_s, madAndEuro(), {u"MAD"_s, u"EUR"_s}, strings);
        std::optional<PaymentOutcome> outcome;
        QObject::connect(screen, &Page::routeClosed, screen, [&outcome](const QVariant &result) {
            if (result.canConvert<PaymentOutcome>())
                outcome = result.value<PaymentOutcome>();
        });
        window.navigator()->push(screen);
        settleLayouts();
        ASSERT_EQ(window.messenger()->current(), notice) << "the notice stays until it is closed";

        auto *confirm = screen->findChild<QPushButton *>(u"payment_confirm"_s);
        ASSERT_NE(confirm, nullptr);
        const QRect button = taps::placeOf(confirm);
        // Two pixels in from each corner: close enough to the edge to notice a notice overlapping
        // only part of the button, yet still inside it.
        const QPoint corners[] = {button.topLeft() + QPoint(2, 2), button.topRight() + QPoint(-2, 2),
                                  button.bottomLeft() + QPoint(2, -2), button.bottomRight() + QPoint(-2, -2)};
        for (const QPoint &at : corners)
            EXPECT_TRUE(taps::lands(&window, confirm, at)) << "at " << at.x() << ',' << at.y();
        for (QAbstractButton *own : {static_cast<QAbstractButton *>(notice->actionButton()),
                                     static_cast<QAbstractButton *>(notice->closeButton())}) {
            const QPoint centre = own->mapTo(&window, own->rect().center());
            EXPECT_TRUE(taps::lands(&window, own, centre)) << own->objectName().toStdString();
        }

        // The real tap comes after the position checks because it closes the screen they measure.
        taps::at(&window, button.center());
        ASSERT_TRUE(outcome.has_value()) << "the tap reached \"Valider\"";
        EXPECT_EQ(*outcome, (PaymentOutcome{PaymentMethod::cash, 24550, 0, {}, {}, {}}));
        EXPECT_EQ(window.messenger()->current(), notice);
        // The payment screen has closed by now, and the notice must still be there and answer
        // exactly once.
        QTest::mouseClick(notice->actionButton(), Qt::LeftButton);
        EXPECT_EQ(settingsOpened, 1);
    }
    // The direction was last set for Arabic; it is put back so that later tests in the same
    // process start from left to right.
    LanguageDirection::apply(Qt::LeftToRight);
}

// The printer notice of the last sale stays until closed; the next payments are taken under it,
// the notice met on the payment screen after the sales screen made room for it. Every key, choice,
// field and button, tapped at its centre, does what it does without the notice, whatever the
// method, language and size, and keeps its whole size and place in view.
class PaymentUnderANoticeAt : public ::testing::TestWithParam<TapSizeAndLanguage>
{
};

TEST_P(PaymentUnderANoticeAt, EveryControlDoesWhatItDoesWithoutTheNotice)
{
    Theme::apply(*qApp);
    {
        const auto &[size, language] = GetParam();
        for (const QString &method : {u"cash"_s, u"mixed"_s, u"card"_s}) {
            SCOPED_TRACE(method.toStdString());
            // Holds the state of the screen as text, so that runs with and without the notice can
            // be compared as plain strings: still open, closed without paying, or paid, as in
            // "paid 24550 cash, 0 card".
            QString outcome;
            const auto open = [&outcome, language, method](MainWindow &window) -> QWidget * {
                // Set again at every opening, so the result of an earlier run cannot be taken for
                // that of the new screen.
                outcome = u"open"_s;
                window.navigator()->push(new Page);
                auto *screen = new PaymentScreen(24550, u"MAD"_s, madAndEuro(), {u"MAD"_s, u"EUR"_s},
                                                 AppStrings::of(language));
                QObject::connect(screen, &Page::routeClosed, screen, [&outcome](const QVariant &result) {
                    const auto paid = result.canConvert<PaymentOutcome>() ? std::optional(result.value<PaymentOutcome>())
                                                                         : std::nullopt;
                    outcome = paid ? u"paid %1 cash, %2 card"_s.arg(paid->cashCents).arg(paid->cardCents)
                                   : u"closed without paying"_s;
                });
                window.navigator()->push(screen);
                // The method is chosen by a programmatic click, as this is preparation and not one
                // of the taps under test.
                screen->findChild<QAbstractButton *>(u"payment_method_"_s + method)->click();
                return screen;
            };
            // The keys, the choices and the buttons.
            EXPECT_TRUE(tapsDoTheSameUnderTheNotice(
                {.size = size, .language = language, .open = open, .notice = carryPrinterNoticeOnto,
                 .outcome = [&outcome] { return outcome; }},
                method == u"card"_s ? 6 : 18));
        }
    }
}

// The parameterized test runs only through this line, once for each size and language in the list.
INSTANTIATE_TEST_SUITE_P(EverySizeAndLanguage, PaymentUnderANoticeAt, ::testing::ValuesIn(tapSizesAndLanguages()),
                         tapSizeAndLanguageName);
