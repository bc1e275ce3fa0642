#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRawFont>
#include <QSet>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

int inkedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

// Pixels whose coverage differs noticeably: a mirrored glyph may be rasterised a little apart.
int differingPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) > 96 ? 1 : 0;
    return count;
}

} // namespace

TEST(Icons, EveryIconHasOneDistinctGlyphThatTheFontHolds)
{
    const QList<IconGlyph> &table = Icons::table();
    ASSERT_EQ(table.size(), int(Icon::Block) + 1);
    QSet<char32_t> codepoints;
    for (int i = 0; i < table.size(); ++i) {
        EXPECT_EQ(int(table.at(i).icon), i) << table.at(i).name << ": the table follows the enum";
        EXPECT_FALSE(codepoints.contains(table.at(i).codepoint)) << table.at(i).name;
        codepoints.insert(table.at(i).codepoint);
    }
    ASSERT_TRUE(Icons::loadFont()) << "fonts-material-design-icons-iconfont is installed here";
    QFont font(Icons::fontFamily());
    font.setPixelSize(24);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    for (const IconGlyph &entry : table)
        EXPECT_TRUE(raw.supportsCharacter(entry.codepoint)) << entry.name;
}

TEST(Icons, DrawnInTheAskedColourAndMirroredRightToLeftWhenDirectional)
{
    ASSERT_TRUE(Icons::loadFont());
    const QColor colour = Theme::primary();
    const QImage back = Icons::pixmap(Icon::ArrowBack, colour, 48, Qt::LeftToRight).toImage();
    ASSERT_EQ(back.size(), QSize(48, 48));
    EXPECT_GT(inkedPixels(back), 40);
    // Opaque pixels carry the colour asked for.
    bool found = false;
    for (int y = 0; y < back.height() && !found; ++y)
        for (int x = 0; x < back.width() && !found; ++x)
            found = QColor(back.pixel(x, y)) == colour && qAlpha(back.pixel(x, y)) == 255;
    EXPECT_TRUE(found);

    const QImage backRtl = Icons::pixmap(Icon::ArrowBack, colour, 48, Qt::RightToLeft).toImage();
    // An arrow turns with the direction: right to left it is the left-to-right one mirrored.
    EXPECT_LT(differingPixels(backRtl, back.mirrored(true, false)), 12);
    EXPECT_GT(differingPixels(backRtl, back), 100);
    const QImage print = Icons::pixmap(Icon::Print, colour, 48, Qt::LeftToRight).toImage();
    const QImage printRtl = Icons::pixmap(Icon::Print, colour, 48, Qt::RightToLeft).toImage();
    EXPECT_EQ(print, printRtl) << "a printer is the same both ways";
}

TEST(Icons, AMissingFontGivesNoFamilyAndNoCrash)
{
    EXPECT_TRUE(Icons::registerFont({u"/nonexistent/MaterialIcons-Regular.ttf"_s}).isEmpty());
    EXPECT_TRUE(Icons::registerFont({}).isEmpty());
}

TEST(Icons, AnIconButtonIsTouchSizedAndNamedByItsTooltip)
{
    QWidget parent;
    QToolButton *button = iconButton(Icon::Delete, u"Supprimer"_s, &parent, u"deleteButton"_s);
    EXPECT_EQ(button->objectName(), u"deleteButton"_s);
    EXPECT_EQ(button->toolTip(), u"Supprimer"_s);
    EXPECT_EQ(button->accessibleName(), u"Supprimer"_s);
    EXPECT_GE(button->minimumWidth(), Theme::minimumTouchTarget);
    EXPECT_GE(button->minimumHeight(), Theme::minimumTouchTarget);
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_GT(inkedPixels(button->icon().pixmap(24, 24).toImage()), 20);
    setIconButtonText(button, u"حذف"_s);
    EXPECT_EQ(button->toolTip(), u"حذف"_s);
    EXPECT_EQ(button->accessibleName(), u"حذف"_s);
}
