/*
 * Builds a scrollable form of print settings and keeps it in step with a controller that holds the
 * values. _build() creates the widgets once and wires user edits to the controller; _render()
 * copies the form, the texts and the busy, scanning and queue states back into them. A redraw
 * follows each change signal of the controller and each retranslate() call, so it can arrive while
 * somebody is typing. Widgets are therefore only overwritten where their content differs, and
 * _rendering keeps a redraw from being taken for an edit. Loading, scanning and saving are
 * coroutines started detached, whose results come back through the controller.
 */
#include "printer_settings_screen.h"

#include "ui/widgets/segmented_choice.h"
#include "printer_settings_server_list.h"
#include "ui/kit/switch_row.h"
#include "ui/kit/waiting_page.h"
#include "ui/settings/settings_page_frame.h"

#include "core/detached.h"
#include "providers.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/overlay_prompter.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/theme.h"
#include "ui/routes.h"
#include "ui/widgets/field_keyboard.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kRefresh = u"Actualiser"_s;
const QString kBluetoothPrinter = u"Imprimante Bluetooth"_s;
const QString kBluetoothAddress = u"Adresse MAC Bluetooth"_s;
const QString kBluetoothHint = u"AA:BB:CC:DD:EE:FF"_s;
const QString kHostHint = u"192.168.1.50"_s;
const QString kRestaurantPrinters = u"Imprimantes du restaurant"_s;

// The print icon carrying the number of jobs still to print on its corner; the plain icon at 0.
QIcon queueIcon(int waiting, QSize *size)
{
    // Sizes are in logical pixels. The room for the badge is reserved even at 0, so the icon need
    // not change size when the first job arrives.
    constexpr int glyph = 24;
    constexpr int badgeHeight = 20;
    const QString text = QString::number(waiting);
    const QFont font = Theme::font(Theme::detailSize, QFont::Bold);
    // At least as wide as it is high, so a single narrow digit sits in a circle; longer numbers
    // get 4 pixels on either side and stretch it into a pill. Text 22 pixels wide gives a badge of
    // 30 by 20 and an icon of 41 by 34.
    const int badgeWidth = std::max(badgeHeight, QFontMetrics(font).horizontalAdvance(text) + 8);
    *size = QSize(glyph + badgeWidth / 2 + 2, glyph + badgeHeight / 2);
    // Twice the logical size with a matching pixel ratio, so the icon stays sharp on dense screens
    // while the drawing below keeps using logical coordinates.
    QPixmap canvas(*size * 2);
    canvas.setDevicePixelRatio(2);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    // The glyph starts half a badge height down, which leaves the upper half of the badge above
    // it.
    painter.drawPixmap(0, badgeHeight / 2, Icons::pixmap(Icon::Print, Theme::primary(), glyph, Qt::LeftToRight, 2));
    if (waiting > 0) {
        // Aligned to the right edge: a badge 20 wide on an icon 36 wide starts at 16 and covers
        // the last 8 pixels of the glyph.
        const QRectF badge(size->width() - badgeWidth, 0, badgeWidth, badgeHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::toneBackground(Theme::Tone::Error));
        painter.drawRoundedRect(badge, badgeHeight / 2.0, badgeHeight / 2.0);
        painter.setPen(Theme::toneText(Theme::Tone::Error));
        painter.setFont(font);
        painter.drawText(badge, Qt::AlignCenter, text);
    }
    // Painting has to end before the pixmap is handed to the icon, which shares its data.
    painter.end();
    return QIcon(canvas);
}

void setComboValue(QComboBox *combo, const QString &value)
{
    // A value that is not in the list gives index -1, which leaves the combo without a selection
    // instead of showing a wrong one. Setting the index from code does not emit activated, so the
    // handlers wired in _build() do not run.
    combo->setCurrentIndex(combo->findData(value));
}

