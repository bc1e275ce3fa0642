/*
 * Settles filter choices against the staff and delivery methods that exist now, and finds a
 * delivery method's label. Only a mode starting with "method:" is looked up; a plain one such as
 * "takeaway" passes unchanged. When the methods are no array, none is known and the mode becomes
 * "all".
 */
#include "order_filters.h"

using namespace Qt::StringLiterals;

OrderFilters OrderFilters::forDialog(OrderFilters given, const QList<qint64> &staffIds,
                                     const Json &deliveryMethods)
{
    if (given.mode.startsWith(u"method:"_s)) {
        bool known = false;
        if (deliveryMethods.is_array()) {
            for (const Json &method : deliveryMethods) {
                const auto key = jsonString(method, "key");
                if (key && u"method:"_s + *key == given.mode)
                    known = true;
            }
        }
        if (!known)
            given.mode = u"all"_s;
    }
    if (!staffIds.contains(given.waiterId))
        given.waiterId = 0;
    return given;
}

QString OrderFilters::methodName(const Json &method, const QString &languageCode)
{
    if (method.is_object()) {
        const auto names = method.find("names");
        if (names != method.end() && names->is_object()) {
            const auto label = jsonString(*names, languageCode.toStdString().c_str());
            if (label && !label->trimmed().isEmpty())
                return *label;
        }
    }
    // Unlike an entry of `names`, a `name` is returned even when blank; only a missing one leads
    // on to the key.
    if (const auto name = jsonString(method, "name"))
        return *name;
    return jsonString(method, "key").value_or(QString());
}
