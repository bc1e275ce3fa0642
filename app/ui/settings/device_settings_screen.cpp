/*
 * Builds one settings page that serves both the scale and the scanner, which differ in texts, icon
 * and brand list. The constructor creates the widgets once, mostly without texts; _render fills
 * them from the controller and runs again on each changed() and on retranslation. Edits travel the
 * other way, through controller setters started as detached tasks. The lists and text fields
 * listen to signals that Qt sends for user actions only, so what _render writes into them is not
 * stored again as an edit.
 */
#include "device_settings_screen.h"

#include "ui/kit/switch_row.h"
#include "ui/kit/waiting_page.h"
#include "ui/settings/settings_page_frame.h"

#include "core/detached.h"
#include "providers.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/theme.h"
#include "ui/widgets/field_keyboard.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// What differs between the two pages.
struct DeviceTexts
{
    QString title;
    QString switchTitle;
    QString switchSubtitle;
    Icon icon;
    // Stored value first, shown text second; fillCombo keeps the first as item data.
    QList<QPair<QString, QString>> brands;
    QString bridgeMode;
    QString portLabel;
    QString portHint;
    QString bridgeLabel;
    QString bridgeHint;
    QString readingPrefix;
};

// The fields are filled by position, so both lists below must keep the order of the struct. Texts
// not taken from the strings are fixed French and stay the same in each language.
DeviceTexts textsOf(DeviceKind kind, const AppStrings &strings)
{
    if (kind == DeviceKind::Scale)
        return {strings.usbScale(),
                strings.enableScale(),
                u"Caisse, scan et pesée (Aclas OS2X + autres marques)"_s,
                Icon::Scale,
                {{u"aclas_os2x"_s, u"Aclas OS2X (binaire)"_s}, {u"ascii_generic"_s, strings.genericAsciiScale()}},
                strings.networkBridge(),
                u"Port série"_s,
                u"/dev/ttyUSB0 ou COM3"_s,
                u"Adresse de la box / bridge"_s,
                u"http://192.168.1.60:8080"_s,
                u"Dernier poids (polling 1 s) : "_s};
    return {strings.barcodeScanner(),
            strings.enableScanner(),
            strings.scannerHint(),
            Icon::BarcodeScanner,
            {{u"hid_generic"_s, strings.genericHidScanner()}},
            strings.networkAgent(),
            u"Port / périphérique"_s,
            u"/dev/input/event3 ou scanner Bluetooth"_s,
            u"Adresse de la box / agent"_s,
            u"http://192.168.1.61:8080"_s,
            u"Dernier code scanné (polling 1 s) : "_s};
}

QLabel *fieldLabel(QWidget *parent, const QString &name)
{
    // Created empty, since _render sets the text; a language change then needs no new widget.
    QLabel *label = PlainLabel::create({}, parent, name);
    label->setWordWrap(true);
    Theme::setTextRole(label, Theme::TextRole::Detail);
    return label;
}

// Refills only when the entries changed: the reading redraws the page every second, and a list
// filled again would close under the finger.
void fillCombo(QComboBox *combo, const QList<QPair<QString, QString>> &items, const QString &value)
{
    // The counts are compared first, so the loop reads only entries that exist. Data and text are
    // both checked, because after a language change the text alone may differ.
    bool same = combo->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i)
        same = combo->itemData(i).toString() == items.at(i).first && combo->itemText(i) == items.at(i).second;
    if (!same) {
        combo->clear();
        for (const auto &[data, text] : items)
            combo->addItem(text, data);
    }
    // findData gives -1 for a value that is not in the list, which leaves the box with nothing
    // selected instead of a wrong entry.
    combo->setCurrentIndex(combo->findData(value));
}

} // namespace

