#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class ProxyRegistry;

// Chooses the HTTP proxy of the process: the environment first, then the system's settings, and
// reads the proxy texts found there down to host:port.
class ProxySettings final
{
public:
    // TILLO_ZANTO_PROXY when set (trimmed, not empty), else the enabled proxy of the registry.
    // Never fails: any failure of the registry gives none.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> systemProxy(ProxyRegistry &registry);
    [[nodiscard]] static QCoro::Task<std::optional<QString>> systemProxy();

    // A single entry ("host:port", "http://host:port/...") or the per-scheme form
    // ("http=a:1;https=b:2") to host:port, or none.
    [[nodiscard]] static std::optional<QString> parseProxyServer(const std::optional<QString> &value);

private:
    [[nodiscard]] static std::optional<QString> _proxyEntry(const QString &entry);
};
