/*
 * Shows the payment page and closes it with a PaymentOutcome, or with no result when the cashier
 * leaves. The widgets are built once and then moved into a new body each time the page turns
 * between portrait and landscape, so typed text and selections survive the turn. All payment state
 * sits in the calculator: a field, the method picker or the currency picker writes to it and then
 * calls _refresh, which reads every figure back. `_done` is shared by the two ways out and lets
 * only the first of them finish the page.
 */
#include "payment_screen.h"

#include "ui/kit/app_bar.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/theme.h"
#include "ui/widgets/numeric_keypad.h"
#include "ui/widgets/segmented_choice.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The two widths are upper limits for the content column, which still shrinks on a narrower
// screen.
constexpr int kPortraitWidth = 520;
constexpr int kLandscapeWidth = 440;
constexpr int kLandscapeBarHeight = 44;
constexpr int kPortraitBarHeight = 56;
constexpr int kCardHintSize = 96;

// Maps a segment's value back to its method; retranslate gives the segments the same
// paymentMethodName strings. A value that matches neither card nor mixed counts as cash.
PaymentMethod methodOf(const QString &value)
{
    if (value == paymentMethodName(PaymentMethod::card))
        return PaymentMethod::card;
    if (value == paymentMethodName(PaymentMethod::mixed))
        return PaymentMethod::mixed;
    return PaymentMethod::cash;
}

// A caption at the leading edge and an amount at the trailing edge, on one line.
QWidget *amountLine(QWidget *parent, QLabel **caption, QLabel **amount, const QString &amountName)
{
    // The labels are handed back through the out pointers but stay children of the line, so they
    // move and are destroyed with it.
    auto *line = new QWidget(parent);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    *caption = new QLabel(line);
    layout->addWidget(*caption);
    layout->addStretch(1);
    *amount = new QLabel(line);
    (*amount)->setObjectName(amountName);
    QFont font = (*amount)->font();
    font.setPointSize(18);
    font.setWeight(QFont::DemiBold);
    (*amount)->setFont(font);
    layout->addWidget(*amount);
    return line;
}

// One line of large type, cut with an ellipsis when the column is too narrow for it.
class ElidingLabel final : public QLabel
{
public:
    explicit ElidingLabel(QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        // The text's own width is ignored, so a long total cannot widen the column; the label
        // takes the width it is given and cuts the text to it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setFullText(const QString &text)
    {
        // The whole text is kept because the label's own text may already be cut: a wider label
        // has to start from the full amount again. The accessible name carries the uncut amount
        // too.
        _full = text;
        setAccessibleName(text);
        _elide();
    }
    [[nodiscard]] const QString &fullText() const { return _full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        _elide();
    }

private:
    void _elide() { setText(fontMetrics().elidedText(_full, Qt::ElideRight, std::max(0, width()))); }
    QString _full;
};

// The layout comes back through `layout` and belongs to the returned widget. Its margins are zero
// because the spacing around a piece is set by the body that holds it.
QWidget *column(QWidget *parent, QBoxLayout **layout, Qt::Orientation orientation)
{
    auto *widget = new QWidget(parent);
    if (orientation == Qt::Vertical)
        *layout = new QVBoxLayout(widget);
    else
        *layout = new QHBoxLayout(widget);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    return widget;
}

} // namespace

PaymentScreen::PaymentScreen(qint64 totalCents, QString currency, Json currencies,
                             QStringList paymentCurrencies, AppStrings strings, QWidget *parent)
    : Page(parent),
      _calc(totalCents, std::move(currency), std::move(currencies), std::move(paymentCurrencies)),
      _strings(std::move(strings))
{
    setObjectName(u"payment_screen"_s);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The pieces have to exist before _arrange can place them, and the title bar goes into the
    // root layout first so that the body lands below it. The size known here is only a starting
    // point: resizeEvent arranges again if the page turns out to have the other orientation.
    _buildPieces();
    root->addWidget(_titleBar);
    _landscape = landscapeFor(size());
    _arrange();
    retranslate();
}

// Both conditions count: 1024 x 768 is landscape, 800 x 1280 is not because it is taller than
// wide, and 640 x 480 is not because it is under 700 wide.
bool PaymentScreen::landscapeFor(QSize size)
{
    return size.width() >= 700 && size.width() > size.height();
}

// `availableHeight` is what remains below the title bar. A landscape page 600 high leaves 556
// under its 44 high bar and gets keys of 38; one 768 high leaves 724 and gets 44.
int PaymentScreen::keyHeightFor(bool landscape, int availableHeight)
{
    if (!landscape)
        return 52;
    return availableHeight < 590 ? 38 : 44;
}

