#pragma once

#include "ui/kit/page.h"
#include "ui/sales/sales_rules.h"
#include "ui/sales/sales_screen_controller.h"
#include "ui/sales/sales_screen_deps.h"

#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>

class CartPanel;
class CatalogueImages;
class CategoryRail;
class ItemGrid;
class QBoxLayout;
class QFrame;
class QLabel;
class QStackedWidget;
class QWidget;
class SalesCheckout;
class SalesContextBar;
class SalesScreenData;
class SalesTitleBar;
class ServiceContainer;
struct Item;

// The selling screen: the title bar with the connection badge and the actions, the context bar,
// the weight banner, the category rail, the item grid and the cart panel. The rules, the state and
// the background work live in SalesScreenController, SalesRules, SalesScreenData and
// PrinterIssueNotifier; this page draws the parts the controller says changed and forwards the taps.
class SalesScreen final : public Page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SalesScreen)

public:
    static constexpr int wideLayoutWidth = 900;

    explicit SalesScreen(ServiceContainer &services, SalesScreenDeps deps = {}, QWidget *parent = nullptr);
    ~SalesScreen() override;

    [[nodiscard]] ServiceContainer &services() const { return _services; }
    [[nodiscard]] SalesScreenController &controller() const { return *_controller; }
    [[nodiscard]] SalesScreenData &data() const;
    [[nodiscard]] SalesCheckout &checkoutFlow() const { return *_checkout; }
    [[nodiscard]] ItemGrid *itemGrid() const { return _grid; }
    [[nodiscard]] CategoryRail *categoryRail() const { return _rail; }
    [[nodiscard]] CartPanel *cartPanel() const { return _panel; }
    [[nodiscard]] CatalogueImages &images() const { return *_images; }
    [[nodiscard]] bool isWideLayout() const { return _wide; }
    [[nodiscard]] bool isBusy() const;
    [[nodiscard]] SalesRules rules() const;

    // The title bar's actions, as a tap would run them.
    QCoro::Task<> manualSync();
    QCoro::Task<> openSettings();
    QCoro::Task<> logout();
    QCoro::Task<> openDrawer();
    QCoro::Task<> openDestination();
    QCoro::Task<> openCustomer();
    QCoro::Task<> openDelivery();
    // A tap on an item tile.
    QCoro::Task<> addItem(Item item);

    void retranslate() override;

protected:
    void onShown() override;
    void onHidden() override;
    void onClosed() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _build();
    void _applyLayout();
    void _splitWorkArea();
    // Draws the parts asked for, or keeps them for when the screen is on top again.
    void _draw(SalesScreenController::Parts parts);
    void _drawFrame(const SalesRules &rules);
    void _drawCategories();
    void _drawItems(const SalesRules &rules);
    void _openMenu();
    void _terminalRefused();
    void _start(QCoro::Task<> task);
    [[nodiscard]] std::function<void()> _settingsAction();

    ServiceContainer &_services;
    SalesScreenController *_controller = nullptr;
    CatalogueImages *_images = nullptr;
    SalesCheckout *_checkout = nullptr;
    bool _wide = true;
    bool _revoked = false;
    bool _closedPage = false;
    // What changed while the screen was covered.
    SalesScreenController::Parts _stale;
    // What the grid was last drawn from.
    QString _drawnItems;

    SalesTitleBar *_titleBar = nullptr;
    SalesContextBar *_contextBar = nullptr;
    QFrame *_weightBanner = nullptr;
    QLabel *_weightLabel = nullptr;
    QFrame *_keptPaymentBanner = nullptr;
    QLabel *_keptPaymentLabel = nullptr;
    QWidget *_workArea = nullptr;
    QBoxLayout *_workLayout = nullptr;
    QWidget *_catalogue = nullptr;
    QFrame *_workDivider = nullptr;
    CategoryRail *_rail = nullptr;
    QStackedWidget *_itemsArea = nullptr;
    ItemGrid *_grid = nullptr;
    QLabel *_catalogEmpty = nullptr;
    CartPanel *_panel = nullptr;
};
