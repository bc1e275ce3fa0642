/*
 * Builds a static notice: a bar, a lock, a message and one button, stacked in a column. The
 * constructor leaves the bar's title and the button's label empty and present fills them in, so
 * present has to run before the first showing and again after a language change. The message
 * itself is set once, at construction.
 */
#include "orders_access_denied.h"

#include "i18n/app_strings.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

OrdersAccessDenied::OrdersAccessDenied(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"orders_access_denied"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _bar = new AppBar(QString(), this);
    column->addWidget(_bar);
    // The spare height is split 1 to 2 between this stretch and the last one: with 300 pixels left
    // over, 100 go above the lock and 200 below the button, which puts the block above the middle.
    column->addStretch(1);
    column->addWidget(new IconView(Icon::Lock, Theme::onSurfaceVariant(), Theme::largeIconSize, this), 0,
                      Qt::AlignHCenter);
    auto *text = PlainLabel::create(
        u"L’accès à la liste des commandes n’est pas autorisé pour ce compte. Contactez le gérant."_s, this,
        u"orders_denied_text"_s);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setContentsMargins(24, 16, 24, 16);
    column->addWidget(text);
    auto *buttonRow = new QHBoxLayout();
    buttonRow->addStretch(1);
    // The way out: the tables, where the member works when the orders are refused.
    _tables = Buttons::filled(QString(), this, u"orders_denied_tables"_s);
    _tables->setIcon(iconFor(Icon::TableRestaurant, Theme::onPrimary()));
    connect(_tables, &QPushButton::clicked, this, &OrdersAccessDenied::tablesRequested);
    buttonRow->addWidget(_tables);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);
    column->addStretch(2);
}

void OrdersAccessDenied::present(const AppStrings &strings)
{
    _bar->setTitle(strings.orders());
    _bar->setBackText(strings.close());
    Buttons::setPlainText(_tables, strings.tablesLabel());
    _tables->setAccessibleName(strings.tablesLabel());
}
