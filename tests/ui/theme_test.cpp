/*
 * Checks the look shared by the whole application: theme colours and style, button sizes, literal
 * display of text, and kinetic scrolling. The ThemeTest cases apply the theme to the application
 * object before each test, so the palette and stylesheet they read are global state. The scrolling
 * test stands apart and does not apply the theme itself.
 */
#include "ui/buttons.h"
#include "ui/kinetic_scroll.h"
#include "ui/plain_label.h"
#include "ui/theme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
class ThemeTest : public ::testing::Test
{
protected:
    void SetUp() override { Theme::apply(*qApp); }
};
} // namespace

TEST_F(ThemeTest, FusionWithTheSeedPaletteAndSquareCorners)
{
    // The value is laid out as 0xAARRGGBB: alpha FF, red 7C, green 4D, blue FF.
    EXPECT_EQ(Theme::seedColor().rgba(), 0xFF7C4DFFu);
    EXPECT_EQ(Theme::pageBackground().rgba(), 0xFFF6F5FBu);
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(palette.color(QPalette::Window), Theme::pageBackground());
    EXPECT_EQ(palette.color(QPalette::Highlight), Theme::seedColor());
    const QString css = qApp->styleSheet();
    EXPECT_FALSE(css.isEmpty());
    // Matches a radius whose first digit is 1 to 9, so "border-radius: 4px" fails the test and
    // "border-radius: 0" passes.
    EXPECT_FALSE(css.contains(QRegularExpression(u"border-radius:\\s*[1-9]"_qs)));
    // The stylesheet wraps the style; without it the style underneath shows its name.
    qApp->setStyleSheet(QString());
    EXPECT_EQ(QApplication::style()->name().toLower(), u"fusion"_qs);
    // The stylesheet belongs to the application, so it is put back for whatever runs next.
    qApp->setStyleSheet(css);
}

TEST_F(ThemeTest, EveryKindOfButtonIsAtLeastFortyEightPixelsHigh)
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    const std::pair<const char *, QPushButton *> buttons[] = {
        {"filled", Buttons::filled(u"Valider"_qs, &page)},
        {"outlined", Buttons::outlined(u"Annuler"_qs, &page)},
        {"text", Buttons::text(u"Réessayer"_qs, &page)},
        {"plain QPushButton", new QPushButton(u"x"_qs, &page)},
    };
    for (const auto &[name, button] : buttons)
        layout->addWidget(button);
    // The stretch takes up the page's spare height, so the buttons are not what fills it.
    layout->addStretch(1);
    page.resize(400, 600);
    page.show();
    // Pending events are handled before any size is read, so the layout has been applied.
    QCoreApplication::processEvents();
    for (const auto &[name, button] : buttons) {
        SCOPED_TRACE(name);
        // The same minimum is used for width, so even the one-letter button must be at least as
        // wide as the minimum height.
        EXPECT_GE(button->height(), Theme::minimumButtonHeight);
        EXPECT_GE(button->width(), Theme::minimumButtonHeight);
    }
}

TEST_F(ThemeTest, OutsideTextIsShownLiterally)
{
    const QString cases[] = {u"<img src=x>"_qs, u"<b>Tajine</b>"_qs, u"Fish & Chips"_qs};
    for (const QString &text : cases) {
        SCOPED_TRACE(text.toStdString());
        PlainLabel *label = PlainLabel::create(text);
        // Without wrapping, the size hint covers the whole text on one line and can be compared
        // with its advance.
        label->setWordWrap(false);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), text);
        // Rendered as markup, the tags would take no width at all.
        EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(text));
        delete label;

        QPushButton *button = Buttons::filled(text);
        EXPECT_EQ(button->text(), Buttons::escaped(text));
        // Qt takes a single & in button text as a mnemonic marker and draws && as one &. "Fish &
        // Chips" holds one, so the button must hold two; the other cases expect zero.
        EXPECT_EQ(button->text().count(u'&'), 2 * text.count(u'&')) << "no mnemonic eaten";
        delete button;
    }
}

TEST(KineticScrollTest, ScrollAreasAndItemViewsFollowTheFinger)
{
    QScrollArea area;
    QListWidget list;
    // Checked before enabling, to show that the call is what turns scrolling on.
    EXPECT_FALSE(KineticScroll::isEnabled(&area));
    KineticScroll::enable(&area);
    KineticScroll::enable(&list);
    EXPECT_TRUE(KineticScroll::isEnabled(&area));
    EXPECT_TRUE(KineticScroll::isEnabled(&list));
    // Per-item scrolling moves by whole rows, so a list needs pixel steps to follow a drag.
    EXPECT_EQ(list.verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
}
