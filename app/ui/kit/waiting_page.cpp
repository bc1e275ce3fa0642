/*
 * Builds a page holding one progress bar, kept in the middle by equal stretches above and below.
 */
#include "ui/kit/waiting_page.h"

#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

QWidget *buildWaitingPage(QWidget *parent, const QString &spinnerName)
{
    auto *waiting = new QWidget(parent);
    auto *waitingLayout = new QVBoxLayout(waiting);
    auto *spinner = new QProgressBar(waiting);
    spinner->setObjectName(spinnerName);
    // An empty range makes QProgressBar show a busy animation instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    waitingLayout->addStretch(1);
    waitingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    waitingLayout->addStretch(1);
    return waiting;
}
