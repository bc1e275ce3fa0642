#pragma once

#include "core/json.h"
#include "i18n/app_strings.h"
#include "payment_calculator.h"
#include "ui/kit/page.h"
#include "ui/widgets/text_controller.h"

#include <QStringList>

class AppBar;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class NumericKeypad;
class SegmentedChoice;

// Takes payment for one amount, in cash, by card or mixed, in the base or another configured
// currency. Confirming closes it with a PaymentOutcome; closing it otherwise gives no result.
// It writes nothing: the caller records the sale with the outcome.
class PaymentScreen final : public Page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaymentScreen)

public:
    PaymentScreen(qint64 totalCents, QString currency, Json currencies, QStringList paymentCurrencies,
                  AppStrings strings, QWidget *parent = nullptr);

    [[nodiscard]] const PaymentCalculator &calculator() const { return _calc; }
    [[nodiscard]] bool isLandscape() const { return _landscape; }

    // Landscape from 700 wide when wider than high.
    [[nodiscard]] static bool landscapeFor(QSize size);
    // The keypad's key height for a layout and the height left under the title bar.
    [[nodiscard]] static int keyHeightFor(bool landscape, int availableHeight);

    void retranslate() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _buildPieces();
    void _arrange();
    void _refresh();
    void _setMethod(PaymentMethod method);
    void _setKeyHeight(int keyHeight);
    void _useQuickAmount();
    void _confirm();
    QLineEdit *_amountField(const QString &objectName);

    PaymentCalculator _calc;
    AppStrings _strings;
    bool _landscape = false;
    bool _arranged = false;
    bool _done = false;

    AppBar *_titleBar = nullptr;
    QToolButton *_close = nullptr;
    QLabel *_title = nullptr;
    QWidget *_body = nullptr;

    QWidget *_totalPiece = nullptr;
    QLabel *_total = nullptr;
    QLabel *_totalCaption = nullptr;
    QWidget *_currencyPiece = nullptr;
    QLabel *_currencyLabel = nullptr;
    QComboBox *_currencyPicker = nullptr;
    SegmentedChoice *_methodPicker = nullptr;
    QWidget *_entry = nullptr;    // amount, quick amount and change, keypad
    QWidget *_quickRow = nullptr; // quick amount and change
    QWidget *_amountPiece = nullptr;
    QLabel *_amountLabel = nullptr;
    QLineEdit *_received = nullptr;
    QLineEdit *_cashPart = nullptr;
    QLabel *_amountSuffix = nullptr;
    QPushButton *_quickAmount = nullptr;
    QWidget *_changePiece = nullptr;
    QLabel *_changeCaption = nullptr;
    QLabel *_changeAmount = nullptr;
    NumericKeypad *_keypad = nullptr;
    QWidget *_cardHint = nullptr;
    QLabel *_cardHintLabel = nullptr;
    QPushButton *_confirmButton = nullptr;

    LineEditTextController *_receivedController = nullptr;
    LineEditTextController *_cashPartController = nullptr;
    std::unique_ptr<LineEditTextController> _receivedOwner;
    std::unique_ptr<LineEditTextController> _cashPartOwner;
};
