#include "support/accessibility_driver.h"
#include "support/screenshots.h"
#include "ui/kit/main_window.h"
#include "ui/kit/theme.h"
#include "ui/sales/option_picker_dialog.h"
#include "ui/sales/sales_rules.h"
#include "ui/widgets/mini_keyboard.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

// Places read as places in a failure.
void PrintTo(const QRect &rect, std::ostream *out)
{
    *out << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height();
}

namespace {

// A dish's options as a restaurant names them: some with a price, some without.
std::vector<ItemOption> offered(int count)
{
    const std::pair<QString, qint64> named[] = {
        {u"Sauce piquante"_s, 0},      {u"Supplément fromage"_s, 150}, {u"Sans oignons"_s, 0},
        {u"Grande portion"_s, 1000},   {u"Sauce blanche"_s, -50},      {u"Double viande"_s, 1500},
        {u"Piment à part"_s, 0},       {u"Frites maison"_s, 500},
    };
    std::vector<ItemOption> options;
    for (int i = 0; i < count; ++i) {
        ItemOption option{};
        option.id = i + 1;
        const auto &[name, price] = named[i % std::size(named)];
        option.name = i < int(std::size(named)) ? name : name + u" "_s + QString::number(i + 1);
        option.priceDeltaCents = price;
        option.isActive = true;
        options.push_back(option);
    }
    return options;
}

OptionPickerDialog *picker(QWidget *anchor, int count, const AppStrings &strings)
{
    const SalesRules rules(std::nullopt, Json::object(), strings);
    return new OptionPickerDialog(anchor, u"Tajine de poulet"_s, offered(count), strings,
                                  [rules](qint64 cents) { return rules.signedMoney(cents); });
}

// The dialog open over a window of a till's size.
struct PickerWindow
{
    MainWindow window;
    OptionPickerDialog *dialog = nullptr;

    PickerWindow(QSize size, int count, Qt::LayoutDirection direction = Qt::LeftToRight)
    {
        window.setLayoutDirection(direction);
        window.resize(size);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        dialog = picker(&window, count, AppStrings::of(u"fr"_s));
        dialog->open();
        settleLayouts();
    }
    ~PickerWindow()
    {
        if (dialog)
            dialog->reject();
    }

    // Taps the window where a finger lands, on whatever is drawn there.
    void tapAt(const QPoint &inWindow)
    {
        QWidget *hit = window.childAt(inWindow);
        ASSERT_NE(hit, nullptr);
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&window, inWindow));
        settleLayouts();
    }
    void tap(const QString &objectName)
    {
        auto *target = dialog->findChild<QWidget *>(objectName);
        ASSERT_TRUE(target && target->isVisible()) << objectName.toStdString();
        tapAt(target->mapTo(&window, target->rect().center()));
    }

    [[nodiscard]] QRect placeOf(const QWidget *widget) const
    {
        return {widget->mapTo(&window, QPoint(0, 0)), widget->size()};
    }
    [[nodiscard]] QList<QRect> rows() const
    {
        QList<QRect> places;
        for (const QCheckBox *row : dialog->findChildren<QCheckBox *>())
            places << placeOf(row);
        return places;
    }
};

} // namespace

// The comment field and its keyboard open and close around the options: every row stays where
// the finger saw it, on every till size, for a short list and for one that must scroll; the list
// keeps its width and the dialog stays inside the window.
TEST(OptionPicker, RowsStayUnderTheFingerWhateverOpens)
{
    for (const QSize size : {QSize(1366, 768), QSize(1024, 768), QSize(800, 1280)}) {
        for (const int count : {5, 16}) {
            SCOPED_TRACE(u"%1x%2, %3 options"_s.arg(size.width()).arg(size.height()).arg(count).toStdString());
            PickerWindow p(size, count);
            auto *list = p.dialog->findChild<QScrollArea *>(u"option_picker_scroll"_s);
            ASSERT_NE(list, nullptr);
            const QList<QRect> rows = p.rows();
            ASSERT_EQ(rows.size(), count);
            const QRect listPlace = p.placeOf(list);
            EXPECT_EQ(listPlace.width(), 380);
            auto *keyboard = p.dialog->findChild<MiniKeyboard *>(u"option_mini_keyboard"_s);
            auto *field = p.dialog->findChild<QLineEdit *>(u"option_comment"_s);
            ASSERT_TRUE(keyboard && field);
            struct Step
            {
                QString tap;
                std::function<bool()> reached;
                const char *what;
            };
            const Step steps[] = {
                {u"option_comment_toggle"_s, [&] { return p.dialog->commentShown(); }, "the comment opening"},
                {u"option_comment"_s, [&] { return keyboard->isVisible(); }, "the keyboard opening"},
                {u"option_keyboard_toggle"_s, [&] { return !keyboard->isVisible(); }, "the keyboard closing"},
                {u"option_keyboard_mode"_s, [&] { return p.dialog->systemKeyboard(); }, "the system keyboard chosen"},
                {u"option_keyboard_mode"_s, [&] { return keyboard->isVisible(); }, "the built-in keyboard chosen again"},
                {u"option_comment_toggle"_s, [&] { return !p.dialog->commentShown(); }, "the comment closing"},
            };
            for (const Step &step : steps) {
                p.tap(step.tap);
                ASSERT_TRUE(step.reached()) << step.what;
                EXPECT_EQ(p.rows(), rows) << step.what;
                EXPECT_EQ(p.placeOf(list), listPlace) << step.what;
                for (const QWidget *shown : {static_cast<QWidget *>(p.dialog->panel()), static_cast<QWidget *>(field),
                                             static_cast<QWidget *>(keyboard)}) {
                    if (shown->isVisible())
                        EXPECT_TRUE(p.window.rect().contains(p.placeOf(shown))) << step.what;
                }
            }
        }
    }
}

