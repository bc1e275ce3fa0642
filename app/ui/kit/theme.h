#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

class QApplication;
class QWidget;

// The one look of the application: Fusion, a light palette derived from the seed colour and a
// single stylesheet (square corners, flat bars, touch-sized buttons).
class Theme final
{
public:
    static constexpr int minimumButtonHeight = 48;
    static constexpr int compactIconButtonSize = 32;
    // The smallest area a finger hits reliably: every tappable control is at least this wide and high.
    static constexpr int minimumTouchTarget = 48;

    // The type scale, in pixels, for a till read at arm's length. Nothing is drawn smaller than
    // minimumTextSize. Hierarchy: a title above a row title above a detail.
    static constexpr int titleSize = 22;
    static constexpr int bodySize = 16;    // body text and list text
    static constexpr int buttonSize = 16;  // medium weight
    static constexpr int rowTitleSize = 16; // medium weight, above the row's details
    static constexpr int detailSize = 14;
    static constexpr int captionSize = 14; // badges, version lines
    static constexpr int minimumTextSize = 14;
    // Icons beside text, in bars and on buttons; alone above a page's message.
    static constexpr int iconSize = 24;
    static constexpr int largeIconSize = 56;

    // Arabic letters read smaller than Latin ones at the same pixel size, so while the
    // application runs right to left every size of the type scale grows by this factor.
    static constexpr double rightToLeftTextScale = 1.1;
    [[nodiscard]] static double textScale();
    // A size of the type scale as it is drawn in the direction in use.
    [[nodiscard]] static int px(int size);
    // Follows a change of the application's direction: the type scale of the stylesheet and of
    // the application font change with it (when the theme is applied).
    static void followDirection(Qt::LayoutDirection direction);
    // The font made factor times larger (or smaller), whether it holds its size in pixels or in
    // points; never below minimumTextSize.
    [[nodiscard]] static QFont scaledFont(const QFont &font, double factor);

    // What a label is in the hierarchy; the stylesheet gives each role its size, weight and colour
    // (the "textRole" property).
    enum class TextRole { Body, Title, RowTitle, Detail, Caption, Error };
    static void setTextRole(QWidget *widget, TextRole role);

    // The text families, Latin first then Arabic, so Arabic never falls back to a random font.
    [[nodiscard]] static QStringList fontFamilies();
    // A font of the type scale: pixelSize is one of the sizes above, drawn as px() says.
    [[nodiscard]] static QFont font(int pixelSize, int weight = 400);
    // Opens the type scale's fonts on this thread and lays a short text out with each, one per
    // turn of its event loop: a font is opened, and its shaping prepared, for the thread that
    // first draws with it, and the first screen would otherwise pay both as it is built. Called
    // while start-up waits, whatever else the loop serves meanwhile waits for one font at most.
    static void openFontsStepwise();

    [[nodiscard]] static QColor seedColor();
    [[nodiscard]] static QColor pageBackground();
    // Colour roles, for widgets and icons drawn outside the stylesheet.
    [[nodiscard]] static QColor primary();
    [[nodiscard]] static QColor onPrimary();
    [[nodiscard]] static QColor surface();
    [[nodiscard]] static QColor onSurface();
    [[nodiscard]] static QColor onSurfaceVariant();
    [[nodiscard]] static QColor outlineVariant();
    [[nodiscard]] static QColor disabledText();
    [[nodiscard]] static QColor error();
    [[nodiscard]] static QColor paper();
    [[nodiscard]] static QColor amber();

    // A status badge: text and background colours that read at 4.5:1 or better.
    enum class Tone { Neutral, Primary, Success, Warning, Error };
    [[nodiscard]] static QColor toneText(Tone tone);
    [[nodiscard]] static QColor toneBackground(Tone tone);
    // WCAG contrast ratio of two opaque colours (1 to 21).
    [[nodiscard]] static double contrast(const QColor &a, const QColor &b);
    static constexpr double minimumContrast = 4.5;
    // color, or a darker shade of its hue, that reads at minimumContrast on background.
    [[nodiscard]] static QColor readableOn(const QColor &color, const QColor &background);
    [[nodiscard]] static QPalette palette();
    [[nodiscard]] static QString styleSheet();

    // Fusion style, palette and stylesheet for the whole process.
    static void apply(QApplication &application);
};
