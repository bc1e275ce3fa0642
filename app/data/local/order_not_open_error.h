#pragma once

#include "core/errors.h"

// The order stopped being open (paid, merged or cancelled) before a payment, split or merge could
// be recorded: nothing was written. Checked inside the transaction or just before the payment
// screen, so a change recorded meanwhile counts. Screens show their translated text for it
// (`orderNotOpen`); the message is that text in French.
class OrderNotOpenError final : public InvalidDataError
{
public:
    inline static const QString kMessage = QStringLiteral(
        "Cette commande n’est plus ouverte : elle a déjà été réglée, fusionnée ou annulée. Rien n’a "
        "été enregistré.");
    OrderNotOpenError() : InvalidDataError(kMessage) {}
};
