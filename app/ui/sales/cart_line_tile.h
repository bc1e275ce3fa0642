#pragma once

#include "ui/sales/cart_line_list_model.h"

#include <QWidget>

class QToolButton;

// One line of the cart panel: the name in bold on one line, the option names (at most 2 lines)
// and the comment in italics (at most 3) under it, then the unit price with minus, the quantity
// and plus; a price too wide for that row takes a line of its own above it. A wide tile sets the
// price and buttons beside the texts instead. Texts cut short end with an ellipsis; the tile's
// accessible name is the whole name. The texts are painted and only the two buttons are widgets.
// The cart panel's list binds a tile to a row, again when the row changes, and gives it to another
// row when its own scrolls away.
class CartLineTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CartLineTile)

public:
    explicit CartLineTile(QWidget *parent = nullptr);

    // Only what changed is touched; the minus and plus buttons take the row's names.
    void bind(const CartLineRow &row);
    // Shows no row: the names that carry the line's go with it.
    void unbind();
    // The key of the row shown.
    [[nodiscard]] const QString &key() const { return _row.key; }
    [[nodiscard]] QToolButton *plusButton() const { return _plus; }
    [[nodiscard]] QToolButton *minusButton() const { return _minus; }
    [[nodiscard]] const QString &nameText() const { return _row.name; }
    [[nodiscard]] const QString &optionsText() const { return _row.options; }
    [[nodiscard]] const QString &commentText() const { return _row.comment; }
    [[nodiscard]] QString quantityText() const { return QString::number(_row.quantity); }
    [[nodiscard]] const QString &priceText() const { return _row.price; }
    // The lines of text the tile paints at its width: the name's, the options', the comment's.
    [[nodiscard]] QStringList shownLines() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void plusClicked();
    void minusClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Block
    {
        QStringList lines;
        int height = 0;
    };
    struct Texts
    {
        Block name;
        Block options;
        Block comment;
        [[nodiscard]] int height() const;
    };
    // Where everything of the tile goes at a width; positions are logical (left to right).
    struct Geometry
    {
        bool beside = false; // price and buttons beside the texts rather than under them
        bool smallPrice = false;
        int textWidth = 0;
        int textTop = 0;
        Texts texts;
        QRect price;
        int rowTop = 0;
        int height = 0;
    };
    [[nodiscard]] Texts _texts(int width) const;
    [[nodiscard]] const Geometry &_geometry(int width) const;
    [[nodiscard]] Geometry _measure(int width) const;
    [[nodiscard]] Block _wrap(const QString &text, const QFont &font, int width, int maxLines) const;
    void _placeButtons();

    CartLineRow _row;
    // The geometry at the width last asked for.
    mutable int _cachedWidth = -1;
    mutable Geometry _cached;
    QToolButton *_minus = nullptr;
    QToolButton *_plus = nullptr;
};
