/*
 * Lays out a row with an optional icon, a title over a subtitle, and a switch at the end, and
 * makes a tap on the row count as a tap on the switch. The switch alone holds the checked state,
 * which the row reads and sets there. A press is noted first, and a release that completes it
 * clicks the switch, whose clicked signal leads to toggledByUser.
 */
#include "ui/kit/switch_row.h"

#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"
#include "ui/kit/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SwitchRow::SwitchRow(std::optional<Icon> icon, QWidget *parent, const QString &objectName) : QFrame(parent)
{
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(16);
    if (icon) {
        _icon = new QLabel(this);
        _icon->setFixedSize(28, 28);
        row->addWidget(_icon, 0, Qt::AlignVCenter);
        // Comes after the label is made, since setIcon does nothing while _icon is null.
        setIcon(*icon);
    }
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    _title = PlainLabel::create({}, this, objectName + u"_title"_s);
    _title->setWordWrap(true);
    Theme::setTextRole(_title, Theme::TextRole::RowTitle);
    _subtitle = PlainLabel::create({}, this, objectName + u"_subtitle"_s);
    _subtitle->setWordWrap(true);
    Theme::setTextRole(_subtitle, Theme::TextRole::Detail);
    // Hidden until setTexts brings a subtitle, so the layout gives the empty label neither height
    // nor spacing.
    _subtitle->hide();
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    // The stretch of 1 gives the texts the spare width, which keeps the switch at the far edge.
    row->addLayout(texts, 1);
    _toggle = new ToggleSwitch(this);
    _toggle->setObjectName(objectName + u"_switch"_s);
    row->addWidget(_toggle, 0, Qt::AlignVCenter);
    connect(_toggle, &ToggleSwitch::clicked, this, &SwitchRow::toggledByUser);
}

void SwitchRow::setTexts(const QString &title, const QString &subtitle)
{
    _title->setText(title);
    _subtitle->setText(subtitle);
    _subtitle->setVisible(!subtitle.isEmpty());
    _toggle->setAccessibleName(title);
    _toggle->setAccessibleDescription(subtitle);
}

void SwitchRow::setIcon(Icon icon)
{
    if (_icon)
        _icon->setPixmap(iconFor(icon, Theme::primary(), 28).pixmap(28, 28));
}

void SwitchRow::setChecked(bool checked)
{
    _toggle->setChecked(checked);
}

bool SwitchRow::isChecked() const
{
    return _toggle->isChecked();
}

void SwitchRow::setInset(int horizontal, int vertical)
{
    // Replaces the constructor's margins of 16 across and 8 down.
    layout()->setContentsMargins(horizontal, vertical, horizontal, vertical);
}

void SwitchRow::mousePressEvent(QMouseEvent *event)
{
    _press.press(event);
}

void SwitchRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The line is the switch's own target: the same click, so the same signals, as on the switch.
    if (_press.release(event, this) && _toggle->isEnabled())
        _toggle->click();
}
