/*
 * Renders the payment screen and the on-screen keyboards in French and Arabic, landscape and
 * portrait, saves each picture as a PNG and fails when a button is reported as cut off. Both tests
 * loop over kShots and hand render() a builder; render() sets the layout direction, calls the
 * builder with the strings of the shot's language, shows and grabs the widget, and returns the
 * names of the cut buttons. The builders put the widget in the state to be pictured before it is
 * shown.
 */
#include "ui/navigator.h"
#include "ui/page.h"
#include "ui/sales/payment_screen.h"
#include "ui/theme.h"
#include "ui/widgets/letter_keyboard.h"
#include "ui/widgets/mini_keyboard.h"
#include "ui/widgets/numeric_keypad.h"
#include "ui/widgets/text_controller.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString screenshotsDir()
{
    // The current directory serves only when the variable is not set at all. The pictures go in a
    // "screenshots" folder below, and mkpath also succeeds when that folder is already there.
    const QString build = qEnvironmentVariable("ZANTO_BUILD_DIR", QDir::currentPath());
    const QString dir = build + u"/screenshots"_s;
    QDir().mkpath(dir);
    return dir;
}

// The suffix ends the file name and keeps the shots of one screen apart: "payment_cash" with
// "fr_landscape" is saved as payment_cash_fr_landscape.png.
struct Shot
{
    QString language;
    QSize size;
    QString suffix;
};

const Shot kShots[] = {
    {u"fr"_s, {1366, 768}, u"fr_landscape"_s},
    {u"fr"_s, {768, 1366}, u"fr_portrait"_s},
    {u"ar"_s, {1366, 768}, u"ar_landscape"_s},
    {u"ar"_s, {768, 1366}, u"ar_portrait"_s},
};

// Shows the widget at the size in the language's direction and saves it; gives the visible
// buttons that are cut off by the window's edge (a layout fault worth seeing in the report).
QStringList render(const QString &name, const Shot &shot, const std::function<QWidget *(const AppStrings &)> &make)
{
    // The direction belongs to the whole application, so it is set before the widget is built and
    // put back before returning. The checks in between are EXPECTs, which do not leave the
    // function, so a failed one still reaches the reset.
    QApplication::setLayoutDirection(shot.language == u"ar"_s ? Qt::RightToLeft : Qt::LeftToRight);
    // The builder hands over ownership here; the widget and its children are destroyed when
    // render() returns, which is why the result holds names and not pointers.
    std::unique_ptr<QWidget> widget(make(AppStrings::of(shot.language)));
    widget->resize(shot.size);
    widget->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    // Lets the events already queued by the resize and the show be handled before the picture is
    // taken.
    QCoreApplication::processEvents();
    const QImage image = widget->grab().toImage();
    const QString path = screenshotsDir() + u"/"_s + name + u"_"_s + shot.suffix + u".png"_s;
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    QStringList cut;
    const QRect window = widget->rect();
    for (QPushButton *button : widget->findChildren<QPushButton *>()) {
        if (!button->isVisible())
            continue;
        const QRect area(button->mapTo(widget.get(), QPoint(0, 0)), button->size());
        // A button counts when it leaves the window's rectangle, some of it can still be seen and
        // its last row is above the window's lower edge. In a 1366x768 window, one at x 1300 and
        // 100 wide ends at 1399 and is reported; one at y 740 and 40 high ends at 779 and is not,
        // so running past the bottom alone does not count.
        if (!window.contains(area) && !button->visibleRegion().isEmpty() && area.bottom() < window.height())
            cut.append(button->objectName());
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    return cut;
}

Json currencies()
{
    return Json::array({{{"code", "MAD"}, {"rate", 1}, {"decimals", 2}},
                        {{"code", "EUR"}, {"rate", 10.83}, {"decimals", 2}}});
}

// Builds the payment screen on top of a plain page and returns the navigator that holds both. The
// method is the object name of the button to click and must exist on the screen; an empty one
// leaves the choice the screen opens with.
QWidget *paymentScreen(const AppStrings &strings, const QString &method)
{
    auto *navigator = new Navigator;
    navigator->push(new Page);
    auto *screen = new PaymentScreen(24550, u"MAD"_s, currencies(), {u"MAD"_s, u"EUR"_s}, strings);
    navigator->push(screen);
    if (!method.isEmpty())
        screen->findChild<QPushButton *>(method)->click();
    return navigator;
}

} // namespace

