#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QApplication;

// The one look of the application: Fusion, a light palette derived from the seed colour and a
// single stylesheet (square corners, flat bars, touch-sized buttons).
class Theme final
{
public:
    static constexpr int minimumButtonHeight = 48;
    static constexpr int compactIconButtonSize = 32;

    [[nodiscard]] static QColor seedColor();
    [[nodiscard]] static QColor pageBackground();
    [[nodiscard]] static QPalette palette();
    [[nodiscard]] static QString styleSheet();

    // Fusion style, palette and stylesheet for the whole process.
    static void apply(QApplication &application);
};
