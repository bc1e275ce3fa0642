#pragma once

#include "ui/sales/sales_rules.h"

#include <QList>
#include <QWidget>

class FlowLayout;

// The row of chips under the sales screen's title bar (destination, waiter, delivery contact,
// session, business day), wrapping to further lines when needed.
class SalesContextBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SalesContextBar)

public:
    explicit SalesContextBar(QWidget *parent = nullptr);

    // Builds the chips again only when they changed.
    void setChips(const QList<SalesRules::ContextChip> &chips);

private:
    FlowLayout *_layout = nullptr;
    QList<SalesRules::ContextChip> _shown;
};
