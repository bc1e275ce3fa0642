/*
 * Builds the dialog shown before an order is held and turns the button pressed into an answer. The
 * two constructor flags pick the title, the message and the buttons, and each button carries a
 * result code. ask shows the dialog, suspends until it has that code and maps it to a HoldAnswer
 * or to nothing.
 */
#include "hold_dialog.h"

#include "ui/kit/buttons.h"
#include "ui/kit/plain_label.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

const QString HoldDialog::kWarningWithSend =
    u"Cette commande n’a pas été envoyée en préparation : elle ne sera PAS imprimée sur l’imprimante de "
    u"cuisine/bar.\n\nMettez-la en attente (vous pourrez la relancer depuis la liste des commandes) ou "
    u"envoyez-la maintenant en préparation."_s;
const QString HoldDialog::kWarningWithoutSend =
    u"Cette commande n’a pas été envoyée en préparation : elle ne sera PAS imprimée sur l’imprimante de "
    u"cuisine/bar.\n\nMettez-la en attente : vous pourrez l’envoyer en préparation depuis la liste des "
    u"commandes."_s;
const QString HoldDialog::kConfirmQuestion = u"Confirmer la mise en attente de cette commande ?"_s;

HoldDialog::HoldDialog(QWidget *anchor, const AppStrings &strings, bool hasTable, bool showSendToKitchen)
    : OverlayDialog(anchor)
{
    setObjectName(u"holdDialog"_s);
    setTitle(hasTable ? u"Commande non envoyée en cuisine"_s : strings.hold());
    // hasTable decides first: without a table the plain question is shown even when
    // showSendToKitchen is true.
    const QString message = !hasTable ? kConfirmQuestion
                            : showSendToKitchen ? kWarningWithSend
                                                : kWarningWithoutSend;
    _message = PlainLabel::create(message, panel(), u"holdMessage"_s);
    _message->setWordWrap(true);
    contentLayout()->addWidget(_message);

    QPushButton *cancel = addButton(strings.cancel(), Buttons::Variant::Text, Rejected, u"holdCancel"_s);
    cancel->setAccessibleName(strings.cancel());
    // _send stays null unless both flags are set, so a caller of sendButton() must check it.
    if (hasTable && showSendToKitchen) {
        _send = addButton(strings.sendToPreparation(), Buttons::Variant::Filled, kSend, u"holdSend"_s);
        _send->setAccessibleName(strings.sendToPreparation());
    }
    const QString holdText = hasTable ? u"Mettre en attente"_s : u"Confirmer"_s;
    _hold = addButton(holdText, Buttons::Variant::Outlined, kHold, u"holdConfirm"_s);
    _hold->setAccessibleName(holdText);
}

// strings comes by value because the coroutine suspends while the overlay is open: its frame then
// holds a copy that does not depend on the caller's object.
QCoro::Task<std::optional<HoldAnswer>> HoldDialog::ask(QWidget *anchor, AppStrings strings, bool hasTable,
                                                       bool showSendToKitchen)
{
    if (!anchor)
        co_return std::nullopt;
    const int result = co_await showOverlay(new HoldDialog(anchor, strings, hasTable, showSendToKitchen));
    if (result == kSend)
        co_return HoldAnswer::send;
    if (result == kHold)
        co_return HoldAnswer::hold;
    // Any other code, such as Rejected from the cancel button, means no answer.
    co_return std::nullopt;
}
