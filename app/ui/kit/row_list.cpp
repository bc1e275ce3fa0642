/*
 * Builds a scrolling column in two steps: start() makes the scroll area, its host and the layout,
 * and finishInPanel() hands the host to the area once the caller has added the rows.
 */
#include "ui/kit/row_list.h"

#include "ui/kit/kinetic_scroll.h"

#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

RowList RowList::start(QWidget *parent, const QString &objectName)
{
    RowList list;
    list.scroll = new QScrollArea(parent);
    if (!objectName.isEmpty())
        list.scroll->setObjectName(objectName);
    list.scroll->setWidgetResizable(true);
    list.scroll->setFrameShape(QFrame::NoFrame);
    list.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.host = new QWidget(list.scroll);
    list.rows = new QVBoxLayout(list.host);
    list.rows->setContentsMargins(0, 0, 0, 0);
    list.rows->setSpacing(0);
    return list;
}

void RowList::finishInPanel(int minimumWidth, int maximumHeight) const
{
    scroll->setWidget(host);
    scroll->setMinimumWidth(minimumWidth);
    scroll->setMaximumHeight(maximumHeight);
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns this fill on for the widget it is given; set earlier,
    // it would be undone.
    host->setAutoFillBackground(false);
    scroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    KineticScroll::enable(scroll);
}