QLineEdit *PaymentScreen::_amountField(const QString &objectName)
{
    auto *field = new QLineEdit(this);
    field->setObjectName(objectName);
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9.,]*"_s), field));
    // The context menu, dragging, dropping and input methods are further ways to change the text,
    // so they are turned off along with the keys that eventFilter stops.
    field->setContextMenuPolicy(Qt::NoContextMenu);
    field->setDragEnabled(false);
    field->setAcceptDrops(false);
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Digits and separator keep their order when the rest of the page is laid out from right to
    // left.
    field->setLayoutDirection(Qt::LeftToRight);
    QFont font = field->font();
    font.setPointSize(20);
    field->setFont(font);
    // Editable so its caret shows, but only the keypad and the quick amount change it.
    field->installEventFilter(this);
    // The field is compared when its text changes, not when the signal is connected. `_received`
    // is still unassigned while this function builds it, so no text may be set before the function
    // has returned.
    connect(field, &QLineEdit::textChanged, this, [this, field](const QString &text) {
        if (field == _received)
            _calc.receivedText = text;
        else
            _calc.cashPartText = text;
        _refresh();
    });
    return field;
}

// A true result swallows the event, a false one lets the field handle it. The caret keys pass; any
// other key press stops here whatever its modifiers, so Ctrl+V pastes nothing and Tab does not
// move the focus.
bool PaymentScreen::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == _received || watched == _cashPart)
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod)) {
        if (event->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Home:
            case Qt::Key_End:
                return false;
            default:
                break;
            }
        }
        return true;
    }
    return Page::eventFilter(watched, event);
}

// Creates the widgets that outlast a change of orientation, as children of the page until _arrange
// moves them. Most texts are left empty here and come from retranslate and _refresh.
void PaymentScreen::_buildPieces()
{
    _titleBar = new AppBar(QString(), this);
    _titleBar->setObjectName(u"payment_title_bar"_s);
    // The bar's back control leaves without paying; it shows the cross of a screen that is closed.
    _close = _titleBar->backButton();
    _close->setObjectName(u"payment_close"_s);
    _close->setIcon(iconFor(Icon::Close, Theme::onSurface()));
    // Finishing without a value is what the waiting caller sees as no payment. The flag is set
    // first, so a second tap on the cross, or one after confirming, does nothing.
    connect(_titleBar, &AppBar::backRequested, this, [this] {
        if (!_done) {
            _done = true;
            finish();
        }
    });
    // Found by object name, so the name has to match the one the bar gives its label; _arrange
    // uses the pointer without checking it.
    _title = _titleBar->findChild<QLabel *>(u"appBarTitle"_s);

    QBoxLayout *layout = nullptr;
    _totalPiece = column(this, &layout, Qt::Vertical);
    auto *total = new ElidingLabel(_totalPiece);
    _total = total;
    _total->setObjectName(u"payment_total"_s);
    _total->setAlignment(Qt::AlignCenter);
    QFont big = _total->font();
    big.setPointSize(30);
    big.setWeight(QFont::Bold);
    _total->setFont(big);
    layout->addWidget(_total);
    _totalCaption = new QLabel(_totalPiece);
    _totalCaption->setAlignment(Qt::AlignCenter);
    layout->addWidget(_totalCaption);

    _currencyPiece = column(this, &layout, Qt::Vertical);
    _currencyLabel = new QLabel(_currencyPiece);
    layout->addWidget(_currencyLabel);
    _currencyPicker = new QComboBox(_currencyPiece);
    _currencyPicker->setObjectName(u"payment_currency"_s);
    // The list is filled and the current code chosen before the signal is connected, so this setup
    // is not taken for a choice by the cashier.
    _currencyPicker->addItems(_calc.offeredCurrencies());
    _currencyPicker->setCurrentText(_calc.currency());
    connect(_currencyPicker, &QComboBox::currentTextChanged, this, [this](const QString &code) {
        _calc.selectCurrency(code);
        _refresh();
    });
    layout->addWidget(_currencyPicker);
    _currencyLabel->setBuddy(_currencyPicker);

    _methodPicker = new SegmentedChoice(this, u"payment_method"_s, 0);
    connect(_methodPicker, &SegmentedChoice::picked, this,
            [this](const QString &value) { _setMethod(methodOf(value)); });

    _amountPiece = column(this, &layout, Qt::Vertical);
    _amountLabel = new QLabel(_amountPiece);
    layout->addWidget(_amountLabel);
    auto *fieldRow = new QHBoxLayout;
    // Both fields share the row and _refresh shows one of them at a time. Each keeps its own text,
    // so switching between cash and mixed loses neither.
    _received = _amountField(u"payment_received"_s);
    _cashPart = _amountField(u"payment_cash_part"_s);
    fieldRow->addWidget(_received, 1);
    fieldRow->addWidget(_cashPart, 1);
    _amountSuffix = new QLabel(_amountPiece);
    _amountSuffix->setObjectName(u"payment_amount_currency"_s);
    fieldRow->addWidget(_amountSuffix);
    layout->addLayout(fieldRow);
    // The page owns one controller per field, and the plain pointers are what the keypad is given.
    // The keypad works on one controller at a time and _setMethod swaps it.
    _receivedOwner = std::make_unique<LineEditTextController>(_received);
    _cashPartOwner = std::make_unique<LineEditTextController>(_cashPart);
    _receivedController = _receivedOwner.get();
    _cashPartController = _cashPartOwner.get();

    _quickAmount = Buttons::outlined(QString(), this, u"payment_quick_amount"_s);
    _quickAmount->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(_quickAmount, &QPushButton::clicked, this, &PaymentScreen::_useQuickAmount);

    _changePiece = amountLine(this, &_changeCaption, &_changeAmount, u"payment_change"_s);

    // It starts on the received amount because the calculator starts with cash. The height given
    // here is provisional, since _arrange sets the one that suits the page.
    _keypad = new NumericKeypad(_receivedController, true, 52, [this] { _refresh(); }, this);

    _cardHint = column(this, &layout, Qt::Vertical);
    _cardHint->setObjectName(u"payment_card_hint"_s);
    layout->addStretch(1);
    auto *cardSymbol = new QLabel(_cardHint);
    cardSymbol->setObjectName(u"payment_card_symbol"_s);
    cardSymbol->setPixmap(Icons::pixmap(Icon::CreditCard, Theme::primary(), kCardHintSize, layoutDirection(),
                                        devicePixelRatioF()));
    layout->addWidget(cardSymbol, 0, Qt::AlignHCenter);
    _cardHintLabel = new QLabel(_cardHint);
    _cardHintLabel->setAlignment(Qt::AlignCenter);
    QFont hintFont = _cardHintLabel->font();
    hintFont.setPointSize(18);
    _cardHintLabel->setFont(hintFont);
    layout->addWidget(_cardHintLabel);
    layout->addStretch(1);

    _confirmButton = Buttons::filled(QString(), this, u"payment_confirm"_s);
    _confirmButton->setMinimumHeight(56);
    connect(_confirmButton, &QPushButton::clicked, this, &PaymentScreen::_confirm);
}

