#include "core/money.h"
#include "support/screenshots.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/settlement/payment_screen.h"
#include "ui/widgets/numeric_keypad.h"

#include <QAbstractButton>
#include <QComboBox>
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
    bool closed = false;
    std::optional<PaymentOutcome> outcome;

    void open(QStringList paymentCurrencies = {u"MAD"_s}, qint64 total = 10000,
              Json currencies = madAndEuro(), QSize size = {768, 1366}, const QString &language = u"fr"_s)
    {
        navigator.push(new Page);
        screen = new PaymentScreen(total, u"MAD"_s, std::move(currencies), std::move(paymentCurrencies),
                                   AppStrings::of(language));
        QObject::connect(screen, &Page::routeClosed, screen, [this](const QVariant &result) {
            closed = true;
            if (result.canConvert<PaymentOutcome>())
                outcome = result.value<PaymentOutcome>();
        });
        navigator.push(screen);
        navigator.resize(size);
        navigator.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
    }

    template<typename T = QWidget>
    T *child(const QString &name)
    {
        T *found = screen->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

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

    void tapNamed(const QString &objectName)
    {
        auto *button = child<QAbstractButton>(objectName);
        ASSERT_TRUE(button->isVisible()) << objectName.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    bool canConfirm() { return child<QPushButton>(u"payment_confirm"_s)->isEnabled(); }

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
    tapKeys(u"50"_s);
    EXPECT_FALSE(canConfirm());
    tapKeys(u"<<120"_s);
    EXPECT_EQ(child<QLineEdit>(u"payment_received"_s)->text(), u"120"_s);
    EXPECT_EQ(change(), Money::format(2000, u"MAD"_s));
    EXPECT_EQ(confirm(), (PaymentOutcome{PaymentMethod::cash, 10000, 0, {}, {}, {}}));
}

TEST_F(PaymentScreenTest, CardIgnoresWhatWasTyped)
{
    open();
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
    EXPECT_FALSE(canConfirm());
    tapKeys(u"100"_s);
    EXPECT_FALSE(canConfirm()); // the whole total is not a mixed payment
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
    EXPECT_EQ(child<QPushButton>(u"payment_quick_amount"_s)->accessibleName(),
              Money::format(1000, u"EUR"_s));
    tapKeys(u"20"_s);
    EXPECT_EQ(change(), Money::format(1000, u"EUR"_s));
    EXPECT_EQ(confirm(), (PaymentOutcome{PaymentMethod::cash, 10000, 0, u"EUR"_s, 20.0, 10.0}));
}

TEST_F(PaymentScreenTest, SwitchingTheCurrencyEmptiesWhatWasTypedInTheOther)
{
    open({u"MAD"_s, u"EUR"_s});
    tapKeys(u"500"_s);
    EXPECT_EQ(change(), Money::format(40000, u"MAD"_s));
    child<QComboBox>(u"payment_currency"_s)->setCurrentText(u"EUR"_s);
    EXPECT_TRUE(child<QLineEdit>(u"payment_received"_s)->text().isEmpty());
    EXPECT_EQ(child<QLabel>(u"payment_amount_currency"_s)->text(), u"EUR"_s);
    EXPECT_EQ(change(), Money::format(0, u"EUR"_s));
    tapKeys(u"20"_s);
    EXPECT_EQ(change(), Money::format(1000, u"EUR"_s));
    EXPECT_EQ(confirm(), (PaymentOutcome{PaymentMethod::cash, 10000, 0, u"EUR"_s, 20.0, 10.0}));
}

TEST_F(PaymentScreenTest, ForeignCurrencyMixed)
{
    open({u"MAD"_s, u"EUR"_s});
    child<QComboBox>(u"payment_currency"_s)->setCurrentText(u"EUR"_s);
    tapNamed(u"payment_method_mixed"_s);
    tapKeys(u"4"_s);
    EXPECT_EQ(confirm(), (PaymentOutcome{PaymentMethod::mixed, 4000, 6000, u"EUR"_s, 10.0, 10.0}));
}

TEST_F(PaymentScreenTest, QuickAmountCoversAnAwkwardRate)
{
    open({u"MAD"_s, u"EUR"_s}, 10000, madAndEuro(10.83));
    child<QComboBox>(u"payment_currency"_s)->setCurrentText(u"EUR"_s);
    tapNamed(u"payment_quick_amount"_s);
    EXPECT_EQ(child<QLineEdit>(u"payment_received"_s)->text(), u"9.24"_s);
    const PaymentOutcome paid = confirm();
    EXPECT_EQ(paid.cashCents, 10000);
    EXPECT_EQ(paid.paidAmount, 9.24);
}

TEST_F(PaymentScreenTest, CommaAndDecimalPointFromTheKeypad)
{
    open();
    tapKeys(u"99.99"_s);
    EXPECT_FALSE(canConfirm());
    tapKeys(u"995"_s); // 99.99995: within the tolerance
    EXPECT_TRUE(canConfirm());
}

TEST_F(PaymentScreenTest, ClosingGivesNoResult)
{
    open();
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
    QCoreApplication::processEvents();
    EXPECT_EQ(child<NumericKeypad>(u"numericKeypad"_s)->keyHeight(), 38);
    navigator.resize(600, 900);
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->isLandscape());
    EXPECT_EQ(child<NumericKeypad>(u"numericKeypad"_s)->keyHeight(), 52);
    EXPECT_FALSE(child(u"payment_card_hint"_s)->isVisible());
    EXPECT_EQ(PaymentScreen::landscapeFor({700, 699}), true);
    EXPECT_EQ(PaymentScreen::landscapeFor({699, 300}), false);
    EXPECT_EQ(PaymentScreen::landscapeFor({800, 800}), false);
}

