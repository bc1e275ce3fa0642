#pragma once

#include "ui/kit/icons.h"
#include "ui/kit/tap_frame.h"

#include <QFrame>

#include <optional>

class PlainLabel;
class QLabel;
class QMouseEvent;
class ToggleSwitch;

// A line with a switch: an optional icon, a title, an optional subtitle and the switch at the
// trailing edge. A tap anywhere on the line toggles the switch, as a tap on the switch does;
// assistive tools find the switch, named by the title and described by the subtitle. Only a
// user's tap emits toggledByUser; setChecked shows a value.
class SwitchRow final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwitchRow)

public:
    // The switch is named objectName + "_switch", the texts objectName + "_title" and "_subtitle".
    SwitchRow(std::optional<Icon> icon, QWidget *parent, const QString &objectName);

    void setTexts(const QString &title, const QString &subtitle = {});
    void setIcon(Icon icon);
    void setChecked(bool checked);
    [[nodiscard]] bool isChecked() const;
    [[nodiscard]] ToggleSwitch *toggle() const { return _toggle; }
    // The room around the line's content: a page's list indents it, a dialog's content does not.
    void setInset(int horizontal, int vertical);

Q_SIGNALS:
    void toggledByUser(bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *_icon = nullptr;
    PlainLabel *_title = nullptr;
    PlainLabel *_subtitle = nullptr;
    ToggleSwitch *_toggle = nullptr;
    TapPress _press;
};