// Refills only when the entries changed, so a list open under the finger stays open when the
// page is redrawn (the print queue badge redraws it at any time).
void setComboItems(QComboBox *combo, const QList<QPair<QString, QString>> &items)
{
    // Both the values and the visible texts are compared, so a change of language refills the list
    // even though the values stay the same. The loop stops at the first difference.
    bool same = combo->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i)
        same = combo->itemData(i).toString() == items.at(i).first && combo->itemText(i) == items.at(i).second;
    if (same)
        return;
    // Refilling loses the selection, so callers set the value again afterwards with
    // setComboValue().
    combo->clear();
    for (const auto &[value, text] : items)
        combo->addItem(text, value);
}

QPlainTextEdit *multiLineField(QWidget *parent, const QString &name)
{
    auto *field = new QPlainTextEdit(parent);
    field->setObjectName(name);
    // Tab moves on to the next field instead of inserting a tab character into the printed text.
    field->setTabChangesFocus(true);
    const int line = field->fontMetrics().lineSpacing();
    // Room for three lines plus 16 pixels for the frame and margins: a line spacing of 18 gives a
    // height of 70. Longer text scrolls inside the field.
    field->setFixedHeight(line * 3 + 16);
    return field;
}

} // namespace

PrinterSettingsScreen::PrinterSettingsScreen(ServiceContainer &services, PrinterSettingsDeps deps, QWidget *parent)
    : Page(parent), _services(services)
{
    setObjectName(u"printer_settings_screen"_s);
    // A caller may supply its own prompter; otherwise the screen creates one and owns it. This
    // must happen before deps is moved into the controller's services below.
    if (!deps.prompter) {
        _ownPrompter = std::make_unique<OverlayPrompter>(this);
        deps.prompter = _ownPrompter.get();
    }
    _controller = new PrinterSettingsController(PrinterSettingsServices::of(services, std::move(deps)), this);
    // The widgets must exist before the changed signal is connected, because _render() uses their
    // pointers without checking them.
    _build();
    connect(_controller, &PrinterSettingsController::changed, this, [this] { _render(); });
    connect(_controller, &PrinterSettingsController::notice, this,
            [this](const QString &message, PrinterSettingsController::NoticeKind kind) {
                // The messenger is looked up for each notice, not kept, and a notice that finds
                // none is dropped.
                SnackBarMessenger *messenger = SnackBarMessenger::of(this);
                if (!messenger)
                    return;
                if (kind == PrinterSettingsController::NoticeKind::Dismissible)
                    showDismissibleSnackBar(messenger, _services.strings().close(), message);
                else
                    messenger->showSnackBar(message);
            });
    // Fills in the texts and picks the page for the controller's current state, so the screen is
    // complete before any loading has begun.
    _render();
    _controller->watchQueue();
    // Queued, so loading starts from the event loop once the constructor has returned and the
    // caller can finish setting up the page. With this as context, the call is dropped if the
    // screen is destroyed first.
    QMetaObject::invokeMethod(this, [this] { _start(_controller->load()); }, Qt::QueuedConnection);
}

PrinterSettingsScreen::~PrinterSettingsScreen() = default;

// Used for the actions whose coroutine returns nothing. A QCoro::Task can only be moved, so it is
// taken by value and passed on.
void PrinterSettingsScreen::_start(QCoro::Task<> task)
{
    runDetached(std::move(task));
}

// Creates the label without text; _render() supplies it in the current language. The layout must
// already be installed on a widget, since that widget becomes the parent.
QLabel *PrinterSettingsScreen::_heading(QVBoxLayout *layout, const QString &name)
{
    QLabel *label = PlainLabel::create({}, layout->parentWidget(), name);
    Theme::setTextRole(label, Theme::TextRole::Title);
    label->setWordWrap(true);
    layout->addSpacing(12);
    layout->addWidget(label);
    return label;
}

// Adds a caption and the combo below it, returning the caption through label so that _render() can
// translate it. Its object name is derived from the combo's: printer_language gets
// printer_language_label.
QComboBox *PrinterSettingsScreen::_combo(QVBoxLayout *layout, const QString &name, QLabel **label)
{
    *label = PlainLabel::create({}, layout->parentWidget(), name + u"_label"_s);
    (*label)->setWordWrap(true);
    Theme::setTextRole(*label, Theme::TextRole::Detail);
    auto *combo = new QComboBox(layout->parentWidget());
    combo->setObjectName(name);
    combo->setMinimumHeight(Theme::minimumTouchTarget);
    layout->addWidget(*label);
    layout->addWidget(combo);
    return combo;
}

