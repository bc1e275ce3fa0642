/*
 * Builds the top of the orders screen: the bar with the connection chip and its buttons, a row of
 * three identity chips, and a banner for working offline. Presses leave as signals, with no work
 * done here. The constructor makes the widgets with empty texts and present fills them from one
 * view, so it has to run before the first showing and after a change of the view or the language.
 * The connection chip, its dot and the banner follow the same online flag, which keeps them in
 * agreement.
 */
#include "orders_header.h"

#include "i18n/app_strings.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/menu_button.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A compact chip: an icon and one line of text (the text label carries the name).
PlainLabel *chip(QWidget *parent, QHBoxLayout *row, Icon icon, const QString &name)
{
    auto *frame = new QFrame(parent);
    // The label takes the plain name and the frame a suffix: a lookup of orders_member_chip finds
    // the text, orders_member_chip_frame the box around it.
    frame->setObjectName(name + u"_frame"_s);
    frame->setProperty("chip", true);
    frame->setAttribute(Qt::WA_StyledBackground);
    auto *inner = new QHBoxLayout(frame);
    inner->setContentsMargins(8, 4, 12, 4);
    inner->setSpacing(6);
    inner->addWidget(new IconView(icon, Theme::onSurfaceVariant(), 20, frame));
    PlainLabel *label = PlainLabel::create(QString(), frame, name);
    label->setWordWrap(false);
    Theme::setTextRole(label, Theme::TextRole::Detail);
    inner->addWidget(label);
    row->addWidget(frame);
    return label;
}

} // namespace

OrdersHeader::OrdersHeader(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _bar = new AppBar(QString(), this);
    // Built apart from chip(), because present also needs the frame, to fix its size, and the dot,
    // to recolour it.
    auto *badge = _onlineChip = new QFrame(_bar);
    badge->setObjectName(u"orders_online_chip"_s);
    badge->setProperty("chip", true);
    badge->setAttribute(Qt::WA_StyledBackground);
    auto *badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(8, 4, 12, 4);
    badgeRow->setSpacing(6);
    _onlineDot = new IconView(Icon::Circle, Theme::toneText(Theme::Tone::Success), 12, badge);
    _onlineDot->setObjectName(u"orders_online_dot"_s);
    badgeRow->addWidget(_onlineDot);
    _onlineBadge = PlainLabel::create(QString(), badge, u"orders_online_badge"_s);
    _onlineBadge->setWordWrap(false);
    Theme::setTextRole(_onlineBadge, Theme::TextRole::Detail);
    badgeRow->addWidget(_onlineBadge);
    _bar->addAction(badge);
    // Takes the signal as a member pointer and connects the click straight to it, so a plain bar
    // button needs one line below. The buttons reach the bar in the order of these calls.
    const auto action = [this](Icon icon, const QString &name, void (OrdersHeader::*asked)()) {
        QToolButton *button = iconButton(icon, QString(), _bar, name);
        connect(button, &QToolButton::clicked, this, asked);
        _bar->addAction(button);
        return button;
    };
    _syncButton = action(Icon::Sync, u"orders_sync"_s, &OrdersHeader::syncRequested);
    _tablesButton = action(Icon::TableRestaurant, u"orders_tables"_s, &OrdersHeader::tablesRequested);
    _languageButton = action(Icon::Language, u"orders_language"_s, &OrdersHeader::languageRequested);
    _logoutButton = action(Icon::Logout, u"orders_logout"_s, &OrdersHeader::logoutRequested);
    // The member's menu: a menu button, so assistive tools announce what a press opens.
    _menuButton = iconButton(Icon::MoreVert, QString(), _bar, u"orders_menu"_s);
    _menu = new QMenu(_menuButton);
    _menu->setObjectName(u"orders_member_menu"_s);
    MenuButtons::attach(_menuButton, _menu);
    // No entries are added here. aboutToShow comes before the menu appears, so a directly
    // connected listener to menuOpening can still fill it for this opening.
    connect(_menu, &QMenu::aboutToShow, this, &OrdersHeader::menuOpening);
    _bar->addAction(_menuButton);
    column->addWidget(_bar);

    auto *identity = new QWidget(this);
    identity->setObjectName(u"orders_identity_bar"_s);
    auto *identityRow = new QHBoxLayout(identity);
    identityRow->setContentsMargins(12, 4, 12, 4);
    identityRow->setSpacing(8);
    _memberChip = chip(identity, identityRow, Icon::Person, u"orders_member_chip"_s);
    _sessionChip = chip(identity, identityRow, Icon::Badge, u"orders_session_chip"_s);
    _dayChip = chip(identity, identityRow, Icon::CalendarMonth, u"orders_day_chip"_s);
    identityRow->addStretch(1);
    column->addWidget(identity);

    _offlineBanner = new QFrame(this);
    _offlineBanner->setObjectName(u"orders_offline_banner"_s);
    _offlineBanner->setAttribute(Qt::WA_StyledBackground);
    // The rule names the banner's own object: QLabel derives from QFrame, so a bare QFrame rule
    // would also match the label inside.
    _offlineBanner->setStyleSheet(
        u"QFrame#orders_offline_banner { background: %1; }"_s.arg(Theme::toneBackground(Theme::Tone::Warning).name()));
    auto *bannerRow = new QHBoxLayout(_offlineBanner);
    bannerRow->setContentsMargins(12, 0, 12, 0);
    bannerRow->addWidget(new IconView(Icon::CloudOff, Theme::toneText(Theme::Tone::Warning), Theme::iconSize,
                                      _offlineBanner));
    _offlineText = PlainLabel::create(QString(), _offlineBanner, u"orders_offline_text"_s);
    bannerRow->addWidget(_offlineText, 1);
    _offlineSync = Buttons::text(QString(), _offlineBanner, u"orders_offline_sync"_s);
    connect(_offlineSync, &QPushButton::clicked, this, &OrdersHeader::syncRequested);
    bannerRow->addWidget(_offlineSync);
    column->addWidget(_offlineBanner);
}

