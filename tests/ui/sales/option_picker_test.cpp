// ctest-parts: 3
#include "core/money.h"
#include "support/rect_print.h"
#include "support/wait_until.h"
#include "support/accessibility_driver.h"
#include "support/picture_colours.h"
#include "support/notice_taps.h"
#include "support/printer_notice.h"
#include "support/screenshots.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/kit/theme.h"
#include "ui/sales/option_picker_dialog.h"
#include "ui/sales/sales_rules.h"
#include "ui/widgets/mini_keyboard.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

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
        ASSERT_TRUE(waitUntil([&] { return p.dialog->selected().contains(1); }));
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

namespace {

// The columns of a picture where something is drawn over its most common colour; near-background
// pixels of the text's smoothing do not count.
QList<bool> inkColumns(const QImage &image)
{
    const QRgb background = mostCommonColour(image);
    QList<bool> ink(image.width(), false);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QRgb pixel = image.pixel(x, y);
            const int apart = std::max({std::abs(qAlpha(pixel) - qAlpha(background)),
                                        std::abs(qRed(pixel) - qRed(background)),
                                        std::abs(qGreen(pixel) - qGreen(background)),
                                        std::abs(qBlue(pixel) - qBlue(background))});
            if (apart > 96)
                ink[x] = true;
        }
    return ink;
}

// The width of the first thing drawn from the left: the columns of ink up to the first gap.
int firstGlyphWidth(const QImage &image)
{
    const QList<bool> ink = inkColumns(image);
    const auto first = std::find(ink.cbegin(), ink.cend(), true);
    if (first == ink.cend())
        return 0;
    return int(std::find(first, ink.cend(), false) - first);
}

// Whether "+" is the leftmost character of text laid out in a paragraph of the given direction.
bool plusDrawnLeftmost(const QString &text, const QFont &font, Qt::LayoutDirection direction)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(2000);
    layout.endLayout();
    const qsizetype plus = text.indexOf(u'+');
    if (plus < 0)
        return false;
    // The left edge of each character: where the caret stands before it in a left-to-right run,
    // after it in a right-to-left one.
    const auto leftOf = [&](qsizetype at) {
        return std::min(line.cursorToX(int(at)), line.cursorToX(int(at + 1)));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i != plus && text.at(i).category() != QChar::Other_Format && leftOf(i) < leftOf(plus))
            return false;
    }
    return true;
}

} // namespace

