#pragma once

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <utility>

// Keeps, for its life, the messages logged from any thread under one logging category and the
// categories below it ("zanto.database" takes "zanto.database.schema" too): what a handler said
// about a failure it turned into a fallback, or what a repair reported. One at a time.
class LogCapture
{
public:
    explicit LogCapture(QByteArray category) : _category(std::move(category))
    {
        current() = this;
        _previous = qInstallMessageHandler(&LogCapture::collect);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(_previous);
        current() = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    [[nodiscard]] QStringList lines()
    {
        QMutexLocker lock(&_mutex);
        return _lines;
    }
    [[nodiscard]] QString text() { return lines().join(u'\n'); }
    // The lines that contain `part`.
    [[nodiscard]] int count(const QString &part) { return int(lines().filter(part).size()); }
    // The lines at that level that contain `part`.
    [[nodiscard]] int countAt(QtMsgType level, const QString &part)
    {
        QMutexLocker lock(&_mutex);
        int found = 0;
        for (qsizetype i = 0; i < _lines.size(); ++i)
            found += _levels.at(i) == level && _lines.at(i).contains(part);
        return found;
    }

private:
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void collect(QtMsgType level, const QMessageLogContext &context, const QString &message)
    {
        LogCapture *capture = current();
        if (capture && context.category && capture->takes(context.category)) {
            QMutexLocker lock(&capture->_mutex);
            capture->_lines << message;
            capture->_levels << level;
        }
    }

    [[nodiscard]] bool takes(const char *category) const
    {
        const QByteArray name(category);
        return name == _category || (name.startsWith(_category) && name.at(_category.size()) == '.');
    }

    QByteArray _category;
    QtMessageHandler _previous = nullptr;
    QMutex _mutex;
    QStringList _lines;
    QList<QtMsgType> _levels;
};
