#pragma once

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <utility>

// Keeps, for its life, the messages logged from any thread under one logging category: what a
// handler said about a failure it turned into a fallback. One at a time.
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

private:
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void collect(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        LogCapture *capture = current();
        if (capture && context.category && capture->_category == context.category) {
            QMutexLocker lock(&capture->_mutex);
            capture->_lines << message;
        }
    }

    QByteArray _category;
    QtMessageHandler _previous = nullptr;
    QMutex _mutex;
    QStringList _lines;
};
