/*
 * Builds the overlay dialogs that confirm closing a session, closing a day and merging sessions,
 * and the prompter that shows them. The two closing dialogs share buildContent(), which lays out
 * the common parts and calls back for the fields each one adds. Their answer() methods read the
 * widgets directly, so the widgets hold the only copy of what was entered. The prompter creates a
 * new dialog for each question and awaits the result; it does this only while its anchor widget
 * exists.
 */
#include "closing_dialogs.h"

#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/switch_row.h"
#include "ui/kit/toggle_switch.h"
#include "ui/ticket_preview_dialog.h"
#include "ui/widgets/field_keyboard.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <memory>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// Each line gets its own label, named by its index. boldLine is an index into lines, and one
// outside the list leaves every line plain.
QFrame *figuresBox(QWidget *parent, const QStringList &lines, int boldLine)
{
    auto *box = new QFrame(parent);
    box->setObjectName(u"closingFigures"_s);
    box->setProperty("band", true);
    box->setAttribute(Qt::WA_StyledBackground);
    // Read as one group, the figures the closing is confirmed on reach tools that skip bare text.
    box->setAccessibleName(lines.join(u", "_s));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 10);
    for (int i = 0; i < lines.size(); ++i) {
        auto *label = PlainLabel::create(lines[i], box, u"closingFigure%1"_s.arg(i));
        label->setWordWrap(true);
        if (i == boldLine)
            Theme::setTextRole(label, Theme::TextRole::RowTitle);
        layout->addWidget(label);
    }
    return box;
}

// A line of the dialog's content, its switch at the trailing edge; a tap anywhere on it toggles.
ToggleSwitch *switchRow(QWidget *parent, QVBoxLayout *layout, const QString &text, bool checked, const QString &name)
{
    auto *row = new SwitchRow(std::nullopt, parent, name);
    row->setInset(0, 0);
    row->setTexts(text);
    row->setChecked(checked);
    layout->addWidget(row);
    // Callers keep the switch and not the row, as its checked state is what the answers are read
    // from.
    return row->toggle();
}

QLineEdit *field(QWidget *parent, QVBoxLayout *layout, const QString &label, const QString &objectName)
{
    auto *caption = PlainLabel::create(label, parent);
    layout->addWidget(caption);
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    // The caption is a separate label with no buddy link to the field, so the field carries the
    // same text as its own accessible name.
    edit->setAccessibleName(label);
    edit->setMinimumHeight(44);
    layout->addWidget(edit);
    return edit;
}

} // namespace

// Called from the constructors of the derived dialogs. The callback runs before this method
// returns, which lets the callers' lambdas capture the constructor's locals by reference. It is
// called without a check, so it must not be empty.
void ClosingDialog::buildContent(const CloseQuestion &question, const QStringList &moreFigures,
                                 const std::function<void(QVBoxLayout *)> &fields)
{
    setTitle(question.title);
    QVBoxLayout *layout = contentLayout();
    auto *message = PlainLabel::create(question.message, panel(), u"overlayMessage"_s);
    message->setWordWrap(true);
    layout->addWidget(message);
    // Index 1 is the total line, shown bold. Further figures go after it, so adding some does not
    // move the emphasis.
    layout->addWidget(figuresBox(panel(), QStringList{question.countLine, question.totalLine} + moreFigures, 1));
    // Called at this point so that the dialog's own fields sit between the figures and the
    // sold-items switch.
    fields(layout);
    _items = switchRow(panel(), layout, question.itemsLabel, question.showItems, u"soldItems"_s);
    addButton(question.cancelText, Buttons::Variant::Text, Rejected, u"cancelButton"_s);
    addButton(question.confirmText, Buttons::Variant::Filled, Accepted, u"confirmButton"_s);
}

CloseSessionDialog::CloseSessionDialog(QWidget *anchor, const CloseSessionQuestion &question) : ClosingDialog(anchor)
{
    setObjectName(u"closeSessionDialog"_s);
    buildContent(question, {}, [&](QVBoxLayout *layout) {
        // The pattern set on this field accepts empty text, so the cash can be left blank. "12,5"
        // and ".5" can be typed, but "-3" and "1.2.3" cannot.
        _cash = field(panel(), layout, question.cashLabel, u"countedCashField"_s);
        _cash->setPlaceholderText(question.cashHint);
        _cash->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Only digits with one separator can be typed; the flow checks the text again.
        _cash->setValidator(
            new QRegularExpressionValidator(QRegularExpression(u"^\\s*\\d*([.,]\\d*)?\\s*$"_s), _cash));
        _note = field(panel(), layout, question.noteLabel, u"closeNoteField"_s);
        _note->setMaxLength(noteMaxLength);
        // The text starts at 0 because the field starts empty and textChanged fires only on a
        // change. Both size() and the field's maximum length count UTF-16 units, so the counter
        // reaches its limit just when typing stops.
        auto *counter = new QLabel(u"0/%1"_s.arg(noteMaxLength), panel());
        counter->setObjectName(u"closeNoteCounter"_s);
        counter->setAlignment(Qt::AlignTrailing);
        layout->addWidget(counter);
        // The counter is the context of the connection, so the lambda is disconnected when the
        // label is destroyed and never uses a dangling pointer.
        connect(_note, &QLineEdit::textChanged, counter,
                [counter](const QString &text) { counter->setText(u"%1/%2"_s.arg(text.size()).arg(noteMaxLength)); });
    });
    // The counted cash is what the dialog is opened for: its keys are there from the start.
    FieldKeyboard::attach(_cash, FieldKeyboard::Keys::Decimal);
    // Both fields are created inside the callback, so the keyboards can be attached only after
    // buildContent() has returned.
    FieldKeyboard::attach(_note);
    FieldKeyboard::open(_cash);
}

