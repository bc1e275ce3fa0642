/*
 * Drives the payment screen through its accessibility tree, then checks the order that was stored
 * and the text the printer got. Two tests sell through settleThroughTheTree, which starts a
 * checkout, waits for its screen, chooses a method, types on the keypad and confirms; they then
 * read the orders and poll the decoded print jobs. The last test keeps one screen open, toggles
 * the methods in turn and compares what is visible, then leaves without confirming. The checkout
 * runs as a task behind its screen, so the screen is confirmed or finished before the task is
 * awaited.
 */
#include "checkout_rig.h"

#include "support/wait_until.h"
#include "support/accessibility_driver.h"
#include "demo/escpos_decoder.h"
#include "ui/widgets/numeric_keypad.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

const AppStrings fr = AppStrings::of(u"fr"_s);

// The receipt's decoded lines among everything the printer received.
QString receiptText(const FakePrinter &printer)
{
    QString all;
    // Jobs are joined in the order received, so a search finds the receipt whichever job carried
    // it; with no job yet the text is empty and the callers' polling goes on.
    for (const QByteArray &job : printer.jobs())
        all += EscPosDecoder::decode(job);
    return all;
}

// Settles the cart's sale (33.00 MAD) by driving the payment screen only through its
// accessibility tree, as a screen reader or a test robot does; chooses the method by its name,
// types the keys named, then presses "Valider".
void settleThroughTheTree(CheckoutRig &rig, const QString &method, const QStringList &keys)
{
    rig.fillCart();
    auto task = rig.checkout().checkout();
    PaymentScreen *payment = rig.waitForPayment();
    ASSERT_NE(payment, nullptr);

    QAccessibleInterface *choice = accessibility::find(payment, method, QAccessible::CheckBox);
    ASSERT_NE(choice, nullptr) << method.toStdString();
    ASSERT_TRUE(accessibility::activate(choice)) << accessibility::actions(choice).join(u',').toStdString();
    EXPECT_TRUE(choice->state().checked);
    auto *cashPart = payment->findChild<QLineEdit *>(u"payment_cash_part"_s);
    for (const QString &key : keys) {
        // The search starts at the keypad, so a key named "1" cannot match something else on the
        // payment screen.
        QAccessibleInterface *button = accessibility::find(payment->findChild<NumericKeypad *>(), key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        // Read before the press, so that the wait below compares with the text this key has to
        // change; a key that left the text as it was would fail the wait.
        const QString before = cashPart->text();
        ASSERT_TRUE(accessibility::activate(button));
        // A button's accessible press plays its click out later: wait for the key to land.
        ASSERT_TRUE(waitUntil([&] { return cashPart->text() != before; }));
    }

    QAccessibleInterface *confirm = accessibility::find(payment, fr.confirm(), QAccessible::Button);
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(accessibility::press(confirm));
    // The callers read the orders straight after this, so the checkout has to have run to its end
    // first.
    await(std::move(task));
}

} // namespace

TEST(PaymentAccessibility, CardChosenThroughTheTreeIsRecordedAndPrintedAsCard)
{
    CheckoutRig rig;
    // No key is typed for a card: the whole 33.00 MAD is expected as 3300 card cents and 0 cash
    // cents.
    settleThroughTheTree(rig, fr.paymentCard(), {});

    const std::vector<Order> orders = rig.orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].paymentStatus, u"paid"_s);
    EXPECT_EQ(orders[0].paymentMethod, std::optional<QString>(u"card"_s));
    EXPECT_EQ(orders[0].cardCents, 3300);
    EXPECT_EQ(orders[0].cashCents, 0);

    // The receipt may reach the printer after the checkout has ended, so its text is polled; on a
    // timeout the message shows what did arrive.
    ASSERT_TRUE(waitUntil([&] { return receiptText(rig.printer).contains(u"Payee (card)"_s); }))
        << receiptText(rig.printer).toStdString();
    EXPECT_FALSE(receiptText(rig.printer).contains(u"Payee (cash)"_s));
}

TEST(PaymentAccessibility, MixedChosenThroughTheTreeSplitsAsTyped)
{
    CheckoutRig rig;
    // The keys "1" and "0" make a cash part of 10.00 MAD, 1000 cents, which leaves 3300 - 1000 =
    // 2300 cents for the card.
    settleThroughTheTree(rig, fr.paymentMixed(), {u"1"_s, u"0"_s});

    const std::vector<Order> orders = rig.orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].paymentMethod, std::optional<QString>(u"mixed"_s));
    EXPECT_EQ(orders[0].cashCents, 1000);
    EXPECT_EQ(orders[0].cardCents, 2300);
    ASSERT_TRUE(waitUntil([&] { return receiptText(rig.printer).contains(u"Payee (mixed)"_s); }))
        << receiptText(rig.printer).toStdString();
}

TEST(PaymentAccessibility, EachMethodShowsWhatItsTapShows)
{
    CheckoutRig rig;
    rig.fillCart();
    auto task = rig.checkout().checkout();
    PaymentScreen *payment = rig.waitForPayment();
    ASSERT_NE(payment, nullptr);
    auto *keypad = payment->findChild<NumericKeypad *>();
    auto *received = payment->findChild<QLineEdit *>(u"payment_received"_s);
    auto *cashPart = payment->findChild<QLineEdit *>(u"payment_cash_part"_s);
    auto *cardHint = payment->findChild<QWidget *>(u"payment_card_hint"_s);

    // A method's name in the tree, the value the calculator must then hold, and which parts of the
    // screen must be visible with it.
    struct Case
    {
        QString name;
        PaymentMethod method;
        bool keypad;
        bool received;
        bool cashPart;
        bool cardHint;
    };
    const Case cases[] = {
        {fr.paymentCard(), PaymentMethod::card, false, false, false, true},
        {fr.paymentMixed(), PaymentMethod::mixed, true, false, true, false},
        {fr.paymentCash(), PaymentMethod::cash, true, true, false, false},
        // The choice already made, toggled again, stays made.
        {fr.paymentCash(), PaymentMethod::cash, true, true, false, false},
    };
    for (const Case &c : cases) {
        QAccessibleInterface *choice = accessibility::find(payment, c.name, QAccessible::CheckBox);
        ASSERT_NE(choice, nullptr);
        ASSERT_TRUE(accessibility::toggle(choice));
        EXPECT_EQ(payment->calculator().method(), c.method) << c.name.toStdString();
        EXPECT_TRUE(choice->state().checked) << c.name.toStdString();
        EXPECT_EQ(keypad->isVisible(), c.keypad) << c.name.toStdString();
        EXPECT_EQ(received->isVisible(), c.received) << c.name.toStdString();
        EXPECT_EQ(cashPart->isVisible(), c.cashPart) << c.name.toStdString();
        // The card hint belongs to the landscape body only.
        EXPECT_EQ(cardHint->isVisible(), c.cardHint && payment->width() >= 700 && payment->width() > payment->height())
            << c.name.toStdString();
        // Exactly one method reads as chosen.
        int checked = 0;
        for (const QString &other : {fr.paymentCash(), fr.paymentCard(), fr.paymentMixed()})
            checked += accessibility::find(payment, other, QAccessible::CheckBox)->state().checked ? 1 : 0;
        EXPECT_EQ(checked, 1);
    }
    // The screen is closed with no press on the confirm button, so the checkout ends and no order
    // may have been stored.
    payment->finish();
    await(std::move(task));
    EXPECT_TRUE(rig.orders().empty());
}
