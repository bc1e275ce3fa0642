/*
 * Turns JSON values into text and masks secrets in text.
 */
#include "sign_in_text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace SignInText {

QString fromJson(const Json &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return fromStd(value.get<std::string>());
    return fromStd(value.dump());
}

QString redacted(QString text, const QStringList &secrets)
{
    // Longest first, so a secret that contains another is masked whole.
    QStringList ordered = secrets;
    std::sort(ordered.begin(), ordered.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    // With "12" and "1234" as secrets, "1234" goes first, so no "34" is left readable. An empty
    // secret is skipped because replacing the empty string would insert masks between characters.
    for (const QString &secret : std::as_const(ordered)) {
        if (!secret.isEmpty())
            text.replace(secret, u"•••"_s);
    }
    return text;
}

} // namespace SignInText
