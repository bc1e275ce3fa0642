#pragma once

#include "i18n/app_strings.h"
#include "ui/kit/overlay_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QPushButton;

// What the cashier answers when holding an order.
enum class HoldAnswer { send, hold };

// Asks before an order is held unpaid. On a table's order it warns that nothing reaches the
// kitchen and, when sending is offered, lets the cashier send it to preparation instead.
class HoldDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HoldDialog)

public:
    static constexpr int kSend = 2;
    static constexpr int kHold = 3;

    static const QString kWarningWithSend;
    static const QString kWarningWithoutSend;
    static const QString kConfirmQuestion;

    HoldDialog(QWidget *anchor, const AppStrings &strings, bool hasTable, bool showSendToKitchen);

    [[nodiscard]] QLabel *messageLabel() const { return _message; }
    [[nodiscard]] QPushButton *sendButton() const { return _send; }
    [[nodiscard]] QPushButton *holdButton() const { return _hold; }

    // The answer, or nothing when cancelled or dismissed.
    static QCoro::Task<std::optional<HoldAnswer>> ask(QWidget *anchor, AppStrings strings, bool hasTable,
                                                      bool showSendToKitchen);

private:
    QLabel *_message = nullptr;
    QPushButton *_send = nullptr;
    QPushButton *_hold = nullptr;
};
