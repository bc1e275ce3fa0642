#pragma once

#include "till/cart_line_model.h"
#include "ui/kit/keyed_list_model.h"

#include <QHash>
#include <QList>
#include <QString>

class SalesRules;

// What one line of the cart panel shows, already worded.
struct CartLineRow
{
    QString key;
    QString name;
    QString options; // the option labels joined by " - "
    QString comment; // without its surrounding blanks
    QString price;   // the unit price as money (none counts as 0)
    qint64 quantity = 1;
    QString lessName; // the minus button's accessible name: the step and the line's name
    QString moreName;

    friend bool operator==(const CartLineRow &, const CartLineRow &) = default;
};

// The cart panel's lines, in cart order, each keyed by the line's identity in the cart
// ("line:" and its lineId). An update words only the lines that changed since the last one and
// reports only the difference, so a tap on a cart of 200 lines changes one row: its quantity, or a
// row that came at the end. The same lines in the same format report nothing at all.
class CartLineListModel final : public KeyedListModel<CartLineRow>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CartLineListModel)

public:
    enum Kind { LineKind = 0 };

    explicit CartLineListModel(QObject *parent = nullptr);
    ~CartLineListModel() override;

    // A line not given by a cart (no identity) is keyed by its place.
    [[nodiscard]] static QString keyOf(const CartLineModel &line, int index);

    void update(const QList<CartLineModel> &lines, const SalesRules &rules);

    // The line's place in the cart, or -1.
    [[nodiscard]] int indexOf(const QString &key) const;

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    [[nodiscard]] CartLineRow _word(const CartLineModel &line, int index, const SalesRules &rules);

    QList<CartLineModel> _lines;
    QString _format;
    QString _language;
    QString _lessStep;
    QString _moreStep;
    QHash<qint64, QString> _prices;
    QHash<QString, int> _indexOfKey;
};
