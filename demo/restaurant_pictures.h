#pragma once

#include "demo/restaurant_catalogue.h"

#include <QByteArray>
#include <QImage>

// The pictures of the demo restaurant, drawn here rather than fetched from anywhere: a tile per
// dish, drink and category (a plate, a tajine, a glass of mint tea... on a tiled background), and
// the receipt logo, the restaurant's name as an ESC/POS raster image at the printer's width.
class RestaurantPictures final
{
public:
    static constexpr int tileSize = 256;

    // The PNG of a dish's or a category's tile; empty when the menu has no such id.
    [[nodiscard]] static QByteArray dishPng(qint64 id);
    [[nodiscard]] static QByteArray categoryPng(qint64 id);
    [[nodiscard]] static QImage tile(DishLook look, QRgb colour, QRgb background);

    // The logo as a picture `dots` wide (black on white), and as the GS v 0 block a printer takes.
    [[nodiscard]] static QImage logo(int dots);
    [[nodiscard]] static QByteArray logoRaster(int dots);
};
