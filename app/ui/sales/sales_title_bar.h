#pragma once

#include "ui/sales/sales_rules.h"

#include <QObject>

#include <optional>

class AppBar;
class ConnectionBadge;
class QPushButton;
class QToolButton;
class QWidget;
class CartState;

// The sales screen's title bar: the connection badge, the sync and cash-drawer buttons, the
// customer and destination buttons, the language and sign-out buttons and the menu button, on the
// kit's app bar. It shows what it is given and tells the taps; the screen decides what they do.
class SalesTitleBar final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SalesTitleBar)

public:
    struct State
    {
        bool online = true;
        qint64 pendingOperations = 0;
        bool busy = false;
        bool menuShown = false;
    };

    // The bar is made a child of page, which lays it out.
    explicit SalesTitleBar(QWidget *page);

    [[nodiscard]] AppBar *bar() const { return _bar; }
    [[nodiscard]] QToolButton *menuButton() const { return _menuButton; }

    // Touches the bar only when what it shows changed.
    void render(const SalesRules &rules, const CartState &cart, const State &state);

Q_SIGNALS:
    void syncTapped();
    void drawerTapped();
    void customerTapped();
    void destinationTapped();
    void languageTapped();
    void logoutTapped();
    void menuTapped();

private:
    // Everything the bar shows, worded.
    struct Shown
    {
        QString title;
        QString back;
        bool online = true;
        QString badge;
        QString sync;
        QString drawer;
        bool busy = false;
        QString customer;
        bool hasCustomer = false;
        bool customerEnabled = false;
        QString destination;
        bool delivery = false;
        bool destinationEnabled = false;
        QString language;
        QString logout;
        QString menu;
        bool menuShown = false;
        bool operator==(const Shown &) const = default;
    };
    void _show(const Shown &shown);

    std::optional<Shown> _shown;
    AppBar *_bar = nullptr;
    ConnectionBadge *_badge = nullptr;
    QToolButton *_syncButton = nullptr;
    QToolButton *_drawerButton = nullptr;
    QPushButton *_customerButton = nullptr;
    QPushButton *_tableButton = nullptr;
    QToolButton *_languageButton = nullptr;
    QToolButton *_logoutButton = nullptr;
    QToolButton *_menuButton = nullptr;
};
