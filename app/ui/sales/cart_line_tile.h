#pragma once

#include "ui/sales/cart_line_model.h"

#include <QFrame>

class PlainLabel;
class QToolButton;
class QVBoxLayout;

// One line of the cart panel: the name in bold, the option names and the comment under it, then
// the unit price with minus, the quantity and plus. Updated in place when the line changes.
class CartLineTile final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CartLineTile)

public:
    explicit CartLineTile(QWidget *parent = nullptr);

    // Only what changed is touched.
    void setLine(const CartLineModel &line, const QString &unitPrice);
    [[nodiscard]] const CartLineModel &line() const { return _line; }
    [[nodiscard]] QToolButton *plusButton() const { return _plus; }
    [[nodiscard]] QToolButton *minusButton() const { return _minus; }
    [[nodiscard]] QString nameText() const;
    [[nodiscard]] QString optionsText() const;
    [[nodiscard]] QString commentText() const;
    [[nodiscard]] QString quantityText() const;

Q_SIGNALS:
    void plusClicked();
    void minusClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CartLineModel _line;
    QString _price;
    bool _first = true;
    QVBoxLayout *_column = nullptr;
    PlainLabel *_name = nullptr;
    PlainLabel *_options = nullptr;
    PlainLabel *_comment = nullptr;
    PlainLabel *_unitPrice = nullptr;
    PlainLabel *_quantity = nullptr;
    QToolButton *_minus = nullptr;
    QToolButton *_plus = nullptr;
};