CloseSessionAnswer CloseSessionDialog::answer() const
{
    // The cash goes out as typed, with any spaces and either separator; turning it into an amount
    // is left to the caller.
    return CloseSessionAnswer{_cash->text(), _note->text(), itemsSwitch()->isChecked()};
}

CloseDayDialog::CloseDayDialog(QWidget *anchor, const CloseDayQuestion &question) : ClosingDialog(anchor)
{
    setObjectName(u"closeDayDialog"_s);
    // The split line becomes the third figure, below the bold total.
    buildContent(question, {question.splitLine}, [&](QVBoxLayout *layout) {
        _report = switchRow(panel(), layout, question.reportLabel, question.printReport, u"dayReport"_s);
    });
}

CloseDayAnswer CloseDayDialog::answer() const
{
    // Both values are booleans matched by position, so swapping them would still compile and
    // exchange the two choices.
    return CloseDayAnswer{_report->isChecked(), itemsSwitch()->isChecked()};
}

MergeSessionsDialog::MergeSessionsDialog(QWidget *anchor, const MergeSessionsQuestion &question) : OverlayDialog(anchor)
{
    setObjectName(u"mergeSessionsDialog"_s);
    setTitle(question.title);
    QVBoxLayout *layout = contentLayout();
    auto *hint = PlainLabel::create(question.hint, panel(), u"overlayMessage"_s);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addWidget(PlainLabel::create(question.countLine, panel(), u"mergeCount"_s));
    // Starts switched off, so keeping the session open takes a deliberate tap.
    _keepOpen = switchRow(panel(), layout, question.keepOpenLabel, false, u"keepOpen"_s);
    addButton(question.cancelText, Buttons::Variant::Text, Rejected, u"cancelButton"_s);
    addButton(question.confirmText, Buttons::Variant::Filled, Accepted, u"confirmButton"_s);
}

OverlayClosingPrompter::OverlayClosingPrompter(QWidget *anchor, AppStrings strings)
    : _anchor(anchor), _strings(std::move(strings))
{
}

// The question is taken by value, so it stays alive in the coroutine's frame while the dialog is
// open. Without an anchor the result is empty, which callers must treat as no answer and not as an
// answer with blank fields.
QCoro::Task<std::optional<CloseSessionAnswer>> OverlayClosingPrompter::askCloseSession(CloseSessionQuestion question)
{
    if (!_anchor)
        co_return std::nullopt;
    co_return co_await acceptedAnswer(new CloseSessionDialog(_anchor, question),
                                      [](CloseSessionDialog &dialog) { return dialog.answer(); });
}

QCoro::Task<std::optional<CloseDayAnswer>> OverlayClosingPrompter::askCloseDay(CloseDayQuestion question)
{
    if (!_anchor)
        co_return std::nullopt;
    co_return co_await acceptedAnswer(new CloseDayDialog(_anchor, question),
                                      [](CloseDayDialog &dialog) { return dialog.answer(); });
}

QCoro::Task<std::optional<bool>> OverlayClosingPrompter::askMergeSessions(MergeSessionsQuestion question)
{
    if (!_anchor)
        co_return std::nullopt;
    // The result has three states: empty for no answer, false for a merge with the switch off and
    // true with it on. Testing only whether the optional holds a value would lose the choice.
    co_return co_await acceptedAnswer(new MergeSessionsDialog(_anchor, question),
                                      [](MergeSessionsDialog &dialog) { return dialog.keepOpenSwitch()->isChecked(); });
}

QCoro::Task<bool> OverlayClosingPrompter::previewTicket(QString html)
{
    // The return type has no empty state here, so a missing anchor reads the same as a declined
    // preview.
    if (!_anchor)
        co_return false;
    co_return co_await showTicketPreviewDialog(_anchor.data(), html, _strings);
}

void OverlayClosingPrompter::notice(const QString &message)
{
    // Without an anchor there is nowhere to show the message, so it is dropped.
    if (!_anchor)
        return;
    showDismissibleSnackBar(SnackBarMessenger::of(_anchor), _strings.close(), message);
}
