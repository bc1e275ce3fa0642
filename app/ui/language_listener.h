#pragma once

class ServiceContainer;

// What a language set on the container does to the widgets: the application's text direction and
// type scale, the texts of every open page and dialog, and the app bar's default back text. The
// container stands below the screens and touches no widget; the program's entry installs this on
// it once, before the first screen.
class LanguageListener final
{
public:
    // From now on every setLocale of services reaches the widgets, for as long as services lives.
    // The back text of its language is set at once; the direction is the root view's to set as it
    // opens. A second install on the same container changes nothing.
    static void install(ServiceContainer &services);
};
