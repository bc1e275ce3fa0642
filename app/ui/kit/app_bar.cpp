#include "ui/kit/app_bar.h"

#include "ui/kit/icons.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>

namespace {

QString &defaultBackText()
{
    static QString text;
    return text;
}

} // namespace

AppBar::AppBar(const QString &title, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("appBar"));
    setAttribute(Qt::WA_StyledBackground);
    setMinimumHeight(64);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    // The arrow is mirrored right to left, so it always points the way back.
    _back = iconButton(Icon::ArrowBack, QString(), this, QStringLiteral("appBarBack"),
                       Theme::onSurface());
    _back->hide();
    connect(_back, &QToolButton::clicked, this, &AppBar::_goBack);
    row->addWidget(_back);
    _title = PlainLabel::create(title, this, QStringLiteral("appBarTitle"));
    // A long restaurant name beside a row of actions takes a second line rather than the
    // screen's width.
    _title->setWordWrap(true);
    _title->setLogicalAlignment(Qt::AlignLeading | Qt::AlignVCenter);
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

void AppBar::setBackText(const QString &text)
{
    _ownBackText = true;
    setIconButtonText(_back, text);
}

void AppBar::setDefaultBackText(const QString &text)
{
    defaultBackText() = text;
}

void AppBar::setBackVisible(bool visible)
{
    _back->setVisible(visible);
}

void AppBar::addAction(QWidget *action)
{
    _actions->addWidget(action);
}

void AppBar::retranslate()
{
    if (!_ownBackText)
        setIconButtonText(_back, defaultBackText());
}

void AppBar::followNavigator()
{
    retranslate();
    const Page *page = Page::of(this);
    setBackVisible(page && page->canGoBack());
}

void AppBar::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    followNavigator();
}

void AppBar::_goBack()
{
    QPointer<AppBar> self(this);
    Q_EMIT backRequested();
    // A page that handled its own way back has left the top already.
    Page *page = self ? Page::of(this) : nullptr;
    if (page && page->isCurrent() && page->navigator())
        page->navigator()->back();
}
