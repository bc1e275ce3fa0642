/*
 * Turns a list of chip values into a wrapping row of framed icons and texts, and keeps that row in
 * step with later lists. setChips compares the new list with the last one shown and then does
 * nothing, writes new texts into the existing labels, or builds the row again. The list shown, the
 * text labels and the layout's items run in the same order, so one index leads to the same chip in
 * the three of them.
 */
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

QString chipText(const SalesRules::ContextChip &chip)
{
    return chip.label + u" : "_s + chip.value;
}

// One chip: an icon, the label, " : " and the value; its text label goes into texts.
QWidget *contextChip(QWidget *parent, Icon icon, const QString &text, QList<QLabel *> &texts)
{
    auto *chip = new QFrame(parent);
    chip->setObjectName(u"sales_context_chip"_s);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(6);
    auto *iconLabel = new QLabel(chip);
    // The pixmap is fixed for the direction and pixel ratio of this moment, which is why setChips
    // builds new chips when the direction turns.
    iconLabel->setPixmap(Icons::pixmap(icon, Theme::onSurfaceVariant(), 18, parent->layoutDirection(),
                                       parent->devicePixelRatioF()));
    row->addWidget(iconLabel);
    auto *label = PlainLabel::create(text, chip, u"sales_context_text"_s);
    label->setWordWrap(false);
    row->addWidget(label);
    texts << label;
    return chip;
}

} // namespace

SalesContextBar::SalesContextBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"sales_context_bar"_s);
    _layout = new FlowLayout(this, 6);
    _layout->setContentsMargins(12, 6, 12, 6);
    // Once for every chip: a style sheet of each chip's own would be worked out chip by chip.
    setStyleSheet(u"QFrame#sales_context_chip { border: 1px solid #CAC4D0; background: #FFFFFF; }"_s);
}

bool SalesContextBar::sameKinds(const QList<SalesRules::ContextChip> &a, const QList<SalesRules::ContextChip> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).kind != b.at(i).kind)
            return false;
    }
    return true;
}

void SalesContextBar::setChips(const QList<SalesRules::ContextChip> &chips)
{
    const bool built = _texts.size() == chips.size() && _layout->count() == chips.size();
    if (built && chips == _shown && _direction == layoutDirection())
        return;
    // The same kinds in the same order keep their icons, so a session number going from 12 to 13
    // costs a round of setText and no new widgets.
    if (built && sameKinds(chips, _shown) && _direction == layoutDirection()) {
        for (qsizetype i = 0; i < chips.size(); ++i)
            _texts.at(i)->setText(chipText(chips.at(i)));
        _shown = chips;
        return;
    }
    _shown = chips;
    _direction = layoutDirection();
    _texts.clear();
    // takeAt gives the item to the caller, and deleting an item leaves its widget alive, so both
    // are deleted. The labels die with their chips, hence _texts is emptied first.
    while (QLayoutItem *item = _layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const SalesRules::ContextChip &chip : chips)
        _layout->addWidget(contextChip(this, chipIcon(chip.kind), chipText(chip), _texts));
}
