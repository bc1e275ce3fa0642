#pragma once

#include <QString>

#include <QCoro/QCoroTask>

class HostChannel;

// Shows and hides the system touch keyboard through the host's keyboard channel. A host without
// that channel, or one that fails, changes nothing for the application.
class WindowsTouchKeyboard final
{
public:
    explicit WindowsTouchKeyboard(HostChannel &channel);

    QCoro::Task<> show();
    QCoro::Task<> hide();

private:
    QCoro::Task<> _invoke(QString method);

    HostChannel &_channel;
};
