#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

// Small text helpers shared by the sign-in and pairing flows.
namespace SignInText {

// A JSON value as text: a string as it is, null as the empty text, anything else as compact JSON.
[[nodiscard]] QString fromJson(const Json &value);

// The text with every occurrence of each non-empty secret replaced by a mask, so that a message or
// a technical detail never shows a token, a PIN, a password or a pairing secret.
[[nodiscard]] QString redacted(QString text, const QStringList &secrets);

} // namespace SignInText
