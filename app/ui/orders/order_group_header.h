#pragma once

#include "ui/kit/tap_frame.h"

class IconView;
class PlainLabel;
struct OrderGroupHeaderData;

// The header of one group of the orders list: its place, the number and sum of its orders, and
// an arrow that says whether it is folded. A tap (or an assistive press) folds or unfolds it.
class OrderGroupHeader final : public TapFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrderGroupHeader)

public:
    explicit OrderGroupHeader(QWidget *parent = nullptr);

    void bind(const OrderGroupHeaderData &data);
    [[nodiscard]] const QString &groupKey() const { return _groupKey; }

Q_SIGNALS:
    void toggleRequested(const QString &groupKey);

private:
    QString _groupKey;
    IconView *_icon = nullptr;
    PlainLabel *_label = nullptr;
    PlainLabel *_summary = nullptr;
    IconView *_arrow = nullptr;
};
