#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

// Exceptions carry a message fit to show or log; none ever carries a secret, a header or a body.
class ZantoError : public std::runtime_error
{
public:
    explicit ZantoError(const QString &message)
        : std::runtime_error(message.toStdString()), _message(message)
    {
    }
    [[nodiscard]] const QString &message() const noexcept { return _message; }

private:
    QString _message;
};

// A failure of SQLite itself (open, prepare, step, constraint).
class DatabaseError : public ZantoError
{
public:
    using ZantoError::ZantoError;
};

// Data that does not fit its description: a failed integrity check, a null in a NOT NULL column,
// an answer of the wrong shape.
class InvalidDataError : public ZantoError
{
public:
    using ZantoError::ZantoError;
};

// A file system failure (a folder that cannot be created, a file that cannot be written).
class FileSystemError : public ZantoError
{
public:
    using ZantoError::ZantoError;
};

// An HTTP status outside 2xx, or a transport failure (status 0). Carries method, path and status only.
class HttpError : public ZantoError
{
public:
    HttpError(const QString &method, const QString &path, int status, const QString &reason = {})
        : ZantoError(describe(method, path, status, reason)), _method(method), _path(path),
          _status(status)
    {
    }
    [[nodiscard]] int status() const noexcept { return _status; }
    [[nodiscard]] const QString &method() const noexcept { return _method; }
    [[nodiscard]] const QString &path() const noexcept { return _path; }

private:
    static QString describe(const QString &method, const QString &path, int status,
                            const QString &reason)
    {
        QString text = method + QLatin1Char(' ') + path + QStringLiteral(" failed");
        if (status > 0)
            text += QStringLiteral(" with status ") + QString::number(status);
        if (!reason.isEmpty())
            text += QStringLiteral(": ") + reason;
        return text;
    }
    QString _method;
    QString _path;
    int _status = 0;
};

// A printer that could not be reached or did not take a job (TCP, spooler or printer channel).
class PrinterError : public ZantoError
{
public:
    using ZantoError::ZantoError;
};

// The message of a caught failure; `unknown` for anything thrown that is not an exception.
[[nodiscard]] inline QString describeFailure(const std::exception_ptr &error, const QString &unknown = {})
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        // Thrown without a description: the caller's word stands for it.
        return unknown;
    }
}

// Inside a catch block: the message of the failure being handled, for a log line.
[[nodiscard]] inline QString currentFailureText()
{
    return describeFailure(std::current_exception(), QStringLiteral("unknown error"));
}
