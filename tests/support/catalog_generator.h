#pragma once

#include "core/json.h"

#include <QtGlobal>

// The size of a generated back-office catalogue.
struct CatalogShape
{
    int menus = 2;
    int categoriesPerMenu = 6;
    int items = 40;    // spread over the menus
    int options = 16;  // spread over the menus
    int rooms = 2;
    int tables = 12;   // spread over the rooms
    int staff = 5;
    int printers = 2;
    int customers = 10;
    bool images = true; // relative and absolute picture addresses on categories and items
    quint32 seed = 1;
};

// Realistic bootstrap answers of any size, the same for the same shape and seed: menus with
// categories, items (prices with cents, units, options, names per language), tables in rooms,
// staff with roles, printers routed by category, customers with addresses, and the configuration.
class CatalogGenerator final
{
public:
    explicit CatalogGenerator(CatalogShape shape) : _shape(shape) {}

    [[nodiscard]] Json bootstrap() const;
    [[nodiscard]] Json menus() const;
    [[nodiscard]] Json tables() const;
    [[nodiscard]] Json staff() const;
    [[nodiscard]] Json printers() const;
    [[nodiscard]] Json customers() const;
    [[nodiscard]] Json configuration() const;

private:
    CatalogShape _shape;
};
