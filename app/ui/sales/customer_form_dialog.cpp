/*
 * Builds the pieces of a customer form once, then redraws them from two holders of state, the
 * look-up and the keyboard state. Both announce changes by signals that lead to refresh(), which
 * reads their current values and brings marks, lists, summary and keyboard into line. Typing on
 * either keyboard arrives in textEdited(), while a picked suggestion or directory entry goes
 * through takeNumber(), which fills the phone field and looks it up at once. A subclass places the
 * pieces; calling makeScrollingContent() before placeKeyboard() puts the keyboard under the
 * content.
 */
#include "ui/sales/customer_form_dialog.h"

#include "core/detached.h"
#include "providers.h"
#include "till/customer_lookup.h"
#include "till/customer_profile.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"
#include "ui/sales/customer_profile_summary.h"
#include "ui/sales/customer_suggestions_list.h"
#include "ui/sales/keyboard_mode_button.h"
#include "ui/sales/phone_directory_dialog.h"
#include "ui/widgets/mini_keyboard.h"
#include "ui/widgets/text_controller.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A scroll area that asks for a set height, so the dialog keeps its size while its content grows
// and shrinks; the layout may still give it less on a short screen.
class SizedScrollArea final : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;
    // Written by fitContentHeight(), which must follow each change with updateGeometry(), as the
    // layout does not notice a plain field changing.
    int preferredHeight = 360;
    [[nodiscard]] QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), preferredHeight}; }
};

// Empties the slot, then hands it the new content, which becomes the slot's child by joining its
// layout. Null content leaves the slot hidden, so it takes no room in the column.
void replaceContent(QWidget *slot, QWidget *content)
{
    // The unchecked cast holds because makeSlot() gives each slot a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(slot->layout());
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // The old content may be the sender of the signal being handled.
            old->hide();
            old->deleteLater();
        }
        // takeAt() gives up the layout item, which does not own the widget, so the two are freed
        // separately.
        delete item;
    }
    if (content)
        layout->addWidget(content);
    slot->setVisible(content != nullptr);
}

// The slot starts hidden and shows once replaceContent() fills it.
QWidget *makeSlot(QWidget *parent, const QString &name)
{
    auto *slot = new QWidget(parent);
    slot->setObjectName(name);
    auto *layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    slot->hide();
    return slot;
}

} // namespace

