/*
 * Builds a group's header row once and fills it again for whichever group it is bound to. bind()
 * stores the group's key and refreshes icon, texts, arrow and accessible name, leaving alone texts
 * that are the same. A tap does not change the arrow: it only emits the key, and the arrow follows
 * when bind() is called with the new folded state.
 */
#include "order_group_header.h"

#include "order_list_model.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>

using namespace Qt::StringLiterals;

OrderGroupHeader::OrderGroupHeader(QWidget *parent) : TapFrame(parent)
{
    setMinimumHeight(Theme::minimumTouchTarget);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(8);
    _icon = new IconView(Icon::TakeoutDining, Theme::onSurfaceVariant(), Theme::iconSize, this);
    row->addWidget(_icon);
    _label = PlainLabel::create(QString(), this, u"orders_group_label"_s);
    _label->setWordWrap(true);
    Theme::setTextRole(_label, Theme::TextRole::RowTitle);
    row->addWidget(_label, 1);
    _summary = PlainLabel::create(QString(), this, u"orders_group_summary"_s);
    _summary->setWordWrap(false);
    Theme::setTextRole(_summary, Theme::TextRole::Detail);
    row->addWidget(_summary);
    _arrow = new IconView(Icon::ExpandLess, Theme::onSurfaceVariant(), Theme::iconSize, this);
    row->addWidget(_arrow);
    // Reads _groupKey when tapped, not when connected, so one connection serves every group the
    // header is bound to later.
    connect(this, &TapFrame::tapped, this, [this] { Q_EMIT toggleRequested(_groupKey); });
}

void OrderGroupHeader::bind(const OrderGroupHeaderData &data)
{
    _groupKey = data.groupKey;
    setObjectName(u"orders_group_"_s + data.groupKey);
    setProperty("groupKey", data.groupKey);
    _icon->setIcon(data.icon);
    if (_label->text() != data.label)
        _label->setText(data.label);
    if (_summary->text() != data.summary)
        _summary->setText(data.summary);
    _arrow->setIcon(data.folded ? Icon::ExpandMore : Icon::ExpandLess);
    const QString name = data.label + u", "_s + data.summary;
    if (accessibleName() != name)
        setAccessibleName(name);
}