// The bar is the kit's app bar: its back control is the close, and leaving by it pays nothing.
TEST_F(PaymentScreenTest, TheBarIsTheAppBarWhoseBackControlLeavesWithoutPaying)
{
    for (const QSize size : {QSize(768, 1366), QSize(1366, 768)}) {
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
        const int depth = navigator.depth();
        tapNamed(u"payment_close"_s);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(outcome.has_value());
        EXPECT_EQ(navigator.depth(), depth - 1);
    }
}

// The confirm button sits right under the keypad it confirms, at every portrait size, and stays on
// screen when the column must scroll.
TEST_F(PaymentScreenTest, ConfirmSitsUnderTheKeypad)
{
    for (const QSize size : {QSize(800, 1280), QSize(768, 1366), QSize(600, 800)}) {
        SCOPED_TRACE(size.width());
        open({u"MAD"_s, u"EUR"_s}, 10000, madAndEuro(), size);
        tapNamed(u"payment_method_mixed"_s);
        settleLayouts();
        auto *keypad = child<NumericKeypad>(u"numericKeypad"_s);
        auto *confirmButton = child<QPushButton>(u"payment_confirm"_s);
        const QRect keys(keypad->mapTo(screen, QPoint(0, 0)), keypad->size());
        const QRect confirmRect(confirmButton->mapTo(screen, QPoint(0, 0)), confirmButton->size());
        EXPECT_TRUE(screen->rect().contains(confirmRect)) << "the confirm button left the screen";
        if (screen->rect().contains(keys))
            EXPECT_LE(confirmRect.top() - keys.bottom(), 40) << "the confirm button is far from the keypad";
        navigator.pop();
        navigator.pop();
    }
}

TEST_F(PaymentScreenTest, EveryControlHasAnAccessibleName)
{
    open({u"MAD"_s, u"EUR"_s}, 10000, madAndEuro(), {1366, 768}, u"ar"_s);
    for (auto method : {u"payment_method_cash"_s, u"payment_method_mixed"_s}) {
        tapNamed(method);
        for (QWidget *widget : screen->findChildren<QWidget *>()) {
            const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QComboBox *>(widget)
                || qobject_cast<QLineEdit *>(widget);
            if (!control || !widget->isVisible() || widget->parent()->inherits("QComboBox"))
                continue;
            EXPECT_FALSE(widget->accessibleName().trimmed().isEmpty()) << widget->objectName().toStdString();
        }
    }
    EXPECT_EQ(child<QPushButton>(u"payment_method_cash"_s)->accessibleName(), AppStrings::of(u"ar"_s).paymentCash());
    EXPECT_EQ(child<QToolButton>(u"payment_close"_s)->accessibleName(), AppStrings::of(u"ar"_s).close());
}