// Builds a new body for the current `_landscape` value, moves the pieces into it and swaps it for
// the old one. The constructor runs it once, and resizeEvent runs it again whenever the
// orientation changes.
void PaymentScreen::_arrange()
{
    // The pieces outlive every arrangement: they move into the new body before the old one goes.
    auto *body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);

    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(u"payment_scroll"_s);
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    KineticScroll::enable(scroll);
    auto *inner = new QWidget(scroll);
    auto *centring = new QHBoxLayout(inner);
    centring->setContentsMargins(16, 12, 16, 12);
    auto *content = new QWidget(inner);
    content->setMaximumWidth(_landscape ? kLandscapeWidth : kPortraitWidth);
    // With stretches of 1, 100 and 1 the content takes about 98 % of the width until it reaches
    // its maximum; the rest is then split evenly. In landscape, 968 units inside the margins leave
    // 440 for the content and about 264 on each side.
    centring->addStretch(1);
    centring->addWidget(content, 100);
    centring->addStretch(1);
    auto *columnLayout = new QVBoxLayout(content);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    const int spacing = _landscape ? 8 : 14;
    columnLayout->setSpacing(spacing);

    columnLayout->addWidget(_totalPiece);
    columnLayout->addWidget(_currencyPiece);
    columnLayout->addWidget(_methodPicker);

    // What a cash or mixed payment types into, and in its place the card hint. In landscape the
    // confirm button follows them in the column: the area keeps the height of the cash entry for
    // every method (hidden parts keep their room), so the button stays where the finger expects
    // it whatever the method.
    auto *methodArea = new QWidget(content);
    methodArea->setObjectName(u"payment_method_area"_s);
    auto *areaLayout = new QGridLayout(methodArea);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    _entry = new QWidget(methodArea);
    auto *entryLayout = new QVBoxLayout(_entry);
    entryLayout->setContentsMargins(0, 0, 0, 0);
    entryLayout->setSpacing(spacing);
    entryLayout->addWidget(_amountPiece);
    _quickRow = new QWidget(_entry);
    QBoxLayout *quickLayout = nullptr;
    if (_landscape) {
        quickLayout = new QHBoxLayout(_quickRow);
        quickLayout->setSpacing(12);
        quickLayout->addWidget(_quickAmount);
        quickLayout->addWidget(_changePiece, 1);
    } else {
        quickLayout = new QVBoxLayout(_quickRow);
        quickLayout->setSpacing(spacing);
        quickLayout->addWidget(_quickAmount, 0, Qt::AlignLeading);
        quickLayout->addWidget(_changePiece);
    }
    quickLayout->setContentsMargins(0, 0, 0, 0);
    entryLayout->addWidget(_quickRow);
    entryLayout->addWidget(_keypad);
    for (QWidget *keepsRoom : {_entry, _quickRow}) {
        QSizePolicy policy = keepsRoom->sizePolicy();
        policy.setRetainSizeWhenHidden(_landscape);
        keepsRoom->setSizePolicy(policy);
    }
    // The entry and the card hint share one grid cell, so the hint appears in the place of the
    // entry instead of below it, and the cell is as large as the larger of the two.
    areaLayout->addWidget(_entry, 0, 0);
    areaLayout->addWidget(_cardHint, 0, 0);
    columnLayout->addWidget(methodArea);
    if (_landscape)
        columnLayout->addWidget(_confirmButton);
    columnLayout->addStretch(1);
    scroll->setWidget(inner);
    bodyLayout->addWidget(scroll, 1);

    if (!_landscape) {
        // Outside the scrolling part, at the bottom of the screen.
        auto *bottom = new QFrame(body);
        bottom->setObjectName(u"payment_bottom_bar"_s);
        auto *bottomLayout = new QHBoxLayout(bottom);
        bottomLayout->setContentsMargins(16, 8, 16, 12);
        auto *holder = new QWidget(bottom);
        holder->setMaximumWidth(kPortraitWidth);
        auto *holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        holderLayout->addWidget(_confirmButton);
        bottomLayout->addStretch(1);
        bottomLayout->addWidget(holder, 100);
        bottomLayout->addStretch(1);
        bodyLayout->addWidget(bottom);
    }

    _titleBar->setMinimumHeight(0);
    _titleBar->setFixedHeight(_landscape ? kLandscapeBarHeight : kPortraitBarHeight);
    // The compact bar has no room for the kit bar's own margins above and below its controls.
    _titleBar->layout()->setContentsMargins(4, 0, 12, 0);
    const int closeSide = _landscape ? kLandscapeBarHeight : Theme::minimumTouchTarget;
    // The landscape bar is 44 high: there the cross follows the bar, not the theme's minimum.
    _close->setStyleSheet(u"QToolButton { min-height: %1px; max-height: %1px; min-width: %1px; "
                          "max-width: %1px; }"_s.arg(closeSide));
    _close->setProperty("compactTarget", closeSide < Theme::minimumTouchTarget);
    // Arabic lines are taller: the title type steps down to fit the compact bar.
    _title->setStyleSheet(_landscape ? u"font-size: 18px;"_s : QString());
    // Adding the pieces to the new layouts has already given them new parents, and `_entry` and
    // `_quickRow` point at the new containers. Deleting the old body therefore destroys only its
    // own frame; done before the moves, it would take the fields and buttons with it.
    if (_body) {
        layout()->replaceWidget(_body, body);
        delete _body;
    } else {
        layout()->addWidget(body);
    }
    _body = body;
    // The cast holds because the constructor installs a QVBoxLayout. The stretch gives the body
    // the height left below the fixed title bar.
    static_cast<QVBoxLayout *>(layout())->setStretchFactor(_body, 1);
    _setKeyHeight(keyHeightFor(_landscape, height() - _titleBar->height()));
    // Opens the way for _refresh, which returns early until now because `_entry` and `_quickRow`
    // do not exist before the first arrangement.
    _arranged = true;
    _refresh();
}