// Runs once, from the constructor. The order in which widgets are added to body is their order on
// the screen; most texts stay empty until _render().
void PrinterSettingsScreen::_build()
{
    const SettingsPageFrame frame = buildSettingsPageFrame(this);
    QVBoxLayout *layout = frame.layout;
    _bar = frame.bar;

    _stack = new QStackedWidget(this);
    // The waiting page takes index 0 and the form, added further down, index 1. _render() selects
    // them by number, so this order must be kept.
    _stack->addWidget(buildWaitingPage(_stack, u"printer_settings_progress"_s));

    auto *scroll = new QScrollArea(_stack);
    scroll->setObjectName(u"printer_settings_list"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    KineticScroll::enable(scroll);
    auto *content = new QWidget(scroll);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(16, 8, 16, 24);
    body->setSpacing(8);
    scroll->setWidget(content);
    _stack->addWidget(scroll);
    layout->addWidget(_stack, 1);

    _methodsHeading = _heading(body, u"printer_methods_heading"_s);
    _receiptPrinting = new SwitchRow(Icon::Receipt, content, u"printer_receipt_printing"_s);
    _preview = new SwitchRow(Icon::Visibility, content, u"printer_preview"_s);
    _serverLayout = new SwitchRow(Icon::Dns, content, u"printer_server_layout"_s);
    for (SwitchRow *row : {_receiptPrinting, _preview, _serverLayout})
        body->addWidget(row);
    // The switch already shows its new state, so the handler stores it in the form and asks for no
    // redraw. The other two switches work the same way.
    connect(_receiptPrinting, &SwitchRow::toggledByUser, this,
            [this](bool on) { _controller->form().receiptPrinting = on; });
    connect(_preview, &SwitchRow::toggledByUser, this,
            [this](bool on) { _controller->form().previewBeforePrinting = on; });
    connect(_serverLayout, &SwitchRow::toggledByUser, this,
            [this](bool on) { _controller->form().serverLayout = on; });
    _receiptMode = _combo(body, u"printer_receipt_mode"_s, &_receiptModeLabel);
    // The activated signal comes only from a choice made by the user, so selecting a value in
    // _render() does not write back into the form.
    connect(_receiptMode, &QComboBox::activated, this, [this](int index) {
        const QString value = _receiptMode->itemData(index).toString();
        // An entry without a value falls back to "direct", so the form never receives an empty
        // mode from here; the preparation mode below falls back to "local" instead.
        _controller->form().receiptPrintMode = value.isEmpty() ? u"direct"_s : value;
    });
    _preparationMode = _combo(body, u"printer_preparation_mode"_s, &_preparationModeLabel);
    connect(_preparationMode, &QComboBox::activated, this, [this](int index) {
        const QString value = _preparationMode->itemData(index).toString();
        _controller->form().preparationPrintMode = value.isEmpty() ? u"local"_s : value;
    });

    _connectionHeading = _heading(body, u"printer_connection_heading"_s);
    _connection = new SegmentedChoice(content, u"printer_connection"_s);
    body->addWidget(_connection);
    // Goes through the controller instead of writing the form directly, because the choice also
    // decides which of the three boxes below is visible, and _render() works that out.
    connect(_connection, &SegmentedChoice::picked, this,
            [this](const QString &value) { _controller->setConnection(value); });

    // USB: the spooler's printers, or a free field when it lists none.
    _usbBox = new QWidget(content);
    auto *usb = new QVBoxLayout(_usbBox);
    usb->setContentsMargins(0, 0, 0, 0);
    _usbLabel = PlainLabel::create({}, _usbBox, u"printer_windows_label"_s);
    Theme::setTextRole(_usbLabel, Theme::TextRole::Detail);
    usb->addWidget(_usbLabel);
    auto *usbRow = new QHBoxLayout();
    _usbField = new QLineEdit(_usbBox);
    _usbField->setObjectName(u"printer_windows_field"_s);
    _usbField->setMinimumHeight(Theme::minimumTouchTarget);
    FieldKeyboard::attach(_usbField);
    // The textEdited signal is not emitted by setText(), so filling the field in _render() cannot
    // come back as an edit. The other single-line fields rely on the same rule.
    connect(_usbField, &QLineEdit::textEdited, this,
            [this](const QString &text) { _controller->form().windowsPrinter = text; });
    _usbList = new QComboBox(_usbBox);
    _usbList->setObjectName(u"printer_windows_list"_s);
    _usbList->setMinimumHeight(Theme::minimumTouchTarget);
    // The list and the free field write the same form value; _render() shows only one of them at a
    // time.
    connect(_usbList, &QComboBox::activated, this,
            [this](int index) { _controller->form().windowsPrinter = _usbList->itemData(index).toString(); });
    _usbRefresh = iconButton(Icon::Refresh, QString(), _usbBox, u"printer_windows_refresh"_s);
    connect(_usbRefresh, &QToolButton::clicked, this, [this] { _start(_controller->refreshPrinters()); });
    usbRow->addWidget(_usbField, 1);
    usbRow->addWidget(_usbList, 1);
    usbRow->addWidget(_usbRefresh);
    usb->addLayout(usbRow);
    _usbEmpty = PlainLabel::create({}, _usbBox, u"printer_windows_empty"_s);
    _usbEmpty->setWordWrap(true);
    Theme::setTextRole(_usbEmpty, Theme::TextRole::Detail);
    usb->addWidget(_usbEmpty);
    body->addWidget(_usbBox);

    // Bluetooth: only a stored connection shows it.
    _bluetoothBox = new QWidget(content);
    auto *bluetooth = new QVBoxLayout(_bluetoothBox);
    bluetooth->setContentsMargins(0, 0, 0, 0);
    // These captions are fixed texts, not taken from the translated strings, so they are set here
    // once and _render() leaves them alone.
    _bluetoothLabel = PlainLabel::create(kBluetoothPrinter, _bluetoothBox, u"printer_bluetooth_label"_s);
    Theme::setTextRole(_bluetoothLabel, Theme::TextRole::Detail);
    bluetooth->addWidget(_bluetoothLabel);
    auto *bluetoothRow = new QHBoxLayout();
    _bluetoothList = new QComboBox(_bluetoothBox);
    _bluetoothList->setObjectName(u"printer_bluetooth_list"_s);
    _bluetoothList->setMinimumHeight(Theme::minimumTouchTarget);
    _bluetoothList->setAccessibleName(kBluetoothPrinter);
    connect(_bluetoothList, &QComboBox::activated, this, [this](int index) {
        _controller->pickBluetooth(_bluetoothList->itemData(index).toString());
    });
    _bluetoothScan = iconButton(Icon::Refresh, kRefresh, _bluetoothBox, u"printer_bluetooth_scan"_s);
    connect(_bluetoothScan, &QToolButton::clicked, this, [this] { _start(_controller->scanBluetooth()); });
    bluetoothRow->addWidget(_bluetoothList, 1);
    bluetoothRow->addWidget(_bluetoothScan);
    bluetooth->addLayout(bluetoothRow);
    _bluetoothAddressLabel = PlainLabel::create(kBluetoothAddress, _bluetoothBox, u"printer_bluetooth_address_label"_s);
    Theme::setTextRole(_bluetoothAddressLabel, Theme::TextRole::Detail);
    bluetooth->addWidget(_bluetoothAddressLabel);
    _bluetoothAddress = new QLineEdit(_bluetoothBox);
    _bluetoothAddress->setObjectName(u"printer_bluetooth_address"_s);
    _bluetoothAddress->setPlaceholderText(kBluetoothHint);
    _bluetoothAddress->setAccessibleName(kBluetoothAddress);
    _bluetoothAddress->setMinimumHeight(Theme::minimumTouchTarget);
    FieldKeyboard::attach(_bluetoothAddress);
    connect(_bluetoothAddress, &QLineEdit::textEdited, this,
            [this](const QString &text) { _controller->form().bluetoothAddress = text; });
    bluetooth->addWidget(_bluetoothAddress);
    body->addWidget(_bluetoothBox);

    // Network: host, the scan, and the port behind its own button.
    _networkBox = new QWidget(content);
    auto *network = new QVBoxLayout(_networkBox);
    network->setContentsMargins(0, 0, 0, 0);
    _hostLabel = PlainLabel::create({}, _networkBox, u"printer_host_label"_s);
    Theme::setTextRole(_hostLabel, Theme::TextRole::Detail);
    network->addWidget(_hostLabel);
    auto *hostRow = new QHBoxLayout();
    _host = new QLineEdit(_networkBox);
    _host->setObjectName(u"printer_host"_s);
    _host->setPlaceholderText(kHostHint);
    // The hints only steer an input method such as an on-screen keyboard; they do not filter what
    // a hardware keyboard types.
    _host->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    _host->setMinimumHeight(Theme::minimumTouchTarget);
    FieldKeyboard::attach(_host);
    connect(_host, &QLineEdit::textEdited, this, [this](const QString &text) { _controller->form().host = text; });
    _networkScan = iconButton(Icon::Search, kRefresh, _networkBox, u"printer_network_scan"_s);
    connect(_networkScan, &QToolButton::clicked, this, [this] { _start(_controller->scanNetwork()); });
    _portToggle = iconButton(Icon::Settings, QString(), _networkBox, u"printer_port_toggle"_s);
    connect(_portToggle, &QToolButton::clicked, this, [this] { _controller->togglePort(); });
    hostRow->addWidget(_host, 1);
    hostRow->addWidget(_networkScan);
    hostRow->addWidget(_portToggle);
    network->addLayout(hostRow);
    _portLabel = PlainLabel::create({}, _networkBox, u"printer_port_label"_s);
    Theme::setTextRole(_portLabel, Theme::TextRole::Detail);
    network->addWidget(_portLabel);
    _port = new QLineEdit(_networkBox);
    _port->setObjectName(u"printer_port"_s);
    // Limits typing to at most five digits and allows an empty field. It bounds the length, not
    // the value: 99999 passes as well. The field is the validator's parent and deletes it.
    _port->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,5}"_s), _port));
    _port->setInputMethodHints(Qt::ImhDigitsOnly);
    _port->setMinimumHeight(Theme::minimumTouchTarget);
    FieldKeyboard::attach(_port, FieldKeyboard::Keys::Digits);
    connect(_port, &QLineEdit::textEdited, this, [this](const QString &text) { _controller->form().port = text; });
    network->addWidget(_port);
    body->addWidget(_networkBox);

    _widthHeading = _heading(body, u"printer_width_heading"_s);
    _width = new SegmentedChoice(content, u"printer_width"_s);
    // The captions are the same in every language, so the segments are set once here and _render()
    // only selects one of them.
    _width->setSegments({{u"80"_s, u"80 mm"_s}, {u"58"_s, u"58 mm"_s}});
    body->addWidget(_width);
    // Segment values are strings while the form holds a number: picking "58" passes 58 to the
    // controller, and _render() turns 58 back into "58" to select the segment.
    connect(_width, &SegmentedChoice::picked, this,
            [this](const QString &value) { _controller->setWidth(value.toLongLong()); });
    _openDrawer = new SwitchRow(Icon::PointOfSale, content, u"printer_open_drawer"_s);
    body->addWidget(_openDrawer);
    connect(_openDrawer, &SwitchRow::toggledByUser, this,
            [this](bool on) { _controller->form().openDrawer = on; });
    _language = _combo(body, u"printer_language"_s, &_languageLabel);
    // Each language is named in itself, whatever the language of the screen, so this list needs no
    // refill in _render().
    setComboItems(_language, {{u"fr"_s, u"Français"_s}, {u"ar"_s, u"العربية"_s}, {u"en"_s, u"English"_s},
                              {u"es"_s, u"Español"_s}});
    connect(_language, &QComboBox::activated, this, [this](int index) {
        const QString value = _language->itemData(index).toString();
        _controller->form().printLanguage = value.isEmpty() ? u"fr"_s : value;
    });

    _customizationHeading = _heading(body, u"printer_customization_heading"_s);
    // Builds one text area with its caption, hint and counter, for the header and the footer
    // alike. The member pointer says which text of the form the area edits.
    const auto addText = [&](const QString &name, QLabel **label, QPlainTextEdit **field, QLabel **hint,
                             QLabel **count, QString PrinterSettingsForm::*member) {
        *label = PlainLabel::create({}, content, name + u"_label"_s);
        Theme::setTextRole(*label, Theme::TextRole::Detail);
        *field = multiLineField(content, name);
        FieldKeyboard::attach(*field);
        *hint = PlainLabel::create({}, content, name + u"_hint"_s);
        (*hint)->setWordWrap(true);
        Theme::setTextRole(*hint, Theme::TextRole::Detail);
        *count = PlainLabel::create({}, content, name + u"_count"_s);
        Theme::setTextRole(*count, Theme::TextRole::Detail);
        body->addWidget(*label);
        body->addWidget(*field);
        auto *under = new QHBoxLayout();
        under->addWidget(*hint, 1);
        under->addWidget(*count);
        body->addLayout(under);
        // The slot below runs long after this call has returned, so it captures these pointers by
        // value.
        QPlainTextEdit *edit = *field;
        QLabel *counter = *count;
        // Unlike textEdited on a line field, textChanged is also emitted when _render() sets the
        // text, which is why the slot checks _rendering before it stores anything.
        connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, counter, member] {
            QString text = edit->toPlainText();
            if (text.size() > PrinterSettingsForm::kMaxTextLength) {
                // Cut what a paste carried past the limit, keeping the cursor at the end.
                text = PrinterSettingsForm::limited(text);
                // Without the blocker, setPlainText() would enter this slot again from inside
                // itself. The counter and the form are brought up to date below, from the
                // shortened text.
                const QSignalBlocker blocker(edit);
                edit->setPlainText(text);
                edit->moveCursor(QTextCursor::End);
            }
            // The size counts UTF-16 units, not visible characters, so an emoji outside the basic
            // plane counts as 2.
            counter->setText(u"%1/%2"_s.arg(text.size()).arg(PrinterSettingsForm::kMaxTextLength));
            // During a redraw the form is the source and the field the target, so only the counter
            // is refreshed then.
            if (!_rendering)
                _controller->form().*member = text;
        });
    };
    addText(u"printer_header"_s, &_headerLabel, &_header, &_headerHint, &_headerCount, &PrinterSettingsForm::header);
    addText(u"printer_footer"_s, &_footerLabel, &_footer, &_footerHint, &_footerCount, &PrinterSettingsForm::footer);

    _save = Buttons::filled({}, content, u"printer_save"_s);
    connect(_save, &QPushButton::clicked, this, [this] {
        // The lambda captures nothing and takes the controller as a parameter: parameters are
        // copied into the coroutine's frame, while captures would vanish with the temporary lambda
        // at the first suspension. The wrapper also discards any result of save().
        runDetached([](PrinterSettingsController *controller) -> QCoro::Task<> {
            co_await controller->save();
        }(_controller));
    });
    body->addSpacing(8);
    body->addWidget(_save);

    _queue = Buttons::outlined({}, content, u"printer_queue"_s);
    connect(_queue, &QPushButton::clicked, this, [this] { _start(Routes::showPrintQueue(this, _services)); });
    body->addWidget(_queue);

    _serverHeading = _heading(body, u"printer_server_heading"_s);
    _serverPrinters = new PrinterSettingsServerList(*_controller, content);
    body->addWidget(_serverPrinters);
    // Takes up spare height on a tall screen, so the rows stay together at the top.
    body->addStretch(1);
}

