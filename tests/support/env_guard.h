#pragma once

#include <QByteArray>
#include <QtGlobal>

// Sets or unsets one environment variable for the life of the object, then restores it.
class EnvGuard
{
public:
    EnvGuard(const char *name, const char *value) : _name(name)
    {
        _had = qEnvironmentVariableIsSet(name);
        _previous = qgetenv(name);
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvGuard()
    {
        if (_had)
            qputenv(_name, _previous);
        else
            qunsetenv(_name);
    }
    EnvGuard(const EnvGuard &) = delete;
    EnvGuard &operator=(const EnvGuard &) = delete;

private:
    const char *_name;
    QByteArray _previous;
    bool _had = false;
};
