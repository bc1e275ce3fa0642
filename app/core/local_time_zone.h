#pragma once

#include <QByteArray>
#include <QtGlobal>

// Reads the system's time zone once, at the start, rather than before every conversion to local
// time. With TZ unset, the C library of Linux checks /etc/localtime on disk (a system call) each
// time Qt asks it for the zone, which Qt does at every conversion or comparison of a local
// date-time: hundreds of times for one list of orders. Naming that same file in TZ makes the
// library read it once; the zone is the system's as before, and a change of it is seen at the next
// start. A TZ already set, even empty, is left as it is. Windows reads TZ its own way: untouched.
// Call it first thing in main(), before any thread runs: the environment is not thread-safe.
inline void readLocalTimeZoneOnce()
{
#ifndef Q_OS_WIN
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
#endif
}
