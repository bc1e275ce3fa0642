#pragma once

#include "data/local/table_rows.h"
#include "ui/kit/tap_accessibility.h"

#include <QListView>

#include <functional>
#include <memory>
#include <vector>

class CatalogueImages;
class ItemGridModel;

// The item grid of the sales screen: 4 columns from 560 px wide, else 3, 6 px apart; tiles with
// a picture (width to height 0.82) or text only (96 px high). Only the visible tiles are painted,
// so a catalogue of thousands of items costs what one screenful costs. A tap adds at once; each
// tile is also a button for assistive tools, whose press adds the same way.
class ItemGrid final : public QListView, public TapEntries
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemGrid)

public:
    static constexpr int spacing = 6;

    ItemGrid(CatalogueImages &images, QWidget *parent = nullptr);
    ~ItemGrid() override;

    // The items in order (none: no item), each price formatted by money.
    void setItems(std::shared_ptr<const std::vector<Item>> items,
                  const std::function<QString(std::optional<qint64>)> &money);
    void setShowImages(bool show);
    [[nodiscard]] bool showImages() const { return _showImages; }
    [[nodiscard]] int columns() const;
    [[nodiscard]] int itemCount() const;
    [[nodiscard]] const Item &itemAt(int row) const;
    // The row of the item with this id, or -1.
    [[nodiscard]] int rowOf(qint64 itemId) const;
    // Taps the tile of row as a finger would.
    void tap(int row);

    [[nodiscard]] int tapEntryCount() const override { return itemCount(); }
    [[nodiscard]] QString tapEntryName(int entry) const override;
    [[nodiscard]] QRect tapEntryRect(int entry) const override;
    void tapEntry(int entry) override { tap(entry); }

Q_SIGNALS:
    void itemTapped(const Item &item);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void _updateGrid();

    CatalogueImages &_images;
    ItemGridModel *_model = nullptr;
    bool _showImages = true;
};