DeviceSettingsScreen::DeviceSettingsScreen(ServiceContainer &services, DeviceKind kind, DeviceSettingsDeps deps,
                                           QWidget *parent)
    : Page(parent), _services(services)
{
    setObjectName(kind == DeviceKind::Scale ? u"scale_settings_screen"_s : u"scanner_settings_screen"_s);
    // The page is the parent, so the controller is deleted with it. Its coroutines guard
    // themselves against that.
    _controller = new DeviceSettingsController(kind, services.settings(), services.httpFactory(),
                                               deps.timing, this);

    const SettingsPageFrame frame = buildSettingsPageFrame(this);
    QVBoxLayout *layout = frame.layout;
    _bar = frame.bar;
    _stack = new QStackedWidget(this);
    // The waiting page takes index 0 and the scroll area added below takes index 1. _render
    // switches by these numbers, so the order of the two calls matters.
    _stack->addWidget(buildWaitingPage(_stack, u"device_settings_progress"_s));

    auto *scroll = new QScrollArea(_stack);
    // Lets the content follow the width of the viewport, so that long labels wrap.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(16, 8, 16, 24);
    body->setSpacing(8);
    scroll->setWidget(content);
    _stack->addWidget(scroll);
    layout->addWidget(_stack, 1);

    _enabled = new SwitchRow(kind == DeviceKind::Scale ? Icon::Scale : Icon::BarcodeScanner, content,
                             u"device_enabled"_s);
    body->addWidget(_enabled);
    connect(_enabled, &SwitchRow::toggledByUser, this, [this](bool on) { _start(_controller->setEnabled(on)); });

    _brandLabel = fieldLabel(content, u"device_brand_label"_s);
    _brand = new QComboBox(content);
    _brand->setObjectName(u"device_brand"_s);
    _brand->setMinimumHeight(Theme::minimumTouchTarget);
    body->addWidget(_brandLabel);
    body->addWidget(_brand);
    // activated comes only from a choice by the user, unlike currentIndexChanged, which a refill
    // in _render would also trigger.
    connect(_brand, &QComboBox::activated, this,
            [this](int index) { _start(_controller->setBrand(_brand->itemData(index).toString())); });

    _modeLabel = fieldLabel(content, u"device_mode_label"_s);
    _mode = new QComboBox(content);
    _mode->setObjectName(u"device_mode"_s);
    _mode->setMinimumHeight(Theme::minimumTouchTarget);
    body->addWidget(_modeLabel);
    body->addWidget(_mode);
    // The item data, such as usb or bridge, is stored and not the translated text, so a language
    // change leaves the setting valid.
    connect(_mode, &QComboBox::activated, this,
            [this](int index) { _start(_controller->setMode(_mode->itemData(index).toString())); });

    _portLabel = fieldLabel(content, u"device_port_label"_s);
    _port = new QLineEdit(content);
    _port->setObjectName(u"device_port"_s);
    _port->setMinimumHeight(Theme::minimumTouchTarget);
    FieldKeyboard::attach(_port);
    body->addWidget(_portLabel);
    body->addWidget(_port);
    // textEdited leaves out changes made by setText. Each edit starts its own write, without
    // waiting for a pause in typing.
    connect(_port, &QLineEdit::textEdited, this, [this](const QString &text) { _start(_controller->setPort(text)); });

    _searchPorts = Buttons::outlined({}, content, u"device_search_ports"_s);
    // The alignment keeps the button at its own width instead of stretching it across the page.
    body->addWidget(_searchPorts, 0, Qt::AlignLeading);
    connect(_searchPorts, &QPushButton::clicked, this, [this] {
        // The page and the controller are passed as arguments because the coroutine's frame keeps
        // those, while captures would end with the temporary lambda. After the wait the QPointer
        // tells whether the page still exists, and the controller is not used again.
        runDetached([](QPointer<DeviceSettingsScreen> self, DeviceSettingsController *controller) -> QCoro::Task<> {
            const QString message = co_await controller->scanPorts();
            if (!self || message.isEmpty())
                co_return;
            if (SnackBarMessenger *messenger = SnackBarMessenger::of(self))
                messenger->showSnackBar(message);
        }(QPointer<DeviceSettingsScreen>(this), _controller));
    });

    _bridgeLabel = fieldLabel(content, u"device_bridge_label"_s);
    _bridge = new QLineEdit(content);
    _bridge->setObjectName(u"device_bridge"_s);
    _bridge->setMinimumHeight(Theme::minimumTouchTarget);
    // These hints only shape the on-screen keyboard and do not check the text, so an incomplete
    // address still reaches the controller.
    _bridge->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    FieldKeyboard::attach(_bridge);
    body->addWidget(_bridgeLabel);
    body->addWidget(_bridge);
    connect(_bridge, &QLineEdit::textEdited, this,
            [this](const QString &text) { _start(_controller->setBridgeUrl(text)); });

    _reading = PlainLabel::create({}, content, u"device_reading"_s);
    _reading->setWordWrap(true);
    body->addSpacing(8);
    body->addWidget(_reading);
    // Takes the spare height, so the fields stay together at the top.
    body->addStretch(1);

    connect(_controller, &DeviceSettingsController::changed, this, [this] { _render(); });
    // The error text carried by the signal is left out: the user gets a general translated
    // message, and the controller has already logged the details.
    connect(_controller, &DeviceSettingsController::failed, this, [this] {
        if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
            messenger->showSnackBar(_services.strings().actionFailed());
    });
    // Nothing is loaded yet, so this first pass shows the progress view.
    _render();
    // Queued, so that loading starts from the event loop once construction is over. With the page
    // as context, Qt drops the call if the page is deleted before then.
    QMetaObject::invokeMethod(this, [this] { _start(_controller->load()); }, Qt::QueuedConnection);
}

