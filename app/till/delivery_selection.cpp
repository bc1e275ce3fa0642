/*
 * Decides which delivery methods can be picked and builds the selection from the dialog's fields.
 * find() is the lookup by id that initialMethod() and submit() share, so both agree on what is
 * still offered. submit() checks the method first and the address second, then copies the fields;
 * the profile's id and consent follow only when the phone still matches that profile.
 */
#include "till/delivery_selection.h"

#include "core/phone.h"
#include "till/customer_profile.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace DeliveryDialogRules {

std::optional<qint64> methodId(const Json &method)
{
    return CustomerProfile::idOf(method);
}

std::vector<Json> methodsFrom(const Json &deliveryMethods)
{
    std::vector<Json> methods;
    if (!deliveryMethods.is_array())
        return methods;
    for (const Json &entry : deliveryMethods) {
        // A method without a usable id could never be chosen back from the drop-down.
        if (entry.is_object() && methodId(entry))
            methods.push_back(entry);
    }
    return methods;
}

QString methodName(const Json &method, const QString &languageCode)
{
    const Json &names = jsonMember(method, "names");
    const Json &translated = jsonMember(names, toStd(languageCode).c_str());
    if (translated.is_string()) {
        const QString text = fromStd(translated.get<std::string>());
        // Trimming decides whether the translation counts; the label itself keeps its spaces.
        if (!text.trimmed().isEmpty())
            return text;
    }
    if (auto name = CustomerProfile::nonEmptyText(method, "name"))
        return *name;
    // A name that is an empty string is still returned; key serves when name is no string at all.
    const Json &name = jsonMember(method, "name");
    if (name.is_string())
        return fromStd(name.get<std::string>());
    const Json &key = jsonMember(method, "key");
    return key.is_string() ? fromStd(key.get<std::string>()) : QString();
}

const Json *find(const std::vector<Json> &methods, std::optional<qint64> id)
{
    // Two empty optionals compare equal, so without this test a missing id would match a method
    // that has none.
    if (!id)
        return nullptr;
    for (const Json &method : methods) {
        if (methodId(method) == id)
            return &method;
    }
    return nullptr;
}

std::optional<qint64> initialMethod(const std::vector<Json> &methods, std::optional<qint64> cartMethodId)
{
    if (find(methods, cartMethodId))
        return cartMethodId;
    if (methods.empty())
        return std::nullopt;
    return methodId(methods.front());
}

std::variant<DeliverySelection, QString>
submit(const std::vector<Json> &methods, std::optional<qint64> selectedId, const QString &languageCode,
       const QString &customerName, const QString &phone, const QString &address,
       const std::optional<Json> &profile, const QString &missingText)
{
    const Json *method = find(methods, selectedId);
    if (!method)
        return missingText;
    const Json &keyValue = jsonMember(*method, "key");
    const QString key = keyValue.is_string() ? fromStd(keyValue.get<std::string>()) : QString();
    const QString trimmedAddress = address.trimmed();
    if (trimmedAddress.isEmpty() && key != u"pickup")
        return missingText;
    DeliverySelection selection;
    // find() matched a present id, so methodId() has a value here.
    selection.methodId = *methodId(*method);
    selection.methodKey = key;
    selection.methodName = methodName(*method, languageCode);
    selection.customerName = customerName.trimmed();
    selection.phone = phone.trimmed();
    selection.address = trimmedAddress;
    // Normalised for the comparison alone; the selection keeps the phone as typed, apart from the
    // trimming.
    selection.customerId = CustomerProfile::idForPhone(profile, normalizePhone(selection.phone));
    if (selection.customerId) {
        // Anything but a true boolean, such as the text "true", counts as no consent.
        const Json &consent = jsonMember(*profile, "marketing_consent");
        selection.marketingConsent = consent.is_boolean() && consent.get<bool>();
    }
    return selection;
}

} // namespace DeliveryDialogRules

