#pragma once

#include "ui/kit/tap_frame.h"

// A list row of the sales dialogs: the kit's tappable frame at a finger's height. Style sheets
// name it by this class.
class TapRow final : public TapFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TapRow)

public:
    explicit TapRow(QWidget *parent = nullptr);
};