DeviceSettingsScreen::~DeviceSettingsScreen() = default;

void DeviceSettingsScreen::_start(QCoro::Task<> task)
{
    // Nobody waits for the task here; the page learns of results through changed() and failed().
    runDetached(std::move(task));
}

void DeviceSettingsScreen::onClosed()
{
    // The page object can outlive its closing, so the timer is stopped here and not left to the
    // destructor.
    _controller->stopPolling();
}

void DeviceSettingsScreen::retranslate()
{
    _render();
}

void DeviceSettingsScreen::_render()
{
    // Fetched on each pass, so a new language is taken up without keeping any text in the page.
    const AppStrings strings = _services.strings();
    const DeviceTexts texts = textsOf(_controller->kind(), strings);
    const bool loaded = _controller->isLoaded();
    // Until the settings are read the page holds only the progress indicator.
    _bar->setVisible(loaded);
    _bar->setTitle(texts.title);
    _bar->setBackText(strings.close());
    _stack->setCurrentIndex(loaded ? 1 : 0);
    _enabled->setTexts(texts.switchTitle, texts.switchSubtitle);
    _enabled->setChecked(_controller->isEnabled());

    _brandLabel->setText(u"Marque / profil"_s);
    _brand->setAccessibleName(u"Marque / profil"_s);
    fillCombo(_brand, texts.brands, _controller->brand());
    _modeLabel->setText(u"Mode"_s);
    _mode->setAccessibleName(u"Mode"_s);
    // The first values are the stored ones. The controller's tick compares the mode with bridge,
    // so a different spelling here would end the polling requests.
    fillCombo(_mode,
              {{u"usb"_s, strings.usbNative()}, {u"bluetooth"_s, strings.bluetoothOs()}, {u"bridge"_s, texts.bridgeMode}},
              _controller->mode());
    _portLabel->setText(texts.portLabel);
    _port->setAccessibleName(texts.portLabel);
    _port->setPlaceholderText(texts.portHint);
    // Written only when it differs, because setText moves the cursor to the end and a redraw by a
    // new reading would disturb typing. Typed text is already equal here, as setPort updates the
    // controller before its first wait.
    if (_port->text() != _controller->port())
        _port->setText(_controller->port());
    Buttons::setPlainText(_searchPorts, strings.searchPorts());
    // Matches the guard in scanPorts, which ignores a second search. The empty icon removes the
    // hourglass once the search is over.
    _searchPorts->setEnabled(!_controller->isSearching());
    _searchPorts->setIcon(_controller->isSearching() ? iconFor(Icon::HourglassEmpty, Theme::primary(), 24) : QIcon());
    _bridgeLabel->setText(texts.bridgeLabel);
    _bridge->setAccessibleName(texts.bridgeLabel);
    _bridge->setPlaceholderText(texts.bridgeHint);
    // Guarded like the port field, to keep the cursor in place while an address is typed.
    if (_bridge->text() != _controller->bridgeUrl())
        _bridge->setText(_controller->bridgeUrl());
    // Prefix and reading share one label, for example "Dernier poids (polling 1 s) : 1.25 kg
    // (stable)". Before the first answer the dash follows the prefix.
    _reading->setText(texts.readingPrefix + _controller->reading());
}
