/*
 * Reads proxy settings from the Windows registry by running the reg tool and picking the value out
 * of its printed listing. The factory at the end chooses this reader on Windows and one that finds
 * nothing elsewhere.
 */
#include "proxy_registry.h"

#include "process_runner.h"

#include <QRegularExpression>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
const auto internetSettingsKey =
    u"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"_s;
// reg answers at once; the bound only keeps a hung tool from holding start-up.
constexpr auto regTimeout = 10s;
} // namespace

RegQueryProxyRegistry::RegQueryProxyRegistry(ProcessRunner &runner, QString regProgram)
    : _runner(runner), _regProgram(std::move(regProgram))
{
}

QCoro::Task<std::optional<QString>> RegQueryProxyRegistry::value(QString name)
{
    const QStringList arguments{u"query"_s, internetSettingsKey, u"/v"_s, name};
    // A tool that cannot be run throws ProcessError to the caller; a missing value is no proxy.
    const ProcessResult result = co_await _runner.run(_regProgram, arguments, regTimeout);
    // The tool exits with a non-zero code when the value does not exist.
    if (result.exitCode != 0)
        co_return std::nullopt;
    co_return valueFromListing(name, QString::fromLocal8Bit(result.standardOutput));
}

std::optional<QString> RegQueryProxyRegistry::valueFromListing(const QString &name,
                                                               const QString &listing)
{
    // The name is escaped so that it matches literally. From "ProxyServer    REG_SZ    proxy:8080"
    // the group captures "proxy:8080"; a REG_DWORD comes back as printed, such as "0x1".
    const QRegularExpression pattern(QRegularExpression::escape(name)
                                     + uR"(\s+REG_\w+\s+(.+)$)"_s);
    const QStringList lines = listing.split(u'\n');
    for (QString line : lines) {
        // Splitting at the line feed leaves the carriage return of a Windows line end behind.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const auto match = pattern.match(line);
        if (match.hasMatch())
            return match.captured(1).trimmed();
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> NoProxyRegistry::value(QString name)
{
    Q_UNUSED(name);
    co_return std::nullopt;
}

std::unique_ptr<ProxyRegistry> makePlatformProxyRegistry()
{
#ifdef Q_OS_WIN
    // If the system folder cannot be determined the path is empty, and each read then fails with
    // ProcessError.
    return std::make_unique<RegQueryProxyRegistry>(SystemProcessRunner::instance(),
                                                   windowsSystemToolPath(u"reg.exe"_s));
#else
    return std::make_unique<NoProxyRegistry>();
#endif
}
