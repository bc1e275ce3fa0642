#include "orders_total_bar.h"

#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>

using namespace Qt::StringLiterals;

OrdersTotalBar::OrdersTotalBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(u"orders_total_bar"_s);
    setProperty("band", true);
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(new IconView(Icon::Receipt, Theme::onSurfaceVariant(), Theme::iconSize, this));
    _count = PlainLabel::create(QString(), this, u"orders_total_count"_s);
    _count->setWordWrap(false);
    row->addWidget(_count, 1);
    _total = PlainLabel::create(QString(), this, u"orders_total_amount"_s);
    _total->setWordWrap(false);
    Theme::setTextRole(_total, Theme::TextRole::RowTitle);
    row->addWidget(_total);
}

void OrdersTotalBar::present(const QString &count, const QString &total)
{
    _count->setText(count);
    _total->setText(total);
}