// Creates every piece but lays out only the insides of the phone's trailing buttons and the
// keyboard area. The services are held by reference and by pointer, so they must outlive the
// dialog.
CustomerFormDialog::CustomerFormDialog(QWidget *anchor, ServiceContainer &services, int debounceMs,
                                       std::function<bool(const QString &)> qualifies)
    : OverlayDialog(anchor), _services(services), _strings(services.strings()),
      _keyboard(std::make_unique<CustomerKeyboardState>(
          [container = &services](bool show) { container->showTouchKeyboard(show); }))
{
    _lookup = new CustomerLookup(services.customers(), services.api(), debounceMs, std::move(qualifies), this);
    // An error from an earlier attempt goes away as soon as a new look-up starts.
    connect(_lookup, &CustomerLookup::started, this, [this] { setError(std::nullopt); });
    connect(_lookup, &CustomerLookup::changed, this, &CustomerFormDialog::refresh);
    // profileApplied() runs before the redraw, so whatever the subclass changes for the found
    // customer is already in place when refresh() reads it.
    connect(_lookup, &CustomerLookup::applied, this, [this](bool found) {
        if (found && _lookup->profile())
            profileApplied(*_lookup->profile());
        refresh();
    });
    connect(_keyboard.get(), &CustomerKeyboardState::changed, this, &CustomerFormDialog::refresh);

    // The order must match the Field enum (Phone 0, Name 1, Address 2), as the same index serves
    // the names, the fields and their controllers.
    const char *names[] = {"phoneField", "nameField", "addressField"};
    for (int i = 0; i < 3; ++i) {
        auto *edit = new QLineEdit(panel());
        edit->setObjectName(QString::fromLatin1(names[i]));
        edit->installEventFilter(this);
        const auto which = static_cast<Field>(i);
        // QLineEdit sends textEdited for user edits only, not for setText(), so filling a field
        // from code starts no look-up by this path.
        connect(edit, &QLineEdit::textEdited, this, [this, which](const QString &text) { textEdited(which, text); });
        _fields[i] = edit;
        _controllers[i] = std::make_unique<LineEditTextController>(edit);
    }

    _modeButton = new KeyboardModeButton(panel());
    connect(_modeButton, &QToolButton::clicked, this, [this] {
        for (QLineEdit *edit : _fields)
            edit->clearFocus();
        _keyboard->toggleSystemKeyboard();
    });

    _phoneTrailing = new QWidget(panel());
    auto *trailing = new QHBoxLayout(_phoneTrailing);
    trailing->setContentsMargins(0, 0, 0, 0);
    trailing->setSpacing(0);
    _foundMark = new QLabel(_phoneTrailing);
    _foundMark->setObjectName(u"foundMark"_s);
    _foundMark->setPixmap(Icons::pixmap(Icon::CheckCircle, Theme::toneText(Theme::Tone::Success), 24,
                                        layoutDirection(), devicePixelRatioF()));
    _foundMark->hide();
    trailing->addWidget(_foundMark);
    _historyButton = iconButton(Icon::History, u"Numéros récents"_s, _phoneTrailing, u"historyButton"_s, Theme::primary());
    connect(_historyButton, &QToolButton::clicked, this, &CustomerFormDialog::openPhoneDirectory);
    trailing->addWidget(_historyButton);
    _spinner = new QProgressBar(_phoneTrailing);
    _spinner->setObjectName(u"lookupSpinner"_s);
    // An empty range makes the bar run as a busy indicator, since a look-up has no measurable
    // progress.
    _spinner->setRange(0, 0);
    _spinner->setTextVisible(false);
    _spinner->setFixedSize(Theme::minimumTouchTarget, 6);
    _spinner->hide();
    trailing->addWidget(_spinner);
    _searchButton = iconButton(Icon::Search, u"Rechercher le client"_s, _phoneTrailing, u"searchButton"_s, Theme::primary());
    connect(_searchButton, &QToolButton::clicked, this, [this] {
        closeKeyboardNow();
        lookUpNow();
    });
    trailing->addWidget(_searchButton);

    _suggestionsSlot = makeSlot(panel(), u"suggestionsSlot"_s);
    _addressSlot = makeSlot(panel(), u"addressSuggestionsSlot"_s);
    _summarySlot = makeSlot(panel(), u"summarySlot"_s);
    // Fixed French texts line up on the reading side of the screen, as plain labels do.
    _error = PlainLabel::create(QString(), panel(), u"formError"_s);
    Theme::setTextRole(_error, Theme::TextRole::Error);
    _error->hide();

    // The divider stays the first layout item: refresh() reads item 0 to work out the area's
    // height when it adds the keyboard.
    _keyboardArea = new QWidget(panel());
    _keyboardArea->setObjectName(u"keyboardArea"_s);
    auto *keyboardLayout = new QVBoxLayout(_keyboardArea);
    keyboardLayout->setContentsMargins(0, 0, 0, 0);
    auto *divider = new QFrame(_keyboardArea);
    divider->setFrameShape(QFrame::HLine);
    keyboardLayout->addWidget(divider);
    _keyboardArea->hide();

    // However the dialog ends, the system keyboard is hidden and a pending look-up is cancelled.
    connect(this, &OverlayDialog::finished, this, [this](int) {
        _keyboard->dispose();
        _lookup->cancel();
    });
}

// Defined here because the header only forward-declares LineEditTextController, and destroying the
// unique_ptr members needs the full type.
CustomerFormDialog::~CustomerFormDialog() = default;

QLineEdit *CustomerFormDialog::field(Field which) const
{
    return _fields[static_cast<int>(which)];
}

// Moves the one existing line edit into a new captioned box. Call it once per field: a second call
// would pull the edit, and for the phone its trailing buttons, out of the first box.
QWidget *CustomerFormDialog::fieldBox(Field which, const QString &label, const QString &hint)
{
    auto *box = new QWidget(panel());
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    QLineEdit *edit = field(which);
    PlainLabel *caption = PlainLabel::create(label, box, edit->objectName() + u"Caption"_s);
    Theme::setTextRole(caption, Theme::TextRole::Detail);
    layout->addWidget(caption);
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(label);
    edit->setMinimumHeight(Theme::minimumTouchTarget);
    caption->setBuddy(edit);
    if (which == Field::Phone) {
        // A whole ten-digit number written in groups, beside the field's padding and border.
        edit->setMinimumWidth(QFontMetrics(Theme::font(Theme::bodySize)).horizontalAdvance(u"06 12 34 56 78"_s) + 40);
        auto *row = new QHBoxLayout();
        row->setSpacing(4);
        // The stretch gives the spare width to the number and leaves the trailing buttons at their
        // own size.
        row->addWidget(edit, 1);
        row->addWidget(_phoneTrailing);
        layout->addLayout(row);
    } else {
        layout->addWidget(edit);
    }
    return box;
}

