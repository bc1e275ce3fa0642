#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class DeviceBridge;
class HttpClientFactory;

// Polls the scale bridge ("<bridge URL>/weight") while the sales screen is open and keeps the
// last weight read with the text of the weight banner. A poll still waiting is never doubled by
// the next tick: its answer may take at most transferTimeout, which stays below the period.
class ScaleReader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScaleReader)

public:
    static constexpr std::chrono::milliseconds defaultPeriod{1000};
    static constexpr std::chrono::milliseconds defaultConnectTimeout{2000};
    static constexpr std::chrono::milliseconds defaultTransferTimeout{900};
    // A weight outside this range (in the bridge's unit, either sign) reads as unavailable.
    static constexpr double maxWeight = 1.0e6;
    static const QString unavailableText;

    struct Reading
    {
        double weight = 0;
        QString text;
    };
    // What one answer's body says: a reading, nothing to change (an answer that is JSON but not
    // an object), or unavailable (unreadable, or a weight that is not a finite, sane number).
    enum class Verdict { Reading, Unchanged, Unavailable };
    struct Parsed
    {
        Verdict verdict = Verdict::Unavailable;
        Reading reading;
    };
    [[nodiscard]] static Parsed parse(const Json &answer);
    [[nodiscard]] static Parsed parse(const QByteArray &body);

    ScaleReader(HttpClientFactory &factory, QString bridgeUrl, QObject *parent = nullptr);
    ~ScaleReader() override;

    void setTimings(std::chrono::milliseconds period, std::chrono::milliseconds connectTimeout,
                    std::chrono::milliseconds transferTimeout);
    // The first poll one period after the start.
    void start();
    void stop();
    [[nodiscard]] bool isActive() const { return _timer.isActive(); }
    [[nodiscard]] bool isWaiting() const;
    // Requests sent since the start (one per tick that was not skipped).
    [[nodiscard]] int requestCount() const;

    [[nodiscard]] double weight() const { return _weight; }
    [[nodiscard]] const QString &weightText() const { return _text; }

    // One tick: skipped while the previous request still waits.
    void poll();

Q_SIGNALS:
    void changed();

private:
    void _apply(const Parsed &parsed);

    DeviceBridge *_bridge;
    QString _bridgeUrl;
    QTimer _timer;
    double _weight = 0;
    QString _text = QStringLiteral("—");
};
