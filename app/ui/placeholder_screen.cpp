/*
 * Builds a page holding an app bar above empty space, with the title computed from the current
 * strings by a caller-supplied function, so another retranslate() call picks up changed strings.
 */
#include "placeholder_screen.h"

#include "app_bar.h"
#include "providers.h"

#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(ServiceContainer &services, TitleOf title, QWidget *parent)
    : Page(parent), _services(services), _titleOf(std::move(title))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _bar = new AppBar(QString(), this);
    layout->addWidget(_bar);
    layout->addStretch(1);
    retranslate();
}

QString PlaceholderScreen::title() const
{
    return _bar->title();
}

void PlaceholderScreen::retranslate()
{
    _bar->setTitle(_titleOf(_services.strings()));
}
