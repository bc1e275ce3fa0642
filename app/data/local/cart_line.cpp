#include "cart_line.h"

#include <cmath>

qint64 CartLine::lineTotalCents() const
{
    const qint64 price = unitPriceCents.value_or(0);
    if (weight) {
        const double amount = double(price) * *weight;
        // Beyond ±2^53 cents a double no longer holds whole cents; such a line is not a real sale.
        if (!std::isfinite(amount) || std::fabs(amount) > 9007199254740992.0)
            return 0;
        return std::llround(amount);
    }
    qint64 total = 0;
    if (__builtin_mul_overflow(price, quantity, &total))
        return 0;
    return total;
}
