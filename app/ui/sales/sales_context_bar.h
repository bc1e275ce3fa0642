#pragma once

#include "ui/sales/sales_rules.h"

#include <QList>
#include <QWidget>

class FlowLayout;
class QLabel;

// The row of chips under the sales screen's title bar (destination, waiter, delivery contact,
// session, business day), wrapping to further lines when needed.
class SalesContextBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SalesContextBar)

public:
    explicit SalesContextBar(QWidget *parent = nullptr);

    // Touches the chips only when they changed: the texts in place while the chips are of the same
    // kinds, in the same direction; otherwise they are built again.
    void setChips(const QList<SalesRules::ContextChip> &chips);

private:
    [[nodiscard]] static bool sameKinds(const QList<SalesRules::ContextChip> &a,
                                        const QList<SalesRules::ContextChip> &b);

    FlowLayout *_layout = nullptr;
    QList<SalesRules::ContextChip> _shown;
    QList<QLabel *> _texts;
    Qt::LayoutDirection _direction = Qt::LeftToRight;
};
