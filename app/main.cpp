#include "app_entry.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

extern "C" __attribute__((visibility("default"))) int
tillo_zanto_app_main(QWidget *hostView, const ZantoHostChannel *channel, int argc,
                     const char *const *argv)
{
    Q_UNUSED(channel);
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    if (!hostView)
        return 1;
    auto *layout = new QVBoxLayout(hostView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QWidget(hostView));
    return 0;
}
