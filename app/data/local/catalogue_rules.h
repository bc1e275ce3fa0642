#pragma once

#include "data/local/tables.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// Small reading rules over the stored rows, shared by the screens, printing and sync.

// Exactly "kg", "g", "lb" and "oz" sell by weight; any other unit, "piece" included, by count.
[[nodiscard]] bool isSoldByWeight(const QString &unit);

// A JSON array of numbers, each taken as an integer. Blank text, "null", anything that is not an
// array, or an array holding a non-number counts as an empty list.
[[nodiscard]] std::vector<qint64> parseIdList(const QString &json);

// Categories by sort order, then id.
void sortCategoriesForDisplay(std::vector<Category> &categories);
// Items by their category's sort order (0 without a known category), their own sort order, then id.
void sortItemsForDisplay(std::vector<Item> &items, const std::vector<Category> &categories);

// The active options whose id the item lists, in the order of `options`.
[[nodiscard]] std::vector<ItemOption> offeredOptions(const Item &item, const std::vector<ItemOption> &options);
[[nodiscard]] qint64 itemPriceCents(const Item &item);

enum class TableStatusKind { Free, Occupied, Reserved };
// "occupied" and "reserved" as written; every other value shows as free.
[[nodiscard]] TableStatusKind tableStatusKind(const QString &status);
// The distinct non-blank room names, sorted.
[[nodiscard]] QStringList roomChoices(const std::vector<ZantoTable> &tables);

// A hub heard within the last 120 seconds.
inline constexpr qint64 kLiveHubSeconds = 120;
[[nodiscard]] bool isLiveHub(const Peer &peer, const QDateTime &now);
