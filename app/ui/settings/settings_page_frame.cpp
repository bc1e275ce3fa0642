/*
 * Gives a page a layout without margins or spacing, puts an untitled app bar first and returns
 * both for the caller to fill.
 */
#include "ui/settings/settings_page_frame.h"

#include "ui/kit/app_bar.h"
#include "ui/kit/page.h"

#include <QVBoxLayout>

SettingsPageFrame buildSettingsPageFrame(Page *page)
{
    SettingsPageFrame frame;
    frame.layout = new QVBoxLayout(page);
    frame.layout->setContentsMargins(0, 0, 0, 0);
    frame.layout->setSpacing(0);
    frame.bar = new AppBar({}, page);
    frame.layout->addWidget(frame.bar);
    return frame;
}
