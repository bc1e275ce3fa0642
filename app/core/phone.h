#pragma once

#include <QString>

// A phone number as staff or customers type it, reduced to the digits with the country code (the
// form customers are stored and looked up by); empty when it holds no digit. Only ASCII digits
// count; "00" before a country code is dropped, and a national number's leading "0" becomes "212".
[[nodiscard]] QString normalizePhone(const QString &text);

// True once the normalised number has 12 digits or more, long enough to look up.
[[nodiscard]] bool isCompletePhone(const QString &text);
