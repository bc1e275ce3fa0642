/*
 * Builds thin rules as frames without a shape of their own, held to their thickness by a fixed
 * size.
 */
#include "ui/kit/divider.h"

#include <QFrame>

QFrame *divider(QWidget *parent, int thickness)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("divider"));
    // The theme's style sheet draws every frame with this property in the outline colour.
    line->setProperty("divider", true);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(thickness);
    return line;
}

QFrame *makeDivider(QWidget *parent, Qt::Orientation orientation)
{
    QFrame *line = divider(parent);
    if (orientation == Qt::Vertical)
        setDividerOrientation(line, orientation);
    return line;
}

void setDividerOrientation(QFrame *divider, Qt::Orientation orientation)
{
    // A fixed height or width sets both limits, so the old ones are lifted first; otherwise a
    // turned rule would stay one pixel both ways.
    divider->setMinimumSize(0, 0);
    divider->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (orientation == Qt::Horizontal)
        divider->setFixedHeight(1);
    else
        divider->setFixedWidth(1);
}
