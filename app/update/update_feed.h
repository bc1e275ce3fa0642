#pragma once

#include "app_release.h"
#include "update_app_config.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class HttpClient;

// The update server's answers about this application on Windows: the latest release and the
// published ones. Every request goes without a token, asks for a fresh answer and is bounded.
class UpdateFeed final
{
public:
    UpdateFeed(QString baseUrl, std::shared_ptr<HttpClient> client, std::chrono::milliseconds connectTimeout,
               std::chrono::milliseconds receiveTimeout, UpdateAppConfig config = {});

    // The latest release, or none when nothing usable is published (404 included).
    [[nodiscard]] QCoro::Task<std::optional<AppRelease>> check() const;
    // The published releases in the server's order (empty on 404).
    [[nodiscard]] QCoro::Task<QList<AppRelease>> history() const;
    // The origin without its trailing "/".
    [[nodiscard]] QString base() const;

private:
    [[nodiscard]] QString _path(const QString &last) const;
    // The body of a 2xx answer; none on 404; any other answer fails.
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> _get(QString path) const;

    QString _baseUrl;
    std::shared_ptr<HttpClient> _client;
    std::chrono::milliseconds _connectTimeout;
    std::chrono::milliseconds _receiveTimeout;
    UpdateAppConfig _config;
};
