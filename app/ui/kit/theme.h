#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>

class QApplication;
class QFont;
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
    // captionSize. Hierarchy: a title above a row title above a detail.
    static constexpr int titleSize = 22;
    static constexpr int bodySize = 16;    // body text and list text
    static constexpr int buttonSize = 16;  // medium weight
    static constexpr int rowTitleSize = 16; // medium weight, above the row's details
    static constexpr int detailSize = 14;
    static constexpr int captionSize = 13; // badges, version lines

    // What a label is in the hierarchy; the stylesheet gives each role its size, weight and colour
    // (the "textRole" property).
    enum class TextRole { Body, Title, RowTitle, Detail, Caption, Error };
    static void setTextRole(QWidget *widget, TextRole role);

    // The text families, Latin first then Arabic, so Arabic never falls back to a random font.
    [[nodiscard]] static QStringList fontFamilies();
    [[nodiscard]] static QFont font(int pixelSize, int weight = 400);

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
