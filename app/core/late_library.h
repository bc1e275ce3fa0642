#pragma once

#include <QLibrary>
#include <QLoggingCategory>
#include <QString>

#include <memory>

// A system library loaded at its first use rather than with the application, so it is not among
// the libraries loaded before the first screen. Kept for the life of the process: its threads and
// handlers may outlive any one caller. Functions resolve into typed pointers; the reason the load
// or the first missing function failed is kept for the one warning the caller gives.
class LateLibrary
{
public:
    // `version`: the major version the headers were built for (the file name's suffix), or -1.
    explicit LateLibrary(const QString &fileName, int version = -1) : _library(fileName, version)
    {
        _library.setLoadHints(QLibrary::PreventUnloadHint);
        _complete = _library.load();
        if (!_complete)
            _why = _library.errorString();
    }

    template <typename Function>
    void resolve(Function &function, const char *name)
    {
        function = _complete ? reinterpret_cast<Function>(_library.resolve(name)) : nullptr;
        if (_complete && !function) {
            _complete = false;
            _why = _library.errorString();
        }
    }

    // A table of the library's functions, filled by `resolveAll(library, functions)`; null, with
    // one warning naming `what`, when the library or one of the functions is missing. Callers keep
    // the result in a function-local static, so the load happens once.
    template <typename Functions, typename ResolveAll>
    static const Functions *load(const QString &fileName, int version, const QLoggingCategory &category,
                                 const char *what, ResolveAll resolveAll)
    {
        LateLibrary library(fileName, version);
        auto functions = std::make_unique<Functions>();
        resolveAll(library, *functions);
        if (!library.complete()) {
            qCWarning(category).noquote()
                << QStringLiteral("Cannot load ") + QLatin1String(what) + QLatin1Char(':') << library.why();
            return nullptr;
        }
        return functions.release();
    }

    // The library loaded and every function asked for so far was found.
    [[nodiscard]] bool complete() const noexcept { return _complete; }
    [[nodiscard]] const QString &why() const noexcept { return _why; }

private:
    QLibrary _library;
    bool _complete = false;
    QString _why;
};
