/*
 * Settles on one proxy, as host:port text or none. An environment text that is not empty decides
 * alone; otherwise the registry's on/off value is awaited first and its server text second. Both
 * sources end in the same parser, which picks one entry from a per-scheme list and cuts it down.
 * Nothing is kept between calls, so each one reads its sources again.
 */
#include "proxy_settings.h"

#include "errors.h"
#include "proxy_registry.h"

#include <QHash>
#include <QLoggingCategory>

#include <array>
#include <exception>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcProxySettings, "zanto.http.proxy")

QCoro::Task<std::optional<QString>> ProxySettings::systemProxy(ProxyRegistry &registry)
{
    const QString fromEnvironment = qEnvironmentVariable("TILLO_ZANTO_PROXY").trimmed();
    // A text that yields no entry, such as "direct", still ends the search here, so the variable
    // can also switch the system's proxy off.
    if (!fromEnvironment.isEmpty())
        co_return parseProxyServer(fromEnvironment);
    try {
        const auto enabled = co_await registry.value(u"ProxyEnable"_s);
        // Only a value that is present and not 1 stops here; when ProxyEnable is missing,
        // ProxyServer decides alone.
        if (enabled) {
            const QString flag = enabled->trimmed();
            if (flag != u"0x1"_s && flag != u"1"_s)
                co_return std::nullopt;
        }
        const auto server = co_await registry.value(u"ProxyServer"_s);
        co_return parseProxyServer(server);
    } catch (...) {
        qCWarning(lcProxySettings).noquote() << "the system's proxy was not read:" << currentFailureText();
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> ProxySettings::systemProxy()
{
    // The registry lives in this coroutine's frame, and the inner call holds a reference to it.
    // Awaiting here keeps it alive until that call ends; handing back the inner task would not.
    auto registry = makePlatformProxyRegistry();
    co_return co_await systemProxy(*registry);
}

std::optional<QString> ProxySettings::parseProxyServer(const std::optional<QString> &value)
{
    const QString text = value ? value->trimmed() : QString();
    if (text.isEmpty())
        return std::nullopt;
    if (!text.contains(u'='))
        return _proxyEntry(text);
    QHash<QString, QString> entries;
    const QStringList pieces = text.split(u';');
    for (const QString &piece : pieces) {
        const QStringList parts = piece.split(u'=');
        // Skips the empty piece after a trailing semicolon, and any piece with no or several
        // equals signs.
        if (parts.size() != 2)
            continue;
        // Lower-case keys let "HTTPS=b:2" match below; a repeated scheme keeps its last entry.
        entries.insert(parts.at(0).trimmed().toLower(), parts.at(1).trimmed());
    }
    // The https entry wins by being present, not by being usable: "https=direct;http=a:1" gives
    // none, not a:1.
    if (entries.contains(u"https"_s))
        return _proxyEntry(entries.value(u"https"_s));
    if (entries.contains(u"http"_s))
        return _proxyEntry(entries.value(u"http"_s));
    return _proxyEntry(QString());
}

std::optional<QString> ProxySettings::_proxyEntry(const QString &entry)
{
    QString text = entry.trimmed();
    if (text.isEmpty() || text.compare(u"direct"_s, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    static const std::array<QString, 4> prefixes = {u"http://"_s, u"https://"_s, u"socks5://"_s,
                                                    u"socks://"_s};
    const QString lower = text.toLower();
    for (const QString &prefix : prefixes) {
        if (lower.startsWith(prefix)) {
            text.remove(0, prefix.size());
            break;
        }
    }
    const qsizetype slash = text.indexOf(u'/');
    if (slash >= 0)
        text.truncate(slash);
    text = text.trimmed();
    // No default port is filled in, so a bare host name gives none.
    if (text.isEmpty() || !text.contains(u':'))
        return std::nullopt;
    return text;
}
