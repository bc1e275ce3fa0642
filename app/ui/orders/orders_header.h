#pragma once

#include <QString>
#include <QWidget>

class AppBar;
class AppStrings;
class IconView;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

// What the top of the orders screen shows.
struct OrdersHeaderView
{
    QString title;
    bool online = true;
    qint64 pendingOperations = 0;
    QString member;
    QString session;
    QString day;
    bool busy = false;
};

// The top of the orders screen: the app bar (online badge, sync, tables, language, sign-out and the
// member's menu), the identity chips (member, session, day) and the offline banner.
class OrdersHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrdersHeader)

public:
    explicit OrdersHeader(QWidget *parent = nullptr);

    void present(const OrdersHeaderView &view, const AppStrings &strings);
    [[nodiscard]] QMenu *menu() const { return _menu; }

Q_SIGNALS:
    void syncRequested();
    void tablesRequested();
    void languageRequested();
    void logoutRequested();
    // The member's menu is about to open: its entries are made now, from the rights of the moment.
    void menuOpening();

private:
    AppBar *_bar = nullptr;
    QFrame *_onlineChip = nullptr;
    IconView *_onlineDot = nullptr;
    QLabel *_onlineBadge = nullptr;
    QToolButton *_syncButton = nullptr;
    QToolButton *_tablesButton = nullptr;
    QToolButton *_languageButton = nullptr;
    QToolButton *_logoutButton = nullptr;
    QToolButton *_menuButton = nullptr;
    QMenu *_menu = nullptr;
    QLabel *_memberChip = nullptr;
    QLabel *_sessionChip = nullptr;
    QLabel *_dayChip = nullptr;
    QFrame *_offlineBanner = nullptr;
    QLabel *_offlineText = nullptr;
    QPushButton *_offlineSync = nullptr;
};
