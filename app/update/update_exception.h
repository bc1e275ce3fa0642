#pragma once

#include "core/errors.h"

// A failure raised by the update code itself; its message is shown as it stands.
class UpdateException final : public ZantoError
{
public:
    using ZantoError::ZantoError;

    static QString shaMismatch() { return QStringLiteral("SHA-256 mismatch"); }
    static QString emptyResponse() { return QStringLiteral("Empty update response"); }
};

// What the banner and the updates screen show for a failure: the message of the update code's
// own failures and of our other errors, else the failure's text form.
QString updateMessageFor(const std::exception_ptr &error);
