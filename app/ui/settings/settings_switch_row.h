#pragma once

#include "ui/kit/icons.h"

#include <QFrame>

class PlainLabel;
class QCheckBox;
class QLabel;

// A settings line with a switch: an icon, a title, an optional subtitle and the switch at the
// trailing edge. Only a user's tap emits toggledByUser; setChecked shows a value.
class SettingsSwitchRow final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsSwitchRow)

public:
    SettingsSwitchRow(std::optional<Icon> icon, QWidget *parent, const QString &objectName);

    void setTexts(const QString &title, const QString &subtitle = {});
    void setIcon(Icon icon);
    void setChecked(bool checked);
    [[nodiscard]] bool isChecked() const;
    [[nodiscard]] QCheckBox *toggle() const { return _toggle; }

Q_SIGNALS:
    void toggledByUser(bool checked);

private:
    QLabel *_icon = nullptr;
    PlainLabel *_title = nullptr;
    PlainLabel *_subtitle = nullptr;
    QCheckBox *_toggle = nullptr;
};
