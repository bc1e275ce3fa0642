/*
 * Lays out a screen's top bar as one row of back button, title and actions, and passes a click on
 * the button on as backRequested, leaving navigation to whoever listens.
 */
#include "app_bar.h"

#include "plain_label.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

AppBar::AppBar(const QString &title, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("appBar"));
    setAttribute(Qt::WA_StyledBackground);
    setMinimumHeight(64);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    _back = new QToolButton(this);
    _back->setObjectName(QStringLiteral("appBarBack"));
    // SP_ArrowBack follows the text direction, so it points the right way in Arabic.
    _back->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    _back->setIconSize(QSize(24, 24));
    // Hidden until setBackVisible(true), so a screen has to ask for the button.
    _back->hide();
    connect(_back, &QToolButton::clicked, this, &AppBar::backRequested);
    row->addWidget(_back);
    _title = PlainLabel::create(title, this, QStringLiteral("appBarTitle"));
    _title->setWordWrap(false);
    _title->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // The stretch gives the title the spare width, which keeps the actions at the trailing edge.
    row->addWidget(_title, 1);
    _actions = new QHBoxLayout();
    _actions->setSpacing(4);
    row->addLayout(_actions);
}

void AppBar::setTitle(const QString &title)
{
    _title->setText(title);
}

QString AppBar::title() const
{
    return _title->text();
}

void AppBar::setBackVisible(bool visible)
{
    _back->setVisible(visible);
}

void AppBar::addAction(QWidget *action)
{
    // Actions appear in the order they are added, and the layout makes the bar their parent.
    _actions->addWidget(action);
}
