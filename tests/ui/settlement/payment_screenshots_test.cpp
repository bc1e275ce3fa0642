#include "support/screenshots.h"
#include "ui/settlement/payment_screen.h"
#include "ui/widgets/letter_keyboard.h"
#include "ui/widgets/mini_keyboard.h"
#include "ui/widgets/numeric_keypad.h"
#include "ui/widgets/text_controller.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

Json currencies()
{
    return Json::array({{{"code", "MAD"}, {"rate", 1}, {"decimals", 2}},
                        {{"code", "EUR"}, {"rate", 10.83}, {"decimals", 2}}});
}

PaymentScreen *paymentScreen(const QString &method = {})
{
    auto *screen = new PaymentScreen(24550, u"MAD"_s, currencies(), {u"MAD"_s, u"EUR"_s},
                                     AppStrings::of(screenshotLanguage()));
    if (!method.isEmpty())
        screen->findChild<QPushButton *>(method)->click();
    return screen;
}

// A field with keyboards under it, as the dialogs show them; the controller lives as long as
// the panel.
QWidget *keyboardPanel(const std::function<void(QWidget *, QVBoxLayout *, TextController *)> &fill)
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    auto *field = new QLineEdit(panel);
    field->setObjectName(u"field"_s);
    field->setText(AppStrings::of(screenshotLanguage()).customerName());
    layout->addWidget(field);
    auto *controller = new LineEditTextController(field);
    QObject::connect(panel, &QObject::destroyed, [controller] { delete controller; });
    fill(panel, layout, controller);
    layout->addStretch(1);
    return panel;
}

void expectNoProblems(const QStringList &problems)
{
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

} // namespace

TEST(Screenshots, PaymentScreen)
{
    // Pushed by the checkout over the sales screen, as staff reach it: its close control shows.
    ScreenshotOptions pushed;
    pushed.pushed = true;
    expectNoProblems(renderScreenshots(u"payment_cash"_s, [] {
        PaymentScreen *screen = paymentScreen();
        screen->findChild<QLineEdit *>(u"payment_received"_s)->setText(u"300"_s);
        return screen;
    }, pushed));
    expectNoProblems(renderScreenshots(u"payment_mixed"_s, [] {
        PaymentScreen *screen = paymentScreen(u"payment_method_mixed"_s);
        screen->findChild<QComboBox *>(u"payment_currency"_s)->setCurrentText(u"EUR"_s);
        screen->findChild<QLineEdit *>(u"payment_cash_part"_s)->setText(u"10,5"_s);
        return screen;
    }, pushed));
    expectNoProblems(renderScreenshots(u"payment_card"_s, [] {
        return paymentScreen(u"payment_method_card"_s);
    }, pushed));
}

TEST(Screenshots, Keyboards)
{
    expectNoProblems(renderScreenshots(u"keyboard_mini"_s, [] {
        return keyboardPanel([](QWidget *panel, QVBoxLayout *layout, TextController *controller) {
            layout->addWidget(new MiniKeyboard(controller, MiniKeyboardMode::text, {}, {}, panel));
            auto *symbols = new MiniKeyboard(controller, MiniKeyboardMode::text, {}, {}, panel);
            symbols->findChild<QPushButton *>(u"key_123"_s)->click();
            layout->addWidget(symbols);
            auto *numeric = new MiniKeyboard(controller, MiniKeyboardMode::numeric, {}, {}, panel);
            numeric->setFixedWidth(360);
            layout->addWidget(numeric, 0, Qt::AlignHCenter);
        });
    }));
    expectNoProblems(renderScreenshots(u"keyboard_letters_keypad"_s, [] {
        return keyboardPanel([](QWidget *panel, QVBoxLayout *layout, TextController *controller) {
            layout->addWidget(new LetterKeyboard(controller, [] {}, panel));
            auto *row = new QHBoxLayout;
            row->addWidget(new NumericKeypad(controller, true, 52, [] {}, panel), 1);
            row->addWidget(new NumericKeypad(controller, false, 38, [] {}, panel), 1);
            layout->addLayout(row);
        });
    }));
}