// The sizing decides what the width measures. With 600, Box gives a panel of at most 600 and
// content of 552, while Content gives content of 600 and a panel of at most 648. The height limits
// are only stored here, for fitContentHeight() to use again on each resize.
QVBoxLayout *CustomerFormDialog::makeScrollingContent(int width, int percent, int minimum, int maximum,
                                                      Sizing sizing)
{
    _heightPercent = percent;
    _minimumHeight = minimum;
    _maximumHeight = maximum;
    _sizing = sizing;
    // The panel's own margins: 24 on each side.
    const int panelMargins = 48;
    const int contentWidth = sizing == Sizing::Box ? width - panelMargins : width;
    setPanelMaximumWidth(contentWidth + panelMargins);
    auto *scroll = new SizedScrollArea(panel());
    scroll->setObjectName(u"formContent"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumHeight(120);
    if (sizing == Sizing::Box)
        scroll->setMinimumWidth(contentWidth);
    auto *content = new QWidget(scroll);
    content->setMaximumWidth(contentWidth);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(12);
    scroll->setWidget(content);
    contentLayout()->addWidget(scroll, 1);
    // eventFilter() watches the viewport's size to keep the typed field in view when the keyboard
    // takes room.
    scroll->viewport()->installEventFilter(this);
    // Must be set before the call below, which does nothing without a scroll area.
    _scroll = scroll;
    fitContentHeight();
    return layout;
}

void CustomerFormDialog::placeKeyboard()
{
    contentLayout()->addWidget(_keyboardArea);
}

// Turns the stored percentage into pixels. At 72 percent, limited to 360 and 620, a height of 768
// gives 552, while 1080 gives 777 and is cut to 620. The minimum must not exceed the maximum, as
// std::clamp requires.
void CustomerFormDialog::fitContentHeight()
{
    if (!_scroll)
        return;
    const int screen = parentWidget() ? parentWidget()->height() : 768;
    const int share = std::clamp(screen * _heightPercent / 100, _minimumHeight, _maximumHeight);
    auto *scroll = static_cast<SizedScrollArea *>(_scroll);
    if (_sizing == Sizing::Box) {
        // The box keeps its height; the content takes what its header, keyboard and buttons leave.
        panel()->setFixedHeight(share);
        // The panel's height is fixed, so the scroll area asks only for its minimum and grows into
        // the rest through its stretch.
        scroll->preferredHeight = scroll->minimumHeight();
        scroll->updateGeometry();
        return;
    }
    // The open keyboard takes its height from the content, so the dialog keeps its place and size.
    const int keyboard = _keyboardArea->isHidden() ? 0 : _keyboardArea->height() + contentLayout()->spacing();
    // With a share of 552, a keyboard of 250 and a spacing of 12, the content asks for 290. It
    // never asks for less than its minimum, so on a small share the dialog does grow.
    scroll->preferredHeight = std::max(_scroll->minimumHeight(), share - keyboard);
    _scroll->updateGeometry();
}

void CustomerFormDialog::showTypedField()
{
    if (!_scroll || !_scroll->widget())
        return;
    // The whole field, not only its caret as ensureWidgetVisible would.
    const QLineEdit *typed = field(_keyboard->activeField());
    // ensureVisible() works in the content widget's coordinates, while the field sits inside
    // nested boxes, so its position is mapped first.
    const QRect box(typed->mapTo(_scroll->widget(), QPoint(0, 0)), typed->size());
    // The margin is counted from the centre: a field 44 high gets 30, which is its lower or upper
    // half plus 8 of spare room.
    _scroll->ensureVisible(box.center().x(), box.center().y(), 0, box.height() / 2 + 8);
}

// The share follows the parent's height, so it is worked out again on each resize.
void CustomerFormDialog::resizeEvent(QResizeEvent *event)
{
    OverlayDialog::resizeEvent(event);
    fitContentHeight();
}

// Only nullopt hides the label; an empty string still counts as an error and shows it.
void CustomerFormDialog::setError(const std::optional<QString> &text)
{
    _errorText = text;
    _error->setText(text.value_or(QString()));
    _error->setVisible(text.has_value());
}

// The number is read from the phone field, so callers with a new one must put it there first.
void CustomerFormDialog::lookUpNow(std::optional<qint64> chosen)
{
    _lookup->runNow(field(Field::Phone)->text(), chosen);
}

// Read at each refresh(), so an override that depends on its own state needs a refresh() when that
// state changes.
bool CustomerFormDialog::showFoundMark() const
{
    return _lookup->profile().has_value();
}

// By default the button gives way to the spinner while a search runs.
bool CustomerFormDialog::showSearchButton() const
{
    return !_lookup->searching();
}

void CustomerFormDialog::closeKeyboardNow()
{
    for (QLineEdit *edit : _fields)
        edit->clearFocus();
    _keyboard->closeKeyboard();
}

// The order matters: the text goes in first because lookUpNow() reads it from the field, and the
// old suggestions are cleared before the keyboard calls trigger redraws. An empty number changes
// nothing.
void CustomerFormDialog::takeNumber(const QString &number, std::optional<qint64> chosen)
{
    if (number.isEmpty())
        return;
    field(Field::Phone)->setText(number);
    _lookup->clearSuggestions();
    _keyboard->setActivePhone();
    closeKeyboardNow();
    lookUpNow(chosen);
}

// Passes the customer's id along with the number, so the look-up knows which customer was picked.
void CustomerFormDialog::selectSuggestion(const Json &suggestion)
{
    takeNumber(CustomerProfile::numberOf(suggestion), CustomerProfile::idOf(suggestion));
}

// Ends in one of three ways: a usable number goes to takeNumber(), closing without a choice calls
// directoryClosedWithoutChoice(), and an entry without a number does neither.
void CustomerFormDialog::openPhoneDirectory()
{
    closeKeyboardNow();
    QPointer<CustomerFormDialog> self(this);
    // The coroutine outlives this lambda object, so everything it needs comes in as by-value
    // parameters, which are kept in its frame; captures would be gone after the first suspension.
    auto open = [](QPointer<CustomerFormDialog> self, ServiceContainer *services, QString phone) -> QCoro::Task<> {
        const std::optional<Json> picked = co_await PhoneDirectoryDialog::ask(self, *services, phone);
        // The form may have been destroyed or closed while the directory was open.
        if (!self || !self->isOpen())
            co_return;
        const QString number = picked ? CustomerProfile::numberOf(*picked, "number_raw", "number") : QString();
        if (!number.isEmpty())
            self->takeNumber(number);
        else if (!picked)
            self->directoryClosedWithoutChoice();
    };
    runDetached(open(self, &_services, field(Field::Phone)->text()));
}

// An override that does not pass the text on keeps typed numbers from reaching the look-up.
void CustomerFormDialog::phoneChanged(const QString &text)
{
    _lookup->phoneEdited(text);
}

// Shared by the line edits and the built-in keyboard. A change of the name needs no reaction.
void CustomerFormDialog::textEdited(Field which, const QString &text)
{
    if (which == Field::Phone)
        phoneChanged(text);
    else if (which == Field::Address)
        addressChanged();
}

bool CustomerFormDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The keyboard opening takes its room from the content: the field it types into stays in view,
    // once the scroll bar has learnt the new range.
    if (_scroll && watched == _scroll->viewport() && event->type() == QEvent::Resize && !_keyboardArea->isHidden()) {
        // The keyboard may close again before the queued call runs, hence the second check. Having
        // the dialog as context drops the call if it is destroyed first.
        QMetaObject::invokeMethod(this, [this] {
            if (!_keyboardArea->isHidden())
                showTypedField();
        }, Qt::QueuedConnection);
    }
    for (int i = 0; i < 3; ++i) {
        if (watched != _fields[i])
            continue;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The press is not consumed, so the field still receives it and places its caret.
            _keyboard->activate(static_cast<Field>(i));
            break;
        case QEvent::KeyPress:
        case QEvent::InputMethod:
            // Typing goes through the built-in keyboard unless the system one is chosen; the field
            // stays editable so its caret shows and can be placed by touch.
            if (_keyboard->fieldsReadOnly())
                return true;
            break;
        default:
            break;
        }
    }
    return OverlayDialog::eventFilter(watched, event);
}

