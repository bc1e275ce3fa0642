/*
 * Checks the icon font, the pictures drawn from it and the buttons that carry them. Drawing is
 * judged by the alpha of the pixels, and caching by the pixmaps' cache keys. Tests that need the
 * font load it first, since a family can be used only once it is registered. One test starts this
 * same program again as a child with an empty font configuration, and an environment variable
 * tells the two processes apart.
 */
#include "support/wait_until.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRawFont>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Any alpha above zero counts, so the soft edges of a glyph are included and the colour plays no
// part.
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
    // The loops follow the size of a, so b must be at least as large. Alphas of 255 and 200 differ
    // by 55 and pass as equal; 255 against 0 counts as different.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) > 96 ? 1 : 0;
    return count;
}

} // namespace

TEST(Icons, EveryIconHasOneDistinctGlyphThatTheFontHolds)
{
    const QList<IconGlyph> &table = Icons::table();
    // Takes Block as the last enumerator: an icon added after it needs this line changed as well.
    ASSERT_EQ(table.size(), int(Icon::Block) + 1);
    QSet<char32_t> codepoints;
    for (int i = 0; i < table.size(); ++i) {
        // Position and enum value must agree, so that an icon's value can serve as its index in
        // the table.
        EXPECT_EQ(int(table.at(i).icon), i) << table.at(i).name << ": the table follows the enum";
        EXPECT_FALSE(codepoints.contains(table.at(i).codepoint)) << table.at(i).name;
        codepoints.insert(table.at(i).codepoint);
    }
    ASSERT_TRUE(Icons::loadFont()) << "the program carries the icon font";
    QFont font(Icons::fontFamily());
    font.setPixelSize(24);
    // A raw font stands for one physical font without fallback, so a glyph borrowed from another
    // font cannot hide a gap in this one.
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
    // Rules out a blank picture, which would otherwise equal its own mirror image.
    EXPECT_GT(inkedPixels(back), 40);
    // Opaque pixels carry the colour asked for.
    bool found = false;
    // One fully covered pixel is enough, as edge pixels are only partly covered. QColor built from
    // a pixel value drops its alpha, hence the separate test for 255.
    for (int y = 0; y < back.height() && !found; ++y)
        for (int x = 0; x < back.width() && !found; ++x)
            found = QColor(back.pixel(x, y)) == colour && qAlpha(back.pixel(x, y)) == 255;
    EXPECT_TRUE(found);

    const QImage backRtl = Icons::pixmap(Icon::ArrowBack, colour, 48, Qt::RightToLeft).toImage();
    // An arrow turns with the direction: right to left it is the left-to-right one mirrored.
    EXPECT_LT(differingPixels(backRtl, back.mirrored(true, false)), 12);
    // The arrow must differ clearly from its unmirrored self, or the mirror check above would also
    // pass for a symmetrical glyph.
    EXPECT_GT(differingPixels(backRtl, back), 100);
    const QImage print = Icons::pixmap(Icon::Print, colour, 48, Qt::LeftToRight).toImage();
    const QImage printRtl = Icons::pixmap(Icon::Print, colour, 48, Qt::RightToLeft).toImage();
    EXPECT_EQ(print, printRtl) << "a printer is the same both ways";
}

// A button asks for its icon at every paint: a size, a colour and a state give one picture, drawn
// once, whichever button asks.
TEST(Icons, AnIconIsDrawnOnceForEachSizeColourAndState)
{
    ASSERT_TRUE(Icons::loadFont());
    const QColor colour = Theme::primary();
    // Copies of a pixmap share their cache key, while a fresh drawing gets a new one. Equal keys
    // therefore prove that the picture was reused, which equal pixels would not.
    const QPixmap first = iconFor(Icon::Print, colour).pixmap(QSize(24, 24));
    EXPECT_EQ(iconFor(Icon::Print, colour).pixmap(QSize(24, 24)).cacheKey(), first.cacheKey());
    EXPECT_EQ(first.toImage(), Icons::pixmap(Icon::Print, colour, 24, Qt::LeftToRight).toImage());
    // A widget that draws the glyph in its own paint asks for it at every paint too.
    EXPECT_EQ(Icons::pixmap(Icon::Print, colour, 24, Qt::LeftToRight).cacheKey(), first.cacheKey());
    // Each entry changes one thing from the first request, so a failure names the part that the
    // cache mixes up.
    const struct
    {
        const char *name;
        QPixmap pixmap;
    } others[] = {
        {"another icon", iconFor(Icon::Split, colour).pixmap(QSize(24, 24))},
        {"another colour", iconFor(Icon::Print, Theme::onSurfaceVariant()).pixmap(QSize(24, 24))},
        {"another size", iconFor(Icon::Print, colour).pixmap(QSize(48, 48))},
        {"disabled", iconFor(Icon::Print, colour).pixmap(QSize(24, 24), QIcon::Disabled)},
    };
    for (const auto &other : others) {
        SCOPED_TRACE(other.name);
        // The key shows that no cached picture was handed out by mistake, the pixels that the
        // change was really drawn.
        EXPECT_NE(other.pixmap.cacheKey(), first.cacheKey());
        EXPECT_NE(other.pixmap.toImage(), first.toImage());
    }
}

