/*
 * Builds the two kinds of line the journal shows and refills them for other rows. Each constructor
 * creates the widgets and connects the signals once; bind() then stores the row and updates texts,
 * presence and object names, and may be called again and again. The click handlers read the stored
 * row when they run, so a reused tile reports the session or day it shows now. unbind() takes back
 * the names that carry an id, and the button getters answer from what the last bind() offered.
 */
#include "journal_tiles.h"

#include "ui/kit/check_box.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/row_widgets.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A round badge: a number, or an icon, in a 40 px circle.
QLabel *roundBadge(QWidget *parent, const QString &name)
{
    auto *badge = new QLabel(parent);
    badge->setObjectName(name);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(40, 40);
    Theme::setTextRole(badge, Theme::TextRole::Caption);
    return badge;
}

// The style selector is built from the badge's object name, so the name has to be set before this
// is called. The 20 px radius is half the badge's fixed 40 px side, which makes it a circle.
void setBadgeColor(QLabel *badge, const QColor &background)
{
    badge->setStyleSheet(u"QLabel#%1 { border-radius: 20px; background: %2; }"_s.arg(badge->objectName(),
                                                                                      background.name()));
}

// A button a line may not offer keeps its place: the amounts before the buttons stand in one column
// down the sessions and the days.
void keepPlaceWhenHidden(QWidget *button)
{
    // sizePolicy() returns a copy, so the changed policy has to be set back on the button.
    QSizePolicy policy = button->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    button->setSizePolicy(policy);
}

// Tests and tools find a line's controls by names that carry its id; a control the line does not
// offer carries none, so it is never found for it.
void nameFor(QWidget *widget, bool offered, const QString &name)
{
    widget->setObjectName(offered ? name : QString());
}

} // namespace

JournalSessionTile::JournalSessionTile(QWidget *parent) : TapFrame(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    // A floor on the row's height, not a fixed minimum on the tile: that would let the list
    // squeeze the tile's lines below their own height.
    row->addStrut(64);
    row->setSpacing(8);
    _select = new CheckBox(this);
    // clicked comes from the member's action and not from setChecked(). Only the id is sent: the
    // tile does not touch selectedIds, and the next bind() sets the tick from the row.
    connect(_select, &CheckBox::clicked, this, [this] { Q_EMIT toggleRequested(_row.session.id); });
    row->addWidget(_select);
    _badge = roundBadge(this, u"sessionBadge"_s);
    setBadgeColor(_badge, Theme::toneBackground(Theme::Tone::Primary));
    row->addWidget(_badge);

    auto *lines = new QVBoxLayout();
    lines->setSpacing(0);
    _heading = rowText({}, this, u"sessionHeading"_s, Theme::TextRole::RowTitle);
    // A long waiter name goes on to a second line rather than being cut.
    _heading->setWordWrap(true);
    lines->addWidget(_heading);
    _times = rowText({}, this, u"sessionTimes"_s, Theme::TextRole::Detail);
    lines->addWidget(_times);
    _count = rowText({}, this, u"sessionCount"_s, Theme::TextRole::Detail);
    lines->addWidget(_count);
    // The stretch gives the texts all spare width and pushes the total and the buttons to the far
    // end.
    row->addLayout(lines, 1);

    _total = rowText({}, this, u"sessionTotal"_s, Theme::TextRole::RowTitle);
    row->addWidget(_total);
    _print = iconButton(Icon::Print, {}, this);
    connect(_print, &QToolButton::clicked, this, [this] { Q_EMIT printRequested(_row.entry()); });
    row->addWidget(_print);
    _close = iconButton(Icon::LockClock, {}, this);
    connect(_close, &QToolButton::clicked, this, [this] { Q_EMIT closeRequested(_row.entry()); });
    row->addWidget(_close);
    // Only the two buttons after the total need this. The tick box stands before the texts, so
    // when it is hidden they simply move up to fill its place.
    keepPlaceWhenHidden(_print);
    keepPlaceWhenHidden(_close);

    connect(this, &TapFrame::tapped, this, [this] { Q_EMIT openRequested(_row.entry()); });
}

void JournalSessionTile::bind(const JournalSessionRow &row)
{
    // The copy keeps the click handlers independent of the model's row, which may change or go
    // while the tile still shows it.
    _row = row;
    const QString id = QString::number(row.session.id);
    setObjectName(u"sessionTile_"_s + id);

    setShownIfChanged(_select, row.selectable);
    nameFor(_select, row.selectable, u"sessionCheck_"_s + id);
    {
        // Showing another session's state is no tick by the member.
        const QSignalBlocker quiet(_select);
        _select->setChecked(row.selected);
    }
    // The box is created without a text, so the reference is what tells assistive tools which
    // session it ticks.
    if (_select->accessibleName() != row.reference)
        _select->setAccessibleName(row.reference);
    setTextIfChanged(_badge, row.badge);
    setTextIfChanged(_heading, row.heading);
    setTextIfChanged(_times, row.times);
    setTextIfChanged(_count, row.count);
    setTextIfChanged(_total, row.total);

    setShownIfChanged(_print, row.canPrint);
    nameFor(_print, row.canPrint, u"sessionPrint_"_s + id);
    setTipIfChanged(_print, row.printTip);
    setShownIfChanged(_close, row.canClose);
    nameFor(_close, row.canClose, u"sessionClose_"_s + id);
    setTipIfChanged(_close, row.closeTip);
    if (accessibleName() != row.heading)
        setAccessibleName(row.heading);
}