void PrinterSettingsScreen::retranslate()
{
    // A full redraw is enough, because _render() sets the translated texts along with the values.
    _render();
}

void PrinterSettingsScreen::_render()
{
    // Stays set until the last line of this method. An early return in between would leave it on,
    // and from then on typing in the header or footer would no longer reach the form.
    _rendering = true;
    const AppStrings strings = _services.strings();
    const PrinterSettingsForm &form = _controller->form();
    _bar->setTitle(strings.printer());
    _bar->setBackText(strings.close());
    _stack->setCurrentIndex(_controller->isLoaded() ? 1 : 0);

    _methodsHeading->setText(strings.printMethods());
    _receiptPrinting->setTexts(strings.receiptPrinting(), strings.receiptPrintingHint());
    _receiptPrinting->setChecked(form.receiptPrinting);
    _preview->setTexts(strings.previewBeforePrinting());
    _preview->setChecked(form.previewBeforePrinting);
    _serverLayout->setTexts(strings.importedServerLayout(), strings.appliesServerLayout());
    _serverLayout->setChecked(form.serverLayout);
    _receiptModeLabel->setText(strings.receiptTicket());
    _receiptMode->setAccessibleName(strings.receiptTicket());
    // The entries come first and the value second, here and for the combos below, since a refill
    // loses the selection.
    setComboItems(_receiptMode, {{u"direct"_s, strings.printDirectLocal()}, {u"agent"_s, strings.printViaAgent()}});
    setComboValue(_receiptMode, form.receiptPrintMode);
    _preparationModeLabel->setText(strings.preparationTicket());
    _preparationMode->setAccessibleName(strings.preparationTicket());
    setComboItems(_preparationMode, {{u"auto"_s, strings.printAutoServer()},
                                     {u"local"_s, strings.printDirectLocal()},
                                     {u"direct"_s, strings.printDirectServer()},
                                     {u"agent"_s, strings.printViaAgent()}});
    setComboValue(_preparationMode, form.preparationPrintMode);

    _connectionHeading->setText(strings.printerConnection());
    // Only two connections are offered. A stored "bluetooth" matches neither segment, yet its box
    // is still shown below.
    _connection->setSegments({{u"usb"_s, strings.printerUsb()}, {u"network"_s, strings.printerNetwork()}});
    _connection->setValue(form.connection);
    const bool usb = form.connection == u"usb"_s;
    const bool bluetooth = form.connection == u"bluetooth"_s;
    _usbBox->setVisible(usb);
    _bluetoothBox->setVisible(bluetooth);
    // Network is the fallback: any value other than "usb" or "bluetooth", an empty one included,
    // shows this box, so exactly one of the three is visible.
    _networkBox->setVisible(!usb && !bluetooth);

    const QStringList spooler = _controller->spoolerPrinters();
    _usbLabel->setText(strings.printerWindowsName());
    _usbField->setAccessibleName(strings.printerWindowsName());
    _usbList->setAccessibleName(strings.printerWindowsName());
    setIconButtonText(_usbRefresh, strings.refresh());
    // With no printer in the spooler's list, the name is typed by hand and a note says that none
    // was found; otherwise the combo replaces both.
    _usbField->setVisible(spooler.isEmpty());
    _usbEmpty->setVisible(spooler.isEmpty());
    _usbEmpty->setText(strings.printerNoPrinters());
    _usbList->setVisible(!spooler.isEmpty());
    // Only a differing text is set, because setText() moves the cursor to the end and drops the
    // selection. A redraw in the middle of typing finds the same text and leaves the cursor alone;
    // the other fields do likewise.
    if (_usbField->text() != form.windowsPrinter)
        _usbField->setText(form.windowsPrinter);
    QList<QPair<QString, QString>> usbItems;
    for (const QString &name : PrinterSettingsController::usbChoices(form.windowsPrinter, spooler))
        usbItems.append({name, name});
    setComboItems(_usbList, usbItems);
    // The lookup uses the trimmed name, so a stored "Ticket " selects the entry "Ticket".
    setComboValue(_usbList, form.windowsPrinter.trimmed());

    QList<QPair<QString, QString>> bluetoothItems;
    // A printer found without an address is listed with an empty value.
    for (const DiscoveredPrinter &printer : _controller->bluetoothPrinters())
        bluetoothItems.append({printer.address.value_or(QString()), printer.name});
    setComboItems(_bluetoothList, bluetoothItems);
    // An address typed by hand that matches no listed printer leaves the list unselected, while
    // the field below still shows it.
    setComboValue(_bluetoothList, form.bluetoothAddress);
    // One scanning state serves both searches, so either scan disables both buttons and turns
    // their icons into an hourglass until it ends.
    _bluetoothScan->setEnabled(!_controller->isScanning());
    _bluetoothScan->setIcon(iconFor(_controller->isScanning() ? Icon::HourglassEmpty : Icon::Refresh,
                                    Theme::onSurface(), 24));
    if (_bluetoothAddress->text() != form.bluetoothAddress)
        _bluetoothAddress->setText(form.bluetoothAddress);

    _hostLabel->setText(strings.printerHost());
    _host->setAccessibleName(strings.printerHost());
    if (_host->text() != form.host)
        _host->setText(form.host);
    _networkScan->setEnabled(!_controller->isScanning());
    _networkScan->setIcon(iconFor(_controller->isScanning() ? Icon::HourglassEmpty : Icon::Search,
                                  Theme::onSurface(), 24));
    setIconButtonText(_portToggle, strings.printerPort());
    _portLabel->setText(strings.printerPort());
    _port->setAccessibleName(strings.printerPort());
    // Hiding the port affects only the display: the field is still filled from the form below.
    _portLabel->setVisible(_controller->isPortShown());
    _port->setVisible(_controller->isPortShown());
    if (_port->text() != form.port)
        _port->setText(form.port);

    _widthHeading->setText(strings.printerWidth());
    _width->setValue(QString::number(form.widthMm));
    _openDrawer->setTexts(strings.openDrawer());
    _openDrawer->setChecked(form.openDrawer);
    _languageLabel->setText(strings.printLanguage());
    _language->setAccessibleName(strings.printLanguage());
    setComboValue(_language, form.printLanguage);

    _customizationHeading->setText(strings.receiptCustomization());
    _headerLabel->setText(strings.receiptHeader());
    _header->setAccessibleName(strings.receiptHeader());
    _headerHint->setText(strings.receiptHeaderHint());
    // As with the line fields, equal text is left alone: setPlainText() would send the cursor back
    // to the start and clear the undo history.
    if (_header->toPlainText() != form.header)
        _header->setPlainText(form.header);
    _footerLabel->setText(strings.receiptFooter());
    _footer->setAccessibleName(strings.receiptFooter());
    _footerHint->setText(strings.receiptFooterHint());
    if (_footer->toPlainText() != form.footer)
        _footer->setPlainText(form.footer);
    // Counted here too, because textChanged is not emitted when the text stays the same; an empty
    // header would otherwise show no counter at first.
    _headerCount->setText(u"%1/%2"_s.arg(_header->toPlainText().size()).arg(PrinterSettingsForm::kMaxTextLength));
    _footerCount->setText(u"%1/%2"_s.arg(_footer->toPlainText().size()).arg(PrinterSettingsForm::kMaxTextLength));

    Buttons::setPlainText(_save, strings.save());
    _save->setEnabled(!_controller->isBusy());
    // Whoever reached the settings is offered the queue here; only the menus ask for the right.
    Buttons::setPlainText(_queue, strings.printQueue());
    _queue->setEnabled(!_controller->isBusy());
    const int waiting = _controller->queueCount();
    // The number last drawn is kept as a property of the button, so the icon is painted again only
    // when it changes. The property is missing at first and differs from any number, so the first
    // redraw draws the icon even at 0.
    if (_queue->property("waiting") != waiting) {
        QSize size;
        _queue->setIcon(queueIcon(waiting, &size));
        _queue->setIconSize(size);
        _queue->setProperty("waiting", waiting);
        // The number exists only inside the picture, so it is repeated here for screen readers,
        // and left empty at 0.
        _queue->setAccessibleDescription(waiting > 0 ? QString::number(waiting) : QString());
    }

    _serverHeading->setText(kRestaurantPrinters);
    // The list does not listen to the controller itself, so each redraw has to be passed on from
    // here.
    _serverPrinters->render(strings);
    _rendering = false;
}
