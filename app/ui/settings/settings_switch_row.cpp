/*
 * Lays out a settings line with an optional icon, a title, a subtitle and a checkbox as its
 * switch. The row keeps no state of its own: setChecked() and isChecked() go straight to the
 * checkbox, and a user's click is passed on as toggledByUser. The owner is expected to supply the
 * texts and set the position again if a change does not go through.
 */
#include "settings_switch_row.h"

#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"
#include "ui/kit/tap_accessibility.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SettingsSwitchRow::SettingsSwitchRow(std::optional<Icon> icon, QWidget *parent, const QString &objectName)
    : QFrame(parent)
{
    TapAccessibility::install();
    setObjectName(objectName);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(16);
    // The label must exist before setIcon() is called, which does nothing without one. A row built
    // without an icon therefore stays so, even if setIcon() is called later.
    if (icon) {
        _icon = new QLabel(this);
        _icon->setFixedSize(28, 28);
        row->addWidget(_icon, 0, Qt::AlignVCenter);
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
    _subtitle->hide();
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    row->addLayout(texts, 1);
    _toggle = new QCheckBox(this);
    _toggle->setObjectName(objectName + u"_switch"_s);
    _toggle->setMinimumSize(Theme::minimumTouchTarget, Theme::minimumTouchTarget);
    row->addWidget(_toggle, 0, Qt::AlignVCenter);
    // QCheckBox emits clicked for a user's action but not for setChecked(), so drawing the stored
    // value does not come back as a new request.
    connect(_toggle, &QCheckBox::clicked, this, &SettingsSwitchRow::toggledByUser);
}

void SettingsSwitchRow::setTexts(const QString &title, const QString &subtitle)
{
    _title->setText(title);
    _subtitle->setText(subtitle);
    _subtitle->setVisible(!subtitle.isEmpty());
    // The checkbox has no text of its own, so a screen reader would otherwise find a switch
    // without a name.
    _toggle->setAccessibleName(title);
    _toggle->setAccessibleDescription(subtitle);
}

void SettingsSwitchRow::setIcon(Icon icon)
{
    if (_icon)
        _icon->setPixmap(iconFor(icon, Theme::primary(), 28).pixmap(28, 28));
}

void SettingsSwitchRow::setChecked(bool checked)
{
    _toggle->setChecked(checked);
}

bool SettingsSwitchRow::isChecked() const
{
    return _toggle->isChecked();
}
