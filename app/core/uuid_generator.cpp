#include "uuid_generator.h"

#include <QRandomGenerator>
#include <QUuid>

QString SystemUuidGenerator::next()
{
    // QUuid::createUuid() draws from the system's secure random source on Linux and Windows.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

UuidGenerator &SystemUuidGenerator::instance()
{
    static SystemUuidGenerator generator;
    return generator;
}
