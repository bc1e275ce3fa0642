#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class ServiceContainer;

// The origins offered by the change of server and the one selected first. No target at all when
// neither the server's list nor the current origin holds a usable origin.
struct ServerTargets
{
    QStringList targets;
    int selected = 0;
};

// How long the test of a target waits for a connection and then for the answer.
struct ServerTestTimeouts
{
    std::chrono::milliseconds connect = std::chrono::seconds(5);
    std::chrono::milliseconds receive = std::chrono::seconds(8);
};

// The rules of the change of server, without widgets: the allowed targets (from the current
// server's heartbeat), the test of a target and storing the chosen origin. Only http and https
// origins (a host, an optional port, nothing else) are ever offered or stored; one trailing "/"
// is dropped on the way.
class ServerChangeController final
{
public:
    using Timeouts = ServerTestTimeouts;

    explicit ServerChangeController(ServiceContainer &services, Timeouts timeouts = {});

    // The origin the terminal falls back to when none is stored.
    [[nodiscard]] static QString defaultOrigin();
    // The text as an http or https origin with a host and nothing else ("https://bo.example.ma/"
    // gives "https://bo.example.ma"); none when it is not one.
    [[nodiscard]] static std::optional<QString> normalizedOrigin(const QString &text);
    // Why the dialog offers nothing, when no usable origin remains.
    static const QString noUsableTarget;
    // The list from what the server allowed (none when the heartbeat failed): usable origins
    // only, normalised, duplicates removed, the current origin when nothing is left; the stored
    // origin is selected when it is offered. Empty when the current origin is not usable either.
    [[nodiscard]] static ServerTargets chooseTargets(std::optional<QStringList> allowed,
                                                     bool heartbeatFailed,
                                                     const std::optional<QString> &stored,
                                                     const QString &current);

    QCoro::Task<ServerTargets> buildTargets();
    // GET the heartbeat of the origin on a client of its own, without any terminal credential:
    // passes on any HTTP status below 500. Never fails.
    QCoro::Task<bool> _testServerUrl(QString origin);
    // Stores a usable origin, normalised; false (nothing stored) otherwise.
    QCoro::Task<bool> apply(QString origin);

private:
    ServiceContainer &_services;
    Timeouts _timeouts;
};
