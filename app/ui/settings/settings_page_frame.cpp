#include "ui/settings/settings_page_frame.h"

#include "ui/app_bar.h"
#include "ui/page.h"

#include <QProgressBar>
#include <QVBoxLayout>

SettingsPageFrame buildSettingsPageFrame(Page *page)
{
    SettingsPageFrame frame;
    frame.layout = new QVBoxLayout(page);
    frame.layout->setContentsMargins(0, 0, 0, 0);
    frame.layout->setSpacing(0);
    frame.bar = new AppBar({}, page);
    frame.bar->setBackVisible(true);
    QObject::connect(frame.bar, &AppBar::backRequested, page, [page] { page->finish(); });
    frame.layout->addWidget(frame.bar);
    return frame;
}

QWidget *buildSettingsWaitingPage(QWidget *parent, const QString &spinnerName)
{
    auto *waiting = new QWidget(parent);
    auto *waitingLayout = new QVBoxLayout(waiting);
    auto *spinner = new QProgressBar(waiting);
    spinner->setObjectName(spinnerName);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    waitingLayout->addStretch(1);
    waitingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    waitingLayout->addStretch(1);
    return waiting;
}
