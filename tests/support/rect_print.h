#pragma once

#include <QRect>

#include <ostream>

// Places read as places in a failure ("8,1224 784x48"), not as the bytes of a QRect. GoogleTest
// finds it by the argument's namespace: include it wherever a QRect is compared.
inline void PrintTo(const QRect &rect, std::ostream *out)
{
    *out << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height();
}
