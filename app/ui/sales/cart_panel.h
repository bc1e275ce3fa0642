#pragma once

#include "ui/cart/cart_state.h"
#include "ui/sales/sales_rules.h"

#include <QDateTime>
#include <QHash>
#include <QWidget>

#include <vector>

class CartLineTile;
class ClampedText;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class PlainLabel;

// The cart beside the catalogue: its lines with plus and minus, the fulfilment line, the total and
// the recording buttons. It holds no state of its own and changes the cart only through the
// requests it signals. Line tiles are kept and updated in place, so adding one line to a long
// cart builds one tile, not all of them.
class CartPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CartPanel)

public:
    explicit CartPanel(QWidget *parent = nullptr);
    ~CartPanel() override;

    void setContent(const CartState &cart, const SalesRules &rules, bool busy, const QDateTime &now);

    [[nodiscard]] int tileCount() const;
    [[nodiscard]] CartLineTile *tile(int index) const;
    [[nodiscard]] QPushButton *scheduleButton() const { return _schedule; }
    [[nodiscard]] QPushButton *sendButton() const { return _send; }
    [[nodiscard]] QPushButton *holdButton() const { return _hold; }
    [[nodiscard]] QPushButton *clearButton() const { return _clear; }
    [[nodiscard]] QPushButton *checkoutButton() const { return _checkout; }

Q_SIGNALS:
    void incrementRequested(int index);
    void decrementRequested(int index);
    void clearRequested();
    void checkoutRequested();
    void holdRequested();
    void sendRequested();
    void scheduleRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _syncTiles(const CartState &cart, const SalesRules &rules);
    void _arrangeActions();

    PlainLabel *_header = nullptr;
    PlainLabel *_headerDelivery = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_linesBody = nullptr;
    QVBoxLayout *_linesLayout = nullptr;
    PlainLabel *_empty = nullptr;
    std::vector<CartLineTile *> _tiles;
    QWidget *_fulfillment = nullptr;
    QLabel *_fulfillmentIcon = nullptr;
    ClampedText *_fulfillmentText = nullptr;
    QLabel *_totalLabel = nullptr;
    PlainLabel *_totalValue = nullptr;
    QPushButton *_schedule = nullptr;
    QPushButton *_send = nullptr;
    QPushButton *_hold = nullptr;
    QPushButton *_clear = nullptr;
    QPushButton *_checkout = nullptr;
    QVBoxLayout *_actions = nullptr;
    QList<QList<QPushButton *>> _rows;
    QList<int> _widths;
    QString _priceFormat;
    QHash<qint64, QString> _prices;
};
