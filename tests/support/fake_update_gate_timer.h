#pragma once

#include "update/update_gate_timer.h"
#include "update/update_installer.h"

#include <QFileInfo>
#include <QStringList>

// A gate timer that only fires when the test says so, and remembers its interval.
class FakeUpdateGateTimer final : public UpdateGateTimer
{
public:
    void start(std::chrono::milliseconds interval, std::function<void()> onTimeout) override
    {
        this->interval = interval;
        callback = std::move(onTimeout);
        active = true;
    }
    void stop() override { active = false; }
    [[nodiscard]] bool isActive() const override { return active; }
    void fire()
    {
        if (active)
            callback();
    }

    std::chrono::milliseconds interval{0};
    std::function<void()> callback;
    bool active = false;
};

// Records the installers it is asked to start; starts nothing.
class RecordingInstallerLauncher final : public InstallerLauncher
{
public:
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        started.append(program);
        lastArguments = arguments;
        executableAtStart = QFileInfo(program).isExecutable();
        return succeed;
    }

    QStringList started;
    QStringList lastArguments;
    bool executableAtStart = false;
    bool succeed = false;
};
