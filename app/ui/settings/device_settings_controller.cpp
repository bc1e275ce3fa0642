/*
 * Keeps a device page's five settings in memory, writes each edit to the repository and polls a
 * network bridge for the latest reading. load() fills the members and starts the timer; a tick
 * asks the bridge, and the answer comes back through _read. Setters change the member first and
 * store it afterwards, so the page can show the new value before the write ends, and a failed
 * write is reported but not undone.
 */
#include "device_settings_controller.h"

#include "core/device_bridge.h"
#include "data/local/settings_repository.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcDeviceSettings, "zanto.settings.device")

namespace {

QString jsonText(const Json &value)
{
    // A string is taken as it is, because dump() would put quotes around it. Other values give
    // their JSON form, so the number 1.25 becomes the text 1.25.
    if (value.is_string())
        return fromStd(value.get<std::string>());
    return fromStd(value.dump());
}

QString optionalText(const Json &value)
{
    return value.is_null() ? QString() : jsonText(value);
}

} // namespace

DeviceSettingsController::DeviceSettingsController(DeviceKind kind, SettingsRepository &settings,
                                                   HttpClientFactory &factory, DeviceBridgeTiming timing,
                                                   QObject *parent)
    : QObject(parent), _kind(kind), _settings(settings), _timing(timing),
      _bridge(new DeviceBridge(factory, endpoint(kind), RequestLimits{timing.connectTimeout, timing.transferTimeout},
                               this))
{
    // Stands in until load() brings the stored brand. constFirst needs a non-empty list, so
    // brandValues must keep at least one entry for each kind.
    _brand = brandValues(kind).constFirst();
    _timer.setInterval(_timing.pollInterval);
    connect(&_timer, &QTimer::timeout, this, &DeviceSettingsController::tick);
    connect(_bridge, &DeviceBridge::answered, this, &DeviceSettingsController::_read);
}

DeviceSettingsController::~DeviceSettingsController() = default;

QStringList DeviceSettingsController::brandValues(DeviceKind kind)
{
    // These values are stored and also serve as item data in the page's brand list, so both places
    // must spell them alike.
    return kind == DeviceKind::Scale ? QStringList{u"aclas_os2x"_s, u"ascii_generic"_s}
                                     : QStringList{u"hid_generic"_s};
}

QString DeviceSettingsController::endpoint(DeviceKind kind)
{
    return kind == DeviceKind::Scale ? u"/weight"_s : u"/scan"_s;
}

QStringList DeviceSettingsController::portCandidates()
{
    QStringList names;
    for (const QString &family : {u"ttyUSB"_s, u"ttyACM"_s})
        for (int digit = 0; digit <= 9; ++digit)
            names << u"/dev/"_s + family + QString::number(digit);
    return names;
}

