/*
 * Polls a device bridge on a timer and turns each answer into a weight and a banner text. A
 * timeout runs poll(), which asks the bridge; the bridge's answered signal carries the JSON
 * through parse() into _apply(). Parsing is static and touches no state, so _apply() alone changes
 * the kept weight and text and emits changed().
 */
#include "till/scale_reader.h"

#include "core/device_bridge.h"
#include "core/outside_json.h"

#include <cmath>

using namespace Qt::StringLiterals;

const QString ScaleReader::unavailableText = u"indisponible"_s;

namespace {

QString scaleValueText(const Json &value)
{
    if (value.is_null())
        return {};
    // A string is returned as it is, because dump() would leave its JSON quotes in the banner
    // text.
    if (value.is_string())
        return fromStd(value.get<std::string>());
    return fromStd(value.dump());
}

} // namespace

ScaleReader::Parsed ScaleReader::parse(const QByteArray &body)
{
    return parse(parseOutsideJson(body));
}

ScaleReader::Parsed ScaleReader::parse(const Json &answer)
{
    // Parsed starts as Unavailable, so the bare returns below report that verdict.
    Parsed parsed;
    if (answer.is_discarded())
        return parsed;
    if (!answer.is_object()) {
        parsed.verdict = Verdict::Unchanged;
        return parsed;
    }
    double weight = 0;
    const Json &value = jsonMember(answer, "weight");
    if (value.is_number()) {
        weight = value.get<double>();
    } else if (!value.is_null()) {
        // A weight sent as text is accepted too: " 1.250 " is trimmed and read as 1.25.
        bool ok = false;
        const double read = scaleValueText(value).trimmed().toDouble(&ok);
        weight = ok ? read : 0;
    }
    // Comparing NaN with maxWeight gives false, so it needs the isfinite test. A weight of exactly
    // maxWeight, either sign, still passes.
    if (!std::isfinite(weight) || std::fabs(weight) > maxWeight)
        return parsed;
    parsed.verdict = Verdict::Reading;
    parsed.reading.weight = weight;
    // With weight 1.25, unit "kg" and status "stable" the text is "1.250 kg (stable)".
    parsed.reading.text = QString::number(weight, 'f', 3) + u' ' + scaleValueText(jsonMember(answer, "unit")) + u" ("_s
                          + scaleValueText(jsonMember(answer, "status")) + u')';
    return parsed;
}

ScaleReader::ScaleReader(HttpClientFactory &factory, QString bridgeUrl, QObject *parent)
    : QObject(parent),
      _bridge(new DeviceBridge(factory, u"/weight"_s, RequestLimits{defaultConnectTimeout, defaultTransferTimeout},
                               this)),
      _bridgeUrl(std::move(bridgeUrl))
{
    _timer.setInterval(defaultPeriod);
    connect(&_timer, &QTimer::timeout, this, &ScaleReader::poll);
    connect(_bridge, &DeviceBridge::answered, this, [this](const Json &answer) { _apply(parse(answer)); });
}

ScaleReader::~ScaleReader()
{
    // The bridge is a child object, deleted by the QObject base only after _timer is destroyed, so
    // both are stopped here while they still exist.
    stop();
}

void ScaleReader::setTimings(std::chrono::milliseconds period, std::chrono::milliseconds connectTimeout,
                             std::chrono::milliseconds transferTimeout)
{
    _timer.setInterval(period);
    _bridge->setLimits(RequestLimits{connectTimeout, transferTimeout});
}

void ScaleReader::start()
{
    _timer.start();
}

void ScaleReader::stop()
{
    _timer.stop();
    _bridge->cancel();
}

bool ScaleReader::isWaiting() const
{
    return _bridge->isWaiting();
}

int ScaleReader::requestCount() const
{
    return _bridge->requestCount();
}

void ScaleReader::poll()
{
    _bridge->ask(_bridgeUrl);
}

void ScaleReader::_apply(const Parsed &parsed)
{
    switch (parsed.verdict) {
    case Verdict::Unchanged:
        return;
    case Verdict::Unavailable:
        // The weight keeps its last value: an item weighed meanwhile still takes it.
        if (_text == unavailableText)
            return;
        _text = unavailableText;
        break;
    case Verdict::Reading:
        _weight = parsed.reading.weight;
        _text = parsed.reading.text;
        break;
    }
    // Each reading emits, even when the weight is the same; repeated unavailable answers emit
    // once.
    Q_EMIT changed();
}