class Screenshots : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so every picture is drawn with the theme.
    static void SetUpTestSuite() { Theme::apply(*qApp); }
};

TEST_F(Screenshots, PaymentScreen)
{
    for (const Shot &shot : kShots) {
        const auto cash = render(u"payment_cash"_s, shot, [](const AppStrings &strings) {
            QWidget *navigator = paymentScreen(strings, {});
            auto *received = navigator->findChild<QLineEdit *>(u"payment_received"_s);
            // The fields are children of the screen inside the navigator; findChild searches all
            // levels below, so the navigator is enough to reach them.
            received->setText(u"300"_s);
            return navigator;
        });
        EXPECT_TRUE(cash.isEmpty()) << cash.join(u' ').toStdString();
        const auto mixed = render(u"payment_mixed"_s, shot, [](const AppStrings &strings) {
            QWidget *navigator = paymentScreen(strings, u"payment_method_mixed"_s);
            // The currency has to be one of the two codes given to the PaymentScreen constructor
            // for the box to find it.
            navigator->findChild<QComboBox *>(u"payment_currency"_s)->setCurrentText(u"EUR"_s);
            navigator->findChild<QLineEdit *>(u"payment_cash_part"_s)->setText(u"10,5"_s);
            return navigator;
        });
        EXPECT_TRUE(mixed.isEmpty()) << mixed.join(u' ').toStdString();
        const auto card = render(u"payment_card"_s, shot, [](const AppStrings &strings) {
            return paymentScreen(strings, u"payment_method_card"_s);
        });
        EXPECT_TRUE(card.isEmpty()) << card.join(u' ').toStdString();
    }
}

// A field with keyboards under it; the controller lives as long as the panel.
QWidget *keyboardPanel(const AppStrings &strings,
                       const std::function<void(QWidget *, QVBoxLayout *, TextController *)> &fill)
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    auto *field = new QLineEdit(panel);
    field->setObjectName(u"field"_s);
    field->setText(strings.customerName());
    layout->addWidget(field);
    auto *controller = new LineEditTextController(field);
    // The controller is created without a parent and the keyboards get a plain pointer to it, so
    // the end of the panel is what frees it.
    QObject::connect(panel, &QObject::destroyed, [controller] { delete controller; });
    fill(panel, layout, controller);
    // Takes the spare height, so that the field and the keyboards stay together at the top in a
    // tall portrait window.
    layout->addStretch(1);
    return panel;
}

TEST_F(Screenshots, Keyboards)
{
    for (const Shot &shot : kShots) {
        const auto mini = render(u"keyboard_mini"_s, shot, [](const AppStrings &strings) {
            return keyboardPanel(strings, [](QWidget *panel, QVBoxLayout *layout, TextController *controller) {
                layout->addWidget(new MiniKeyboard(controller, MiniKeyboardMode::text, {}, {}, panel));
                auto *symbols = new MiniKeyboard(controller, MiniKeyboardMode::text, {}, {}, panel);
                // The key is looked up inside this second keyboard, so the first one stays on its
                // letters and one picture shows both states.
                symbols->findChild<QPushButton *>(u"key_123"_s)->click();
                layout->addWidget(symbols);
                auto *numeric = new MiniKeyboard(controller, MiniKeyboardMode::numeric, {}, {}, panel);
                // A fixed width that fits the narrowest shot, 768 pixels; the layout centres it
                // instead of stretching it across the panel.
                numeric->setFixedWidth(360);
                layout->addWidget(numeric, 0, Qt::AlignHCenter);
            });
        });
        EXPECT_TRUE(mini.isEmpty()) << mini.join(u' ').toStdString();
        const auto letters = render(u"keyboard_letters_keypad"_s, shot, [](const AppStrings &strings) {
            return keyboardPanel(strings, [](QWidget *panel, QVBoxLayout *layout, TextController *controller) {
                layout->addWidget(new LetterKeyboard(controller, [] {}, panel));
                auto *row = new QHBoxLayout;
                // Both keypads have a stretch of 1 and so share the row's width evenly, which
                // shows the two variants side by side.
                row->addWidget(new NumericKeypad(controller, true, 52, [] {}, panel), 1);
                row->addWidget(new NumericKeypad(controller, false, 38, [] {}, panel), 1);
                layout->addLayout(row);
            });
        });
        EXPECT_TRUE(letters.isEmpty()) << letters.join(u' ').toStdString();
    }
}
