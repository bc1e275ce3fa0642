/*
 * Polls an HTTP address on a timer and turns its JSON answers into a weight and a display text.
 * poll() starts a request when none is running, _fetch waits for it, parse() sorts the body into a
 * verdict, and _apply stores the result and emits changed(). A generation number ties each request
 * to the run that began it, so an answer that comes after stop() is dropped.
 */
#include "ui/sales/scale_reader.h"

#include "core/bounded_request.h"
#include "core/detached.h"
#include "core/http_client_factory.h"
#include "core/json.h"
#include "core/outside_json.h"


#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

const QString ScaleReader::unavailableText = u"indisponible"_s;

namespace {

// Strings come back without quotes and null as empty text; other values keep their JSON form, so
// 12 gives "12" and true gives "true".
QString scaleValueText(const Json &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return fromStd(value.get<std::string>());
    return fromStd(value.dump());
}

} // namespace

ScaleReader::Parsed ScaleReader::parse(const QByteArray &body)
{
    Parsed parsed;
    const Json answer = parseOutsideJson(body);
    if (answer.is_discarded())
        return parsed;
    // Valid JSON that is not an object, such as a bare 5, leaves weight and text alone and signals
    // nothing.
    if (!answer.is_object()) {
        parsed.verdict = Verdict::Unchanged;
        return parsed;
    }
    double weight = 0;
    const Json &value = jsonMember(answer, "weight");
    if (value.is_number()) {
        weight = value.get<double>();
    } else if (!value.is_null()) {
        // The text " 1.25 " reads as 1.25; text that is no number counts as 0, as null does.
        bool ok = false;
        const double read = scaleValueText(value).trimmed().toDouble(&ok);
        weight = ok ? read : 0;
    }
    if (!std::isfinite(weight) || std::fabs(weight) > maxWeight)
        return parsed;
    parsed.verdict = Verdict::Reading;
    parsed.reading.weight = weight;
    // A weight of 1.25 with unit "kg" and status "stable" reads "1.250 kg (stable)". Only the text
    // is rounded; reading.weight keeps its full value.
    parsed.reading.text = QString::number(weight, 'f', 3) + u' ' + scaleValueText(jsonMember(answer, "unit")) + u" ("_s
                          + scaleValueText(jsonMember(answer, "status")) + u')';
    return parsed;
}

ScaleReader::ScaleReader(HttpClientFactory &factory, QString bridgeUrl, QObject *parent)
    : QObject(parent), _client(factory.createHttpClient()), _url(std::move(bridgeUrl) + u"/weight"_s)
{
    _timer.setInterval(defaultPeriod);
    connect(&_timer, &QTimer::timeout, this, &ScaleReader::poll);
}

ScaleReader::~ScaleReader()
{
    stop();
}

void ScaleReader::setTimings(std::chrono::milliseconds period, std::chrono::milliseconds connectTimeout,
                             std::chrono::milliseconds transferTimeout)
{
    _timer.setInterval(period);
    _connectTimeout = connectTimeout;
    _transferTimeout = transferTimeout;
}

void ScaleReader::start()
{
    // The first poll comes one interval after this call, not at once.
    _timer.start();
}

void ScaleReader::stop()
{
    _timer.stop();
    // The generation moves before the abort, so a fetch that resumes because of it already sees
    // that it is outdated. Such a fetch returns without clearing _request, so it is cleared here;
    // otherwise poll() would go on skipping.
    ++_generation;
    if (BoundedRequest *request = std::exchange(_request, nullptr))
        request->abort();
}

void ScaleReader::poll()
{
    // A tick that finds a request still running is skipped, not queued.
    if (_request)
        return;
    const QUrl url(_url);
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s)) {
        // The check makes repeated ticks with an unusable address signal once.
        if (_text != unavailableText) {
            _text = unavailableText;
            Q_EMIT changed();
        }
        return;
    }
    ++_requests;
    // The coroutine gets its own copies of the client, address and limits, and a QPointer that
    // turns null if the reader is deleted during the wait.
    runDetached(_fetch(QPointer<ScaleReader>(this), _client, url, RequestLimits{_connectTimeout, _transferTimeout},
                       _generation));
}

QCoro::Task<> ScaleReader::_fetch(QPointer<ScaleReader> self, std::shared_ptr<HttpClient> client, QUrl url,
                                  RequestLimits limits, int generation)
{
    BoundedRequest request(client, client->request(url), "GET", limits);
    self->_request = &request;
    co_await request.finished();
    // Stopped meanwhile: the answer belongs to nobody.
    if (!self || self->_generation != generation)
        co_return;
    // _request points at a local of this coroutine, so it must be cleared before the coroutine
    // ends.
    self->_request = nullptr;
    // At most 65536 bytes are read, so a longer body reaches parse() cut short.
    self->_apply(request.succeeded() ? parse(request.reply().read(64 * 1024)) : Parsed());
}

void ScaleReader::_apply(const Parsed &parsed)
{
    switch (parsed.verdict) {
    case Verdict::Unchanged:
        return;
    case Verdict::Unavailable:
        // The weight keeps its last value: an item weighed meanwhile still takes it.
        _text = unavailableText;
        break;
    case Verdict::Reading:
        _weight = parsed.reading.weight;
        _text = parsed.reading.text;
        break;
    }
    Q_EMIT changed();
}
