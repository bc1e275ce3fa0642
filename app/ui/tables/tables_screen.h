#pragma once

#include "ui/kit/page.h"
#include "ui/tables/tables_screen_deps.h"

#include <QCoro/QCoroTask>

#include <optional>

class ConnectionBadge;
class AppBar;
class QComboBox;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class QWidget;
class ServiceContainer;
class TablesFloor;
class TablesGrid;

// The floor plan; the first screen of a signed-in member working in table service. The tables by
// room with their status and unpaid orders: a tap on a table opens the sales screen for it, a tap
// on an order shows it and lets it be settled. It runs no timer: it syncs through its refresh.
// The data and rules live in TablesFloor and TablesRules; this class shows them.
class TablesScreen final : public Page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TablesScreen)

public:
    explicit TablesScreen(ServiceContainer &services, TablesScreenDeps deps = {}, QWidget *parent = nullptr);
    ~TablesScreen() override;

    [[nodiscard]] TablesFloor &floor() const { return *_floor; }
    [[nodiscard]] TablesGrid *grid() const { return _grid; }
    [[nodiscard]] bool isBusy() const { return _busy; }
    [[nodiscard]] bool isOnline() const { return _online; }
    // Whether the body shows the table grid (else the "no tables" text).
    [[nodiscard]] bool showsGrid() const;

    void selectRoom(std::optional<QString> room);

    // The cart takes the table, the sales screen opens over this one, and once it is closed the
    // next start comes back to the home screen.
    QCoro::Task<> _openTable(ZantoTable table);
    // The full catalogue, then one sync cycle; any failure just turns the badge orange.
    QCoro::Task<> _refresh();
    // Settles an unpaid order, then refreshes (not when the settlement failed with an error).
    QCoro::Task<> _settle(Order order);
    QCoro::Task<> _logout();
    QCoro::Task<> _openDetails(ZantoTable table, Order order);
    QCoro::Task<> _openSettings();

    void retranslate() override;

protected:
    void onShown() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _build();
    void _scheduleRender();
    void _render();
    void _renderBar();
    void _renderRooms();
    void _renderLegend();
    void _updateColumns();

    ServiceContainer &_services;
    TablesScreenDeps _deps;
    TablesFloor *_floor = nullptr;
    bool _busy = false;
    bool _online = true;
    bool _settling = false;
    bool _leaving = false;
    QStringList _shownRooms;
    QString _shownLanguage;
    bool _renderQueued = false;

    AppBar *_bar = nullptr;
    QComboBox *_roomFilter = nullptr;
    ConnectionBadge *_onlineBadge = nullptr;
    QToolButton *_ordersButton = nullptr;
    QToolButton *_refreshButton = nullptr;
    QToolButton *_languageButton = nullptr;
    QToolButton *_logoutButton = nullptr;
    QToolButton *_menuButton = nullptr;
    QMenu *_menu = nullptr;
    QStackedWidget *_body = nullptr;
    QLabel *_emptyText = nullptr;
    QWidget *_legend = nullptr;
    TablesGrid *_grid = nullptr;
};
