#pragma once

#include <QByteArray>
#include <QtGlobal>

// Sets or unsets one environment variable for the life of the object, then restores it.
class EnvGuard
{
public:
    EnvGuard(const char *name, const char *value) : m_name(name)
    {
        m_had = qEnvironmentVariableIsSet(name);
        m_previous = qgetenv(name);
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    EnvGuard(const EnvGuard &) = delete;
    EnvGuard &operator=(const EnvGuard &) = delete;

private:
    const char *m_name;
    QByteArray m_previous;
    bool m_had = false;
};
