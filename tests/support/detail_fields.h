#pragma once

#include "data/local/delivery_details.h"

#include <QString>

#include <optional>

// A delivery and a customer with every field set, each to a value of its own. They are filled by
// walking the fields' lists, so a field added to a list is set here too, and a test built on them
// fails wherever a copy leaves that field behind.
namespace DetailFieldsFixture {

inline void setDistinct(std::optional<qint64> &field, int n) { field = 100 + n; }
inline void setDistinct(std::optional<QString> &field, int n)
{
    field = QStringLiteral("valeur %1 « é » قيمة").arg(n);
}
inline void setDistinct(bool &field, int) { field = true; }

} // namespace DetailFieldsFixture

#define ZANTO_SET_DISTINCT(type, field) DetailFieldsFixture::setDistinct(fields.field, n++);

inline DeliveryFields everyDeliveryField()
{
    DeliveryFields fields;
    int n = 0;
    ZANTO_DELIVERY_FIELDS(ZANTO_SET_DISTINCT)
    return fields;
}

inline CustomerFields everyCustomerField()
{
    CustomerFields fields;
    int n = 50;
    ZANTO_CUSTOMER_FIELDS(ZANTO_SET_DISTINCT)
    return fields;
}

#undef ZANTO_SET_DISTINCT