// The program's own copy of the font comes first and is enough: run again in a process whose font
// configuration lists no font at all, the icons still draw.
TEST(Icons, IconsDrawWithNoFontInstalled)
{
    // The child's half of the test: the variable is set by the parent below, so a normal run skips
    // this block.
    if (qEnvironmentVariableIsSet("ZANTO_NO_FONTS_INSTALLED")) {
        const QStringList installed = QFontDatabase::families();
        EXPECT_FALSE(installed.contains(u"Material Icons"_s)) << installed.join(u", "_s).toStdString();
        EXPECT_FALSE(installed.contains(u"Noto Sans"_s)) << "the font configuration lists no font";
        ASSERT_TRUE(Icons::loadFont());
        // The copy compiled into the program holds the family the icons are drawn with.
        ASSERT_TRUE(QFile::exists(Icons::resourceFont));
        // Only the resource path is offered, so no font file on disk can stand in for it.
        EXPECT_EQ(Icons::registerFont({Icons::resourceFont}), Icons::fontFamily());
        QFont font(Icons::fontFamily());
        font.setPixelSize(24);
        const QRawFont raw = QRawFont::fromFont(font);
        ASSERT_TRUE(raw.isValid());
        EXPECT_TRUE(raw.supportsCharacter(Icons::glyph(Icon::Print).codepoint));
        EXPECT_GT(inkedPixels(Icons::pixmap(Icon::Print, Qt::black, 48, Qt::LeftToRight).toImage()), 40);
        // Without this return the child would go on to start a child of its own.
        return;
    }
    EXPECT_EQ(Icons::fontCandidates().constFirst(), Icons::resourceFont);

    // The folder is deleted with this object, so it has to outlive the child that reads its
    // configuration from it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile config(dir.filePath(u"fonts.conf"_s));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // The configuration names a cache folder but no font folder, so fontconfig finds nothing to
    // list.
    config.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><cachedir>"
                 + dir.filePath(u"cache"_s).toUtf8() + "</cachedir></fontconfig>\n");
    // Closing flushes the text to disk before the child reads it.
    config.close();
    // Starts from the current environment, so the child keeps the settings this process runs with,
    // and only the font variables and the marker are added.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"FONTCONFIG_FILE"_s, config.fileName());
    environment.insert(u"FONTCONFIG_PATH"_s, dir.path());
    environment.insert(u"ZANTO_NO_FONTS_INSTALLED"_s, u"1"_s);
    QProcess child;
    child.setProcessEnvironment(environment);
    // Merging error output into standard output lets one read collect the messages shown on
    // failure.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=Icons.IconsDrawWithNoFontInstalled"_s});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // GoogleTest can also exit with 0 when the filter matches nothing, for instance after this
    // test is renamed, so the output must say that one test passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

TEST(Icons, AMissingFontGivesNoFamilyAndNoCrash)
{
    EXPECT_TRUE(Icons::registerFont({u"/nonexistent/MaterialIcons-Regular.ttf"_s}).isEmpty());
    // An empty list of candidates must end the same way as a path that does not exist.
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
    // A non-null icon can still draw nothing, so its pixels are counted too.
    EXPECT_GT(inkedPixels(button->icon().pixmap(24, 24).toImage()), 20);
    // A new text, as after a change of language, has to reach both the tooltip and the accessible
    // name.
    setIconButtonText(button, u"حذف"_s);
    EXPECT_EQ(button->toolTip(), u"حذف"_s);
    EXPECT_EQ(button->accessibleName(), u"حذف"_s);
}
