#pragma once

#include "core/json.h"
#include "data/local/setting_key.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

class DeviceBridge;
class HttpClientFactory;
class SettingsRepository;

// Which peripheral a device page sets up.
enum class DeviceKind { Scale, Scanner };

// How the bridge is polled; tests shorten these.
struct DeviceBridgeTiming
{
    std::chrono::milliseconds pollInterval{1000};
    // No connection within this time counts as a failure.
    std::chrono::milliseconds connectTimeout{2000};
    // A bridge that connects but never finishes its answer fails after this time, so a tick is
    // never held back for long by the request before it.
    std::chrono::milliseconds transferTimeout{5000};
};

// The rules of the scale and scanner pages: the five stored settings, each change written at
// once, the port suggestions and the reading polled from the network bridge while the page is open.
class DeviceSettingsController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceSettingsController)

public:
    static constexpr char16_t kUnavailable[] = u"indisponible";
    static constexpr char16_t kNoReading[] = u"—";
    static constexpr char16_t kPortsTested[] = u"Ports testés: ";

    // The bridge is asked through a DeviceBridge of `factory`, as the sales screen's scale reading.
    DeviceSettingsController(DeviceKind kind, SettingsRepository &settings, HttpClientFactory &factory,
                             DeviceBridgeTiming timing = {}, QObject *parent = nullptr);
    ~DeviceSettingsController() override;

    [[nodiscard]] DeviceKind kind() const { return _kind; }
    [[nodiscard]] bool isLoaded() const { return _loaded; }
    [[nodiscard]] bool isSearching() const { return _searching; }
    [[nodiscard]] bool isEnabled() const { return _enabled; }
    [[nodiscard]] const QString &brand() const { return _brand; }
    [[nodiscard]] const QString &mode() const { return _mode; }
    [[nodiscard]] const QString &port() const { return _port; }
    [[nodiscard]] const QString &bridgeUrl() const { return _bridgeUrl; }
    [[nodiscard]] const QString &reading() const { return _reading; }
    [[nodiscard]] bool isPolling() const { return _timer.isActive(); }
    // Its timeout is a poll's tick.
    [[nodiscard]] const QTimer &pollTimer() const { return _timer; }
    [[nodiscard]] bool isRequestInFlight() const;

    // The page's brands or profiles: stored value and the text shown (French fixed texts or keys
    // resolved by the page).
    [[nodiscard]] static QStringList brandValues(DeviceKind kind);
    [[nodiscard]] static QString endpoint(DeviceKind kind);
    // The 20 serial device names offered, USB adapters first.
    [[nodiscard]] static QStringList portCandidates();
    // The reading a bridge's answer gives, or none when it leaves the reading as it was.
    [[nodiscard]] static std::optional<QString> readingFrom(DeviceKind kind, const Json &body);

    // Loads the five settings, then polls every second.
    QCoro::Task<> load();
    QCoro::Task<> setEnabled(bool enabled);
    QCoro::Task<> setBrand(QString brand);
    QCoro::Task<> setMode(QString mode);
    QCoro::Task<> setPort(QString port);
    QCoro::Task<> setBridgeUrl(QString url);
    // Fills a blank port with the first candidate and gives the snack bar's text.
    QCoro::Task<QString> scanPorts();

    void startPolling();
    void stopPolling();
    // One poll now, as a timer tick would (does nothing while the previous one runs).
    void tick();

Q_SIGNALS:
    void changed();
    // A write that failed.
    void failed(const QString &error);

private:
    void _read(const Json &answer);
    QCoro::Task<> _store(std::function<QCoro::Task<void>()> write);
    // Stores `value` under the scale's key or the scanner's, as this page's device is.
    template<typename T>
    QCoro::Task<> _storeSetting(SettingKey<T> scaleKey, SettingKey<T> scannerKey, T value);
    void _setReading(const QString &reading);

    DeviceKind _kind;
    SettingsRepository &_settings;
    DeviceBridgeTiming _timing;
    DeviceBridge *_bridge;
    QTimer _timer;
    bool _loaded = false;
    bool _searching = false;
    bool _enabled = false;
    QString _brand;
    QString _mode = QStringLiteral("usb");
    QString _port;
    QString _bridgeUrl;
    QString _reading = QString::fromUtf16(kNoReading);
};
