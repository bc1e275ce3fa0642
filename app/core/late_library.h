#pragma once

#include <QLibrary>
#include <QString>

// A system library loaded at its first use rather than with the application, so it is not among
// the libraries loaded before the first screen. Kept for the life of the process: its threads and
// handlers may outlive any one caller. Functions resolve into typed pointers; the reason the load
// or the first missing function failed is kept for the one warning the caller gives.
class LateLibrary
{
public:
    // `version`: the major version the headers were built for (the file name's suffix), or -1.
    explicit LateLibrary(const QString &fileName, int version = -1) : m_library(fileName, version)
    {
        m_library.setLoadHints(QLibrary::PreventUnloadHint);
        m_complete = m_library.load();
        if (!m_complete)
            m_why = m_library.errorString();
    }

    template <typename Function>
    void resolve(Function &function, const char *name)
    {
        function = m_complete ? reinterpret_cast<Function>(m_library.resolve(name)) : nullptr;
        if (m_complete && !function) {
            m_complete = false;
            m_why = m_library.errorString();
        }
    }

    // The library loaded and every function asked for so far was found.
    [[nodiscard]] bool complete() const noexcept { return m_complete; }
    [[nodiscard]] const QString &why() const noexcept { return m_why; }

private:
    QLibrary m_library;
    bool m_complete = false;
    QString m_why;
};
