#pragma once

#include <QString>

// Version 4 UUIDs from a secure random source, as lower-case text without braces.
class UuidGenerator
{
public:
    virtual ~UuidGenerator() = default;
    [[nodiscard]] virtual QString next() = 0;
};

class SystemUuidGenerator final : public UuidGenerator
{
public:
    [[nodiscard]] QString next() override;
    static UuidGenerator &instance();
};
