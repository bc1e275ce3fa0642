/*
 * Switches start-at-login by writing, reading and deleting one desktop entry file. Writing passes
 * the program path through execValue, which adds two layers of escaping; reading removes them in
 * the opposite order in programOfExec and compares the result with the stored path. Neither the
 * file's location nor its content is cached, so each call sees changes made by other programs.
 */
#include "xdg_autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

namespace {
QString configHomeFromEnvironment()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative values are invalid and must be ignored.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    // The fallback applies only when HOME is unset. A HOME that is set but empty gives an empty
    // result, which entryPath turns into "no path".
    const QString home = qEnvironmentVariable("HOME", QDir::homePath());
    return home.isEmpty() ? QString() : home + QStringLiteral("/.config");
}

// Desktop entry string values escape backslash and control characters.
QString escapeString(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

// Undoes escapeString and also accepts \s for a space. An unknown escape yields its second
// character, and a lone backslash at the end is kept.
QString unescapeString(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        // Consuming both characters at once keeps an escaped backslash followed by n from being
        // read as a newline.
        const QChar next = text.at(++i);
        switch (next.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        default: out += next;
        }
    }
    return out;
}

// The characters that need a backslash inside a double-quoted Exec argument.
bool isReserved(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\');
}
} // namespace

XdgAutostart::XdgAutostart(QString programPath, QString configHome)
    : _programPath(std::move(programPath)), _configHome(std::move(configHome))
{
}

QString XdgAutostart::entryPath() const
{
    const QString home = _configHome.isEmpty() ? configHomeFromEnvironment() : _configHome;
    if (home.isEmpty())
        return {};
    return home + QStringLiteral("/autostart/tillo-zanto.desktop");
}

// Quotes the path as one argument, then escapes that as a string value. For /opt/a$b%c the first
// step gives "/opt/a\$b%%c" and the second doubles the backslash: "/opt/a\\$b%%c".
QString XdgAutostart::execValue(const QString &programPath)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : programPath) {
        if (isReserved(c))
            quoted += QLatin1Char('\\');
        // A single percent sign would start a field code in an Exec line.
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return escapeString(quoted);
}

QString XdgAutostart::programOfExec(const QString &value)
{
    // The string layer was added last, so it comes off before the quotes are interpreted.
    const QString command = unescapeString(value).trimmed();
    QString program;
    qsizetype i = 0;
    if (command.startsWith(QLatin1Char('"'))) {
        for (i = 1; i < command.size(); ++i) {
            const QChar c = command.at(i);
            if (c == QLatin1Char('"'))
                break;
            if (c == QLatin1Char('\\') && i + 1 < command.size())
                program += command.at(++i);
            else if (c == QLatin1Char('%') && i + 1 < command.size() && command.at(i + 1) == QLatin1Char('%'))
                program += command.at(++i);
            else
                program += c;
        }
        // The loop ran out without meeting a closing quote, so the value is unreadable.
        if (i >= command.size())
            return {};
    } else {
        for (; i < command.size() && !command.at(i).isSpace(); ++i) {
            const QChar c = command.at(i);
            if (c == QLatin1Char('%') && i + 1 < command.size() && command.at(i + 1) == QLatin1Char('%'))
                ++i;
            program += command.at(i);
        }
    }
    return program;
}

QCoro::Task<bool> XdgAutostart::isEnabled()
{
    QFile file(entryPath());
    if (entryPath().isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        co_return false;
    bool inEntry = false;
    bool hidden = false;
    QString program;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as desktop actions, may carry an Exec of their own that must not
            // be taken for the entry's.
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips lines without an equals sign and lines with nothing before it.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QStringLiteral("Exec"))
            program = programOfExec(value);
        else if (key == QStringLiteral("Hidden") && value == QStringLiteral("true"))
            hidden = true;
        else if (key == QStringLiteral("X-GNOME-Autostart-enabled") && value == QStringLiteral("false"))
            hidden = true;
    }
    // An entry that starts another copy of the program does not count.
    co_return !hidden && !program.isEmpty() && program == _programPath;
}

QCoro::Task<bool> XdgAutostart::setEnabled(bool enabled)
{
    const QString path = entryPath();
    if (path.isEmpty())
        co_return false;
    if (!enabled) {
        QFile::remove(path);
        // Success means the entry is gone, so disabling what was never enabled also succeeds.
        co_return !QFileInfo::exists(path);
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        co_return false;
    // The text goes to a temporary file that replaces the entry on commit; a failure before that
    // leaves the earlier entry intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        co_return false;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Tillo ZANTO\n"
                                        "Exec=")
                         + execValue(_programPath)
                         + QStringLiteral("\n"
                                          "Terminal=false\n"
                                          "X-GNOME-Autostart-enabled=true\n");
    file.write(text.toUtf8());
    // A failed write also surfaces here, because commit returns false after a write error.
    co_return file.commit();
}
