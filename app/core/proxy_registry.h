#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class ProcessRunner;

// Values of the current user's Internet Settings, where Windows keeps the system proxy.
class ProxyRegistry
{
public:
    virtual ~ProxyRegistry() = default;
    // The data of one value, or none when it is missing. May throw when the source cannot be read.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> value(QString name) = 0;
};

// Reads a value with the "reg" tool (argument vector, absolute path) and picks it out of the
// tool's listing.
class RegQueryProxyRegistry final : public ProxyRegistry
{
public:
    RegQueryProxyRegistry(ProcessRunner &runner, QString regProgram);
    [[nodiscard]] QCoro::Task<std::optional<QString>> value(QString name) override;

    // The captured data of the first listing line that names the value, trimmed; none without one.
    [[nodiscard]] static std::optional<QString> valueFromListing(const QString &name,
                                                                 const QString &listing);

private:
    ProcessRunner &_runner;
    QString _regProgram;
};

// Systems without a registry have no value at all, so only the environment chooses a proxy there.
class NoProxyRegistry final : public ProxyRegistry
{
public:
    [[nodiscard]] QCoro::Task<std::optional<QString>> value(QString name) override;
};

// The registry of this platform: "reg" from the system folder on Windows, none elsewhere.
[[nodiscard]] std::unique_ptr<ProxyRegistry> makePlatformProxyRegistry();
