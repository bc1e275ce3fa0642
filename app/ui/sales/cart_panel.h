#pragma once

#include "till/cart_state.h"
#include "ui/kit/widget_list_view.h"
#include "ui/sales/cart_line_list_model.h"
#include "ui/sales/sales_rules.h"

#include <QDateTime>
#include <QWidget>

class CartLineTile;
class ClampedText;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class PlainLabel;

// The cart beside the catalogue: its lines with plus and minus, the fulfilment line, the total and
// the recording buttons. It holds no state of its own and changes the cart only through the
// requests it signals. The lines are drawn by difference (CartLineListModel in a WidgetListView):
// only the lines in and near view have a tile, and a change rebinds the tile of its own line, so a
// tap costs the same on a cart of 2 lines and of 200. The rest is touched only when what it shows
// changed.
class CartPanel final : public QWidget, private WidgetListDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CartPanel)

public:
    explicit CartPanel(QWidget *parent = nullptr);
    ~CartPanel() override;

    void setContent(const CartState &cart, const SalesRules &rules, bool busy, const QDateTime &now);

    [[nodiscard]] int lineCount() const { return _model.rowCount(); }
    [[nodiscard]] const CartLineListModel &model() const { return _model; }
    [[nodiscard]] WidgetListView *linesView() const { return _lines; }
    // Scrolls the line's tile into view and answers it; null when there is no such line.
    CartLineTile *tile(int index);
    // The tiles built now (the lines in and near view), in cart order.
    [[nodiscard]] QList<CartLineTile *> builtTiles() const;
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
    void changeEvent(QEvent *event) override;

private:
    // Everything the panel shows around its lines, worded.
    struct Frame
    {
        QString header;
        bool deliveryShown = false;
        QString delivery;
        QString empty;
        QString fulfillment;
        SalesRules::FulfillmentIcon icon = SalesRules::FulfillmentIcon::Person;
        QString totalLabel;
        QString total;
        SalesRules::PanelState state;
        QString schedule;
        QString send;
        QString hold;
        QString clear;
        QString checkout;
        bool operator==(const Frame &) const = default;
    };
    [[nodiscard]] static Frame _frameOf(const CartState &cart, const SalesRules &rules, bool busy,
                                        const QDateTime &now);
    void _showFrame(const Frame &frame);
    void _showFulfillmentIcon();
    void _arrangeActions();

    QWidget *create(int kind, QWidget *parent) override;
    void bind(QWidget *widget, const QModelIndex &index) override;
    void unbind(QWidget *widget) override;

    CartLineListModel _model;
    Frame _shown;
    bool _frameShown = false;
    PlainLabel *_header = nullptr;
    PlainLabel *_headerDelivery = nullptr;
    QStackedWidget *_linesArea = nullptr;
    WidgetListView *_lines = nullptr;
    PlainLabel *_empty = nullptr;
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
};