void OrdersHeader::present(const OrdersHeaderView &view, const AppStrings &strings)
{
    _bar->setTitle(view.title);
    _bar->setBackText(strings.close());
    // Online, the chip holds the word alone; offline, it adds the count of pending operations
    // after a bullet, even when that count is 0. The text goes in before the chip's size is fixed,
    // because the size is measured from it.
    _onlineBadge->setText(view.online ? strings.online()
                                      : strings.offline() + u" • "_s + QString::number(view.pendingOperations));
    // Offline, the count changes with every sale. The chip keeps its size while its text fits the
    // same, so its new text is laid out inside it, not in the whole screen again.
    _onlineChip->setFixedSize(_onlineChip->sizeHint());
    _onlineDot->setColor(Theme::toneText(view.online ? Theme::Tone::Success : Theme::Tone::Warning));
    setIconButtonText(_syncButton, strings.sync());
    // While busy, present disables this button and the banner's, the two that send syncRequested;
    // the other buttons stay usable.
    _syncButton->setEnabled(!view.busy);
    setIconButtonText(_tablesButton, strings.tablesLabel());
    setIconButtonText(_languageButton, strings.language());
    setIconButtonText(_logoutButton, strings.logout());
    setIconButtonText(_menuButton, strings.menu());
    _memberChip->setText(view.member);
    _sessionChip->setText(view.session);
    _dayChip->setText(view.day);
    // A hidden banner takes no room in the column, so the header's height changes as the
    // connection comes and goes.
    _offlineBanner->setVisible(!view.online);
    _offlineText->setText(strings.offline());
    Buttons::setPlainText(_offlineSync, strings.sync());
    // Set only on a change, so that repeated presents send assistive tools no needless name-change
    // notice.
    if (_offlineSync->accessibleName() != strings.sync())
        _offlineSync->setAccessibleName(strings.sync());
    _offlineSync->setEnabled(!view.busy);
}