// Safe to call repeatedly, as it derives everything from current state. It may run inside a signal
// from a list it is about to replace, which is why replaceContent() defers deletion.
void CustomerFormDialog::refresh()
{
    const bool searching = _lookup->searching();
    _foundMark->setVisible(showFoundMark());
    _spinner->setVisible(searching);
    _searchButton->setVisible(showSearchButton());

    const auto &suggestions = _lookup->suggestions();
    if (suggestions.empty()) {
        replaceContent(_suggestionsSlot, nullptr);
    } else {
        auto *list = new CustomerSuggestionsList(CustomerSuggestionsList::Kind::Customers, suggestions);
        connect(list, &CustomerSuggestionsList::selected, this, &CustomerFormDialog::selectSuggestion);
        replaceContent(_suggestionsSlot, list);
    }

    // The offered addresses depend on both the profile and the typed text, so a change of either
    // needs a redraw.
    const auto addresses = CustomerProfile::addressSuggestions(_lookup->profile(), field(Field::Address)->text());
    if (addresses.empty()) {
        replaceContent(_addressSlot, nullptr);
    } else {
        auto *list = new CustomerSuggestionsList(CustomerSuggestionsList::Kind::Addresses, addresses);
        connect(list, &CustomerSuggestionsList::selected, this, [this](const Json &address) {
            const Json &text = jsonMember(address, "address");
            field(Field::Address)->setText(text.is_string() ? fromStd(text.get<std::string>()) : QString());
            refresh();
        });
        replaceContent(_addressSlot, list);
    }

    const std::optional<Json> &profile = _lookup->profile();
    // Unlike the lists, the summary is rebuilt only when the profile differs, since refresh() also
    // runs for changes that leave it alone.
    if (profile != _shownProfile) {
        _shownProfile = profile;
        replaceContent(_summarySlot, profile ? new CustomerProfileSummary(*profile, _strings) : nullptr);
    }

    // The keyboard: fields, the active field's tint and the built-in keyboard under the content.
    const auto active = _keyboard->activeField();
    QColor tint = Theme::primary();
    tint.setAlphaF(0.18f);
    for (int i = 0; i < 3; ++i) {
        const bool isActive = static_cast<int>(active) == i;
        // HexArgb keeps the alpha in the colour name; the default format would drop it and give a
        // solid background.
        _fields[i]->setStyleSheet(isActive ? u"QLineEdit { background: %1; }"_s.arg(tint.name(QColor::HexArgb)) : QString());
    }
    _modeButton->setSystemKeyboardChosen(_keyboard->useSystemKeyboard());
    const bool showMini = _keyboard->showMiniKeyboard() && !_keyboard->useSystemKeyboard();
    if (showMini) {
        const MiniKeyboardMode mode = _keyboard->numeric() ? MiniKeyboardMode::numeric : MiniKeyboardMode::text;
        TextController *controller = _controllers[static_cast<int>(active)].get();
        // Asks for the active field at each change, because this one keyboard is reused for all
        // fields; capturing the field active now would credit later typing to it.
        auto onChanged = [this](const QString &text) { textEdited(_keyboard->activeField(), text); };
        auto onSubmit = [this] { submit(); };
        // Made when first shown and kept afterwards, so later passes only switch its controller
        // and mode.
        if (!_mini) {
            _mini = new MiniKeyboard(controller, mode, onChanged, onSubmit, _keyboardArea);
            _mini->setObjectName(u"miniKeyboard"_s);
            auto *area = static_cast<QVBoxLayout *>(_keyboardArea->layout());
            area->addWidget(_mini);
            area->addStretch(1);
            // The area keeps the taller of the two layouts, so moving from the name to the phone
            // field does not move the dialog either.
            _mini->ensurePolished();
            int tallest = 0;
            for (const MiniKeyboardMode each : {MiniKeyboardMode::text, MiniKeyboardMode::numeric}) {
                _mini->setMode(each);
                tallest = std::max(tallest, _mini->sizeHint().height());
            }
            _mini->setMode(mode);
            // A tallest layout of 240, a divider of 3 and a spacing of 6 fix the area at 249.
            _keyboardArea->setFixedHeight(tallest + area->itemAt(0)->sizeHint().height() + area->spacing());
        } else {
            _mini->setController(controller);
            if (_mini->mode() != mode)
                _mini->setMode(mode);
        }
    }
    // Equal values mean the area's visibility is the opposite of what is wanted. Only then is the
    // height worked out again; if the keyboard stays open and just the field changes, scrolling to
    // it is enough.
    if (_keyboardArea->isHidden() == showMini) {
        _keyboardArea->setVisible(showMini);
        fitContentHeight();
    } else if (showMini && active != _typedInto) {
        showTypedField();
    }
    _typedInto = active;
}
