#include "ui/kit/divider.h"

#include <QFrame>

QFrame *divider(QWidget *parent, int thickness)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setProperty("divider", true);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(thickness);
    return line;
}
