/*
 * Makes a one-pixel line as a frame filled by its style sheet, and can turn it later.
 */
#include "ui/widgets/divider.h"

#include "ui/kit/theme.h"

#include <QFrame>

using namespace Qt::StringLiterals;

QFrame *makeDivider(QWidget *parent, Qt::Orientation orientation)
{
    auto *line = new QFrame(parent);
    line->setObjectName(u"divider"_s);
    line->setFrameShape(QFrame::NoFrame);
    setDividerOrientation(line, orientation);
    line->setStyleSheet(u"QFrame#divider { background: %1; border: none; }"_s.arg(Theme::outlineVariant().name()));
    return line;
}

void setDividerOrientation(QFrame *divider, Qt::Orientation orientation)
{
    // Lifts the limits of the former orientation first; otherwise a turned line would stay fixed
    // at one pixel both ways.
    divider->setMinimumSize(0, 0);
    divider->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (orientation == Qt::Horizontal)
        divider->setFixedHeight(1);
    else
        divider->setFixedWidth(1);
}