void JournalSessionTile::unbind()
{
    // The casts give the list one element type. Fixed names such as "sessionHeading" carry no id
    // and stay; _row stays as well, so row() still returns the last session bound.
    for (QWidget *named : {static_cast<QWidget *>(this), static_cast<QWidget *>(_select),
                           static_cast<QWidget *>(_print), static_cast<QWidget *>(_close)})
        named->setObjectName(QString());
}

QCheckBox *JournalSessionTile::selectBox() const
{
    // isVisibleTo() asks whether the box would show if the tile did, so the answer is right even
    // while the tile itself is not on screen. isVisible() would be false then for every control.
    return _select->isVisibleTo(this) ? _select : nullptr;
}

QToolButton *JournalSessionTile::printButton() const
{
    return _print->isVisibleTo(this) ? _print : nullptr;
}

QToolButton *JournalSessionTile::closeButton() const
{
    return _close->isVisibleTo(this) ? _close : nullptr;
}

JournalDayTile::JournalDayTile(QWidget *parent) : QFrame(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->addStrut(52);
    row->setSpacing(8);
    _badge = roundBadge(this, u"dayBadge"_s);
    // The label holds no text here; a layout inside it centres the 22 px icon in the 40 px circle.
    auto *badgeLayout = new QHBoxLayout(_badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    _calendar = new IconView(Icon::CalendarMonth, Theme::onSurfaceVariant(), 22, _badge);
    badgeLayout->addWidget(_calendar, 0, Qt::AlignCenter);
    row->addWidget(_badge);
    auto *lines = new QVBoxLayout();
    lines->setSpacing(0);
    _date = rowText({}, this, u"dayDate"_s, Theme::TextRole::RowTitle);
    lines->addWidget(_date);
    _state = rowText({}, this, u"dayState"_s, Theme::TextRole::Detail);
    lines->addWidget(_state);
    row->addLayout(lines, 1);
    _total = rowText({}, this, u"dayTotal"_s, Theme::TextRole::RowTitle);
    row->addWidget(_total);
    _print = iconButton(Icon::Print, {}, this);
    connect(_print, &QToolButton::clicked, this, [this] { Q_EMIT printRequested(_row.entry()); });
    row->addWidget(_print);
    _close = iconButton(Icon::EventAvailable, {}, this);
    connect(_close, &QToolButton::clicked, this, [this] { Q_EMIT closeRequested(_row.entry()); });
    row->addWidget(_close);
    // The print button is never hidden on a day's line, so only the close button has to keep its
    // place.
    keepPlaceWhenHidden(_close);
}

void JournalDayTile::bind(const JournalDayRow &row)
{
    _row = row;
    const QString id = QString::number(row.day.id);
    setObjectName(u"dayTile_"_s + id);
    // _shownOpen starts empty, and an empty optional differs from both true and false, so the
    // first bind() always colours the badge. After that, going from one closed day to another
    // skips this block.
    if (_shownOpen != row.open) {
        // A style sheet is costly to apply: only when the day opens or closes.
        setBadgeColor(_badge, row.open ? Theme::primary() : Theme::toneBackground(Theme::Tone::Neutral));
        _calendar->setColor(row.open ? Theme::onPrimary() : Theme::onSurfaceVariant());
        _shownOpen = row.open;
    }
    setTextIfChanged(_date, row.date);
    setTextIfChanged(_state, row.state);
    setTextIfChanged(_total, row.total);
    // Printing is offered for every day, so the name is set without a condition.
    _print->setObjectName(u"dayPrint_"_s + id);
    setTipIfChanged(_print, row.printTip);
    setShownIfChanged(_close, row.canClose);
    nameFor(_close, row.canClose, u"dayClose_"_s + id);
    setTipIfChanged(_close, row.closeTip);
}

// _shownOpen is left alone: the badge keeps its colours, and the next bind() can still compare
// against them.
void JournalDayTile::unbind()
{
    for (QWidget *named : {static_cast<QWidget *>(this), static_cast<QWidget *>(_print), static_cast<QWidget *>(_close)})
        named->setObjectName(QString());
}

QToolButton *JournalDayTile::printButton() const
{
    // Not null, in contrast to the session tile's getter, because nothing here hides the button.
    return _print;
}

QToolButton *JournalDayTile::closeButton() const
{
    return _close->isVisibleTo(this) ? _close : nullptr;
}
