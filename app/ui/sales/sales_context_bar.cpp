#include "ui/sales/sales_context_bar.h"

#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"
#include "ui/sales/flow_layout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

Icon chipIcon(SalesRules::ContextChip::Kind kind)
{
    using Kind = SalesRules::ContextChip::Kind;
    switch (kind) {
    case Kind::Table:
        return Icon::TableRestaurant;
    case Kind::Delivery:
        return Icon::DeliveryDining;
    case Kind::Waiter:
        return Icon::Person;
    case Kind::Contact:
        return Icon::Phone;
    case Kind::Session:
        return Icon::Schedule;
    case Kind::Day:
        return Icon::CalendarMonth;
    }
    return Icon::Info;
}

// One chip: an icon, the label, " : " and the value.
QWidget *contextChip(QWidget *parent, Icon icon, const QString &label, const QString &value)
{
    auto *chip = new QFrame(parent);
    chip->setObjectName(u"sales_context_chip"_s);
    chip->setStyleSheet(u"QFrame#sales_context_chip { border: 1px solid #CAC4D0; background: #FFFFFF; }"_s);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(6);
    auto *iconLabel = new QLabel(chip);
    iconLabel->setPixmap(Icons::pixmap(icon, Theme::onSurfaceVariant(), 18, parent->layoutDirection(),
                                       parent->devicePixelRatioF()));
    row->addWidget(iconLabel);
    auto *text = PlainLabel::create(label + u" : "_s + value, chip, u"sales_context_text"_s);
    text->setWordWrap(false);
    row->addWidget(text);
    return chip;
}

} // namespace

SalesContextBar::SalesContextBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"sales_context_bar"_s);
    _layout = new FlowLayout(this, 6);
    _layout->setContentsMargins(12, 6, 12, 6);
}

void SalesContextBar::setChips(const QList<SalesRules::ContextChip> &chips)
{
    if (chips == _shown && _layout->count() == chips.size())
        return;
    _shown = chips;
    while (QLayoutItem *item = _layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const SalesRules::ContextChip &chip : chips)
        _layout->addWidget(contextChip(this, chipIcon(chip.kind), chip.label, chip.value));
}
