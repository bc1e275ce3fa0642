#pragma once

// A page or dialog whose texts depend on the language: it re-reads them when asked.
class Retranslatable
{
public:
    virtual ~Retranslatable() = default;
    virtual void retranslate() = 0;
};
