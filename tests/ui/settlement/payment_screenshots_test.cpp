// ctest-cost: 45
#include "support/printer_notice.h"
#include "support/screenshots.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/settlement/payment_screen.h"
#include "ui/widgets/letter_keyboard.h"
#include "ui/widgets/mini_keyboard.h"
#include "ui/widgets/numeric_keypad.h"
#include "ui/widgets/text_controller.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMap>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The screen is opened in MAD, so MAD carries rate 1 and EUR is quoted against it. Both keep two
// decimals, so the amounts in the renders share one format.
Json currencies()
{
    return Json::array({{{"code", "MAD"}, {"rate", 1}, {"decimals", 2}},
                        {{"code", "EUR"}, {"rate", 10.83}, {"decimals", 2}}});
}

// Builds the screen with a fixed amount and currency list, so that renders differ only by
// language, size and method. The method is the object name of the button to click, such as
// payment_method_card, and must match it exactly. Left empty, nothing is clicked and the screen
// keeps the method it opens with.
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
    // The field and the keyboards go with their parent panel, but the controller is given no owner
    // here. Tying its deletion to the panel's destroyed signal keeps every render from leaving one
    // behind.
    QObject::connect(panel, &QObject::destroyed, [controller] { delete controller; });
    // The caller's widgets go in after the field, so they stand under it; the stretch added
    // afterwards takes the spare height and keeps everything packed at the top.
    fill(panel, layout, controller);
    layout->addStretch(1);
    return panel;
}

// Prints every problem on its own line in a single failure. The check is not fatal, so one bad
// render does not stop those that follow.
void expectNoProblems(const QStringList &problems)
{
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

} // namespace

// Where "Valider" stands in the window on each render, by language and size, then by method.
class ConfirmPlaces
{
public:
    // Renders pushed over a page, as the checkout pushes the screen, noting the button's place.
    ScreenshotOptions options(const QString &method)
    {
        ScreenshotOptions options;
        options.pushed = true;
        // The callback writes into this object, so the ConfirmPlaces must outlive every render
        // that uses the returned options.
        options.settle = [this, method](QWidget *shown) {
            // Layouts must be settled before the button is measured, or the place noted would be
            // one it is about to leave.
            settleLayouts();
            const auto *confirm = shown->findChild<QPushButton *>(u"payment_confirm"_s);
            ASSERT_NE(confirm, nullptr);
            const QSize window = shown->window()->size();
            // The key joins language and window size, for example "fr 1024x768", so a button is
            // compared only with itself in the same language and at the same size.
            const QString shot = u"%1 %2x%3"_s.arg(screenshotLanguage()).arg(window.width()).arg(window.height());
            // The position is taken relative to the window, which makes it comparable between
            // screens. A second render of the same method in the same shot replaces the first.
            _places[shot][method] = QRect(confirm->mapTo(shown->window(), QPoint(0, 0)), confirm->size());
        };
        return options;
    }

    // A confirming button that moves between the methods of one form in one language is a fault.
    [[nodiscard]] QStringList moved() const
    {
        QStringList faults;
        for (auto shot = _places.cbegin(); shot != _places.cend(); ++shot) {
            // The three are cash, mixed and card. A method whose render never reached the callback
            // would otherwise pass unseen, as there would be nothing to compare.
            if (shot->size() != 3)
                faults << shot.key() + u": not every method was rendered"_s;
            // An entry is created together with its first rectangle, so there is one to take. QMap
            // sorts its keys, so with all three methods noted the reference is "card", ahead of
            // "cash" and "mixed".
            const QRect first = shot->first();
            for (auto method = shot->cbegin(); method != shot->cend(); ++method) {
                if (*method != first)
                    faults << u"%1: \"Valider\" stands at %2,%3 %4x%5 for %6, at %7,%8 %9x%10 for %11"_s
                                  .arg(shot.key())
                                  .arg(method->x()).arg(method->y()).arg(method->width()).arg(method->height())
                                  .arg(method.key())
                                  .arg(first.x()).arg(first.y()).arg(first.width()).arg(first.height())
                                  .arg(shot->firstKey());
            }
        }
        return faults;
    }

    // With nothing noted, moved() finds no fault, so a test has to check this count as well.
    [[nodiscard]] qsizetype shots() const { return _places.size(); }

private:
    QMap<QString, QMap<QString, QRect>> _places;
};

