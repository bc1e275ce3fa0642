#pragma once

#include "ui/kit/icons.h"

#include <QPushButton>

class PlainLabel;
class QLabel;

// A settings line that leads somewhere: an icon, a title, an optional subtitle and, for the
// entries that open a screen, an arrow at the trailing edge. The whole line is the button.
class SettingsLinkRow final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsLinkRow)

public:
    SettingsLinkRow(Icon icon, bool arrow, QWidget *parent, const QString &objectName);

    void setTexts(const QString &title, const QString &subtitle = {});
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

private:
    PlainLabel *_title = nullptr;
    PlainLabel *_subtitle = nullptr;
    QLabel *_chevron = nullptr;
};
