#pragma once

#include "data/local/delivery_details.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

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

inline std::string shown(const std::optional<qint64> &field) { return field ? std::to_string(*field) : "none"; }
inline std::string shown(const std::optional<QString> &field)
{
    return field ? '"' + field->toStdString() + '"' : "none";
}
inline std::string shown(bool field) { return field ? "true" : "false"; }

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

// Whether two deliveries (or customers) are equal, and when not, each field that differs by its
// name with both values: a test that loses a field says which one, not two dumps of bytes. The
// fields are walked from their lists, so a field added to a list is compared here too.
#define ZANTO_COMPARE_FIELD(type, field)                                                                 \
    if (!(actual.field == expected.field))                                                               \
        differences << "\n  " #field " is " << DetailFieldsFixture::shown(actual.field) << ", expected " \
                    << DetailFieldsFixture::shown(expected.field);

inline testing::AssertionResult sameFields(const DeliveryFields &actual, const DeliveryFields &expected)
{
    std::ostringstream differences;
    ZANTO_DELIVERY_FIELDS(ZANTO_COMPARE_FIELD)
    if (differences.str().empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "delivery fields differ:" << differences.str();
}

inline testing::AssertionResult sameFields(const CustomerFields &actual, const CustomerFields &expected)
{
    std::ostringstream differences;
    ZANTO_CUSTOMER_FIELDS(ZANTO_COMPARE_FIELD)
    if (differences.str().empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "customer fields differ:" << differences.str();
}

#undef ZANTO_COMPARE_FIELD