TEST(Screenshots, PaymentScreen)
{
    ConfirmPlaces places;
    expectNoProblems(renderScreenshots(u"payment_cash"_s, [] {
        PaymentScreen *screen = paymentScreen();
        // No method button is clicked for the cash render; the received amount is typed into the
        // form the screen opens with.
        screen->findChild<QLineEdit *>(u"payment_received"_s)->setText(u"300"_s);
        return screen;
    }, places.options(u"cash"_s)));
    expectNoProblems(renderScreenshots(u"payment_mixed"_s, [] {
        PaymentScreen *screen = paymentScreen(u"payment_method_mixed"_s);
        screen->findChild<QComboBox *>(u"payment_currency"_s)->setCurrentText(u"EUR"_s);
        // The cash part is typed with a decimal comma, after the currency has been switched to
        // EUR.
        screen->findChild<QLineEdit *>(u"payment_cash_part"_s)->setText(u"10,5"_s);
        return screen;
    }, places.options(u"mixed"_s)));
    expectNoProblems(renderScreenshots(u"payment_card"_s, [] {
        return paymentScreen(u"payment_method_card"_s);
    }, places.options(u"card"_s)));
    // Each shot must have left its own key; a missing render or two shots sharing a language and
    // size would make the counts differ.
    EXPECT_EQ(places.shots(), screenshotShots().size()) << "every language and size was noted";
    expectNoProblems(places.moved());
}

// The printer notice of the last sale stays until closed; the next payment is taken under it,
// whatever the method, in every language and at every size: raised over the payment screen, or
// met there after the sales screen made room for it.
TEST(Screenshots, PaymentScreenUnderThePrinterNotice)
{
    for (const bool carried : {false, true}) {
        ScreenshotOptions options;
        options.pushed = true;
        options.shots = screenshotShotsInEveryLanguage();
        // The flag picks which helper brings the notice in: raised over the payment screen when
        // false, carried onto it when true. With three methods each, that makes six sets of
        // renders.
        options.notice = carried ? carryPrinterNoticeOnto : showPrinterNoticeOver;
        for (const QString &method : {u"cash"_s, u"mixed"_s, u"card"_s}) {
            const QString name = carried ? u"notice_carried_over_payment_"_s : u"notice_over_payment_"_s;
            expectNoProblems(renderScreenshots(name + method, [method] {
                // The short name serves twice: "cash" gives the image notice_over_payment_cash and
                // the button payment_method_cash. Unlike the plain cash render above, this one
                // does click its method button.
                return paymentScreen(u"payment_method_"_s + method);
            }, options));
        }
    }
}

TEST(Screenshots, Keyboards)
{
    expectNoProblems(renderScreenshots(u"keyboard_mini"_s, [] {
        return keyboardPanel([](QWidget *panel, QVBoxLayout *layout, TextController *controller) {
            layout->addWidget(new MiniKeyboard(controller, MiniKeyboardMode::text, {}, {}, panel));
            auto *symbols = new MiniKeyboard(controller, MiniKeyboardMode::text, {}, {}, panel);
            // The second keyboard is switched to its other layer before rendering, so that one
            // image shows both layers of the text mode.
            symbols->findChild<QPushButton *>(u"key_123"_s)->click();
            layout->addWidget(symbols);
            auto *numeric = new MiniKeyboard(controller, MiniKeyboardMode::numeric, {}, {}, panel);
            numeric->setFixedWidth(360);
            layout->addWidget(numeric, 0, Qt::AlignHCenter);
        });
    }));
    expectNoProblems(renderScreenshots(u"keyboard_letters_keypad"_s, [] {
        return keyboardPanel([](QWidget *panel, QVBoxLayout *layout, TextController *controller) {
            // The callbacks are empty because only the look of the keys is rendered; nothing here
            // presses them.
            layout->addWidget(new LetterKeyboard(controller, [] {}, panel));
            auto *row = new QHBoxLayout;
            // Equal stretch factors give both keypads the same width, so the two variants can be
            // compared side by side.
            row->addWidget(new NumericKeypad(controller, true, 52, [] {}, panel), 1);
            row->addWidget(new NumericKeypad(controller, false, 38, [] {}, panel), 1);
            layout->addLayout(row);
        });
    }));
}
