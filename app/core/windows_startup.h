#pragma once

#include "core/session_startup.h"

#include <QString>
#include <QStringList>

#include <chrono>

struct ProcessResult;

// Start with Windows through the value TilloZANTO of the current user's Run key, read and
// written by the system's reg tool.
class WindowsStartup final : public SessionStartup
{
public:
    static constexpr std::chrono::milliseconds toolTimeout{15000};

    // programPath: the running program as the platform reports it (native separators).
    // regPath: the absolute path of reg.exe under the system folder.
    WindowsStartup(ProcessRunner &runner, QString programPath, QString regPath);

    [[nodiscard]] QCoro::Task<bool> isEnabled() override;
    [[nodiscard]] QCoro::Task<bool> setEnabled(bool enabled) override;

    [[nodiscard]] static QString runKey();
    [[nodiscard]] static QString valueName();
    // reg.exe of the Windows system folder; never a program found through PATH.
    [[nodiscard]] static QString systemRegPath();

private:
    QCoro::Task<ProcessResult> _reg(QStringList arguments);

    ProcessRunner &_runner;
    QString _programPath;
    QString _regPath;
};
