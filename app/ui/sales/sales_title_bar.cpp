#include "ui/sales/sales_title_bar.h"

#include "ui/cart/cart_state.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/tap_accessibility.h"
#include "ui/kit/theme.h"
#include "ui/sales/fitting_button.h"
#include "ui/widgets/connection_badge.h"

#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// A long name or method shrinks its type before it is cut; either is shown whole in the cart
// panel or the context bar.
FittingButton *fittingButton(QWidget *parent, const QString &objectName)
{
    auto *button = new FittingButton(parent);
    Buttons::setVariant(button, Buttons::Variant::Outlined);
    button->setObjectName(objectName);
    button->setMaximumWidth(180);
    return button;
}

} // namespace

SalesTitleBar::SalesTitleBar(QWidget *page) : QObject(page)
{
    _bar = new AppBar(QString(), page);
    _badge = new ConnectionBadge(_bar, u"sales_online_badge"_s);
    _bar->addAction(_badge);
    _syncButton = iconButton(Icon::Sync, QString(), _bar, u"sales_sync"_s);
    connect(_syncButton, &QToolButton::clicked, this, &SalesTitleBar::syncTapped);
    _bar->addAction(_syncButton);
    _drawerButton = iconButton(Icon::Payments, QString(), _bar, u"sales_drawer"_s);
    connect(_drawerButton, &QToolButton::clicked, this, &SalesTitleBar::drawerTapped);
    _bar->addAction(_drawerButton);
    _customerButton = fittingButton(_bar, u"sales_customer"_s);
    connect(_customerButton, &QPushButton::clicked, this, &SalesTitleBar::customerTapped);
    _bar->addAction(_customerButton);
    _tableButton = fittingButton(_bar, u"sales_destination"_s);
    connect(_tableButton, &QPushButton::clicked, this, &SalesTitleBar::destinationTapped);
    _bar->addAction(_tableButton);
    _languageButton = iconButton(Icon::Language, QString(), _bar, u"sales_language"_s);
    connect(_languageButton, &QToolButton::clicked, this, &SalesTitleBar::languageTapped);
    _bar->addAction(_languageButton);
    _logoutButton = iconButton(Icon::Logout, QString(), _bar, u"sales_logout"_s);
    connect(_logoutButton, &QToolButton::clicked, this, &SalesTitleBar::logoutTapped);
    _bar->addAction(_logoutButton);
    _menuButton = iconButton(Icon::MoreVert, QString(), _bar, u"sales_menu"_s);
    TapAccessibility::markOpensMenu(_menuButton);
    connect(_menuButton, &QToolButton::clicked, this, &SalesTitleBar::menuTapped);
    _bar->addAction(_menuButton);
}

void SalesTitleBar::render(const SalesRules &rules, const CartState &cart, const State &state)
{
    const AppStrings &strings = rules.strings();
    _bar->setTitle(strings.appTitle());
    _bar->setBackText(strings.close());
    _badge->setState(state.online, state.online ? strings.online()
                                                : strings.offline() + u" • "_s
                                                      + QString::number(state.pendingOperations));
    setIconButtonText(_syncButton, strings.sync());
    _syncButton->setEnabled(!state.busy);
    setIconButtonText(_drawerButton, strings.openDrawer());
    _drawerButton->setEnabled(!state.busy);

    const SalesRules::PanelState panel = rules.panelState(cart, state.busy);
    static_cast<FittingButton *>(_customerButton)->setFittedText(SalesRules::customerLabel(cart));
    _customerButton->setIcon(iconFor(cart.hasCustomer() ? Icon::Person : Icon::PersonAdd, Theme::primary()));
    _customerButton->setEnabled(panel.customerEnabled);
    static_cast<FittingButton *>(_tableButton)->setFittedText(rules.destinationLabel(cart));
    _tableButton->setIcon(iconFor(rules.destinationIsDelivery(cart) ? Icon::DeliveryDining : Icon::TableRestaurant,
                                  Theme::primary()));
    _tableButton->setEnabled(panel.destinationEnabled);
    setIconButtonText(_languageButton, strings.language());
    setIconButtonText(_logoutButton, strings.logout());
    setIconButtonText(_menuButton, strings.menu());
    _menuButton->setVisible(state.menuShown);
}
