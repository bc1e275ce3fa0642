#pragma once

#include "errors.h"
#include "json.h"

#include <QNetworkReply>

#include <optional>

// A failed HTTP exchange. The text names only method, path and status (or the kind of transport
// failure); the decoded error body stays available to callers that show its "message".
class HttpFailure final : public HttpError
{
public:
    HttpFailure(const QString &method, const QString &path, int status,
                QNetworkReply::NetworkError transportError, Json body, const QString &reason = {})
        : HttpError(method, path, status, reason), _transportError(transportError),
          _body(std::move(body))
    {
    }

    // Status 0: no response came (connection, TLS, proxy, time-out).
    [[nodiscard]] bool hasResponse() const noexcept { return status() > 0; }
    [[nodiscard]] QNetworkReply::NetworkError transportError() const noexcept { return _transportError; }
    [[nodiscard]] bool isTlsFailure() const noexcept
    {
        return _transportError == QNetworkReply::SslHandshakeFailedError;
    }
    [[nodiscard]] bool isTimeout() const noexcept
    {
        return _transportError == QNetworkReply::TimeoutError;
    }
    // The decoded response body (null when there was none or it was not JSON).
    [[nodiscard]] const Json &body() const noexcept { return _body; }
    // The body's "message" text when the body is an object that holds one.
    [[nodiscard]] std::optional<QString> serverMessage() const
    {
        if (_body.is_object()) {
            const auto it = _body.find("message");
            if (it != _body.end() && it->is_string())
                return fromStd(it->get<std::string>());
        }
        return std::nullopt;
    }

private:
    QNetworkReply::NetworkError _transportError;
    Json _body;
};
