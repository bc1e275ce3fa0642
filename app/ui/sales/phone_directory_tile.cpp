/*
 * Builds one fixed set of child widgets and refills it from a row, so reusing a tile costs only
 * the differences. bind() stores the row first, and both ways of choosing emit that stored row's
 * entry. _badgeType and _shownSelected remember what was last applied and gate the style sheet and
 * palette work; _drawBadge() reads _badgeType, so it must be set before the call.
 */
#include "ui/sales/phone_directory_tile.h"

#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/row_widgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Whatever is neither missed nor outgoing, the empty string included, gets the received arrow.
// callTypeColor() branches the same way, so a new type needs a case in both.
Icon callTypeIcon(const QString &type)
{
    if (type == u"missed")
        return Icon::CallMissed;
    if (type == u"outgoing")
        return Icon::CallMade;
    return Icon::CallReceived;
}

QColor callTypeColor(const QString &type, const QPalette &palette)
{
    if (type == u"missed")
        return QColor(0xB3, 0x26, 0x1E);
    if (type == u"outgoing")
        return QColor(0x1B, 0x5E, 0x20);
    return palette.color(QPalette::Highlight);
}

PlainLabel *line(QWidget *parent, const QString &name)
{
    PlainLabel *label = PlainLabel::create(QString(), parent, name);
    label->setElideMode(Qt::ElideRight);
    return label;
}

} // namespace

PhoneDirectoryTile::PhoneDirectoryTile(const QString &chooseText, QWidget *parent) : TapFrame(parent)
{
    setMinimumHeight(48);
    setFrameShape(QFrame::NoFrame);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);

    _badge = new QLabel(this);
    _badge->setObjectName(u"callType"_s);
    // The 18px radius set in bind() is half of this 36, which makes the badge a circle; change
    // both together.
    _badge->setFixedSize(36, 36);
    _badge->setAlignment(Qt::AlignCenter);
    layout->addWidget(_badge, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    _title = line(this, u"entryTitle"_s);
    QFont bold = _title->font();
    bold.setWeight(QFont::DemiBold);
    _title->setFont(bold);
    texts->addWidget(_title);
    _subtitle = line(this, u"entrySubtitle"_s);
    texts->addWidget(_subtitle);
    _addresses = line(this, u"entryAddresses"_s);
    texts->addWidget(_addresses);
    _orders = line(this, u"entryOrders"_s);
    texts->addWidget(_orders);
    layout->addLayout(texts, 1);

    _choose = Buttons::outlined(chooseText, this, u"entryChoose"_s);
    _choose->setAccessibleName(chooseText);
    layout->addWidget(_choose, 0, Qt::AlignVCenter);

    // The lambda reads _row when it fires, so a connection made once serves later binds too.
    connect(this, &TapFrame::tapped, this, [this] { Q_EMIT chosen(_row.entry); });
    connect(_choose, &QPushButton::clicked, this, [this] { Q_EMIT chosen(_row.entry); });
}

void PhoneDirectoryTile::bind(const PhoneDirectoryRow &row)
{
    _row = row;
    setObjectName(u"phoneEntry_"_s + QString::number(row.index));
    setProperty("selected", row.selected);
    // _shownSelected starts without a value, so the first bind applies the background for true and
    // false alike. Deselecting only switches the fill off and leaves the palette as it is.
    if (_shownSelected != row.selected) {
        if (row.selected) {
            QPalette shaded = palette();
            shaded.setColor(QPalette::Window, shaded.color(QPalette::AlternateBase));
            setPalette(shaded);
        }
        setAutoFillBackground(row.selected);
        _shownSelected = row.selected;
    }
    if (_badgeType != row.callType) {
        _badgeType = row.callType;
        // A style sheet is costly to apply: only when the call type changes.
        _badge->setProperty("callType", row.callType);
        // A missed call gives "border-radius: 18px; background: #b3261e;".
        _badge->setStyleSheet(u"border-radius: 18px; background: %1;"_s.arg(callTypeColor(row.callType, palette()).name()));
        _drawBadge();
    }
    setTextIfChanged(_title, row.title);
    setTextIfChanged(_subtitle, row.subtitle);
    setShownIfChanged(_addresses, row.addresses.has_value());
    // An absent value also empties the hidden label, so no text of the previous row stays in it.
    setTextIfChanged(_addresses, row.addresses.value_or(QString()));
    setShownIfChanged(_orders, row.orders.has_value());
    setTextIfChanged(_orders, row.orders.value_or(QString()));
    if (_choose->accessibleDescription() != row.title)
        _choose->setAccessibleDescription(row.title);
    if (accessibleName() != row.title)
        setAccessibleName(row.title);
}

// The row and the remembered badge and selection stay, so the next bind still compares with what
// the widgets hold.
void PhoneDirectoryTile::unbind()
{
    setObjectName(QString());
}

// The pixmap is drawn for one direction and bind() skips it while the call type is unchanged, so a
// direction change has to redraw it here.
void PhoneDirectoryTile::changeEvent(QEvent *event)
{
    TapFrame::changeEvent(event);
    // The arrows point the way the screen reads.
    if (event->type() == QEvent::LayoutDirectionChange && !_badgeType.isEmpty())
        _drawBadge();
}

void PhoneDirectoryTile::_drawBadge()
{
    _badge->setPixmap(Icons::pixmap(callTypeIcon(_badgeType), Qt::white, 20, layoutDirection(), devicePixelRatioF()));
}
