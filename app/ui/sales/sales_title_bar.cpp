/*
 * Builds a row of bar buttons once, then refreshes them from snapshots. The constructor connects
 * each button's click to one of this object's signals. On each call render() words the rules, cart
 * and state into a Shown value and stops there if it equals the last one; otherwise _show writes
 * it to the widgets. While _show runs, _shown still holds the previous snapshot, which decides
 * whether the customer and destination icons need replacing.
 */
#include "ui/sales/sales_title_bar.h"

#include "till/cart_state.h"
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
    // The cap keeps one long label from taking the room of the other buttons on the bar.
    button->setMaximumWidth(180);
    return button;
}

} // namespace

// This object and the bar both have page as their parent, so page deletes both. Title and labels
// are empty until the first render().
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
    // The rules decide from the cart and the busy flag whether the customer and destination
    // buttons are enabled; sync and drawer follow the busy flag alone.
    const SalesRules::PanelState panel = rules.panelState(cart, state.busy);
    Shown shown;
    shown.title = strings.appTitle();
    shown.back = strings.close();
    shown.online = state.online;
    // With 3 operations pending the offline badge reads as the offline word, a bullet and 3.
    // Online, the count is left out, so a change in it gives an equal snapshot and the widgets are
    // not touched.
    shown.badge = state.online ? strings.online()
                               : strings.offline() + u" • "_s + QString::number(state.pendingOperations);
    shown.sync = strings.sync();
    shown.drawer = strings.openDrawer();
    shown.busy = state.busy;
    shown.customer = SalesRules::customerLabel(cart);
    shown.hasCustomer = cart.hasCustomer();
    shown.customerEnabled = panel.customerEnabled;
    shown.destination = rules.destinationLabel(cart);
    shown.delivery = rules.destinationIsDelivery(cart);
    shown.destinationEnabled = panel.destinationEnabled;
    shown.language = strings.language();
    shown.logout = strings.logout();
    shown.menu = strings.menu();
    shown.menuShown = state.menuShown;
    // The first call has no snapshot and so always draws. The worded strings are part of the
    // comparison, so a change of language is drawn even when cart and state stay the same.
    if (_shown && *_shown == shown)
        return;
    // _show must run before _shown is replaced. The other way round, its icon checks would compare
    // the snapshot with itself, and the icons would never be set or changed.
    _show(shown);
    _shown = std::move(shown);
}

void SalesTitleBar::_show(const Shown &shown)
{
    _bar->setTitle(shown.title);
    _bar->setBackText(shown.back);
    _badge->setState(shown.online, shown.badge);
    setIconButtonText(_syncButton, shown.sync);
    _syncButton->setEnabled(!shown.busy);
    setIconButtonText(_drawerButton, shown.drawer);
    _drawerButton->setEnabled(!shown.busy);

    // Icons first: a button fits its label to the room its icon leaves.
    if (!_shown || _shown->hasCustomer != shown.hasCustomer)
        _customerButton->setIcon(iconFor(shown.hasCustomer ? Icon::Person : Icon::PersonAdd, Theme::primary()));
    // The field is typed as QPushButton, but the constructor fills it from fittingButton(), which
    // is what makes this cast valid. The same holds for _tableButton; both must go on pointing to
    // a FittingButton.
    static_cast<FittingButton *>(_customerButton)->setFittedText(shown.customer);
    _customerButton->setEnabled(shown.customerEnabled);
    if (!_shown || _shown->delivery != shown.delivery)
        _tableButton->setIcon(iconFor(shown.delivery ? Icon::DeliveryDining : Icon::TableRestaurant, Theme::primary()));
    static_cast<FittingButton *>(_tableButton)->setFittedText(shown.destination);
    _tableButton->setEnabled(shown.destinationEnabled);
    // Language, sign-out and menu get no enabled state here, so they stay usable while the screen
    // is busy.
    setIconButtonText(_languageButton, shown.language);
    setIconButtonText(_logoutButton, shown.logout);
    setIconButtonText(_menuButton, shown.menu);
    // The menu button is hidden when not wanted, while the other buttons keep their place and are
    // at most disabled.
    _menuButton->setVisible(shown.menuShown);
}
