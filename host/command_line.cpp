/*
 * Turns the process arguments into UTF-8 text and gives a Windows program a console to write to.
 * On Windows the arguments come from the system as UTF-16 and pass through toUtf8; elsewhere the
 * argv bytes pass through validUtf8OrEmpty. Both converters give up the whole text when one part
 * of it is invalid, so a half-converted argument does not get through.
 */
#include "command_line.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shellapi.h>

#include <cstdio>
#include <io.h>
#include <iostream>
#endif

std::string toUtf8(const char16_t *text)
{
    if (!text)
        return {};
    // Bounds the scan for the terminator: a longer text is cut to its first 32767 units, and a cut
    // inside a surrogate pair makes the result empty.
    constexpr qsizetype maximum = 32767;
    qsizetype length = 0;
    while (length < maximum && text[length] != u'\0')
        ++length;
    if (length == 0)
        return {};
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(QStringView(text, length));
    if (encoder.hasError())
        return {};
    return bytes.toStdString();
}

std::string validUtf8OrEmpty(std::string_view bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    Q_UNUSED(text);
    if (decoder.hasError())
        return {};
    return std::string(bytes);
}

std::vector<std::string> commandLineArgumentsUtf8(int argc, const char *const *argv)
{
    std::vector<std::string> arguments;
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    int count = 0;
    wchar_t **list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!list)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(toUtf8(reinterpret_cast<const char16_t *>(list[i])));
    // The list and its strings are one block, so this single free releases both, after the strings
    // have been copied.
    LocalFree(list);
#else
    for (int i = 1; i < argc && argv; ++i)
        arguments.push_back(argv[i] ? validUtf8OrEmpty(argv[i]) : std::string());
#endif
    return arguments;
}

#ifdef Q_OS_WIN
namespace {
void openDebugConsole()
{
    if (!AllocConsole())
        return;
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}
} // namespace
#endif

void attachParentConsole()
{
#ifdef Q_OS_WIN
    // Without a parent console to join, a new one opens only under a debugger.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        openDebugConsole();
#endif
}
