/*
 * Keeps the app bar's default back text and the application's text direction in step with the
 * language set on the container, through one named child object that carries the connection.
 */
#include "ui/language_listener.h"

#include "providers.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/language_direction.h"

using namespace Qt::StringLiterals;

void LanguageListener::install(ServiceContainer &services)
{
    const QString name = u"languageListener"_s;
    // The named child marks a container already served; without this check a second call would
    // connect again and every language change would run twice.
    if (services.findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    // The connection's context: it goes with the container.
    auto *listener = new QObject(&services);
    listener->setObjectName(name);
    AppBar::setDefaultBackText(services.strings().close());
    QObject::connect(&services, &ServiceContainer::languageSet, listener, [&services] {
        const AppStrings strings = services.strings();
        AppBar::setDefaultBackText(strings.close());
        LanguageDirection::apply(strings.isRtl() ? Qt::RightToLeft : Qt::LeftToRight);
    });
}
