#pragma once

#include "i18n/app_strings.h"
#include "ui/cart/cart_line_model.h"

#include <QWidget>

class QToolButton;

// One line of the cart panel: the name in bold (at most 2 lines), the option names (at most 2) and
// the comment in italics (at most 3) under it, then the unit price with minus, the quantity and
// plus; a price too wide for that row takes a line of its own above it. A wide tile sets the
// price and buttons beside the texts instead. The
// texts are painted and only the two buttons are widgets, so a cart of hundreds of lines stays
// quick to build; updated in place when the line changes.
class CartLineTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CartLineTile)

public:
    explicit CartLineTile(QWidget *parent = nullptr);

    // Only what changed is touched. The minus and plus buttons are named for the line in the
    // language of strings.
    void setLine(const CartLineModel &line, const QString &unitPrice, const AppStrings &strings);
    [[nodiscard]] const CartLineModel &line() const { return _line; }
    [[nodiscard]] QToolButton *plusButton() const { return _plus; }
    [[nodiscard]] QToolButton *minusButton() const { return _minus; }
    [[nodiscard]] QString nameText() const { return _line.name; }
    [[nodiscard]] QString optionsText() const { return _options; }
    [[nodiscard]] QString commentText() const { return _comment; }
    [[nodiscard]] QString quantityText() const { return QString::number(_line.quantity); }
    [[nodiscard]] const QString &priceText() const { return _price; }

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
    [[nodiscard]] Geometry _geometry(int width) const;
    [[nodiscard]] Block _wrap(const QString &text, const QFont &font, int width, int maxLines) const;
    void _placeButtons();

    CartLineModel _line;
    QString _price;
    QString _options;
    QString _comment;
    QString _language;
    bool _first = true;
    mutable int _cachedWidth = -1;
    mutable int _cachedHeight = 0;
    QToolButton *_minus = nullptr;
    QToolButton *_plus = nullptr;
};