void PaymentScreen::resizeEvent(QResizeEvent *event)
{
    Page::resizeEvent(event);
    const bool landscape = landscapeFor(event->size());
    if (landscape != _landscape) {
        _landscape = landscape;
        _arrange();
    }
    // This runs without a turn as well: a landscape page that only grows or shrinks in height can
    // cross the limit of 590 and need other keys.
    _setKeyHeight(keyHeightFor(_landscape, event->size().height() - _titleBar->height()));
}

void PaymentScreen::_setKeyHeight(int keyHeight)
{
    _keypad->setKeyHeight(keyHeight);
    // A hidden entry (a card payment) never runs its layout, so what its keypad now asks for is
    // passed up by hand: the room it keeps would otherwise be the old keys'.
    _keypad->updateGeometry();
    _entry->updateGeometry();
}

void PaymentScreen::retranslate()
{
    _titleBar->setTitle(_strings.payment());
    _titleBar->setBackText(_strings.close());
    _totalCaption->setText(_strings.total());
    _currencyLabel->setText(_strings.currency());
    _currencyPicker->setAccessibleName(_strings.currency());
    // The values stay the same in every language and only the labels are translated. The selection
    // is set after the segments, from the method the calculator holds.
    _methodPicker->setSegments({{paymentMethodName(PaymentMethod::cash), _strings.paymentCash()},
                                {paymentMethodName(PaymentMethod::card), _strings.paymentCard()},
                                {paymentMethodName(PaymentMethod::mixed), _strings.paymentMixed()}});
    _methodPicker->setValue(paymentMethodName(_calc.method()));
    _received->setAccessibleName(_strings.amountReceived());
    _cashPart->setAccessibleName(_strings.cashPart());
    _changeCaption->setText(_strings.change());
    _cardHintLabel->setText(_strings.paymentCard());
    Buttons::setPlainText(_confirmButton, _strings.confirm());
    _confirmButton->setIcon(iconFor(Icon::Check, Theme::onPrimary()));
    _refresh();
}

