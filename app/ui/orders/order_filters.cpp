#include "order_filters.h"

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> textAt(const Json &map, const char *key)
{
    if (!map.is_object())
        return std::nullopt;
    const auto found = map.find(key);
    if (found == map.end() || !found->is_string())
        return std::nullopt;
    return fromStd(found->get<std::string>());
}

} // namespace

OrderFilters OrderFilters::forDialog(OrderFilters given, const QList<qint64> &staffIds,
                                     const Json &deliveryMethods)
{
    if (given.mode.startsWith(u"method:"_s)) {
        bool known = false;
        if (deliveryMethods.is_array()) {
            for (const Json &method : deliveryMethods) {
                const auto key = textAt(method, "key");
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
            const auto label = textAt(*names, languageCode.toStdString().c_str());
            if (label && !label->trimmed().isEmpty())
                return *label;
        }
    }
    if (const auto name = textAt(method, "name"))
        return *name;
    return textAt(method, "key").value_or(QString());
}
