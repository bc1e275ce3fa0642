#pragma once

#include <QCoro/QCoroTask>

class Navigator;
class Page;
class QWidget;
class ServiceContainer;

// The screens one screen opens from another. Only routes.cpp knows how each is built: a screen
// asks for another by name and never includes it, so each folder of app/ui can be read, tested
// and moved alone and the screens' includes form no circle.
enum class Screen {
    Pairing,
    Login,
    Orders,
    Tables,
    Sales,
    Settings,
    SessionJournal,
    Catalog,
    Updates,
    TerminalRevoked,
};

namespace Routes {

// A new page of that screen over the container's services, not yet on any stack. Built as the
// child of the navigator that will show it, it is not re-polished when pushed there.
[[nodiscard]] Page *make(Screen screen, ServiceContainer &services, QWidget *parent = nullptr);

// Goes back to the page of that screen (made by make) already on the navigator's stack, the pages
// over it popped; answers whether there was one. A screen staff reach from a notice while it is
// open (the settings) is gone back to, never stacked a second time.
bool backToOpen(Screen screen, Navigator &navigator);

// Opens the print queue over context's window with the container's services; completes when it
// closes.
QCoro::Task<> showPrintQueue(QWidget *context, ServiceContainer &services);

} // namespace Routes