// A tap anywhere on an option's row ticks it or unticks it, its empty end and its price line as
// much as its box and its name, in either direction; so does its accessible action.
TEST(OptionPicker, TheWholeRowTicks)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        PickerWindow p({1366, 768}, 3, direction);
        auto *plain = p.dialog->findChild<QCheckBox *>(u"option_1"_s);  // "Sauce piquante"
        auto *priced = p.dialog->findChild<QCheckBox *>(u"option_2"_s); // "Supplément fromage", +1,50
        ASSERT_TRUE(plain && priced);
        const QRect row = p.placeOf(plain);
        // The end of the row away from the box and the name: the right in French, the left in Arabic.
        const int farEnd = direction == Qt::LeftToRight ? row.right() - 6 : row.left() + 6;
        EXPECT_GE(row.width(), 300) << "the row spans the list";
        p.tapAt({farEnd, row.center().y()});
        EXPECT_EQ(p.dialog->selected(), QList<qint64>{1});
        const QRect pricedRow = p.placeOf(priced);
        p.tapAt({pricedRow.center().x(), pricedRow.bottom() - 3});
        EXPECT_EQ(p.dialog->selected(), (QList<qint64>{1, 2})) << "a tap on the price line";
        p.tapAt({farEnd, row.center().y()});
        EXPECT_EQ(p.dialog->selected(), QList<qint64>{2});
        EXPECT_FALSE(plain->isChecked());

        QAccessibleInterface *option = accessibility::find(p.dialog, u"Sauce piquante"_s, QAccessible::CheckBox);
        ASSERT_NE(option, nullptr);
        ASSERT_TRUE(accessibility::activate(option));
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.dialog->selected().contains(1); }, 5000));
        EXPECT_TRUE(plain->isChecked());
        EXPECT_EQ(p.dialog->result().selected, (QList<qint64>{2, 1}));
    }
}

// Where a ticked box's square is drawn in it: the marks in the theme's accent on its first line.
QRect tickedSquare(QWidget *box)
{
    const QImage picture = box->grab().toImage();
    QRect square;
    for (int y = 0; y < std::min(picture.height(), Theme::minimumTouchTarget); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixelColor(x, y).rgb() == Theme::primary().rgb())
                square |= QRect(x, y, 1, 1);
        }
    }
    return square;
}

// An option's box answers a tap anywhere within a finger's reach of its square, the side before it
// included, in either direction: the square once sat at the row's very edge, with the half of its
// target before it outside the row, where a tap did nothing.
TEST(OptionPicker, TheBoxAnswersATapAnywhereOnItsFingerSizedTarget)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        PickerWindow p({1366, 768}, 1, direction);
        auto *box = p.dialog->findChild<QCheckBox *>(u"option_1"_s);
        ASSERT_NE(box, nullptr);
        p.tap(u"option_1"_s);
        ASSERT_TRUE(box->isChecked());
        const QRect square = tickedSquare(box);
        ASSERT_FALSE(square.isEmpty());
        const QPoint middle = p.placeOf(box).topLeft() + square.center();
        const QPoint offsets[] = {{-14, 0}, {14, 0}, {-20, -20}, {-20, 20}, {0, 20}, {20, -20}};
        for (const QPoint offset : offsets) {
            SCOPED_TRACE(u"%1, %2 from the square's middle"_s.arg(offset.x()).arg(offset.y()).toStdString());
            const bool ticked = box->isChecked();
            p.tapAt(middle + offset);
            EXPECT_EQ(box->isChecked(), !ticked);
        }
    }
}

// The picker as staff first see it and with its comment just opened, in French and Arabic on every
// till; between the two renders of one language and size the option rows stand at the same place.
TEST(OptionPicker, Screenshots)
{
    QMap<QString, QMap<bool, QList<QRect>>> rows;
    const auto options = [&rows](bool commentShown) {
        ScreenshotOptions options;
        options.settle = [&rows, commentShown](QWidget *shown) {
            settleLayouts();
            QWidget *window = shown->window();
            QList<QRect> places;
            for (const QCheckBox *row : shown->findChildren<QCheckBox *>())
                places << QRect(row->mapTo(window, QPoint(0, 0)), row->size());
            rows[u"%1 %2x%3"_s.arg(screenshotLanguage()).arg(window->width()).arg(window->height())][commentShown] = places;
        };
        return options;
    };
    for (const bool commentShown : {false, true}) {
        const QStringList problems = renderScreenshots(
            commentShown ? u"option_picker_comment"_s : u"option_picker"_s,
            [commentShown](MainWindow &window) -> QWidget * {
                OptionPickerDialog *dialog = picker(&window, 6, AppStrings::of(screenshotLanguage()));
                dialog->toggle(2, true);
                dialog->setCommentShown(commentShown);
                return dialog;
            },
            options(commentShown));
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    }
    EXPECT_EQ(rows.size(), screenshotShots().size());
    for (auto shot = rows.cbegin(); shot != rows.cend(); ++shot) {
        EXPECT_EQ(shot->value(false).size(), 6) << shot.key().toStdString();
        EXPECT_EQ(shot->value(true), shot->value(false)) << shot.key().toStdString() << ": the comment moved the rows";
    }
}