// An option that costs more reads "+" and then the amount as the screen writes money: in French
// "+1,50 MAD", in Arabic "+MAD 1,50", the plus drawn on the amount's left both in the row and
// inside any right-to-left line that quotes it.
TEST(OptionPicker, APriceAddedReadsPlusBeforeTheAmount)
{
    const struct
    {
        const char16_t *language;
        Qt::LayoutDirection direction;
        QString amount; // Money's text for 150 cents
    } cases[] = {
        {u"fr", Qt::LeftToRight, Money::format(150, u"MAD"_s, 2, u"fr_MA"_s)},
        {u"ar", Qt::RightToLeft, Money::format(150, u"MAD"_s, 2, u"ar_MA"_s)},
    };
    for (const auto &c : cases) {
        const QString language = QString::fromUtf16(c.language);
        SCOPED_TRACE(language.toStdString());
        QGuiApplication::setLayoutDirection(c.direction);
        {
            MainWindow window;
            window.resize(1366, 768);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            OptionPickerDialog *dialog = picker(&window, 5, AppStrings::of(language));
            dialog->open();
            settleLayouts();
            auto *price = dialog->findChild<QLabel *>(u"option_delta_2"_s); // "Supplément fromage", 150
            ASSERT_NE(price, nullptr);
            QString shown = price->text();
            shown.remove(QChar(0x200E));
            EXPECT_EQ(shown, u"+"_s + c.amount);
            const QString lower = Money::format(-50, u"MAD"_s, 2, language == u"fr"_s ? u"fr_MA"_s : u"ar_MA"_s);
            EXPECT_EQ(dialog->findChild<QLabel *>(u"option_delta_5"_s)->text().remove(QChar(0x200E)),
                      QString(lower).remove(QChar(0x200E)))
                << "a lower price as money writes it";

            // On screen the first thing drawn from the left is the plus.
            const QImage drawn = price->grab().toImage();
            QImage plus(64, 64, QImage::Format_ARGB32_Premultiplied);
            plus.fill(drawn.pixel(0, 0));
            {
                QPainter painter(&plus);
                painter.setFont(price->font());
                painter.setPen(price->palette().color(price->foregroundRole()));
                painter.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, u"+"_s);
            }
            EXPECT_NEAR(firstGlyphWidth(drawn), firstGlyphWidth(plus), 1) << "the row starts with another glyph";
            EXPECT_TRUE(plusDrawnLeftmost(price->text(), price->font(), c.direction))
                << "quoted in a line of the screen's direction the plus moves";
            dialog->reject();
        }
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

// Shift and the symbols last while the comment's keyboard is on screen: hidden by its button, by
// the comment closing or by the system keyboard, it comes back on its lower-case letters.
TEST(OptionPicker, TheKeyboardComesBackOnItsLetters)
{
    const struct
    {
        const char *how;
        QStringList taps; // taps that hide the keyboard and show it again
    } cases[] = {
        {"its button", {u"option_keyboard_toggle"_s, u"option_keyboard_toggle"_s}},
        {"the comment closed", {u"option_comment_toggle"_s, u"option_comment_toggle"_s}},
        {"the system keyboard", {u"option_keyboard_mode"_s, u"option_keyboard_mode"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        PickerWindow p({1366, 768}, 3);
        p.tap(u"option_comment_toggle"_s);
        p.tap(u"option_comment"_s);
        auto *keyboard = p.dialog->findChild<MiniKeyboard *>(u"option_mini_keyboard"_s);
        ASSERT_TRUE(keyboard && keyboard->isVisible());
        p.tap(u"key_shift"_s);
        p.tap(u"key_123"_s);
        ASSERT_TRUE(keyboard->isShift() && keyboard->isSymbols());
        for (const QString &tap : c.taps)
            p.tap(tap);
        ASSERT_TRUE(keyboard->isVisible());
        EXPECT_FALSE(keyboard->isShift());
        EXPECT_FALSE(keyboard->isSymbols());
        p.tap(u"key_a"_s);
        EXPECT_EQ(p.dialog->comment(), u"a"_s);
    }
}

// The printer notice of the last sale stays until closed; the next dishes are picked under it, the
// picker opened on the sales screen that made room for the notice. Every option (its price under
// its name), the comment's controls and keys and the buttons, tapped at their centre, do what they
// do without the notice, and keep their whole size and place.
class OptionPickerUnderANoticeAt : public ::testing::TestWithParam<TapSizeAndLanguage>
{
};

TEST_P(OptionPickerUnderANoticeAt, EveryControlDoesWhatItDoesWithoutTheNotice)
{
    Theme::apply(*qApp);
    {
        const auto &[size, language] = GetParam();
        for (const bool comment : {false, true}) {
            SCOPED_TRACE(comment ? "with the comment open" : "the options alone");
            QString outcome;
            const auto open = [&outcome, language, comment](MainWindow &window) -> QWidget * {
                outcome = u"open"_s;
                window.navigator()->push(new Page);
                OptionPickerDialog *dialog = picker(&window, 6, AppStrings::of(language));
                QObject::connect(dialog, &OverlayDialog::finished, dialog, [&outcome, dialog](int result) {
                    QStringList ids;
                    for (const qint64 id : dialog->result().selected)
                        ids << QString::number(id);
                    outcome = u"finished %1 with %2, \"%3\""_s.arg(result).arg(ids.join(u',')).arg(dialog->comment());
                });
                dialog->open();
                dialog->toggle(2, true);
                dialog->setCommentShown(comment);
                dialog->setBuiltInKeyboardShown(comment);
                settleLayouts();
                return dialog;
            };
            // The options in view, the comment and the buttons.
            EXPECT_TRUE(tapsDoTheSameUnderTheNotice(
                {.size = size, .language = language, .open = open, .notice = carryPrinterNoticeOnto,
                 .outcome = [&outcome] { return outcome; }},
                comment ? 30 : 7));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySizeAndLanguage, OptionPickerUnderANoticeAt, ::testing::ValuesIn(tapSizesAndLanguages()),
                         tapSizeAndLanguageName);
