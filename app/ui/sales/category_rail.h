#pragma once

#include "data/local/table_rows.h"
#include "ui/kit/tap_accessibility.h"

#include <QListWidget>

#include <optional>
#include <vector>

class CatalogueImages;

// The category rail: "all" first, then the menu's categories, each with its 36 px picture and its
// name in bold on at most two lines; the cart's category is highlighted. For assistive tools each
// entry is a button whose press chooses it, as a tap does.
class CategoryRail final : public QListWidget, public TapEntries
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryRail)

public:
    static constexpr int thumbSize = 36;

    CategoryRail(CatalogueImages &images, QWidget *parent = nullptr);

    void setCategories(const std::vector<Category> &categories, const QString &allLabel);
    void setSelectedCategory(std::optional<qint64> categoryId);
    // The category of a row (none for "all").
    [[nodiscard]] std::optional<qint64> categoryAt(int row) const;

    [[nodiscard]] int tapEntryCount() const override { return count(); }
    [[nodiscard]] QString tapEntryName(int entry) const override;
    [[nodiscard]] QRect tapEntryRect(int entry) const override;
    [[nodiscard]] bool tapEntryChosen(int entry) const override { return categoryAt(entry) == _selected; }
    void tapEntry(int entry) override;

Q_SIGNALS:
    void categoryChosen(std::optional<qint64> categoryId);

private:
    void _refreshPictures();
    [[nodiscard]] QIcon _thumb(const std::optional<QString> &url) const;

    CatalogueImages &_images;
    std::optional<qint64> _selected;
};