std::optional<QString> DeviceSettingsController::readingFrom(DeviceKind kind, const Json &body)
{
    if (!body.is_object())
        return std::nullopt;
    if (kind == DeviceKind::Scale) {
        const Json &weight = jsonMember(body, "weight");
        // A weight of 1.25 with unit kg and status stable reads "1.25 kg (stable)". A null weight
        // shows the dash instead, and a null unit or status leaves its place blank.
        return (weight.is_null() ? QString::fromUtf16(kNoReading) : jsonText(weight)) + u' '
               + optionalText(jsonMember(body, "unit")) + u" ("_s + optionalText(jsonMember(body, "status"))
               + u')';
    }
    const Json &code = jsonMember(body, "code");
    // A null or empty code is no new scan, so the caller keeps the last one.
    if (code.is_null())
        return std::nullopt;
    const QString text = jsonText(code);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QCoro::Task<> DeviceSettingsController::load()
{
    // The page may close while the settings are read: only services that outlive it are used.
    QPointer<DeviceSettingsController> self(this);
    SettingsRepository &settings = _settings;
    const bool scale = _kind == DeviceKind::Scale;
    // The five values go into locals first and reach the members together after the last wait, so
    // the page never sees a half-loaded set.
    const bool enabled = co_await (scale ? settings.scaleEnabled() : settings.scannerEnabled());
    const QString brand = co_await (scale ? settings.scaleBrand() : settings.scannerBrand());
    const QString mode = co_await (scale ? settings.scaleMode() : settings.scannerMode());
    const QString port = co_await (scale ? settings.scalePort() : settings.scannerPort());
    const QString url = co_await (scale ? settings.scaleBridgeUrl() : settings.scannerBridgeUrl());
    if (!self)
        co_return;
    _enabled = enabled;
    _brand = brand;
    _mode = mode;
    _port = port;
    _bridgeUrl = url;
    // Set before changed(), because the page chooses between its progress view and its fields by
    // this flag.
    _loaded = true;
    Q_EMIT changed();
    startPolling();
}

// Runs one write and turns an exception into a log line and failed(), so a setter's caller does
// not get it. The function is taken by value and stays in this coroutine's frame until the write
// ends.
QCoro::Task<> DeviceSettingsController::_store(std::function<QCoro::Task<void>()> write)
{
    QPointer<DeviceSettingsController> self(this);
    try {
        co_await write();
    } catch (const std::exception &error) {
        qCWarning(lcDeviceSettings) << "store:" << error.what();
        if (self)
            Q_EMIT failed(QString::fromUtf8(error.what()));
    }
}

template<typename T>
QCoro::Task<> DeviceSettingsController::_storeSetting(SettingKey<T> scaleKey, SettingKey<T> scannerKey, T value)
{
    SettingsRepository *settings = &_settings;
    SettingKey<T> key = _kind == DeviceKind::Scale ? std::move(scaleKey) : std::move(scannerKey);
    // The lambda holds copies of the key and value and a plain repository pointer, so the write
    // does not depend on the controller staying alive.
    co_await _store([settings, key, value] { return settings->setValue(key, value); });
}

QCoro::Task<> DeviceSettingsController::setEnabled(bool enabled)
{
    _enabled = enabled;
    Q_EMIT changed();
    co_await _storeSetting(SettingKeys::scaleEnabled, SettingKeys::scannerEnabled, enabled);
}

QCoro::Task<> DeviceSettingsController::setBrand(QString brand)
{
    // Empty input is dropped without a write or a signal. The mode is treated the same way, while
    // the port and the address may be emptied.
    if (brand.isEmpty())
        co_return;
    _brand = brand;
    Q_EMIT changed();
    co_await _storeSetting(SettingKeys::scaleBrand, SettingKeys::scannerBrand, brand);
}

QCoro::Task<> DeviceSettingsController::setMode(QString mode)
{
    if (mode.isEmpty())
        co_return;
    _mode = mode;
    Q_EMIT changed();
    co_await _storeSetting(SettingKeys::scaleMode, SettingKeys::scannerMode, mode);
}

QCoro::Task<> DeviceSettingsController::setPort(QString port)
{
    // No changed() here: the text normally comes from the page's own field, which already shows
    // it. scanPorts emits the signal itself.
    _port = port;
    co_await _storeSetting(SettingKeys::scalePort, SettingKeys::scannerPort, port);
}

QCoro::Task<> DeviceSettingsController::setBridgeUrl(QString url)
{
    _bridgeUrl = url;
    co_await _storeSetting(SettingKeys::scaleBridgeUrl, SettingKeys::scannerBridgeUrl, url);
}

QCoro::Task<QString> DeviceSettingsController::scanPorts()
{
    // The empty text tells the page that a search is already running and there is nothing to show.
    if (_searching)
        co_return QString();
    QPointer<DeviceSettingsController> self(this);
    _searching = true;
    Q_EMIT changed();
    const QStringList candidates = portCandidates();
    // Only a blank port is filled; one already entered stays.
    if (_port.trimmed().isEmpty()) {
        _port = candidates.constFirst();
        Q_EMIT changed();
        co_await setPort(candidates.constFirst());
    }
    // Names the first four candidates, /dev/ttyUSB0 to /dev/ttyUSB3. It uses locals only, so the
    // text can be returned even if the controller was deleted during the write.
    const QString message = QString::fromUtf16(kPortsTested) + candidates.mid(0, 4).join(u", "_s);
    if (self) {
        _searching = false;
        Q_EMIT changed();
    }
    co_return message;
}

void DeviceSettingsController::startPolling()
{
    // The first request goes out one full interval after this call, not at once.
    _timer.start();
}

void DeviceSettingsController::stopPolling()
{
    _timer.stop();
}

void DeviceSettingsController::tick()
{
    const QString address = _bridgeUrl.trimmed();
    // The timer runs in every mode, but only an enabled device in bridge mode with an address is
    // asked. The members are read afresh here, so an edit counts from the next tick.
    if (!_enabled || _mode != u"bridge"_s || address.isEmpty())
        return;
    // A slow bridge is asked again only once it answered: requests never pile up.
    _bridge->ask(address);
}

bool DeviceSettingsController::isRequestInFlight() const
{
    return _bridge->isWaiting();
}

void DeviceSettingsController::_setReading(const QString &reading)
{
    // An unchanged reading emits nothing, which spares the page a redraw.
    if (reading == _reading)
        return;
    _reading = reading;
    Q_EMIT changed();
}

void DeviceSettingsController::_read(const Json &answer)
{
    // A discarded value holds no JSON. The fixed text replaces the old reading, so that it is not
    // taken for a current one.
    if (answer.is_discarded()) {
        _setReading(QString::fromUtf16(kUnavailable));
        return;
    }
    if (std::optional<QString> reading = readingFrom(_kind, answer))
        _setReading(*reading);
}