void PaymentScreen::_setMethod(PaymentMethod method)
{
    _calc.setMethod(method);
    // The keypad has to follow the visible field, or its keys would change the hidden one. For a
    // card payment the entry is hidden, so the received field simply stays connected.
    _keypad->setController(method == PaymentMethod::mixed ? _cashPartController : _receivedController);
    _refresh();
}

void PaymentScreen::_useQuickAmount()
{
    // The field gets plain digits with a point, such as 13.00, which parseAmount can read back;
    // the chip's label is formatted for display.
    const QString text = _calc.quickAmountText();
    _receivedController->setValue({text, int(text.size()), int(text.size())});
}

// Brings every widget that depends on the payment in line with the calculator. It changes no
// payment state, so it can be called after any change and as often as needed.
void PaymentScreen::_refresh()
{
    if (!_arranged)
        return;
    const QString language = _strings.languageCode();
    const PaymentMethod method = _calc.method();
    const bool cash = method == PaymentMethod::cash;
    const bool mixed = method == PaymentMethod::mixed;

    // The cast relies on _buildPieces creating `_total` as an ElidingLabel. A plain setText would
    // be overwritten by the old amount at the next resize.
    static_cast<ElidingLabel *>(_total)->setFullText(_calc._formattedTotal(language));
    // The first condition counts the configured payment currencies, the second the codes really on
    // offer. With two configured and one lacking a usable rate, a single item remains and the
    // picker is hidden.
    _currencyPiece->setVisible(_calc.showsCurrencyPicker() && _currencyPicker->count() > 1);
    _entry->setVisible(cash || mixed);
    _received->setVisible(cash);
    _cashPart->setVisible(mixed);
    _amountLabel->setText(mixed ? _strings.cashPart() : _strings.amountReceived());
    _amountSuffix->setText(_calc.currency());
    _quickRow->setVisible(cash);
    const QString chip = _calc.quickAmountLabel();
    Buttons::setPlainText(_quickAmount, chip);
    _quickAmount->setAccessibleName(chip);
    // The compact line of the landscape body is the amount alone; its accessible name still says
    // what it is.
    _changeCaption->setVisible(!_landscape);
    const QString change = _calc._local(_calc._changeCents(), language);
    _changeAmount->setText(change);
    _changeAmount->setAccessibleName(_strings.change() + u" "_s + change);
    // In portrait a card payment shows neither the entry nor the hint; there the confirm button
    // sits in its own bar and needs nothing to hold its place.
    _cardHint->setVisible(method == PaymentMethod::card && _landscape);
    // `_done` is part of the condition so that a refresh after confirming cannot enable the button
    // again.
    _confirmButton->setEnabled(!_done && _calc._canConfirm());
}

void PaymentScreen::_confirm()
{
    // The condition is checked again rather than left to the button's state, so an amount that
    // does not cover the total never becomes an outcome.
    if (_done || !_calc._canConfirm())
        return;
    // Set before finish, so that neither a second tap nor the close control can finish the page
    // again. The variant has to hold a PaymentOutcome, the type settleZantoOrder waits for.
    _done = true;
    _confirmButton->setEnabled(false);
    finish(QVariant::fromValue(_calc._confirm()));
}
