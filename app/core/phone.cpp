/*
 * Reduces a typed phone number to digits and rewrites its prefix.
 */
#include "core/phone.h"

using namespace Qt::StringLiterals;

QString normalizePhone(const QString &text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    // Runs before the single-zero rule: "00212612345678" and "0612345678" both become
    // "212612345678".
    if (digits.startsWith(u"00"))
        digits.remove(0, 2);
    if (digits.startsWith(u'0'))
        return u"212"_s + QStringView(digits).mid(1);
    return digits;
}

bool isCompletePhone(const QString &text)
{
    return normalizePhone(text).size() >= 12;
}
